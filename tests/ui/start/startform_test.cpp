// The start dialog: preselection by date, organisation and stored prepayment
// kind; OK for both kinds with the ledger check; new organisations; cancel.
#include "core/clock.h"
#include "ui/base/labelbutton.h"
#include "ui/base/xkimage.h"
#include "ui/base/hostcommand.h"
#include "host/hostlib.h"
#include "ui/library/launchers.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "ui/start/frmsdsstart.h"
#include "store/orgs.h"
#include "commandhost.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

// Declaring PrintTo in Qt's namespace lets googletest find it by argument-dependent lookup, so a
// failed QString comparison prints readable quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A file that cannot be opened gives an empty list, so a log that was never written reads the same
// as a log with no calls. Empty lines are dropped, so a trailing newline adds no blank entry.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Collects every display text in index order, so a test can compare a whole combo box list against
// one QStringList.
QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Every test starts from a fresh temporary home holding two organisations, T01 and T02. The
// fixture also sets up a session with city code 0574 and the shown host window as main handle.
// Message boxes and companion calls are logged to files with fixed replies, and the clock reads
// 2024-06-01 10:00.
class StartForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = std::make_unique<TempHome>();
        org1_ = home_->addOrg(QStringLiteral("T01"), QStringLiteral("测试企业一"));
        org2_ = home_->addOrg(QStringLiteral("T02"), QStringLiteral("测试企业二"));
        ISessVar& s = getSessVar();
        // The working year and month are zeroed so that a test can see the form set them from
        // today's date.
        s.SetCurYear(0);
        s.SetCurMonth(0);
        s.SetVar(QString::fromLatin1(sv::OrgType), QString());
        s.SetVar(QString::fromLatin1(sv::CityCode), QStringLiteral("0574"));
        // The host is shown before its winId() is stored as the session's main handle. Tests then
        // read what reached the host from host_.commands.
        host_.show();
        s.SetVar(QString::fromLatin1(sv::MainHandle), QString::number(host_.winId()));
        qputenv("SDS_MSGBOX_REPLY", "1");
        qputenv("SDS_MSGBOX_LOG", home_->file(QStringLiteral("msgbox.log")).toLocal8Bit());
        qputenv("SDS_LEDGERLINK_LOG", home_->file(QStringLiteral("ledgerlink.log")).toLocal8Bit());
        qputenv("SDS_LEDGERLINK_REPLY", "1");
        // This comes last, so the in-process clock and SDS_NOW hold the same instant before any
        // form is built.
        setToday(QDate(2024, 6, 1));
    }
    void TearDown() override
    {
        // A null QDateTime is passed back to the clock, and the environment variables are removed,
        // so no fixed date or canned reply leaks into later tests. The main handle is cleared
        // because host_ is destroyed together with the fixture.
        clock::setNow(QDateTime());
        qunsetenv("SDS_NOW");
        for (const char* v : {"SDS_MSGBOX_REPLY", "SDS_MSGBOX_LOG", "SDS_LEDGERLINK_LOG", "SDS_LEDGERLINK_REPLY"})
            qunsetenv(v);
        getSessVar().SetVar(QString::fromLatin1(sv::MainHandle), QString());
    }
    void setToday(const QDate& d)
    {
        clock::setNow(QDateTime(d, QTime(10, 0)));
        // The same instant is given twice: once to the in-process clock and once as ISO text.
        qputenv("SDS_NOW", QDateTime(d, QTime(10, 0)).toString(Qt::ISODate).toLatin1()); // for libSds.so
    }
    QString orgDb(int id) const { return OrgDatabaseFile(id); }
    QStringList companionCalls() const { return readLines(home_->file(QStringLiteral("ledgerlink.log"))); }
    QStringList messages() const { return readLines(home_->file(QStringLiteral("msgbox.log"))); }
    // Writes IsDSH straight into the shared DM.sqlite organisation table. A value of "1" later
    // shows up as the session's OrgType, as the ledger test checks.
    void setOrgType(int orgId, const QString& isDsh)
    {
        SqliteExec(home_->file(QStringLiteral("data/DM.sqlite")),
                   QStringLiteral("update tSysOrgInfo set IsDSH = '%1' where OrgID = %2").arg(isDsh).arg(orgId));
    }
    // Ledger balances of `year` for months 1 … lastMonth.
    void addLedger(int orgId, int year, int lastMonth)
    {
        // Inserts one all-zero balance row for account 1001 for each month. For example,
        // addLedger(org, 2024, 8) gives months 1 to 8, so the ledger reaches August. A lastMonth
        // of 0 inserts nothing.
        for (int m = 1; m <= lastMonth; ++m)
            SqliteExec(orgDb(orgId), QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                                                    "values (%1, %2, '1001', 0, 0, 0, 0)").arg(year).arg(m));
    }
    int returnCount(int orgId) const
    {
        // Counts every return row in the organisation's own database file, whatever its kind or
        // period.
        return SqliteValue(orgDb(orgId), QStringLiteral("select count(*) from tSdsReturns")).toInt();
    }

    // Members are destroyed in reverse order, so host_ goes before the temporary home it depends
    // on.
    std::unique_ptr<TempHome> home_;
    int org1_ = 0;
    int org2_ = 0;
    CommandHost host_;
};

} // namespace

