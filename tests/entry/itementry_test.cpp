// The item-entry forms' logic on the demonstration organisation (shipped
// templates, its ledger of 2025 and 2026): what each member of the family
// lists and opens, what a cell shows in the pane, ticks and the total written
// into the selected cell (never into a locked or formula cell), the breadcrumb,
// the end of an edit, saving (a failed save keeps the edits and stops what
// would lose them), closing, the buttons ignored while a save runs, the
// months the prepayment form reads, clicks on empty lists, and the tax relief
// form's button, inline tree and voucher ticks.
#include "entrytest.h"

#include "entry/itementry.h"
#include "sheet/itemedit.h"

using namespace sds;
using namespace sds::test;

namespace {

class RecordingScreen : public IEntryScreen {
public:
    void Wait(int) override
    {
        if (duringWait)
            duringWait();
    }
    bool AskSaveChanges() override
    {
        ++asked;
        return answer;
    }
    void SendHostCommand(const QString& command) override { commands << command; }
    void NotifyNavRefresh(int animate) override { refreshes << animate; }

    std::function<void()> duringWait;
    bool answer = false;
    int asked = 0;
    QStringList commands;
    QList<int> refreshes;
};

class ItemEntryTest : public EntryTest {
protected:
    std::unique_ptr<ItemEntryForm> open(EntryForm form, const QString& item)
    {
        useItem(item);
        auto e = std::make_unique<ItemEntryForm>(form, &screen);
        e->Show();
        return e;
    }
    static int accountRow(ItemEntryForm& e, const QString& code)
    {
        MemTable& list = e.accountList();
        for (int v = 0; v < list.recordCount(); ++v)
            if (list.value(v, acc::AccCode).toString() == code)
                return v;
        ADD_FAILURE() << "not shown: " << code.toStdString();
        return -1;
    }
    static int state(ItemEntryForm& e, const QString& code)
    {
        const MemTable& list = e.ledger().accounts();
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.row(r)[acc::AccCode].toString() == code)
                return list.row(r)[acc::IsCheck].toInt();
        return -1;
    }
    // Schedule 3's deductions, row 2 (wages, book amount: debits of 5501, 5502, 2151).
    std::unique_ptr<ItemEntryForm> wages()
    {
        auto e = open(EntryForm::TaxAdjust, QStringLiteral("03-202"));
        e->SelectCell(2, 2);
        return e;
    }

    RecordingScreen screen;
};

} // namespace

