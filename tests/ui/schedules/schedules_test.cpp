// The schedule forms, offscreen, on an organisation with the shipped
// templates and the annual return of 2011: which form the investment
// launcher opens, where a selection may start on each sheet, an entry that
// is not an amount, the close question (yes, no, and a save that fails),
// the overseas list under the fixed-rate method, and a dialog that keeps
// its entries when 确定 is refused.
#include "commandhost.h"
#include "qtprint.h"
#include "testsupport.h"

#include "host/sessvar.h"
#include "schedules/investmentlist.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "ui/base/datagrid.h"
#include "ui/base/sheetcontrol.h"
#include "ui/schedules/launch.h"
#include "ui/schedules/listdialog.h"
#include "ui/schedules/listform.h"
#include "ui/schedules/sheetscheduleform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

// A missing file gives an empty list. SkipEmptyParts drops the empty piece after the final
// newline, so last() is the last message logged.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Fixture with a temporary home. It adds an organisation from the templates under SDS_SOURCE_DIR,
// the taxpayer record and the annual return of 2011. The host window's id goes into MainHandle,
// and host.commands records what the forms send to that host.
class ScheduleForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<TempHome>();
        const QString templates =
            QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("data/templates"));
        org = home->addOrg(QStringLiteral("S01"), QStringLiteral("测试企业"), templates);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2011);
        rtns = CurRtnsID();
        host.show();
        SetSessText(QString::fromLatin1(sv::MainHandle), QString::number(host.winId()));
        qputenv("SDS_MSGBOX_LOG", home->file(QStringLiteral("msgbox.log")).toUtf8());
        // Message boxes answer "7" by default. The close-question test shows "7" as no and "6" as
        // yes.
        reply("7");
    }
    void TearDown() override
    {
        // Closes every top-level window except the host. It then flushes DeferredDelete, so forms
        // that free themselves on close are gone before the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &host)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("SDS_MSGBOX_LOG");
        qunsetenv("SDS_MSGBOX_REPLY");
    }
    static void reply(const char* r) { qputenv("SDS_MSGBOX_REPLY", r); }
    QStringList messages() const { return readLines(home->file(QStringLiteral("msgbox.log"))); }
    QString db() const { return OrgDatabaseFile(org); }

    // ItemCode is set before LaunchSchedule because the launched form depends on it. qobject_cast
    // gives null when the form is of another class, and the failure names the item.
    template <typename Form>
    Form* open(ScheduleForm kind, const QString& item)
    {
        SetSessText(QString::fromLatin1(sv::ItemCode), item);
        QWidget* w = LaunchSchedule(kind, nullptr);
        auto* f = qobject_cast<Form*>(w);
        EXPECT_NE(f, nullptr) << item.toStdString();
        return f;
    }
    // The user puts the selection on the cells from (r1, c1) to (r2, c2).
    static void select(TfrmSdsSheetSchedule* f, int r1, int c1, int r2, int c2)
    {
        // The workbook counts rows and columns from 1 and the model from 0. setCurrentIndex with
        // NoUpdate moves the current cell without selecting. ClearAndSelect then replaces the
        // selection with the range, and the form reacts to that.
        QTableView* v = f->frmlnGrid->view();
        QAbstractItemModel* m = v->model();
        v->selectionModel()->setCurrentIndex(m->index(r1 - 1, c1 - 1), QItemSelectionModel::NoUpdate);
        v->selectionModel()->select(QItemSelection(m->index(r1 - 1, c1 - 1), m->index(r2 - 1, c2 - 1)),
                                    QItemSelectionModel::ClearAndSelect);
    }
    // The user types `text` into (row, col) and leaves the cell.
    static void type(TfrmSdsSheetSchedule* f, int row, int col, const QString& text)
    {
        // The cell is selected in the workbook and synced to the view before editing starts. If
        // EndEdit fails, the ASSERT leaves only this helper, not the calling test.
        f->frmlnGrid->book().SetSelection(row, col, row, col);
        f->frmlnGrid->sync();
        f->frmlnGrid->StartEdit(true, true, false);
        f->frmlnGrid->SetEditText(text);
        ASSERT_TRUE(f->frmlnGrid->EndEdit());
    }

    std::unique_ptr<TempHome> home;
    CommandHost host;
    int org = 0;
    int rtns = 0;
};

} // namespace

