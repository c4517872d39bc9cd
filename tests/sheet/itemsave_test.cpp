// The item save service and the edits before it, on the sheet fixture
// organisation: cells written, cell rules, actions, the item done, one
// transaction; the prepayment variant with its calculations.
#include "core/clock.h"
#include "host/sessvar.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "qtprint.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace sds;
using sds::test::SqliteExec;
using sds::test::SqliteRows;
using sds::test::SqliteValue;

namespace {

const QString kItem = QStringLiteral("03-101");
const QString kForm = QStringLiteral("03");

class ItemSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        org = home.addOrg(QStringLiteral("S01"), QStringLiteral("测试企业"), test::FixturePath(QStringLiteral("sheet")));
        db = OrgDatabaseFile(org);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2023);
        rtns = CurRtnsID();
        SetSessText(QString::fromLatin1(sv::ItemCode), kItem);
    }
    // Loads the item's sheet and applies "row:col=value" entries as typed.
    QString edit(Workbook& wb, const QStringList& entries, const QString& item = kItem,
                 const char* widen = kWidenFormatAnnual)
    {
        LoadItemGrid(wb, item);
        QVector<ItemEntry> parsed;
        for (const QString& e : entries) {
            ItemEntry x;
            EXPECT_TRUE(ParseItemEntry(e, x)) << e.toStdString();
            parsed << x;
        }
        return ApplyItemEntries(wb, item, parsed, edits, QString::fromLatin1(widen));
    }
    double cell(int r, int c, const QString& item = kItem)
    {
        return SqliteValue(db, QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and "
                                              "ItemCode = '%2' and CRow = %3 and CCol = %4")
                                   .arg(rtns)
                                   .arg(item)
                                   .arg(r)
                                   .arg(c))
            .toDouble();
    }
    double fb3(int row, int v)
    {
        return SqliteValue(db, QStringLiteral("select v%1 from tSdsRtnsFB3 where RtnsID = %2 and CRow = %3").arg(v).arg(rtns).arg(row))
            .toDouble();
    }
    int isOver(const QString& item = kItem)
    {
        return SqliteValue(db, QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'")
                                   .arg(rtns)
                                   .arg(item))
            .toInt();
    }
    // Everything a save may touch, to compare before and after.
    QString snapshot()
    {
        QString s;
        for (const char* t : {"tSdsReturnsItemEditValue", "tSdsRtnsFB3", "tSdsReturnsItem", "tSdsRtnsYJ", "tSdsItemGrid",
                              "tSdsReturns"})
            for (const auto& row : SqliteRows(db, QStringLiteral("select * from %1 order by 1, 2, 3").arg(QLatin1String(t))))
                for (const QVariant& v : row)
                    s += v.toString() + QLatin1Char('|');
        return s;
    }

    test::TempHome home;
    int org = 0;
    int rtns = 0;
    QString db;
    QStringList edits;
};

} // namespace