TEST_F(ItemEntryTest, EachFormListsItsItemsAndOpensTheOneItsFamilyRuleNames)
{
    const int quarter = EntrySeed::get().quarter;
    const struct {
        const char* name;
        EntryForm form;
        bool prepayment;
        const char* session;
        const char* formCode;
        const char* entries;
        const char* selected;
        const char* item;
        bool smallNew;
    } cases[] = {
        {"schedule 3 opens the session item", EntryForm::TaxAdjust, false, "03-202", "03", "03-201,03-202,03-203,03-204",
         "03-202", "03-202", false},
        {"an item the list lacks is shown, no entry selected", EntryForm::TaxAdjust, false, "03-999", "03",
         "03-201,03-202,03-203,03-204", "", "03-999", false},
        {"a code without a dash gives no form code", EntryForm::TaxAdjust, false, "03", "", "", "", "03", false},
        {"schedule 1 from its item", EntryForm::CwData, false, "01-201", "01", "01-201,01-202,01-204", "01-201",
         "01-201", false},
        {"schedule 1 without a match: the first entry", EntryForm::CwData, false, "01-999", "01",
         "01-201,01-202,01-204", "01-201", "01-201", false},
        {"schedule 10 lists one level deeper", EntryForm::CwData, false, "10-201", "10",
         "10-201-3001,10-201-3002,10-201-3006,10-201-3007,10-201-3009,10-201-3010,10-201-3012", "10-201-3001",
         "10-201-3001", false},
        {"the relief form: type-2 items and its button", EntryForm::Relief, false, "05-205", "05", "05-205", "05-205",
         "05-205", true},
        {"the prepayment form: its first item, whatever the session held", EntryForm::YjData, true, "03-202", "99",
         "99-201", "99-201", "99-201", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useReturn(c.prepayment ? quarter : EntrySeed::get().annual);
        auto e = open(c.form, QString::fromLatin1(c.session));
        QStringList codes;
        for (const EntryListItem& it : e->items())
            codes << it.code;
        EXPECT_EQ(e->formItemCode(), QLatin1String(c.formCode));
        EXPECT_EQ(codes.join(QLatin1Char(',')), QLatin1String(c.entries));
        EXPECT_EQ(e->selectedItem() >= 0 ? e->items()[e->selectedItem()].code : QString(), QLatin1String(c.selected));
        EXPECT_EQ(e->currentItem(), QLatin1String(c.item));
        EXPECT_EQ(SessText(QString::fromLatin1(sv::ItemCode)), QLatin1String(c.item)); // the session follows
        EXPECT_EQ(e->smallNewButton(), c.smallNew);
    }
    EXPECT_EQ(EntryFormCaption(EntryForm::CwData), QStringLiteral("主表数据 附表1数据 附表2数据 附表10数据 财务数据"));
    EXPECT_EQ(EntryFormOfItem(QStringLiteral("08-201")), EntryForm::TaxAdjust);
    EXPECT_EQ(EntryFormOfItem(QStringLiteral("04-201")), std::nullopt);
}

TEST_F(ItemEntryTest, TheCellTheSessionNamesIsSelectedWhenTheFormShowsItsItem)
{
    const int quarter = EntrySeed::get().quarter;
    const struct {
        const char* name;
        EntryForm form;
        bool prepayment;
        const char* item;
        const char* cell;
        int row, col;
    } cases[] = {
        {"a cell of the item", EntryForm::TaxAdjust, false, "03-202", "5:2", 5, 2},
        {"spaces around the parts", EntryForm::TaxAdjust, false, "03-202", " 4 : 3 ", 4, 3},
        {"none: the first cell", EntryForm::TaxAdjust, false, "03-202", "", 2, 2},
        {"beyond the sheet", EntryForm::TaxAdjust, false, "03-202", "99:2", 2, 2},
        {"the headings' row", EntryForm::TaxAdjust, false, "03-202", "1:2", 2, 2},
        {"not a cell", EntryForm::TaxAdjust, false, "03-202", "x:2", 2, 2},
        {"one number only", EntryForm::TaxAdjust, false, "03-202", "5", 2, 2},
        {"the form shows another item than the session named", EntryForm::CwData, false, "01-999", "3:2", 2, 2},
        {"the prepayment form's item", EntryForm::YjData, true, "99-201", "4:2", 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useReturn(c.prepayment ? quarter : EntrySeed::get().annual);
        SetSessText(QString::fromLatin1(kItemCellVar), QString::fromLatin1(c.cell));
        auto e = open(c.form, QString::fromLatin1(c.item));
        EXPECT_EQ(e->sheet().SelStartRow(), c.row);
        EXPECT_EQ(e->sheet().SelStartCol(), c.col);
        // The pane shows the selected cell's line.
        EXPECT_EQ(e->pane().currentLine, e->sheet().TextRC(c.row, 1));
        EXPECT_TRUE(e->editList().isEmpty());
        EXPECT_EQ(SessText(QString::fromLatin1(kItemCellVar)), QString::fromLatin1(c.cell)); // left as it was
    }
    // The pane follows the cell: 5:2 reads the debits of 5501 and 5502.
    useReturn(EntrySeed::get().annual);
    SetSessText(QString::fromLatin1(kItemCellVar), QStringLiteral("5:2"));
    auto e = open(EntryForm::TaxAdjust, QStringLiteral("03-202"));
    EXPECT_EQ(e->loadedCodes(), QStringLiteral("5501,5502"));
    EXPECT_EQ(e->pane().active, EntryTab::Data);
}

TEST_F(ItemEntryTest, ACellShowsItsLedgerRowsAndACellOfTheSameListStartsThemAfresh)
{
    auto e = wages();
    EXPECT_EQ(e->accDC(), 1);
    EXPECT_EQ(e->loadedCodes(), QStringLiteral("5501,5502,2151"));
    EXPECT_TRUE(e->pane().tabVisible[int(EntryTab::Detail)]);
    EXPECT_EQ(e->pane().active, EntryTab::Data);
    EXPECT_EQ(e->pane().search, QString::fromUtf16(entrytext::kFound));
    EXPECT_EQ(e->pane().currentLine, QStringLiteral("2．工资薪金支出"));

    // Rows 4 and 5 both read the debits of 5501 and 5502: moving between
    // them keeps the lists, unticks them and leaves the second cell alone.
    e->SelectCell(4, 2);
    e->ClickAccount(accountRow(*e, QStringLiteral("5502")), true);
    ASSERT_EQ(e->pane().dataTotal, QStringLiteral("1189612.53"));
    const int lines = e->ledger().vouchers().rowCount();
    e->SelectCell(5, 2);
    EXPECT_EQ(e->ledger().vouchers().rowCount(), lines);
    EXPECT_EQ(e->ledger().CheckStateOfAll(e->ledger().accounts()), kUnticked);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("0"));
    EXPECT_EQ(e->sheet().NumberRC(5, 2), 0.0);
    EXPECT_EQ(e->editList(), QStringList{QStringLiteral("4:2")});

    // Row 1 and column 1 move to 2; a cell without a mapping shows the instructions only.
    e->SelectCell(1, 1);
    EXPECT_EQ(e->sheet().SelStartRow(), 2);
    EXPECT_EQ(e->sheet().SelStartCol(), 2);
    e->SelectCell(2, 3);
    EXPECT_FALSE(e->pane().tabVisible[int(EntryTab::Data)]);
    EXPECT_EQ(e->pane().active, EntryTab::Help);
    EXPECT_FALSE(e->pane().memo.isEmpty());

    // An organisation without ledger: the instructions only.
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("0"));
    e->SelectCell(2, 2);
    EXPECT_FALSE(e->pane().tabVisible[int(EntryTab::Data)]);
}