TEST_F(ScheduleForms, TheInvestmentLauncherOpensTheListOnlyForItsOwnItem)
{
    struct Case {
        const char* item;
        const char* form;
        const char* caption;
    };
    // Only the exact code 11-201 opens the investment list. An empty code, 11-202 and 11-2011 all
    // open the supplement.
    const Case cases[] = {
        {"11-201", "frmSdsInvestment", "附表11数据"},
        {"", "frmSdsInvestLoss", "附表11投资补充资料数据"},
        {"11-202", "frmSdsInvestLoss", "附表11投资补充资料数据"},
        {"11-2011", "frmSdsInvestLoss", "附表11投资补充资料数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SetSessText(QString::fromLatin1(sv::ItemCode), QString::fromUtf8(c.item));
        QPointer<QWidget> w = LaunchSchedule(ScheduleForm::Investment, nullptr);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.form));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(w->isVisible());
        // The supplement fills its own sheet whatever item it was opened with.
        if (auto* sheet = qobject_cast<TfrmSdsSheetSchedule*>(w.data())) {
            // The supplement always uses 11-202, and its cell (2, 1) shows 2006.
            EXPECT_EQ(sheet->FCurIConItemCode, QStringLiteral("11-202"));
            EXPECT_EQ(sheet->frmlnGrid->book().TextRC(2, 1), QStringLiteral("2006"));
        }
        w->close();
        // Flushing deferred deletes lets the QPointer turn null if the closed form freed itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w); // a child window frees itself when closed
    }
}

TEST_F(ScheduleForms, ASelectionStartsBelowTheHeadingsAndCollapses)
{
    struct Case {
        const char* name;
        ScheduleForm kind;
        const char* item;
        int r1, c1, r2, c2;
        int row, col;
    };
    // Each case gives the range the user selects and the single cell it collapses to. For example,
    // a loss range from (3, 3) to (5, 6) becomes (3, 3), and heading rows or caption columns push
    // the start down or right. The supplement's total line stays on column 1.
    const Case cases[] = {
        {"loss: the year row", ScheduleForm::PatchupLoss, "04-201", 1, 4, 1, 4, 2, 4},
        {"loss: the caption column", ScheduleForm::PatchupLoss, "04-201", 3, 1, 3, 1, 3, 2},
        {"loss: a range collapses", ScheduleForm::PatchupLoss, "04-201", 3, 3, 5, 6, 3, 3},
        {"depreciation: both heading rows", ScheduleForm::Depreciation, "09-201", 2, 5, 2, 5, 3, 5},
        {"depreciation: the corner", ScheduleForm::Depreciation, "09-201", 1, 1, 1, 1, 3, 2},
        {"supplement: the heading", ScheduleForm::Investment, "11-202", 1, 3, 1, 3, 2, 3},
        {"supplement: a year", ScheduleForm::Investment, "11-202", 4, 1, 4, 1, 4, 2},
        {"supplement: the total line keeps its caption", ScheduleForm::Investment, "11-202", 7, 1, 7, 1, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* f = open<TfrmSdsSheetSchedule>(c.kind, QString::fromLatin1(c.item));
        ASSERT_TRUE(f);
        select(f, c.r1, c.c1, c.r2, c.c2);
        const Workbook& b = f->frmlnGrid->book();
        EXPECT_EQ(b.SelStartRow(), c.row);
        EXPECT_EQ(b.SelStartCol(), c.col);
        EXPECT_EQ(b.SelEndRow(), c.row);
        EXPECT_EQ(b.SelEndCol(), c.col);
        f->close();
    }
}

TEST_F(ScheduleForms, TheLossScheduleShowsItsYearsHintAndRowHelp)
{
    auto* f = open<TfrmSdsSheetSchedule>(ScheduleForm::PatchupLoss, QStringLiteral("04-201"));
    ASSERT_TRUE(f);
    // The first year column reads 2006年, and 2006 is stored as v1 of row 8 in tSdsRtnsFB4.
    EXPECT_EQ(f->frmlnGrid->book().TextRC(1, 2), QStringLiteral("2006年"));
    EXPECT_TRUE(f->lblHint->isVisible());
    EXPECT_EQ(f->lblHint->text(), QStringLiteral("提示：请填写过去4年弥补金额，本年弥补金额不需填写，系统自动计算。"));
    EXPECT_FALSE(f->memTip->toPlainText().isEmpty()); // the first cell's row
    EXPECT_DOUBLE_EQ(SqliteValue(db(), QStringLiteral("select v1 from tSdsRtnsFB4 where RtnsID = %1 and CRow = 8").arg(rtns)).toDouble(),
                     2006);
}

TEST_F(ScheduleForms, TextThatIsNotAnAmountIsEmptiedAndNotRecorded)
{
    auto* f = open<TfrmSdsSheetSchedule>(ScheduleForm::PatchupLoss, QStringLiteral("04-201"));
    ASSERT_TRUE(f);
    // Calls the end-of-edit handler directly at cell (3, 4). "abc" is emptied and not recorded.
    // "1,234.5", with its thousands separator, is accepted and recorded as "3:4" (row:col).
    f->frmlnGrid->book().SetSelection(3, 4, 3, 4);
    QString text = QStringLiteral("abc");
    bool cancel = false;
    f->frmlnGridEndEdit(text, cancel);
    EXPECT_EQ(text, QString());
    EXPECT_TRUE(f->FRCEditList.isEmpty());
    text = QStringLiteral("1,234.5");
    f->frmlnGridEndEdit(text, cancel);
    EXPECT_EQ(f->FRCEditList, QStringList{"3:4"});
}

TEST_F(ScheduleForms, TheCloseQuestionSavesOnYesDropsOnNoAndAFailedSaveKeepsTheFormOpen)
{
    const QString item = QStringLiteral("04-201");
    // Reads the saved value of cell (3, 3) of item 04-201. done reads the item's IsOver.
    auto stored = [&] {
        return SqliteValue(db(), QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and "
                                                "ItemCode = '04-201' and CRow = 3 and CCol = 3")
                                     .arg(rtns))
            .toDouble();
    };
    auto done = [&] {
        return SqliteValue(db(), QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '04-201'").arg(rtns))
            .toInt();
    };

    // No: closed, nothing saved, the item still open, the navigator asked for.
    reply("7");
    // With no, CloseClick returns true, nothing is saved, IsOver stays 0 and the host receives
    // "2001".
    QPointer<TfrmSdsSheetSchedule> f = open<TfrmSdsSheetSchedule>(ScheduleForm::PatchupLoss, item);
    type(f, 3, 3, QStringLiteral("-250"));
    EXPECT_TRUE(f->CloseClick());
    EXPECT_TRUE(messages().last().contains(QStringLiteral("当前数据已修改，是否保存？")));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(done(), 0);
    EXPECT_EQ(host.commands, QStringList{"2001"});

    // Yes, but the copy into schedule 4 fails: the form stays with its edits.
    SqliteExec(db(), QStringLiteral("create trigger refuse before update on tSdsRtnsFB4 begin select raise(abort, 'refused'); end"));
    // The trigger aborts every update of tSdsRtnsFB4, so the save on yes fails. CloseClick returns
    // false, the form stays open with its edit list, the logged message names the schedule, and
    // the edited value is not stored.
    reply("6");
    f = open<TfrmSdsSheetSchedule>(ScheduleForm::PatchupLoss, item);
    type(f, 3, 3, QStringLiteral("-250"));
    EXPECT_FALSE(f->CloseClick());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->FRCEditList, QStringList{"3:3"});
    EXPECT_TRUE(messages().last().contains(QStringLiteral("写入弥补亏损明细表"))) << messages().last().toStdString();
    EXPECT_EQ(stored(), 0);

    // Yes: saved, done, closed.
    SqliteExec(db(), QStringLiteral("drop trigger refuse"));
    // With the trigger dropped and the reply still "6", the same form now saves -250, marks the
    // item done and closes.
    EXPECT_TRUE(f->CloseClick());
    EXPECT_EQ(stored(), -250);
    EXPECT_NE(done(), 0);
}