// On 31 May the annual return of the previous year is preselected. The year list runs from the
// current year down through five years, and the period and kind controls stay hidden for an annual
// return.
TEST_F(StartForm, ThirtyFirstOfMayPreselectsTheAnnualReturnOfLastYear)
{
    setToday(QDate(2024, 5, 31));
    TfrmSdsStart form;
    form.show();
    EXPECT_TRUE(form.rbHsqj->isChecked());
    EXPECT_EQ(items(form.cbbYear), (QStringList{"2024年", "2023年", "2022年", "2021年", "2020年"}));
    EXPECT_EQ(form.cbbYear->currentData().toString(), QStringLiteral("2023"));
    EXPECT_FALSE(form.cbbPeriod->isVisible());
    EXPECT_FALSE(form.lblPeriod->isVisible());
    EXPECT_FALSE(form.cbbPreTaxType->isVisible());
    EXPECT_FALSE(form.lblEditPreType->isVisible());
    EXPECT_EQ(getSessVar().GetCurYear(), 2024) << "the working year and month are set from today";
    EXPECT_EQ(getSessVar().GetCurMonth(), 5);
}

// With the fixture's date of 1 June, the prepayment of 2024 is chosen. June lies in the second
// quarter, so "第2季度" is selected, and with no stored kind the quarterly kind is offered as the
// default.
TEST_F(StartForm, FirstOfJunePreselectsThePrepaymentOfThisYearAndQuarter)
{
    TfrmSdsStart form;
    form.show();
    EXPECT_TRUE(form.rbYj->isChecked());
    EXPECT_EQ(form.cbbYear->currentData().toString(), QStringLiteral("2024"));
    EXPECT_EQ(items(form.cbbPeriod), (QStringList{"第1季度", "第2季度", "第3季度", "第4季度"}));
    EXPECT_EQ(form.cbbPeriod->currentText(), QStringLiteral("第2季度"));
    EXPECT_TRUE(form.cbbPreTaxType->isVisible());
    EXPECT_TRUE(form.cbbPreTaxType->isEnabled()) << "no stored kind: the user chooses";
    EXPECT_EQ(form.cbbPreTaxType->currentText(), QStringLiteral("季度"));
    EXPECT_FALSE(form.lblEditPreType->isVisible());
}