TEST_F(ItemEntryTest, TicksWriteTheTotalIntoTheSelectedCellButNeverIntoALockedOrFormulaCell)
{
    auto e = wages();
    // Drilled into 5502, one sub-account ticked: its debits go into the cell.
    e->DblClickAccount(accountRow(*e, QStringLiteral("5502")));
    ASSERT_EQ(e->pane().crumbs.size(), 1);
    e->ClickAccount(accountRow(*e, QStringLiteral("550204")), true);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("134140.14"));
    EXPECT_EQ(e->pane().detailTotal, QStringLiteral("134140.14"));
    EXPECT_EQ(e->sheet().NumberRC(2, 2), 134140.14);
    EXPECT_EQ(e->editList(), QStringList{QStringLiteral("2:2")});
    EXPECT_EQ(state(*e, QStringLiteral("5502")), kPartly);
    EXPECT_EQ(e->pane().voucherSwitch, 1); // the vouchers show 550204's, all ticked
    // A click on a partly ticked row changes nothing but writes the total again.
    e->ClickRoot();
    e->sheet().SetNumberRC(2, 2, 1);
    e->ClickAccount(accountRow(*e, QStringLiteral("5502")), true);
    EXPECT_EQ(state(*e, QStringLiteral("5502")), kPartly);
    EXPECT_EQ(e->sheet().NumberRC(2, 2), 134140.14);
    // One voucher line off: 550204 and 5502 partly ticked, the total less that line.
    e->DblClickAccount(accountRow(*e, QStringLiteral("5502")));
    e->ClickAccount(accountRow(*e, QStringLiteral("550204")), false);
    e->ClickVoucher(0, true);
    EXPECT_EQ(state(*e, QStringLiteral("550204")), kPartly);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("125508.36"));
    // Select all in the voucher list: every shown line; then none.
    e->ClickVoucherTitle(true, 1);
    EXPECT_EQ(state(*e, QStringLiteral("550204")), kTicked);
    e->ClickAccountTitle(true, 0);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("0"));
    EXPECT_EQ(e->ledger().CheckStateOfVouchers(QStringLiteral("5502")), kUnticked);

    // A locked cell and a formula cell keep their value; nothing is recorded.
    for (const auto& [name, change] : {std::pair{"locked", QStringLiteral("IsReadOnly = -1")},
                                       std::pair{"formula", QStringLiteral("CellText = '1+1'")}}) {
        SCOPED_TRACE(name);
        sql(QStringLiteral("update tSdsItemEditValue set %1 where ItemCode = '03-202' and CRow = 3 and CCol = 2").arg(change));
        auto f = open(EntryForm::TaxAdjust, QStringLiteral("03-202"));
        f->SelectCell(3, 2);
        ASSERT_TRUE(f->pane().tabVisible[int(EntryTab::Data)]);
        const double before = f->sheet().NumberRC(3, 2);
        f->ClickAccount(accountRow(*f, QStringLiteral("5502")), true);
        EXPECT_NE(f->pane().dataTotal, QStringLiteral("0"));
        EXPECT_EQ(f->sheet().NumberRC(3, 2), before);
        EXPECT_TRUE(f->editList().isEmpty());
        sql(QStringLiteral("update tSdsItemEditValue set IsReadOnly = 0, CellText = '' where ItemCode = '03-202' and CRow = 3 and CCol = 2"));
    }
}