TEST_F(ScheduleForms, TheFixedRateListHidesTheCreditColumnsAndSumsTheRest)
{
    // CreditMethodID 2 selects the fixed-rate method. The grid's tab then reads 定率抵免, and six
    // credit columns are hidden.
    SqliteExec(db(), QStringLiteral("update tSdsNsrxx set CreditMethodID = 2"));
    OverseasList list(2);
    // Three entries with gains 1000, 2000 and 0.5. Each credit in the footer sum is one eighth of
    // its gains.
    for (const char* gains : {"1000", "2000", "0.5"}) {
        OverseasEntry e;
        e.creditType = kCreditDirect;
        e.nationCode = QStringLiteral("840");
        e.taxGains = *Money::parse(QString::fromLatin1(gains));
        e.rate = DefaultOverseasRate();
        ASSERT_TRUE(list.saveEntry(0, e).ok);
    }
    auto* f = open<TfrmSdsScheduleList>(ScheduleForm::OverseasGains, QStringLiteral("06-201"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pgcData->tabText(0), QStringLiteral("定率抵免"));
    TDataGrid* g = f->dbgrdhData;
    EXPECT_EQ(g->model()->rowCount(), 3);
    QStringList hidden;
    for (int i = 0; i < g->columnCountEh(); ++i) {
        const QString field = g->Column(i).FieldName;
        if (g->isColumnHidden(i))
            hidden << field;
        if (field == QLatin1String("FixedRateCredit")) {
            EXPECT_EQ(g->footerText(i), QStringLiteral("375.06")); // 125 + 250 + 0.06 (0.0625 to the cent)
        }
        if (field == QLatin1String("TaxRate")) {
            // The rate column has no footer, and column 0 carries the total caption.
            EXPECT_EQ(g->footerText(i), QString());
        }
    }
    EXPECT_EQ(hidden.size(), 6);
    EXPECT_TRUE(hidden.contains(QStringLiteral("CreditPriorIncome")));
    EXPECT_EQ(g->footerText(0), QStringLiteral("合计："));

    // 删除, answered yes, takes the selected row.
    reply("6");
    // Row 1 is deleted on yes, and both the grid and tSdsRtnsFB11's sibling table tSdsRtnsFB6 drop
    // to two rows.
    g->selectRow(1);
    f->DeleteClick();
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(SqliteValue(db(), QStringLiteral("select count(*) from tSdsRtnsFB6")).toInt(), 2);
}

// Another workstation changed the list after this form showed it: 确定 of
// the dialog asks whether this entry stands (no: nothing lands and the
// entries stay); 删除 asks too, and yes deletes over that change.
TEST_F(ScheduleForms, AChangeOverAnotherWorkstationsAsksFirst)
{
    // other saves a new entry before the form opens. It then reloads and renames the entry, so the
    // form's list still holds the old version.
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("11-201"));
    InvestmentList other;
    const int key = other.save(0, {{3001, QStringLiteral("宁波甲公司")}}).key;
    ASSERT_GT(key, 0);
    auto* f = open<TfrmSdsScheduleList>(ScheduleForm::Investment, QStringLiteral("11-201"));
    ASSERT_TRUE(f);
    other.load();
    ASSERT_TRUE(other.save(key, {{3001, QStringLiteral("宁波乙公司")}}).ok);
    const QString asked = QStringLiteral("是否仍以本次录入为准保存？");
    const auto name = [&] { return SqliteValue(db(), QStringLiteral("select InvestCopName from tSdsRtnsFB11")).toString(); };

    // With no, OkClick returns false after asking, keeps the typed name in the field, and leaves
    // the other workstation's name in the table.
    reply("7");
    TfrmSdsInvestmentInfo dlg(static_cast<InvestmentList&>(f->list()), key);
    dlg.show();
    dlg.edt3001->setText(QStringLiteral("宁波丙公司"));
    EXPECT_FALSE(dlg.OkClick());
    EXPECT_TRUE(messages().last().contains(asked));
    EXPECT_EQ(dlg.edt3001->text(), QStringLiteral("宁波丙公司"));
    EXPECT_EQ(name(), QStringLiteral("宁波乙公司"));

    // With yes, deleting the row asks the same question and removes the entry despite the other
    // change.
    reply("6");
    f->dbgrdhData->selectRow(0);
    f->DeleteClick();
    EXPECT_TRUE(messages().last().contains(asked));
    EXPECT_EQ(SqliteValue(db(), QStringLiteral("select count(*) from tSdsRtnsFB11")).toInt(), 0);
}