TEST_F(ItemSave, WritesEditedAndReadOnlyCellsThenRulesActionsAndDone)
{
    Workbook wb;
    ASSERT_EQ(edit(wb, {"3:3=1000", "3:4=400", "4:3=1.23456"}), QString());
    EXPECT_EQ(edits, (QStringList{"3:3", "3:4", "4:3"}));
    clock::setNow(QDateTime(QDate(2024, 5, 31), QTime(9, 30)));
    const ItemSaveResult r = SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual);
    clock::setNow(QDateTime());
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.complete) << r.message.toStdString();
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_DOUBLE_EQ(cell(3, 3), 1000);
    EXPECT_DOUBLE_EQ(cell(3, 4), 400);
    EXPECT_DOUBLE_EQ(cell(4, 3), 1.2346);    // four decimals
    EXPECT_DOUBLE_EQ(cell(3, 5), 600);       // read-only formula cells are written too
    EXPECT_DOUBLE_EQ(cell(7, 3), 1001.2346);
    EXPECT_DOUBLE_EQ(cell(7, 5), 601.2346);
    EXPECT_DOUBLE_EQ(fb3(6, 1), 1000);       // the cell rules of C3 and D3
    EXPECT_DOUBLE_EQ(fb3(6, 2), 400);
    EXPECT_DOUBLE_EQ(fb3(6, 3), 601.2346);   // the action of "03" read E7 after it was written
    EXPECT_NE(isOver(), 0);
    // the return is stamped as changed with the save
    EXPECT_EQ(SqliteValue(db, QStringLiteral("select UpdateTime from tSdsReturns where RtnsID = %1").arg(rtns)).toString(),
              QStringLiteral("2024-05-31 09:30:00"));

    // A second save with nothing edited changes nothing.
    const QString before = snapshot();
    const ItemSaveResult again = SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual);
    EXPECT_TRUE(again.saved && again.complete);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ItemSave, AFailureWhileWritingUndoesEverythingAndKeepsTheEdits)
{
    // Writing row 4 fails inside the database.
    SqliteExec(db, QStringLiteral("create trigger refuse before update of CValue on tSdsReturnsItemEditValue "
                                  "when new.CRow = 4 begin select raise(abort, 'refused'); end"));
    Workbook wb;
    ASSERT_EQ(edit(wb, {"3:3=1000", "4:3=5"}), QString());
    const QString before = snapshot();
    const ItemSaveResult r = SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual);
    EXPECT_FALSE(r.saved);
    EXPECT_FALSE(bool(r));
    EXPECT_TRUE(r.message.contains(QStringLiteral("refused"))) << r.message.toStdString();
    EXPECT_EQ(edits, (QStringList{"3:3", "4:3"})); // kept for the next save
    EXPECT_EQ(snapshot(), before);                 // C3, the rules and the item's state unchanged
    // Once the cause is gone, the next save writes them.
    SqliteExec(db, QStringLiteral("drop trigger refuse"));
    EXPECT_TRUE(bool(SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual)));
    EXPECT_DOUBLE_EQ(cell(3, 3), 1000);
    EXPECT_DOUBLE_EQ(cell(4, 3), 5);
}

TEST_F(ItemSave, AFailingRuleStillSavesTheCells)
{
    SqliteExec(db, QStringLiteral("update tSdsItemExecSQL set ExecSqlText = 'update tSdsNoSuchTable set v1 = @Value' "
                                  "where ItemCode = '03-101' and CRow = 3 and CCol = 3"));
    Workbook wb;
    ASSERT_EQ(edit(wb, {"3:3=1000", "3:4=400"}), QString());
    const ItemSaveResult r = SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual);
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.message.contains(QStringLiteral("cell rule"))) << r.message.toStdString();
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_DOUBLE_EQ(cell(3, 3), 1000);
    EXPECT_DOUBLE_EQ(fb3(6, 2), 400); // the other cell's rule ran
    EXPECT_NE(isOver(), 0);
}

