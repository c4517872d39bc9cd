// The annual navigator on screen: the three ways of its first show (already
// initialised, the auto-fill behind its dialog, the modules only), notices
// of tiles that empty and fill again, the account set's name, an item click,
// the period switch to a prepayment return, animations superseded by newer
// ones, and a close while the figures still count.
#include "screentest.h"

#include "host/sessvar.h"
#include "ui/base/formhelpers.h"
#include "ui/base/labelbutton.h"
#include "ui/dialogs/frmsdsautofill.h"
#include "ui/base/xkimage.h"
#include "ui/nav/frmsdshsnav.h"
#include "ui/start/frmsdsstart.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

// Fixture for the annual navigator. nav_ is a QPointer, so it turns null once the form deletes
// itself, and a test can check whether the navigator is still alive after a close or a period
// switch.
class HsNavForm : public ScreenTest {
protected:
    void TearDown() override
    {
        // If the navigator has already deleted itself, nav_.data() is null and deleting it does
        // nothing. So tests that end with the form gone tear down cleanly, and any form still open
        // is freed before the base fixture's own teardown runs.
        delete nav_.data();
        ScreenTest::TearDown();
    }
    // Sets IsInit to -1 on the fixture's return, the same value the fill tests read back once a
    // fill has landed. The first test shows that no auto-fill dialog then appears on opening.
    void initialised() const { exec(QStringLiteral("update tSdsReturns set IsInit = -1 where RtnsID = %1").arg(rtns_)); }

    // Opens the navigator as its launcher does and waits for its first reload.
    TfrmSdsHSNav* open()
    {
        // The navigator is parented to the host main window, and ShowAsChildWindow starts its
        // first show.
        nav_ = new TfrmSdsHSNav(TfrmBase::HostMainWindow());
        nav_->ShowAsChildWindow();
        // Waits until the navigator is either gone or idle. Gone means it deleted itself during a
        // fill. Idle means tmr1 has stopped and no modal section is open. The !nav_ test comes
        // first, so a deleted form is never touched.
        EXPECT_TRUE(WaitFor([&] { return !nav_ || (!nav_->tmr1->isActive() && !nav_->inModalSection()); }));
        // Runs the events posted by the last reload, so the labels the tests read are up to date.
        QApplication::processEvents();
        return nav_;
    }
    // findChild searches recursively by object name and returns null when nothing matches. Tests
    // use the null result to tell that a widget such as a notice label has been removed.
    template <typename T = QWidget>
    T* child(const QString& name) const
    {
        return nav_->findChild<T*>(name);
    }

    QPointer<TfrmSdsHSNav> nav_;
};

} // namespace

TEST_F(HsNavForm, AnInitialisedReturnIsShownWithoutFillAndItsFiguresInTheFixedForm)
{
    initialised();
    // Row 18 of the figures table feeds lblTotalProfit: 1234.5 is stored here and read back below
    // as "1234.50", two decimals in the fixed form.
    exec(QStringLiteral("update tSdsRtnsZB set v1 = 1234.5 where RtnsID = %1 and CRow = 18").arg(rtns_));
    // OnModal watches for a modal dialog with this object name and closes it if it appears. seen
    // records whether it appeared at all.
    OnModal fill("frmSdsAutoFill", [](QWidget* d) { d->close(); });
    open();
    EXPECT_FALSE(fill.seen);
    EXPECT_EQ(nav_->lblTotalProfit->text(), QStringLiteral("1234.50"));
    EXPECT_EQ(nav_->lblSQ->text(), QStringLiteral("2023年"));
    EXPECT_TRUE(nav_->lblRemainItemCount->isVisible());
    // NavWindow must report this very form as the current navigator.
    EXPECT_EQ(NavWindow(), nav_.data());
}