// A stored PreTaxTypeID of 2 appears as "月度" with 12 periods, and 20 August selects "第8月". After
// EditPreTypeClick unlocks the combo, switching to quarterly rebuilds the periods, and August maps
// to quarter 3.
TEST_F(StartForm, StoredMonthlyKindIsShownReadOnlyUntilChangeIsAsked)
{
    ReturnCreator().InitSdsNsrxx(); // the taxpayer record of T02 (the session's organisation)
    SqliteExec(orgDb(org2_), QStringLiteral("update tSdsNsrxx set PreTaxTypeID = 2"));
    settings::SetLastOrgCode(QStringLiteral("T02"));
    setToday(QDate(2024, 8, 20));
    TfrmSdsStart form;
    form.show();
    EXPECT_EQ(form.PreTaxType(), 2);
    EXPECT_EQ(form.cbbPreTaxType->currentText(), QStringLiteral("月度"));
    EXPECT_FALSE(form.cbbPreTaxType->isEnabled());
    EXPECT_TRUE(form.lblEditPreType->isVisible());
    EXPECT_EQ(form.cbbPeriod->count(), 12);
    EXPECT_EQ(form.cbbPeriod->currentText(), QStringLiteral("第8月"));

    form.EditPreTypeClick();
    EXPECT_TRUE(form.cbbPreTaxType->isEnabled());
    EXPECT_FALSE(form.lblEditPreType->isVisible());
    form.cbbPreTaxType->setCurrentIndex(0); // 季度
    EXPECT_EQ(items(form.cbbPeriod), (QStringList{"第1季度", "第2季度", "第3季度", "第4季度"}));
    EXPECT_EQ(form.cbbPeriod->currentText(), QStringLiteral("第3季度"));

    // Confirming stores the new kind.
    form.rzbtbtnOk->click();
    // After OK, quarterly is stored as 1. The session holds return type 2, the prepayment kind
    // (the annual return is type 1), and period 3.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(SqliteValue(orgDb(org2_), QStringLiteral("select PreTaxTypeID from tSdsNsrxx")).toInt(), 1);
    EXPECT_EQ(SessText(QString::fromLatin1(sv::RtnsTypeID)), QStringLiteral("2"));
    EXPECT_EQ(SessText(QString::fromLatin1(sv::RtnsPeriod)), QStringLiteral("3"));
}

// Each organisation shows the kind stored in its own taxpayer record. T01's PreTaxType of 0 means
// nothing is stored, which gives an editable quarterly choice with 4 periods. Switching back to
// T02 restores the locked monthly view with 12 periods.
TEST_F(StartForm, ChangingTheOrganisationShowsItsOwnStoredKind)
{
    ReturnCreator().InitSdsNsrxx(); // T02 (the session's organisation) keeps monthly returns
    SqliteExec(orgDb(org2_), QStringLiteral("update tSdsNsrxx set PreTaxTypeID = 2"));
    settings::SetLastOrgCode(QStringLiteral("T02"));
    TfrmSdsStart form;
    form.show();
    ASSERT_EQ(form.cbbPreTaxType->currentText(), QStringLiteral("月度"));

    form.cbbOrgCode->setCurrentIndex(0); // T01: no stored kind
    EXPECT_EQ(form.PreTaxType(), 0);
    EXPECT_EQ(form.cbbPreTaxType->currentText(), QStringLiteral("季度"));
    EXPECT_TRUE(form.cbbPreTaxType->isEnabled());
    EXPECT_FALSE(form.lblEditPreType->isVisible());
    EXPECT_EQ(form.cbbPeriod->count(), 4);

    form.cbbOrgCode->setCurrentIndex(1); // back to T02
    EXPECT_EQ(form.cbbPreTaxType->currentText(), QStringLiteral("月度"));
    EXPECT_FALSE(form.cbbPreTaxType->isEnabled());
    EXPECT_TRUE(form.lblEditPreType->isVisible());
    EXPECT_EQ(form.cbbPeriod->count(), 12);

    // Confirming for T01 stores the kind shown for T01, and leaves T02's alone.
    form.cbbOrgCode->setCurrentIndex(0);
    form.rzbtbtnOk->click();
    EXPECT_EQ(SqliteValue(orgDb(org1_), QStringLiteral("select PreTaxTypeID from tSdsNsrxx")).toInt(), 1);
    EXPECT_EQ(SqliteValue(orgDb(org2_), QStringLiteral("select PreTaxTypeID from tSdsNsrxx")).toInt(), 2);
    EXPECT_EQ(SessText(QString::fromLatin1(sv::RtnsTypeID)), QStringLiteral("2"));
}

