// The item-entry forms on screen (offscreen): each launcher of libSds.so puts
// its form into the host's work area as a frameless child window with its
// caption; 关闭 tells the host (2001, or 2002 for the prepayment form) and
// frees the form with its Tag; a close asked for while a save runs waits for
// its end; the voucher viewer steps the form's voucher list and its 选中
// changes the form's total while it is open.
#include "../../entry/entrytest.h"

#include "commandhost.h"
#include "host/hostlib.h"
#include "ui/base/datagrid.h"
#include "ui/base/sheetcontrol.h"
#include "ui/check/frmsdscheck.h"
#include "ui/entry/entryforms.h"
#include "ui/library/launchers.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace sds;
using namespace sds::test;

namespace {

QList<quint32> gFreed;
void freed(quint32 tag)
{
    gFreed << tag;
}

class EntryFormsTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        host.setCentralWidget(new QWidget(&host)); // the work area of the child windows
        host.resize(1180, 760);
        host.show();
        SetSessText(QString::fromLatin1(sv::MainHandle), QString::number(host.winId()));
        gFreed.clear();
        // A question about unsaved edits is answered "no" unless a test says otherwise.
        qputenv("SDS_MSGBOX_REPLY", "7");
    }
    void TearDown() override
    {
        qunsetenv("SDS_MSGBOX_REPLY");
        EntryTest::TearDown();
    }
    CommandHost host;
};

// Clicks a control of a form by its name (a label or a picture).
void clickNamed(QWidget* form, const QString& name)
{
    QWidget* w = form->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

TEST_F(EntryFormsTest, EachLauncherPutsItsFormIntoTheHostAndClosingFreesItWithTheCommand)
{
    LibHandle lib;
    ASSERT_TRUE(lib.load(QStringLiteral("Sds"))) << lib.errorString().toStdString();
    const struct {
        const char* launcher;
        const char* item;
        bool prepayment;
        const char* caption;
        const char* command;
    } cases[] = {
        {"ShowSdsTaxAdjustForm", "03-202", false, "附表3数据 附表8数据", "2001"},
        {"ShowSdsCwDataForm", "01-201", false, "主表数据 附表1数据 附表2数据 附表10数据 财务数据", "2001"},
        {"ShowSdsReliefForm", "05-205", false, "附表5数据", "2001"},
        {"ShowSdsYjDataForm", "99-201", true, "预缴数据", "2002"},
    };
    quint32 tag = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher);
        useReturn(c.prepayment ? EntrySeed::get().quarter : EntrySeed::get().annual);
        useItem(QString::fromLatin1(c.item));
        auto fn = reinterpret_cast<ShowFormFn>(lib.resolve(c.launcher));
        ASSERT_NE(fn, nullptr);
        QPointer<QWidget> form = fn(qApp, &freed);
        ASSERT_TRUE(form);
        form->setProperty("Tag", qint64(++tag));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(form->isWindow());
        EXPECT_EQ(form->parentWidget(), host.centralWidget());
        EXPECT_EQ(form->geometry(), host.centralWidget()->rect());
        EXPECT_TRUE(form->isVisible());
        host.commands.clear();
        clickNamed(form, QStringLiteral("lblClose"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host.commands, QStringList{QString::fromLatin1(c.command)});
        EXPECT_EQ(gFreed.value(gFreed.size() - 1), tag);
        EXPECT_TRUE(form.isNull());
    }
}