TEST_F(HsNavForm, ALedgerOrganisationIsFilledBehindTheDialogOnce)
{
    // OrgType "1" takes the ledger path that shows the auto-fill dialog. The modules-only test
    // further down uses "0" and gets no dialog.
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
    // One level-1 account 5101 plus a January balance with a credit of 800 gives the fill data for
    // exactly one item. That matches the done count of "1" checked below.
    exec(QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd) "
                        "values (%1, 2023, '5101', '主营业务收入', 1, '5101')").arg(org_));
    exec(QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                        "values (2023, 1, '5101', 0, 0, 800, 0)"));
    QString headline, done;
    QPointer<QWidget> shade;
    // The handler runs while the dialog is modal, so the shade and the dialog's labels can be
    // inspected before it closes.
    OnModal fill("frmSdsAutoFill", [&](QWidget* w) {
        auto* d = static_cast<TfrmSdsAutoFill*>(w);
        // The host is dimmed inside its own window, not by a window of its own.
        shade = host_->findChild<QWidget*>(QStringLiteral("frmShade"));
        // The shade has to be a visible child of the host, not a separate window, and cover the
        // host's whole rect.
        EXPECT_TRUE(shade && shade->isVisible() && !shade->isWindow() && shade->geometry() == host_->rect());
        // The dialog's labels and results are only final once it is no longer busy.
        WaitFor([&] { return !d->busy(); });
        headline = d->lblFinish->text();
        done = d->lblDoneCount->text();
        EXPECT_EQ(d->pbFill->isVisible(), false);
        // Every item the fill attempted was completed.
        EXPECT_EQ(d->fillResult().complete, d->fillResult().total);
        d->imgExitClick();
    });
    open();
    ASSERT_TRUE(fill.seen);
    // Both shade and the dialog are tracked by QPointer, so shade turning null shows the shade was
    // destroyed along with the dialog.
    EXPECT_TRUE(shade.isNull()) << "the shade goes with the dialog";
    EXPECT_EQ(headline, QStringLiteral("恭喜您！报表预填写完成"));
    EXPECT_EQ(done, QStringLiteral("1"));
    EXPECT_EQ(number(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns_)), -1);
    EXPECT_EQ(number(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '01-201'").arg(rtns_)), -1);
    ASSERT_TRUE(child<TLabelButton>(QStringLiteral("lbtn01_201")));
    // A Tag of 1 on an item button marks the item as done. The item's value label lbliv01_201
    // exists only for done items.
    EXPECT_EQ(child<TLabelButton>(QStringLiteral("lbtn01_201"))->property("Tag").toInt(), 1) << "done";
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lbliv01_201"))) << "a done item shows its value";
    // Lets the figure animations finish before the form is deleted for the second opening.
    EXPECT_TRUE(WaitFor([&] { return nav_->runningAnimations() == 0; }));

    // Opened again: nothing more to fill.
    delete nav_.data();
    // IsInit is now -1 from the first fill, so the second opening must skip the dialog, just as
    // for an initialised return.
    OnModal again("frmSdsAutoFill", [](QWidget* d) { static_cast<TfrmSdsAutoFill*>(d)->imgExitClick(); });
    open();
    EXPECT_FALSE(again.seen);
}

TEST_F(HsNavForm, ClosedDuringTheFillTheNavigatorGoesOnceTheFillHasEnded)
{
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
    int freed = 0;
    // The callback below is a captureless lambda, so it can only reach the local counter through a
    // static pointer. The pointer is reassigned on every run.
    static int* counter = nullptr;
    counter = &freed;
    OnModal fill("frmSdsAutoFill", [&](QWidget* w) {
        auto* d = static_cast<TfrmSdsAutoFill*>(w);
        // Closing while the fill dialog is still modal must not delete the form yet, because the
        // fill is still running under it. The free callback, however, must fire at once.
        nav_->close(); // as the host's "cmd:close" does
        EXPECT_FALSE(nav_.isNull());
        EXPECT_EQ(freed, 1) << "the host learns of the close at once";
        WaitFor([&] { return !d->busy(); });
        d->imgExitClick();
    });
    // The form is built by hand rather than through open() so that FrmFreeCallBack is in place
    // before ShowAsChildWindow starts the fill. open() would also block until the first reload.
    nav_ = new TfrmSdsHSNav(TfrmBase::HostMainWindow());
    nav_->FrmFreeCallBack = [](quint32) { ++*counter; };
    nav_->ShowAsChildWindow();
    // The form deletes itself only after the dialog has ended.
    EXPECT_TRUE(WaitForDeletion(nav_.data()));
    EXPECT_TRUE(fill.seen);
    // Still 1 after deletion, so the callback does not fire a second time when the form is
    // actually freed.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(number(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns_)), -1) << "the fill landed";
}

TEST_F(HsNavForm, AnOrganisationOutsideTheLedgerGetsItsModulesOnly)
{
    // OrgType "0" gets no fill dialog, yet the return is still marked initialised and the ledger
    // modules are shown.
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("0"));
    OnModal fill("frmSdsAutoFill", [](QWidget* d) { d->close(); });
    open();
    EXPECT_FALSE(fill.seen);
    EXPECT_EQ(number(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns_)), -1);
    ASSERT_TRUE(child<TLabelButton>(QStringLiteral("lbtn01_202")));
    EXPECT_TRUE(child<TLabelButton>(QStringLiteral("lbtn01_202"))->isVisibleTo(nav_)) << "every ledger module is on";
}