TEST_F(ItemSave, EditsAreRecordedOnceAndWidenTheirColumn)
{
    Workbook wb;
    LoadItemGrid(wb, kItem);
    wb.SetColWidth(3, 3, 3000, false);
    // 1234567.5 shows as "1,234,567.50": 12 characters of 263 units.
    EXPECT_TRUE(RecordItemEdit(wb, kItem, 3, 3, QStringLiteral("1234567.5"), edits, QString::fromLatin1(kWidenFormatAnnual)));
    EXPECT_EQ(wb.ColWidth(3), 3156);
    // The prepayment form counts "1,234,567.5": 11 characters.
    wb.SetColWidth(4, 4, 100, false);
    EXPECT_TRUE(RecordItemEdit(wb, kItem, 3, 4, QStringLiteral("1234567.5"), edits, QString::fromLatin1(kWidenFormatPrepayment)));
    EXPECT_EQ(wb.ColWidth(4), 2893);
    // A wide column stays; an edit in row 1 counts as row 2; keys are kept once.
    EXPECT_TRUE(RecordItemEdit(wb, kItem, 1, 3, QString(), edits, QString::fromLatin1(kWidenFormatAnnual)));
    EXPECT_TRUE(RecordItemEdit(wb, kItem, 3, 3, QStringLiteral("5"), edits, QString::fromLatin1(kWidenFormatAnnual)));
    EXPECT_EQ(wb.ColWidth(3), 3156);
    EXPECT_EQ(edits, (QStringList{"3:3", "3:4", "2:3"}));
    // Text that is no amount is not recorded.
    EXPECT_FALSE(RecordItemEdit(wb, kItem, 4, 3, QStringLiteral("abc"), edits, QString::fromLatin1(kWidenFormatAnnual)));
    EXPECT_EQ(edits.size(), 3);
    // A column beyond the stored widths is widened on the sheet; the edit stands.
    SqliteExec(db, QStringLiteral("update tSdsItemGrid set ColWidth = '9000' where ItemCode = '03-101'"));
    EXPECT_TRUE(RecordItemEdit(wb, kItem, 4, 6, QStringLiteral("99999999.99"), edits, QString::fromLatin1(kWidenFormatAnnual)));
    EXPECT_TRUE(edits.contains(QStringLiteral("4:6")));
}

TEST_F(ItemSave, WidenedColumnsAreStoredOnlyWithASaveThatLands)
{
    const QString stored = QStringLiteral("select ColWidth from tSdsItemGrid where ItemCode = '03-101'");
    const QString before = QStringLiteral("9000,1500,4200,4200,4200,4200");
    Workbook wb;
    // 12345678901.5 shows as "12,345,678,901.50": 17 characters of 263 units.
    ASSERT_EQ(edit(wb, {"3:3=12345678901.5"}), QString());
    EXPECT_EQ(wb.ColWidth(3), 4471);
    EXPECT_EQ(SqliteValue(db, stored).toString(), before); // an edit alone stores nothing
    // A refused entry after it: nothing is saved, no width either.
    EXPECT_FALSE(edit(wb, {"3:3=12345678901.5", "3:5=1"}).isEmpty());
    EXPECT_EQ(SqliteValue(db, stored).toString(), before);
    // A save that is undone keeps the old widths.
    SqliteExec(db, QStringLiteral("create trigger refuse before update of CValue on tSdsReturnsItemEditValue "
                                  "begin select raise(abort, 'refused'); end"));
    EXPECT_FALSE(SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual).saved);
    EXPECT_EQ(SqliteValue(db, stored).toString(), before);
    // The save that lands stores the widened column with the cells.
    SqliteExec(db, QStringLiteral("drop trigger refuse"));
    EXPECT_TRUE(bool(SaveItem(wb, kForm, kItem, edits, ItemSaveKind::Annual)));
    EXPECT_EQ(SqliteValue(db, stored).toString(), QStringLiteral("9000,1500,4471,4200,4200,4200"));
}

TEST_F(ItemSave, AnItemTheReturnDoesNotHaveIsRefusedAndNothingChanges)
{
    ReturnCreator rc;
    rc.InitSdsNsrxx();
    rc.InitYjReturns(1, 2023, 1);
    const int q1 = CurRtnsID();
    struct Case {
        const char* name;
        int rtns;
        QString item;
        QString form;
        ItemSaveKind kind;
    };
    const Case cases[] = {
        {"a prepayment item on the annual return", rtns, QStringLiteral("99-101"), QStringLiteral("99"), ItemSaveKind::Prepayment},
        {"an annual item on the prepayment return", q1, kItem, kForm, ItemSaveKind::Annual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSessText(QString::fromLatin1(sv::RtnsID), QString::number(c.rtns));
        SetSessText(QString::fromLatin1(sv::RtnsTypeID), c.rtns == q1 ? QStringLiteral("2") : QStringLiteral("1"));
        Workbook wb;
        LoadItemGrid(wb, c.item);
        wb.SetEnableProtection(false);
        edits = QStringList{QStringLiteral("3:2")};
        wb.SetNumberRC(3, 2, 5);
        const QString before = snapshot();
        const ItemSaveResult r = SaveItem(wb, c.form, c.item, edits, c.kind);
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.message.contains(c.item)) << r.message.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(SqliteValue(db, QStringLiteral("select count(*) from tSdsReturns where LastItemCode is not null")).toInt(), 0);
    }
}

