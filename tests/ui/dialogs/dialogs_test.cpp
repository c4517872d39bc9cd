// The peripheral dialogs and the auto-fill dialog on screen: what each shows,
// what OK stores, and that a refusal keeps the dialog open with what was
// typed; the busy auto-fill dialog cannot be closed; the demonstration pages.
#include "screentest.h"

#include "host/sessvar.h"
#include "ui/base/datagrid.h"
#include "ui/base/image.h"
#include "ui/dialogs/frmsdsautofill.h"
#include "ui/dialogs/frmsdscopinfo.h"
#include "ui/dialogs/frmsdsdemo.h"
#include "ui/dialogs/frmsdshisrpt.h"
#include "ui/dialogs/frmsdstaxmodule.h"
#include "ui/dialogs/frmsdstaxstandard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

class DialogForm : public ScreenTest {
protected:
    QString messages() const
    {
        QFile f(home_->file(QStringLiteral("msgbox.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

TEST_F(DialogForm, CompanyInformationRefusesABadNumberAndAsksBeforeANewCreditMethod)
{
    exec(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains) values (%1, 100)").arg(rtns_));
    TfrmSdsCopInfo d;
    d.show();
    EXPECT_TRUE(d.cbbCreditMethod->isVisible()) << "an annual return shows the credit method";
    EXPECT_TRUE(d.cbbPreTaxType->isEnabled()) << "no prepayment kind stored yet";
    EXPECT_FALSE(d.chkEditPreType->isVisible());

    d.edtNsrsbh->setText(QStringLiteral("33020100000000")); // 14
    d.OkClick();
    EXPECT_TRUE(messages().contains(QStringLiteral("纳税人识别号必须为15位至20位！")));
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.edtNsrsbh->text(), QStringLiteral("33020100000000")) << "what was typed stays";

    d.edtNsrsbh->setText(QStringLiteral("330201000000001"));
    d.cbbCreditMethod->setCurrentIndex(1);
    reply(7); // No: nothing is stored, the dialog stays
    d.OkClick();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(read(QStringLiteral("select CreditMethodID from tSdsNsrxx where OrgID = %1").arg(org_)).toInt(), 1);
    EXPECT_EQ(read(QStringLiteral("select count(*) from tSdsRtnsFB6 where RtnsID = %1").arg(rtns_)).toInt(), 1);
    EXPECT_EQ(host_->commands, QStringList{QStringLiteral("2001")}) << "after an attempt with changes";

    reply(6); // Yes
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(read(QStringLiteral("select CreditMethodID from tSdsNsrxx where OrgID = %1").arg(org_)).toInt(), 2);
    EXPECT_EQ(read(QStringLiteral("select Nsrsbh from tSdsNsrxx where OrgID = %1").arg(org_)).toString(), QStringLiteral("330201000000001"));
    EXPECT_EQ(read(QStringLiteral("select count(*) from tSdsRtnsFB6 where RtnsID = %1").arg(rtns_)).toInt(), 0);
}

TEST_F(DialogForm, AStoredPrepaymentKindIsLockedUntilUnlockedAndHiddenCreditOnPrepayment)
{
    exec(QStringLiteral("update tSdsNsrxx set PreTaxTypeID = 2 where OrgID = %1").arg(org_));
    ReturnCreator rc;
    rc.InitYjReturns(1, 2023, 1);
    TfrmSdsCopInfo d;
    d.show();
    EXPECT_FALSE(d.cbbCreditMethod->isVisible());
    EXPECT_FALSE(d.lblCreditMethod->isVisible());
    EXPECT_FALSE(d.cbbPreTaxType->isEnabled());
    EXPECT_TRUE(d.chkEditPreType->isVisible());
    EXPECT_EQ(d.cbbPreTaxType->currentText(), QStringLiteral("月度"));
    d.chkEditPreType->setChecked(true);
    EXPECT_TRUE(d.cbbPreTaxType->isEnabled());
    d.cbbPreTaxType->setCurrentIndex(0);
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(read(QStringLiteral("select PreTaxTypeID from tSdsNsrxx where OrgID = %1").arg(org_)).toInt(), 1);
    EXPECT_EQ(host_->commands, QStringList{QStringLiteral("2002")});
}

TEST_F(DialogForm, TaxStandardsShowTheRatesAndRefuseABadOneKeepingTheDialog)
{
    exec(QStringLiteral("update tSdsReturnsPermitItem set PermitAmount = 0.14 where RtnsID = %1 and PItemCode = '101'").arg(rtns_));
    TfrmSdsTaxStandard d;
    d.show();
    ASSERT_EQ(d.Edits.size(), 8);
    EXPECT_EQ(d.Edits[0]->text(), QStringLiteral("0.140"));
    EXPECT_TRUE(d.imgArrow->isVisible());
    EXPECT_EQ(d.memTip->toPlainText(), QStringLiteral("标准101"));
    d.EnterField(d.Edits[2]);
    EXPECT_EQ(d.imgArrow->pos(), QPoint(d.Edits[2]->geometry().right() + 3, d.Edits[2]->y() + 5));
    EXPECT_EQ(d.memTip->toPlainText(), QStringLiteral("标准103"));

    d.Edits[1]->setText(QStringLiteral("1.5"));
    d.OkClick();
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(messages().contains(QStringLiteral("“职工教育经费计提比例”")));
    EXPECT_EQ(read(QStringLiteral("select PermitAmount from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '102'").arg(rtns_)).toDouble(), 0.0);

    d.Edits[1]->setText(QStringLiteral("0.025"));
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(read(QStringLiteral("select PermitAmount from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '102'").arg(rtns_)).toDouble(), 0.025);
}

TEST_F(DialogForm, TaxModulesTickBySpaceMoveByWheelAndKeepTheReferencedModuleRule)
{
    exec(QStringLiteral("update tSdsReturnsModule set IsCheck = 0 where RtnsID = %1").arg(rtns_));
    exec(QStringLiteral("update tSdsReturnsItem set IsShow = 0 where RtnsID = %1 and ItemCode like '01-20%'").arg(rtns_));
    exec(QStringLiteral("insert into tSdsModule (ModuleID, ModuleName, ModuleType, MdlOrder, AccCode, ModuleDesc, DefCheck) "
                        "values (3, '其他', 2, 3, '', '其他模块', 0)"));
    exec(QStringLiteral("insert into tSdsReturnsModule (RtnsID, ModuleID, ModuleName, ModuleType, MdlOrder, IsCheck) "
                        "values (%1, 3, '其他', 2, 3, 0)").arg(rtns_));
    TfrmSdsTaxModule d;
    d.show();
    EXPECT_EQ(d.panelCount(), 1) << "kind 1: 收入";
    d.ShowType(2);
    ASSERT_EQ(d.panelCount(), 2);
    EXPECT_EQ(d.currentPanel(), 0);
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(d.panel(0), &down);
    EXPECT_EQ(d.currentPanel(), 1) << "the wheel moves the current panel";
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(d.panel(1), &up);
    EXPECT_EQ(d.currentPanel(), 0);
    EXPECT_EQ(d.panel(1)->palette().color(QPalette::Window), QColor(247, 253, 254)) << "panels alternate";
    // Module 2 (投资) on while module 1 is off: its item stays hidden.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&d, &space);
    EXPECT_TRUE(d.panelCheck(0)->isChecked());
    EXPECT_EQ(d.panel(0)->palette().color(QPalette::Window), QColor(227, 242, 248)) << "the current panel";
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(read(QStringLiteral("select IsCheck from tSdsReturnsModule where RtnsID = %1 and ModuleID = 2").arg(rtns_)).toInt(), -1);
    EXPECT_EQ(read(QStringLiteral("select IsShow from tSdsReturnsItem where RtnsID = %1 and ItemCode = '01-202'").arg(rtns_)).toInt(), 0);
}

TEST_F(DialogForm, TheHistoryListsTheChosenYearAndAcceptsTheCurrentRow)
{
    TfrmSdsHisRpt d;
    d.show();
    EXPECT_EQ(d.cbbYear->count(), 6);
    EXPECT_EQ(d.cbbYear->currentText(), QStringLiteral("2023年"));
    ASSERT_EQ(d.cdsData.recordCount(), 1);
    EXPECT_EQ(d.dbgrdhData->verticalHeader()->defaultSectionSize(), 20);
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(SessText(QString::fromLatin1(sv::QueryID)), QString::number(rtns_));

    TfrmSdsHisRpt empty;
    empty.show();
    empty.cbbYear->setCurrentIndex(3);
    EXPECT_EQ(empty.cdsData.recordCount(), 0);
    empty.OkClick();
    EXPECT_EQ(empty.result(), 0) << "no row, nothing happens";
}

TEST_F(DialogForm, NineForwardClicksReachTheLastSlide)
{
    TfrmSdsDemo d;
    d.show();
    EXPECT_EQ(d.slide(), 1);
    EXPECT_FALSE(d.imgPrior->isVisibleTo(&d));
    for (int i = 0; i < 9; ++i)
        emit d.imgNext->Click();
    EXPECT_EQ(d.slide(), 10);
    EXPECT_FALSE(d.imgNext->isVisibleTo(&d));
    EXPECT_TRUE(d.imgPrior->isVisibleTo(&d));
    emit d.imgNext->Click();
    EXPECT_EQ(d.slide(), 10);
    emit d.imgPrior->Click();
    EXPECT_EQ(d.slide(), 9);
    EXPECT_TRUE(d.imgNext->isVisibleTo(&d));
}

TEST_F(DialogForm, TheBusyFillDialogCannotBeClosedAndShowsItsResultAtTheEnd)
{
    TfrmSdsAutoFill d;
    d.show();
    ASSERT_TRUE(d.busy());
    d.close();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &escape);
    d.reject();
    EXPECT_TRUE(d.isVisible()) << "neither the close, Escape nor reject end the busy view";
    EXPECT_FALSE(d.lblExit->isVisible());

    d.InitThread();
    EXPECT_TRUE(WaitFor([&] { return !d.busy(); }));
    EXPECT_EQ(d.pbFill->value(), d.pbFill->maximum()) << "the bar ends full";
    EXPECT_EQ(d.lblFinish->text(), QStringLiteral("很遗憾！未找到相关财务数据")) << "no ledger: nothing done";
    EXPECT_EQ(d.lblDoneCount->text(), QStringLiteral("0"));
    EXPECT_TRUE(d.lblExit->isVisible());
    d.imgExitClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}