TEST_F(HsNavForm, ATileWhoseItemsAreHiddenShowsItsNoticeUntilOneIsShownAgain)
{
    initialised();
    open();
    // While its items are shown, tile 01 has no notice label at all. Tile 07 has one from the
    // first show onward.
    EXPECT_FALSE(child(QStringLiteral("lblNothing01_1")));
    ASSERT_TRUE(child<QLabel>(QStringLiteral("lblNothing07_1"))) << "tile 07 always";
    // Hides every 01- item via IsShow = 0. ReLoadForm then rebuilds the tiles, and tile 01 gains
    // its notice and its picture.
    exec(QStringLiteral("update tSdsReturnsItem set IsShow = 0 where RtnsID = %1 and ItemCode like '01-%'").arg(rtns_));
    nav_->ReLoadForm();
    auto* notice = child<QLabel>(QStringLiteral("lblNothing01_1"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QStringLiteral("   未找到收入明细表相关财务数据信息，已自动隐藏填写项目。"));
    EXPECT_TRUE(notice->isVisibleTo(nav_));
    EXPECT_TRUE(child(QStringLiteral("imgNothing01")));
    // The item button still exists after the reload but is hidden.
    EXPECT_FALSE(child<TLabelButton>(QStringLiteral("lbtn01_201"))->isVisibleTo(nav_));

    // Showing a single item again (IsShow = -1) is enough for the reload to remove both the notice
    // and the picture.
    exec(QStringLiteral("update tSdsReturnsItem set IsShow = -1 where RtnsID = %1 and ItemCode = '01-201'").arg(rtns_));
    nav_->ReLoadForm();
    EXPECT_FALSE(child(QStringLiteral("lblNothing01_1")));
    EXPECT_FALSE(child(QStringLiteral("imgNothing01")));
    EXPECT_TRUE(child<TLabelButton>(QStringLiteral("lbtn01_201"))->isVisibleTo(nav_));
}

TEST_F(HsNavForm, AccountSetNamesOfThirteenCharactersAreCut)
{
    initialised();
    open();
    // Twelve characters are shown whole. With thirteen, the first twelve are kept and "..." is
    // appended, so the 13-character name ends in 二... instead of 二三.
    getSessVar().SetOrgName(QStringLiteral("一二三四五六七八九十一二"));
    nav_->ReLoadForm();
    EXPECT_EQ(nav_->lblZT->text(), QStringLiteral("一二三四五六七八九十一二"));
    getSessVar().SetOrgName(QStringLiteral("一二三四五六七八九十一二三"));
    nav_->ReLoadForm();
    EXPECT_EQ(nav_->lblZT->text(), QStringLiteral("一二三四五六七八九十一二..."));
}

TEST_F(HsNavForm, AnItemClickSelectsTheItemAndAsksTheHostForItsForm)
{
    initialised();
    open();
    auto* b = child<TLabelButton>(QStringLiteral("lbtn01_201"));
    ASSERT_TRUE(b);
    // Emitting Click directly stands in for a user click. The host receives command "2004", and
    // the session's ItemCode is set to the clicked item's code.
    emit b->Click();
    QApplication::processEvents();
    EXPECT_EQ(host_->commands, QStringList{QStringLiteral("2004")});
    EXPECT_EQ(SessText(QString::fromLatin1(sv::ItemCode)), QStringLiteral("01-201"));
    // An item in tile 03 sends a different command, "2006".
    emit child<TLabelButton>(QStringLiteral("lbtn03_202"))->Click();
    QApplication::processEvents();
    EXPECT_EQ(host_->commands.last(), QStringLiteral("2006"));
}

TEST_F(HsNavForm, TheOtherFunctionsMenuOffersTheCompanyTheStandardsAndTheValidation)
{
    initialised();
    open();
    QStringList captions;
    for (QAction* a : nav_->pmOtherSet->actions())
        captions << a->text();
    // Three actions, in this order. The prepayment navigator's menu has only the first and the
    // last of them.
    EXPECT_EQ(captions, (QStringList{"企业详细信息", "税务标准设置", "表间校验"}));
    EXPECT_TRUE(Above(nav_->lblClose, nav_->imgClose)) << "the close caption shows over its picture";
    // The caption's right edge plus one equals the value's x, so the value starts on the very next
    // pixel with no gap.
    EXPECT_EQ(nav_->lblZTTitle->geometry().right() + 1, nav_->lblZT->x()) << "the caption stands right before its value";
    EXPECT_TRUE(Above(nav_->lblZTTitle, nav_->rzlnV2)) << "the title strip hides the tops of the vertical lines";

    // The validation opens over the navigator, which stays.
    OnModal answer("frmSdsCheck", [](QWidget* w) { w->close(); });
    // The last action opens the check dialog, which is closed here by the OnModal handler. nav_
    // stays non-null afterwards.
    nav_->pmOtherSet->actions().last()->trigger();
    EXPECT_TRUE(answer.seen);
    EXPECT_TRUE(nav_);
}

TEST_F(HsNavForm, SwitchingThePeriodToAPrepaymentReturnClosesTheNavigator)
{
    initialised();
    open();
    int freed = 0;
    static int* counter = nullptr;
    counter = &freed;
    // Same static-pointer arrangement as in the close-during-fill test, installed after open()
    // because here the close comes later.
    nav_->FrmFreeCallBack = [](quint32) { ++*counter; };
    OnModal start("frmSdsStart", [](QWidget* w) {
        auto* d = static_cast<TfrmSdsStart*>(w);
        // Checking rbYj and pressing OK in the start dialog picks a prepayment return. The
        // navigator then frees itself once, the host receives "2002", and the current return type
        // is no longer 1.
        d->rbYj->setChecked(true);
        d->rzbtbtnOk->click();
    });
    nav_->imgSQClick();
    ASSERT_TRUE(start.seen);
    EXPECT_TRUE(WaitForDeletion(nav_.data()));
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(host_->commands.contains(QStringLiteral("2002")));
    EXPECT_NE(CurRtnsTypeID(), 1);
}

TEST_F(HsNavForm, ANewerAnimationSupersedesTheRunningOneAndClearEmptiesTheFigures)
{
    initialised();
    open();
    // Writes v1 of row 18, the row shown in lblTotalProfit.
    auto set = [&](const char* v) {
        exec(QStringLiteral("update tSdsRtnsZB set v1 = %1 where RtnsID = %2 and CRow = 18").arg(QString::fromLatin1(v)).arg(rtns_));
    };
    set("580000");
    // Two refreshes in a row: the second starts while the first animation is still running, and
    // the count has to end at the second target.
    NotifyNavRefresh(1);
    set("100.25");
    NotifyNavRefresh(1);
    EXPECT_TRUE(WaitFor([&] { return nav_->runningAnimations() == 0; }));
    QApplication::processEvents();
    EXPECT_EQ(nav_->lblTotalProfit->text(), QStringLiteral("100.25")) << "the newer target in the general form";

    // After a clear, both figure labels are empty, the progress bar is at 0 and its caption reads
    // "0%".
    NotifyNavClear();
    EXPECT_TRUE(nav_->lblTotalProfit->text().isEmpty());
    EXPECT_TRUE(nav_->lblRemainItemCount->text().isEmpty());
    EXPECT_EQ(nav_->pbProgress->value(), 0);
    EXPECT_EQ(nav_->lblProgressValue->text(), QStringLiteral("0%"));
}

TEST_F(HsNavForm, ClosingWhileTheFiguresCountNeitherCrashesNorHangs)
{
    initialised();
    open();
    // Large targets on rows 18, 30 and 45, together with new item counts, keep the counting
    // animations running long enough that the close lands in the middle of them. The check just
    // below confirms they are still running.
    exec(QStringLiteral("update tSdsRtnsZB set v1 = 99999999 where RtnsID = %1 and CRow in (18, 30, 45)").arg(rtns_));
    exec(QStringLiteral("update tSdsReturns set TotalItemCount = 10, OverItemCount = 1 where RtnsID = %1").arg(rtns_));
    NotifyNavRefresh(1);
    QApplication::processEvents();
    EXPECT_GT(nav_->runningAnimations(), 0);
    nav_->close();
    // The form has 5000 ms to delete itself, and NavWindow must be cleared afterwards.
    EXPECT_TRUE(WaitForDeletion(nav_.data(), 5000));
    EXPECT_EQ(NavWindow(), nullptr);
    NotifyNavRefresh(1); // nobody to tell: nothing happens
}