TEST_F(ItemEntryTest, TheBreadcrumbStepsBackAndTheHomeIconOfThePrepaymentFormDoesNothing)
{
    auto e = wages();
    e->DblClickAccount(accountRow(*e, QStringLiteral("5502")));
    ASSERT_EQ(e->pane().crumbs.size(), 1);
    EXPECT_EQ(e->ledger().accounts().recordCount(), 6);
    // A leaf: no children, so its lines are shown on the voucher tab.
    e->DblClickAccount(accountRow(*e, QStringLiteral("550204")));
    EXPECT_EQ(e->pane().active, EntryTab::Detail);
    EXPECT_EQ(e->ledger().vouchers().recordCount(), 12);
    e->ClickReturn();
    EXPECT_TRUE(e->pane().crumbs.isEmpty());
    EXPECT_EQ(e->ledger().accounts().recordCount(), 3);
    e->ClickReturn(); // nothing left to go back to
    EXPECT_EQ(e->ledger().accounts().recordCount(), 3);

    // The prepayment form's revenue cell, read from the expenses for a tree to walk.
    sql(QStringLiteral("update tSdsItem set AccCode = '5502' where ItemCode = '99-201-3001'"));
    useReturn(EntrySeed::get().quarter);
    auto y = open(EntryForm::YjData, QStringLiteral("99-201"));
    ASSERT_EQ(y->accDC(), 2);
    y->DblClickAccount(accountRow(*y, QStringLiteral("5502")));
    ASSERT_EQ(y->pane().crumbs.size(), 1);
    y->ClickHome();
    EXPECT_EQ(y->pane().crumbs.size(), 1);
    y->ClickRoot();
    EXPECT_TRUE(y->pane().crumbs.isEmpty());
}

