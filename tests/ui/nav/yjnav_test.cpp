// The prepayment navigator on screen: its first show fills a ledger
// organisation's return once and shows the period, and its commands reach
// the host (the caption on activation, the data form, the report, the
// financial statements of the period's last month).
#include "screentest.h"

#include "host/sessvar.h"
#include "ui/base/xkimage.h"
#include "ui/nav/frmsdsyjnav.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

// Fixture for the prepayment navigator. It replaces rtns_ with a new return for year 2024, quarter
// 3 (the period shows as 2024年第3季). It makes the organisation a ledger one and credits account
// 5101 with 100 in every month of 2024.
class YjNavForm : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ReturnCreator rc;
        rc.InitYjReturns(1, 2024, 3);
        rtns_ = CurRtnsID();
        SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
        exec(QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd) "
                            "values (%1, 2024, '5101', '主营业务收入', 1, '5101')").arg(org_));
        // All twelve months carry 100, but the fill reads 900 below. That is 9 × 100, January to
        // September, so months after the quarter's end are left out.
        for (int m = 1; m <= 12; ++m)
            exec(QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                                "values (2024, %1, '5101', 0, 0, 100, 0)").arg(m));
    }
    void TearDown() override
    {
        delete nav_.data();
        ScreenTest::TearDown();
    }
    TfrmSdsYJNav* open()
    {
        nav_ = new TfrmSdsYJNav(TfrmBase::HostMainWindow());
        nav_->ShowAsChildWindow();
        // Waits only for tmr1 to stop.
        EXPECT_TRUE(WaitFor([&] { return !nav_->tmr1->isActive(); }));
        QApplication::processEvents();
        return nav_;
    }

    QPointer<TfrmSdsYJNav> nav_;
};

} // namespace

TEST_F(YjNavForm, TheFirstShowFillsTheLedgerOnceAndShowsThePeriod)
{
    open();
    EXPECT_EQ(nav_->lblSQ->text(), QStringLiteral("2024年第3季"));
    EXPECT_EQ(read(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '99-201' "
                                  "and CRow = 2 and CCol = 2").arg(rtns_)).toDouble(), 900.0);
    EXPECT_EQ(read(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns_)).toInt(), -1);
    EXPECT_TRUE(host_->commands.contains(QStringLiteral("cmd:Caption-所得税预缴")));

    // A second opening does not fill again.
    exec(QStringLiteral("update tSdsReturnsItemEditValue set CValue = 1 where RtnsID = %1 "
                        "and ItemCode = '99-201' and CRow = 2 and CCol = 2").arg(rtns_));
    delete nav_.data();
    open();
    EXPECT_EQ(read(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '99-201' "
                                  "and CRow = 2 and CCol = 2").arg(rtns_)).toDouble(), 1.0);
}

TEST_F(YjNavForm, ItsCommandsReachTheHost)
{
    open();
    // Cleared so that the comparison below sees only the commands sent by the two clicks.
    host_->commands.clear();
    nav_->imgDataClick();
    nav_->imgRptClick();
    EXPECT_EQ(host_->commands, (QStringList{"2014", "2015"}));
    // QueryID is set to the shown return's id.
    EXPECT_EQ(SessText(QString::fromLatin1(sv::QueryID)), QString::number(rtns_));

    QStringList captions;
    for (QAction* a : nav_->pmOtherSet->actions())
        captions << a->text();
    // Two actions here, against three in the annual navigator's menu.
    EXPECT_EQ(captions, (QStringList{"企业详细信息", "表间校验"}));
    EXPECT_TRUE(Above(nav_->lblClose, nav_->imgReturn)) << "the close caption shows over its picture";

    // Asks the host for command "1005" and moves the session to month 9 of 2024, the last month of
    // quarter 3, with TaxType "00". The navigator then closes itself.
    nav_->imgCwbbClick();
    EXPECT_EQ(host_->commands.last(), QStringLiteral("1005"));
    EXPECT_EQ(getSessVar().GetCurMonth(), 9) << "the last month of quarter 3";
    EXPECT_EQ(getSessVar().GetCurYear(), 2024);
    EXPECT_EQ(SessText(QString::fromLatin1(sv::TaxType)), QStringLiteral("00"));
    EXPECT_TRUE(WaitForDeletion(nav_.data())) << "the navigator closes";
}