TEST_F(ItemSave, RefusedEntriesGiveTheirMessage)
{
    struct Case {
        const char* entry;
        QString refusal;
    };
    const QString number = QString::fromUtf16(kNumberRuleMessage);
    const Case cases[] = {
        {"3:3=abc", number},
        {"3:3=922337203685478", number},
        {"3:3=10000000000000", number},                         // beyond what the store keeps to the cent
        {"3:3=-10000000000000", number},
        {"3:3==C4+1", number},                                  // a formula is no amount
        {"3:5=1", QString::fromUtf16(kLockedCellMessage)},      // read-only
        {"1:3=1", QString::fromUtf16(kLockedCellMessage)},      // heading
        {"9:3=1", QStringLiteral("单元格 C9 不在表格内！")},
    };
    for (const Case& c : cases) {
        Workbook wb;
        edits.clear();
        EXPECT_EQ(edit(wb, {QStringLiteral("3:4=7"), QString::fromUtf8(c.entry)}), c.refusal) << c.entry;
    }
    ItemEntry e;
    EXPECT_FALSE(ParseItemEntry(QStringLiteral("3-3=1"), e));
    EXPECT_FALSE(ParseItemEntry(QStringLiteral("0:3=1"), e));
    EXPECT_TRUE(ParseItemEntry(QStringLiteral("3:3=-1,234.5"), e));
    EXPECT_EQ(e.text, "-1,234.5");
}

TEST_F(ItemSave, PrepaymentSaveRunsTheThreeCalculations)
{
    ReturnCreator rc;
    rc.InitSdsNsrxx();
    rc.InitYjReturns(1, 2023, 1); // first quarter
    const int q1 = CurRtnsID();
    rtns = q1;
    const QString item = QStringLiteral("99-101");
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
    Workbook wb;
    ASSERT_EQ(edit(wb, {"2:2=100000", "4:2=20000", "9:2=30000"}, item, kWidenFormatPrepayment), QString());
    const ItemSaveResult r = SaveItem(wb, QStringLiteral("99"), item, edits, ItemSaveKind::Prepayment);
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.complete) << r.message.toStdString();
    auto yj = [&](int row, int v) {
        return SqliteValue(db, QStringLiteral("select v%1 from tSdsRtnsYJ where RtnsID = %2 and CRow = %3").arg(v).arg(q1).arg(row))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(cell(7, 2, item), 80000); // the read-only formula cell
    EXPECT_DOUBLE_EQ(yj(9, 2), 100000);
    EXPECT_DOUBLE_EQ(yj(11, 2), 20000);
    EXPECT_DOUBLE_EQ(yj(14, 2), 80000);        // profit less deductions
    EXPECT_DOUBLE_EQ(yj(16, 2), 20000);        // at 25 %
    EXPECT_DOUBLE_EQ(yj(17, 2), 20000);        // relief capped at the tax
    EXPECT_DOUBLE_EQ(yj(14, 1), 80000);        // the first quarter: v1 = v2
    EXPECT_NE(isOver(item), 0);
    // No edit-save actions ran for a prepayment item.
    EXPECT_DOUBLE_EQ(SqliteValue(db, QStringLiteral("select count(*) from tSdsRtnsFB3 where v3 <> 0")).toDouble(), 0);
}