TEST_F(EntryFormsTest, TheVoucherViewerStepsTheFormsListAndItsTickChangesTheFormsTotal)
{
    useItem(QStringLiteral("03-202"));
    auto* form = new TfrmSdsTaxAdjust(TfrmBase::HostMainWindow());
    form->ShowAsChildWindow();
    QPointer<TfrmSdsTaxAdjust> alive(form);
    ItemEntryForm& e = form->entry();
    MemTable& accounts = e.accountList();
    for (int v = 0; v < accounts.recordCount(); ++v)
        if (accounts.value(v, acc::AccCode).toString() == QLatin1String("5502"))
            e.DblClickAccount(v);
    for (int v = 0; v < accounts.recordCount(); ++v)
        if (accounts.value(v, acc::AccCode).toString() == QLatin1String("550204"))
            e.ClickAccount(v, false);
    form->syncView();
    ASSERT_EQ(form->dbgrdhMXZ->model()->rowCount(), 12);
    // The check column shows pictures, the title the select-all switch.
    EXPECT_FALSE(form->dbgrdhMXZ->Column(0).TitlePicture.isNull());

    QString totalWhileOpen;
    int rowWhileOpen = -1;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* viewer = QApplication::activeModalWidget();
        ASSERT_NE(viewer, nullptr);
        ran = true;
        clickNamed(viewer, QStringLiteral("lblNext"));
        clickNamed(viewer, QStringLiteral("lblNext"));
        rowWhileOpen = form->dbgrdhMXZ->currentIndex().row();
        clickNamed(viewer, QStringLiteral("lblChecked"));
        totalWhileOpen = form->lblMXTotal->text();
        clickNamed(viewer, QStringLiteral("lblExit"));
    });
    form->dbgrdhMXZDblClick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(rowWhileOpen, 2);
    EXPECT_EQ(totalWhileOpen, QStringLiteral("8626.64")); // March's line
    EXPECT_EQ(e.sheet().NumberRC(2, 2), 8626.64);
    EXPECT_FALSE(e.viewerOpen());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(EntryFormsTest, AFormIsNotFreedUnderARunningSave)
{
    useItem(QStringLiteral("03-202"));
    auto* form = new TfrmSdsTaxAdjust(TfrmBase::HostMainWindow());
    form->FrmFreeCallBack = &freed;
    form->Tag = 77;
    form->ShowAsChildWindow();
    QPointer<TfrmSdsTaxAdjust> alive(form);
    ItemEntryForm& e = form->entry();
    e.ClickAccount(1, true); // 5501 ticked: an edit of the wages cell
    ASSERT_FALSE(e.editList().isEmpty());
    const Money ticked = e.ledger().tickedDebit(); // the form and `e` are gone after the save
    bool stillThere = false;
    QTimer::singleShot(100, [&] {
        // The host closes its forms during the success note's wait.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stillThere = !alive.isNull() && e.busy();
    });
    form->imgSaveClick();
    EXPECT_TRUE(stillThere);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(gFreed, QList<quint32>{77});
    EXPECT_EQ(cell(QStringLiteral("03-202"), 2, 2), ticked);
}

TEST_F(EntryFormsTest, AFormOpenedForAFindingShowsItsCellSelected)
{
    useItem(QStringLiteral("03-202"));
    SetSessText(QString::fromLatin1(kSessItemCell), QStringLiteral("18:2"));
    auto* form = new TfrmSdsTaxAdjust(TfrmBase::HostMainWindow());
    form->ShowAsChildWindow();
    QPointer<TfrmSdsTaxAdjust> alive(form);
    const QModelIndex current = form->frmlnGrid->view()->currentIndex();
    EXPECT_EQ(current.row(), 17);
    EXPECT_EQ(current.column(), 1);
    EXPECT_TRUE(form->frmlnGrid->view()->viewport()->rect().intersects(form->frmlnGrid->view()->visualRect(current)));
    EXPECT_EQ(form->lblCellValue->text(), form->entry().sheet().TextRC(18, 1));
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(EntryFormsTest, AFormClosesWhileTheCellItsTickFilledIsStillBeingEdited)
{
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    useItem(QStringLiteral("03-202"));
    auto* form = new TfrmSdsTaxAdjust(TfrmBase::HostMainWindow());
    form->FrmFreeCallBack = &freed;
    form->Tag = 78;
    form->ShowAsChildWindow();
    QPointer<TfrmSdsTaxAdjust> alive(form);
    form->entry().ClickAccount(1, true); // the total enters the cell, which is left in its editor
    form->syncView();
    ASSERT_TRUE(form->frmlnGrid->IsEditing());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("SheetCellEditor"));
    form->EndOpenEdit(); // as 关闭 does before it asks
    form->entry().ClickAccount(1, true);
    form->syncView();
    ASSERT_TRUE(form->frmlnGrid->IsEditing());
    delete form; // the host frees its forms so, too
    EXPECT_TRUE(alive.isNull());
}

TEST_F(EntryFormsTest, TheHostClosingAFormAsksAboutItsUnsavedEdits)
{
    const struct {
        const char* name;
        const char* reply;
        bool saved;
    } cases[] = {
        {"no: closed, nothing saved", "7", false},
        {"yes: saved, then closed", "6", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("SDS_MSGBOX_REPLY", c.reply);
        useItem(QStringLiteral("03-202"));
        auto* form = new TfrmSdsTaxAdjust(TfrmBase::HostMainWindow());
        form->ShowAsChildWindow();
        QPointer<TfrmSdsTaxAdjust> alive(form);
        form->entry().ClickAccount(1, true); // 5501 ticked: an edit of the wages cell
        const Money total = form->entry().ledger().tickedDebit();
        ASSERT_FALSE(form->entry().editList().isEmpty());
        host.commands.clear();
        form->close(); // as the host closes its forms
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(host.commands.isEmpty()); // the host closed it: nothing to tell
        EXPECT_EQ(cell(QStringLiteral("03-202"), 2, 2), c.saved ? total : Money());
    }
}