TEST_F(ScheduleForms, ARefusedDialogKeepsItsEntriesAndSavesNothing)
{
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("11-201"));
    InvestmentList list;
    TfrmSdsInvestmentInfo dlg(list, 0);
    dlg.show();
    // A name of only spaces is refused. FNeedRefresh stays false, the amount in field 3004 is
    // kept, and nothing is written.
    dlg.edt3001->setText(QStringLiteral("   "));
    dlg.edits[3004]->setText(QStringLiteral("1000"));
    EXPECT_FALSE(dlg.OkClick());
    EXPECT_FALSE(dlg.FNeedRefresh);
    EXPECT_TRUE(messages().last().contains(QStringLiteral("请输入被投资企业名称！")));
    EXPECT_EQ(dlg.edits[3004]->text(), QStringLiteral("1000"));
    EXPECT_EQ(SqliteValue(db(), QStringLiteral("select count(*) from tSdsRtnsFB11")).toInt(), 0);

    // Surrounding spaces are trimmed before saving, and FNeedRefresh turns true.
    dlg.edt3001->setText(QStringLiteral(" 宁波甲公司 "));
    EXPECT_TRUE(dlg.OkClick());
    EXPECT_TRUE(dlg.FNeedRefresh);
    EXPECT_EQ(SqliteValue(db(), QStringLiteral("select InvestCopName from tSdsRtnsFB11")).toString(), QStringLiteral("宁波甲公司"));
}