TEST_F(StartForm, OrganisationPreselectedFromTheSettings)
{
    struct Case {
        const char* stored;
        const char* selected;
    };
    // An unknown code ("NONE") and an empty one both fall back to the first list entry. The
    // session's organisation code is the part of the selected text before '-', for example "T02"
    // from "T02-测试企业二".
    const Case cases[] = {{"T02", "T02-测试企业二"}, {"NONE", "T01-测试企业一"}, {"", "T01-测试企业一"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings::SetLastOrgCode(QString::fromLatin1(c.stored));
        TfrmSdsStart form;
        form.show();
        EXPECT_EQ(items(form.cbbOrgCode), (QStringList{"T01-测试企业一", "T02-测试企业二"}));
        EXPECT_EQ(form.cbbOrgCode->currentText(), QString::fromUtf8(c.selected));
        EXPECT_EQ(GetOrgCode(), QString::fromUtf8(c.selected).section(QLatin1Char('-'), 0, 0)) << "the session follows";
        EXPECT_FALSE(SessText(QString::fromLatin1(sv::NSRSBH)).isEmpty());
    }
}

// On 15 March the annual return of 2023 is preselected. OK creates one return row of type 1 for
// 2023, puts its RtnsID in the session, saves T01 as the last organisation, and sends command
// "2001" to the host.
TEST_F(StartForm, OkForAnnualCreatesTheReturnAndAsksForTheNavigator)
{
    setToday(QDate(2024, 3, 15));
    TfrmSdsStart form;
    form.show();
    form.cbbOrgCode->setCurrentIndex(0);
    form.rzbtbtnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(host_.commands, QStringList{QStringLiteral("2001")});
    const auto rows = SqliteRows(orgDb(org1_), QStringLiteral("select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[0][2].toInt(), 2023);
    EXPECT_EQ(SessText(QString::fromLatin1(sv::RtnsID)), rows[0][0].toString());
    EXPECT_EQ(settings::LastOrgCode(), QStringLiteral("T01"));
    EXPECT_TRUE(companionCalls().isEmpty()) << "no ledger check for an organisation without ledger";
}

TEST_F(StartForm, LedgerImportOfferedWhenTheLedgerDoesNotReachThePeriod)
{
    // T01 is marked with IsDSH "1" and has a ledger that runs through August 2024. A quarter needs
    // the ledger to reach its last month, so quarter 3 needs 9 months (8 is too few) and quarter 2
    // needs 6. A companion reply of "0" leaves IsInit at -1; otherwise it is 0.
    setOrgType(org1_, QStringLiteral("1"));
    settings::SetLastOrgCode(QStringLiteral("T01"));
    addLedger(org1_, 2024, 8);
    struct Case {
        const char* what;
        int quarter;
        const char* reply; // the import ran ("1") or not ("0")
        bool offered;
        int isInit;
    };
    const Case cases[] = {
        {"third quarter needs 9 months, the ledger has 8", 3, "1", true, 0},
        {"import not run: the return is marked as dealt with", 3, "0", true, -1},
        {"second quarter needs 6 months", 2, "1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case deletes the companion log and the existing returns, so every form makes a
        // fresh return and only its own calls are compared.
        QFile::remove(home_->file(QStringLiteral("ledgerlink.log")));
        SqliteExec(orgDb(org1_), QStringLiteral("delete from tSdsReturns"));
        qputenv("SDS_LEDGERLINK_REPLY", c.reply);
        host_.commands.clear();
        TfrmSdsStart form;
        form.show();
        EXPECT_EQ(SessText(QString::fromLatin1(sv::OrgType)), QStringLiteral("1"));
        form.rbYj->setChecked(true);
        form.cbbPeriod->setCurrentIndex(c.quarter - 1);
        form.rzbtbtnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(companionCalls(), c.offered ? QStringList{QStringLiteral("ShowCwLedgerLink")} : QStringList{});
        EXPECT_EQ(SqliteValue(orgDb(org1_), QStringLiteral("select IsInit from tSdsReturns")).toInt(), c.isInit);
        // Command "2002" follows a confirmed prepayment whether or not the import was offered.
        EXPECT_EQ(host_.commands, QStringList{QStringLiteral("2002")});
    }
}

TEST_F(StartForm, AnnualLedgerCheckNeedsTheWholeYear)
{
    setOrgType(org1_, QStringLiteral("1"));
    settings::SetLastOrgCode(QStringLiteral("T01"));
    // On 1 April the 2023 annual return is preselected, and its ledger check needs all twelve
    // months of 2023. A complete ledger triggers no call. Once December is removed, the companion
    // is called, and both confirmed forms send "2001".
    setToday(QDate(2024, 4, 1));
    addLedger(org1_, 2023, 12);
    TfrmSdsStart form;
    form.show();
    form.rzbtbtnOk->click();
    EXPECT_TRUE(companionCalls().isEmpty()) << "the ledger reaches December";

    SqliteExec(orgDb(org1_), QStringLiteral("delete from tEtlBalance where AccMonth = 12"));
    SqliteExec(orgDb(org1_), QStringLiteral("delete from tSdsReturns"));
    TfrmSdsStart again;
    again.show();
    again.rzbtbtnOk->click();
    EXPECT_EQ(companionCalls(), QStringList{QStringLiteral("ShowCwLedgerLink")});
    EXPECT_EQ(host_.commands, (QStringList{QStringLiteral("2001"), QStringLiteral("2001")}));
}

TEST_F(StartForm, CancelAndTheClosePictureCreateNothing)
{
    // Way 0 presses the cancel button, and way 1 emits the close picture's Click signal. Each must
    // reject and hide the form without creating a return in either organisation or sending a
    // command.
    for (int way = 0; way < 2; ++way) {
        TfrmSdsStart form;
        form.show();
        if (way == 0)
            form.rzbtbtnCancel->click();
        else
            emit form.imgClose->Click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(returnCount(org1_), 0);
    EXPECT_EQ(returnCount(org2_), 0);
    EXPECT_TRUE(host_.commands.isEmpty());
}

TEST_F(StartForm, PicturesArePresent)
{
    TfrmSdsStart form;
    form.show();
    // The casts give the braced list a single element type, TImage*, which initializer-list
    // deduction requires.
    for (TImage* img : {static_cast<TImage*>(form.imgTitle), static_cast<TImage*>(form.imgClose), form.imgBody,
                        form.imgBottom, form.imgnew})
        EXPECT_FALSE(img->Picture().isNull()) << img->objectName().toStdString();
    EXPECT_FALSE(form.imgClose->HotPicture().isNull());
    // The dialog keeps a fixed size of 457 by 278.
    EXPECT_EQ(form.size(), QSize(457, 278));
}

TEST_F(StartForm, ErrorWhileMakingTheReturnKeepsTheDialogOpen)
{
    TfrmSdsStart form;
    form.show();
    // Dropping the table after show() lets the form open normally, so only the work done on OK
    // fails.
    SqliteExec(orgDb(GetOrgID()), QStringLiteral("drop table tSdsReturns")); // the lookup fails
    form.rzbtbtnOk->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(messages().size(), 1);
    // The user sees one logged message whose fields are tab-separated. The database error text,
    // which would name the table, is kept out of it.
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("16\t提示\t申报表未能打开"))) << messages()[0].toStdString();
    EXPECT_FALSE(messages()[0].contains(QStringLiteral("tSdsReturns"))) << "the technical text goes to the debug log";
    EXPECT_TRUE(host_.commands.isEmpty());
}

TEST_F(StartForm, OkIsDisabledWithoutAnOrganisationAndEnterPressesAFocusedButton)
{
    {
        // A home with no organisation, and none in the session.
        TempHome empty;
        getSessVar().SetOrgID(0);
        TfrmSdsStart form;
        form.show();
        EXPECT_FALSE(form.rzbtbtnOk->isEnabled());
    }
    TfrmSdsStart form;
    form.show();
    ASSERT_TRUE(form.rzbtbtnOk->isEnabled());
    // Enter on a field moves on; on a focused button it presses the button.
    form.rzbtbtnCancel->setFocus();
    // The form is made the active window before the key click, so the button that was given focus
    // holds it when Enter arrives.
    QApplication::setActiveWindow(&form);
    QTest::keyClick(form.rzbtbtnCancel, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    TfrmSdsStart again;
    again.show();
    QApplication::setActiveWindow(&again);
    again.rzbtbtnOk->setFocus();
    QTest::keyClick(again.rzbtbtnOk, Qt::Key_Return);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    // Only the OK press reaches the host, with one command.
    EXPECT_EQ(host_.commands.size(), 1);
}

TEST_F(StartForm, OrganisationListUnavailableWarnsAndOkUsesTheSessionsOrganisation)
{
    setToday(QDate(2024, 3, 15));
    const int sessionOrg = GetOrgID();
    // Renaming the organisation table makes the listing fail after the session's organisation ID
    // has been captured. The form then warns once, leaves the combo empty, stays open and restores
    // the cursor.
    SqliteExec(home_->file(QStringLiteral("data/DM.sqlite")), QStringLiteral("alter table tSysOrgInfo rename to tHidden"));
    TfrmSdsStart form;
    form.show();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("48\t提示\t取得账套出错:"))) << messages()[0].toStdString();
    EXPECT_EQ(form.cbbOrgCode->count(), 0);
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";

    // With an empty list, OK falls back to the session's organisation. In March that creates its
    // annual return and sends "2001".
    form.rzbtbtnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(returnCount(sessionOrg), 1);
    EXPECT_EQ(host_.commands, QStringList{QStringLiteral("2001")});
}

TEST_F(StartForm, NewOrganisationFollowsTheSettingsFiles)
{
    // The cases work like this. Where the region setting cannocw is 1 and NeedTip is 1, the type
    // is asked through ShowOrgTypeSelect: a reply of 1 opens ShowNewOrgForm, 0 opens
    // ShowNoSoftForm, and -1 stops. Where NeedTip is 0, the stored Orgtype of 0 picks
    // ShowNoSoftForm even though the reply is 1. Where cannocw is 0, ShowNewOrgForm opens
    // directly.
    struct Case {
        const char* what;
        const char* cannocw;    // tavofun.ini [cannocw] 0574
        const char* needTip;    // TAVO.ini [system] NeedTip
        const char* orgtype;    // TAVO.ini [system] Orgtype before (empty: no key)
        const char* reply;      // what the companion answers
        QStringList calls;
    };
    const Case cases[] = {
        {"region allows no software: the type is asked, 1 means with software", "1", "1", "", "1",
         {"ShowOrgTypeSelect", "ShowNewOrgForm"}},
        {"the type 0 means without software", "1", "1", "", "0", {"ShowOrgTypeSelect", "ShowNoSoftForm"}},
        {"cancelled type choice ends there", "1", "1", "", "-1", {"ShowOrgTypeSelect"}},
        {"no tip: the stored type decides", "1", "0", "0", "1", {"ShowNoSoftForm"}},
        {"region without the choice, no stored type", "0", "1", "", "1", {"ShowNewOrgForm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::TavoFunIni().write(QStringLiteral("cannocw"), QStringLiteral("0574"), QString::fromLatin1(c.cannocw));
        // TAVO.ini is deleted before each case, so an Orgtype key written by an earlier case never
        // carries over. An empty orgtype therefore really means the key is absent.
        QFile::remove(settings::TavoIni().path());
        settings::TavoIni().write(QStringLiteral("system"), QStringLiteral("NeedTip"), QString::fromLatin1(c.needTip));
        if (*c.orgtype)
            settings::TavoIni().write(QStringLiteral("system"), QStringLiteral("Orgtype"), QString::fromLatin1(c.orgtype));
        QFile::remove(home_->file(QStringLiteral("ledgerlink.log")));
        qputenv("SDS_LEDGERLINK_REPLY", c.reply);
        TfrmSdsStart form;
        form.show();
        // lblNew is enabled explicitly before its Click signal is emitted.
        form.lblNew->setEnabled(true);
        emit form.lblNew->Click();
        EXPECT_EQ(companionCalls(), c.calls);
        EXPECT_TRUE(form.isVisible()) << "shown again";
    }
}

TEST_F(StartForm, NewOrganisationRefillsTheList)
{
    // With cannocw set to 0, the click goes straight to the new-organisation form, as the previous
    // test shows.
    settings::TavoFunIni().write(QStringLiteral("cannocw"), QStringLiteral("0574"), QStringLiteral("0"));
    TfrmSdsStart form;
    form.show();
    ASSERT_EQ(form.cbbOrgCode->count(), 2);
    home_->addOrg(QStringLiteral("T03"), QStringLiteral("测试企业三")); // what the companion would have done
    settings::SetLastOrgCode(QStringLiteral("T03"));
    // After the click the list is read again, showing 3 entries, and the new last organisation
    // code, T03, is selected.
    emit form.lblNew->Click();
    EXPECT_EQ(form.cbbOrgCode->count(), 3);
    EXPECT_EQ(form.cbbOrgCode->currentText(), QStringLiteral("T03-测试企业三"));
}

TEST_F(StartForm, LauncherTwiceGivesEachItsOwnResultAndLeavesNoFormBehind)
{
    setToday(QDate(2024, 3, 15));
    LibHandle lib;
    ASSERT_TRUE(lib.load(QStringLiteral("Sds"))) << lib.errorString().toStdString();
    // ShowSdsStartForm is taken from the loaded Sds library, so the dialog is built and run by the
    // library's own code.
    auto start = reinterpret_cast<ShowDialogFn>(lib.resolve("ShowSdsStartForm"));
    ASSERT_NE(start, nullptr);
    // Each dialog is ended by one control: the OK button, the cancel button, the close picture.
    auto press = [](const char* control) {
        // The click is scheduled before the library call and fires 50 ms later inside the modal
        // dialog's event loop, which start() is blocking on. The control is found by object name
        // in the active modal widget.
        QTimer::singleShot(50, [control] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            auto* w = modal->findChild<QWidget*>(QString::fromLatin1(control));
            ASSERT_NE(w, nullptr) << control;
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        });
    };
    // Counts live widgets named frmSdsStart, so a dialog that was closed but never deleted would
    // still be counted.
    auto countForms = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            n += w->objectName() == QLatin1String("frmSdsStart");
        return n;
    };
    const std::pair<const char*, bool> runs[] = {{"rzbtbtnOk", true}, {"rzbtbtnCancel", false}, {"imgClose", false}};
    for (const auto& [control, confirmed] : runs) {
        SCOPED_TRACE(control);
        press(control);
        // The library call returns true only when the dialog was confirmed with OK.
        EXPECT_EQ(start(qApp, nullptr), confirmed);
        // Processing the pending DeferredDelete events runs any deleteLater before the forms are
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(countForms(), 0);
    }
    EXPECT_EQ(host_.commands, QStringList{QStringLiteral("2001")});
    // Only the OK run creates a return, an annual one in March, hence one "2001". The sum does not
    // depend on which organisation was preselected.
    EXPECT_EQ(returnCount(org2_) + returnCount(org1_), 1);
}

TEST_F(StartForm, DraggedByItsTitleAndBodyWithLeftOrMiddleButton)
{
    TfrmSdsStart form;
    form.show();
    struct Case {
        QWidget* handle;
        Qt::MouseButton button;
        bool moves;
    };
    // Each drag presses at (5,5) and releases at (45,25), so a moving form shifts by (40,20). The
    // left or middle button on the title, the label or the bottom picture drags the form. The
    // right button, or a press on the year combo, leaves it in place.
    const Case cases[] = {
        {form.imgTitle, Qt::LeftButton, true},
        {form.lbl1, Qt::MiddleButton, true},
        {form.imgBottom, Qt::LeftButton, true},
        {form.imgTitle, Qt::RightButton, false},
        {form.cbbYear, Qt::LeftButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle->objectName().toStdString());
        const QPoint before = form.pos();
        QTest::mousePress(c.handle, c.button, {}, QPoint(5, 5));
        QTest::mouseMove(c.handle, QPoint(45, 25));
        QTest::mouseRelease(c.handle, c.button, {}, QPoint(45, 25));
        EXPECT_EQ(form.pos() - before, c.moves ? QPoint(40, 20) : QPoint(0, 0));
    }
}