TEST_F(ItemEntryTest, AnEditIsRecordedAsItsCellAndWidensItsColumnByTheFormsFormat)
{
    auto e = wages();
    const struct {
        const char* name;
        int row;
        const char* text;
        bool accepted;
        const char* key;
    } cases[] = {
        {"an amount", 3, "12.5", true, "3:2"},
        {"empty counts as 0", 4, "", true, "4:2"},
        {"not a number: emptied, not recorded", 5, "abc", false, ""},
        {"row 1 counts as row 2", 1, "7", true, "2:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e->sheet().SetSelection(c.row, 2, c.row, 2);
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(e->EndEdit(text), c.accepted);
        if (c.accepted)
            EXPECT_TRUE(e->editList().contains(QLatin1String(c.key)));
        else
            EXPECT_TRUE(text.isEmpty());
    }
    EXPECT_EQ(e->editList().size(), 3);
    // 1,234,567.50 needs 263 × 12 units.
    e->sheet().SetColWidth(3, 3, 1000, false);
    e->sheet().SetSelection(3, 3, 3, 3);
    QString big = QStringLiteral("1234567.5");
    e->EndEdit(big);
    EXPECT_EQ(e->sheet().ColWidth(3), 3156);
    // 1,234,567,890.50 needs 263 × 16, wider than the stored 3840: stored with the save, not before.
    QString bigger = QStringLiteral("1234567890.5");
    e->EndEdit(bigger);
    EXPECT_EQ(e->sheet().ColWidth(3), 4208);
    const QString widths = QStringLiteral("select ColWidth from tSdsItemGrid where ItemCode = '03-202'");
    EXPECT_FALSE(value(widths).toString().contains(QLatin1String("4208")));
    ASSERT_TRUE(e->SaveClick());
    EXPECT_TRUE(value(widths).toString().contains(QLatin1String("4208")));

    // The prepayment form counts "#,###.##": 1,234,567.5 is 11 characters.
    useReturn(EntrySeed::get().quarter);
    auto y = open(EntryForm::YjData, QStringLiteral("99-201"));
    y->sheet().SetColWidth(2, 2, 1000, false);
    y->sheet().SetSelection(2, 2, 2, 2);
    QString yj = QStringLiteral("1234567.5");
    y->EndEdit(yj);
    EXPECT_EQ(y->sheet().ColWidth(2), 263 * 11);
}

TEST_F(ItemEntryTest, ASaveWritesTheCellsAndAFailedOneKeepsTheEditsAndStopsWhatWouldLoseThem)
{
    auto e = wages();
    EXPECT_TRUE(e->Save(0)); // nothing edited: nothing happens, no note
    EXPECT_EQ(e->busyNote().kind, StatusNote::Hidden);

    e->DblClickAccount(accountRow(*e, QStringLiteral("5502")));
    e->ClickAccount(accountRow(*e, QStringLiteral("550204")), true);
    // The store refuses every update of a cell.
    sql(QStringLiteral("create trigger refuse before update on tSdsReturnsItemEditValue begin select raise(abort, 'refused'); end"));
    EXPECT_FALSE(e->SaveClick());
    EXPECT_EQ(e->busyNote().kind, StatusNote::Failed);
    EXPECT_EQ(e->busyNote().text, QString::fromUtf16(entrytext::kNotSaved));
    EXPECT_EQ(e->editList(), QStringList{QStringLiteral("2:2")});
    // Changing the item stops: the sheet still shows the edited item.
    EXPECT_FALSE(e->ClickItem(0));
    EXPECT_EQ(e->currentItem(), QStringLiteral("03-202"));
    EXPECT_EQ(e->items()[e->selectedItem()].code, QStringLiteral("03-202"));
    // Closing after "yes" stops too: the host hears nothing.
    screen.answer = true;
    EXPECT_FALSE(e->CloseClick());
    EXPECT_TRUE(screen.commands.isEmpty());
    EXPECT_EQ(cell(QStringLiteral("03-202"), 2, 2), Money());

    sql(QStringLiteral("drop trigger refuse"));
    EXPECT_TRUE(e->SaveClick());
    EXPECT_EQ(e->busyNote().kind, StatusNote::Hidden);
    EXPECT_TRUE(e->editList().isEmpty());
    EXPECT_EQ(cell(QStringLiteral("03-202"), 2, 2), M("134140.14"));
    EXPECT_EQ(value(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '03-202'").arg(rtns)).toInt(), -1);

    // A save refused for a reason the user can act on says that reason.
    e->ClickAccount(accountRow(*e, QStringLiteral("550204")), true);
    sql(QStringLiteral("delete from tSdsReturnsItem where RtnsID = %1 and ItemCode = '03-202'").arg(rtns));
    EXPECT_FALSE(e->SaveClick());
    EXPECT_EQ(e->busyNote().kind, StatusNote::Failed);
    EXPECT_TRUE(e->busyNote().text.contains(QLatin1String("03-202"))) << e->busyNote().text.toStdString();
    EXPECT_EQ(e->editList(), QStringList{QStringLiteral("2:2")});
}

TEST_F(ItemEntryTest, ATotalTheCellsRulesRefuseStaysOutOfTheCell)
{
    sql(QStringLiteral("insert into tSdsItemValidRule (ItemCode, CRow, CCol, RuleNum, ValidRule, ValidText) "
                       "values ('03-202', 2, 2, 9, 'B2<=200000', '工资薪金不能超过200000。')"));
    auto e = wages();
    e->DblClickAccount(accountRow(*e, QStringLiteral("5502")));
    // 550201 (776,426.80) is over the cap: the cell keeps its value and nothing is recorded.
    e->ClickAccount(accountRow(*e, QStringLiteral("550201")), true);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("776426.8"));
    EXPECT_EQ(e->sheet().NumberRC(2, 2), 0.0);
    EXPECT_TRUE(e->editList().isEmpty());
    EXPECT_EQ(e->busyNote().kind, StatusNote::Failed);
    EXPECT_EQ(e->busyNote().text, QStringLiteral("工资薪金不能超过200000。"));
    // Unticked again, and 550204 ticked: under the cap, written, the note gone.
    e->ClickAccount(accountRow(*e, QStringLiteral("550201")), true);
    e->ClickAccount(accountRow(*e, QStringLiteral("550204")), true);
    EXPECT_EQ(e->sheet().NumberRC(2, 2), 134140.14);
    EXPECT_EQ(e->editList(), QStringList{QStringLiteral("2:2")});
    EXPECT_EQ(e->busyNote().kind, StatusNote::Hidden);
}

TEST_F(ItemEntryTest, ClosingAsksAboutEditsAndTellsTheHostAndTheNavigator)
{
    const struct {
        const char* name;
        EntryForm form;
        bool prepayment;
        const char* item;
        const char* command;
        QList<int> refreshes;
    } cases[] = {
        {"an annual form", EntryForm::TaxAdjust, false, "03-202", "2001", {1}},
        {"the prepayment form: no navigator refresh", EntryForm::YjData, true, "99-201", "2002", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useReturn(c.prepayment ? EntrySeed::get().quarter : EntrySeed::get().annual);
        screen = RecordingScreen();
        auto e = open(c.form, QString::fromLatin1(c.item));
        const CellRef first = e->firstCell();
        e->sheet().SetSelection(first.row, first.col, first.row, first.col);
        QString text = QStringLiteral("55");
        e->EndEdit(text);
        e->sheet().SetNumberRC(first.row, first.col, 55);
        // "No": nothing saved, the host and navigator are told all the same.
        EXPECT_TRUE(e->CloseClick());
        EXPECT_EQ(screen.asked, 1);
        EXPECT_EQ(screen.commands, QStringList{QLatin1String(c.command)});
        EXPECT_EQ(screen.refreshes, c.refreshes);
        EXPECT_EQ(cell(QString::fromLatin1(c.item), first.row, first.col), Money());
    }
}

TEST_F(ItemEntryTest, WhileASaveRunsTheButtonsAreIgnored)
{
    auto e = wages();
    e->ClickAccount(accountRow(*e, QStringLiteral("5501")), true);
    bool clicked = false;
    screen.duringWait = [&] {
        // The success note's wait: the user clicks everything.
        clicked = true;
        EXPECT_TRUE(e->busy());
        EXPECT_FALSE(e->ClickItem(0));
        EXPECT_FALSE(e->SaveClick());
        EXPECT_FALSE(e->CloseClick());
    };
    EXPECT_TRUE(e->SaveClick());
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(e->busy());
    EXPECT_EQ(e->currentItem(), QStringLiteral("03-202"));
    EXPECT_TRUE(screen.commands.isEmpty());
}

TEST_F(ItemEntryTest, ThePrepaymentFormReadsTheMonthsOfItsPeriodOnly)
{
    // The second quarter: months 1 to 6 of 2026; the annual forms all twelve.
    useReturn(EntrySeed::get().quarter);
    auto y = open(EntryForm::YjData, QStringLiteral("99-201"));
    EXPECT_EQ(y->lastMonth(), 6);
    const MemTable& lines = y->ledger().vouchers();
    ASSERT_GT(lines.rowCount(), 0);
    int last = 0;
    for (int r = 0; r < lines.rowCount(); ++r)
        last = std::max(last, lines.row(r)[vch::AccMonth].toInt());
    EXPECT_EQ(last, 6);
    const Money sixMonths = Money::fromVariant(y->ledger().accounts().value(0, acc::MCredit));
    ReturnCreator rc;
    rc.InitYjReturns(2, 2026, 4); // a monthly return of April
    useReturn(CurRtnsID());
    auto m = open(EntryForm::YjData, QStringLiteral("98-201"));
    EXPECT_EQ(m->lastMonth(), 4);
    EXPECT_LT(Money::fromVariant(m->ledger().accounts().value(0, acc::MCredit)), sixMonths);
    useReturn(EntrySeed::get().annual);
    EXPECT_EQ(wages()->lastMonth(), 12);
}

TEST_F(ItemEntryTest, ClicksOnAnEmptyListOrOnNoRowDoNothing)
{
    // Schedule 10's bad-debt reserve reads 1141, which the ledger lacks.
    auto e = open(EntryForm::CwData, QStringLiteral("10-201"));
    ASSERT_EQ(e->accDC(), 0);
    ASSERT_EQ(e->pane().search, QString::fromUtf16(entrytext::kFoundNone));
    const double before = e->sheet().NumberRC(2, 2);
    e->ClickAccount(0, true);
    e->DblClickAccount(0);
    e->ClickAccountTitle(true);
    e->ClickVoucher(0, true);
    e->ClickVoucherTitle(true);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("0"));
    EXPECT_EQ(e->sheet().NumberRC(2, 2), before);
    EXPECT_TRUE(e->editList().isEmpty());
    auto w = wages();
    w->ClickAccount(-1, true);
    w->ClickAccount(99, true);
    w->ClickVoucher(100000, true);
    EXPECT_TRUE(w->editList().isEmpty());
}

TEST_F(ItemEntryTest, TheReliefFormReloadsEachCellExpandsInlineAndSavesBeforeItsDialog)
{
    // Give the relief items a ledger mapping: the costs' debits.
    sql(QStringLiteral("update tSdsItem set AccCode = '5501,5502' where ItemCode in ('05-205-3001', '05-205-3002')"));
    sql(QStringLiteral("update tSdsItemEditValue set AccDC = 'J' where ItemCode = '05-205' and CCol = 2 and CRow in (2, 3)"));
    auto e = open(EntryForm::Relief, QStringLiteral("05-205"));
    ASSERT_EQ(e->accDC(), 1); // the first cell is shown as a user's selection
    EXPECT_TRUE(e->pane().crumbs.isEmpty());
    e->ClickAccount(accountRow(*e, QStringLiteral("5501")), true);
    ASSERT_EQ(state(*e, QStringLiteral("5501")), kTicked);
    // The same list on the next row: loaded anew, its ticks gone.
    e->SelectCell(3, 2);
    EXPECT_EQ(state(*e, QStringLiteral("5501")), kUnticked);

    // The inline tree: 5502's children right below it; a voucher tick of a
    // child updates that child, then 5502 and the total.
    e->DblClickAccount(accountRow(*e, QStringLiteral("5502")));
    EXPECT_EQ(e->ledger().accounts().value(accountRow(*e, QStringLiteral("5502")) + 1, acc::AccCode).toString(),
              QStringLiteral("550201"));
    e->ClickAccount(accountRow(*e, QStringLiteral("5502")), false); // the lines of 5502 and below
    const int line = e->ledger().voucherViewRow(27);
    ASSERT_GE(line, 0);
    e->ClickVoucher(line, true);
    EXPECT_EQ(state(*e, QStringLiteral("550204")), kPartly);
    EXPECT_EQ(state(*e, QStringLiteral("5502")), kPartly);
    EXPECT_EQ(e->pane().dataTotal, QStringLiteral("8631.78"));
    // Select all in the account list ticks every row and line.
    e->ClickAccountTitle(true, 1);
    EXPECT_EQ(e->ledger().CheckStateOfAll(e->ledger().vouchers()), kTicked);
    EXPECT_EQ(state(*e, QStringLiteral("550201")), kTicked);

    // The small and new enterprise button saves the edits first, without asking.
    ASSERT_FALSE(e->editList().isEmpty());
    EXPECT_TRUE(e->SmallNewClick());
    EXPECT_EQ(screen.asked, 0);
    EXPECT_TRUE(e->editList().isEmpty());
    EXPECT_NE(cell(QStringLiteral("05-205"), 3, 2), Money());
    // A table without a type-3 item has no button.
    EXPECT_FALSE(open(EntryForm::TaxAdjust, QStringLiteral("03-202"))->SmallNewClick());
}
