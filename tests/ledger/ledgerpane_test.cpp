// The data of the ledger pane on a tiny ledger (tests/fixtures/ledger), on
// SQLite and PostgreSQL: what the three loads list, how tick states climb
// from voucher lines to the top-level account (loaded or only in the chart),
// what a drill-down and the inline tree give their children, the exact totals
// of the ticked rows, and that a failed load keeps the rows a list had.
//
// The chart: 5401 > 540101 > 54010101 (lines 1, 2, 3: 10, 20, 0.0001) and
// 54010102 (line 4: 30); 5401 > 540102 (lines 5, 6); 5402 > 540201 (line 7);
// 5403 without occurrences; 1001 and 1002 with balances from month 0.
#include "../engine/enginetest.h"

#include "ledger/ledgerpane.h"
#include "store/ledgerimport.h"

using namespace sds;
using namespace sds::test;

namespace {

class LedgerPaneTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const LedgerImportResult r = ImportLedger(org, FixturePath(QStringLiteral("ledger")));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }

    // The occurrence lists of 5401 and 5402, as a debit cell loads them.
    void loadCosts()
    {
        ASSERT_EQ(pane.LoadAccountList(QStringLiteral("5401,5402"), 12), 2);
        ASSERT_EQ(pane.LoadVoucherList(QStringLiteral("5401,5402"), 12), 7);
    }
    int state(const QString& code)
    {
        const MemTable& a = pane.accounts();
        for (int r = 0; r < a.rowCount(); ++r)
            if (a.row(r)[acc::AccCode].toString() == code)
                return a.row(r)[acc::IsCheck].toInt();
        return -1; // not in the list
    }
    // A click on a voucher line's check column, as the forms follow it up.
    void tickLine(int id, int v = 1)
    {
        pane.ShowAllRows(pane.vouchers());
        const int row = pane.voucherViewRow(id);
        ASSERT_GE(row, 0) << id;
        pane.setVoucherState(row, v);
        const QString code = pane.vouchers().value(row, vch::AccCode).toString();
        pane.SyncAccountFromVouchers(code, pane.CheckStateOfVouchers(code));
    }
    // A click on an account's check column in the occurrence modes.
    void tickAccount(const QString& code, int v = 1)
    {
        ASSERT_TRUE(pane.moveToAccount(code)) << code.toStdString();
        pane.setRowState(pane.accounts(), pane.accounts().recNo(), v);
        pane.SetVouchers(code, v);
        pane.PropagateFromRow();
    }
    QStringList shownAccounts()
    {
        QStringList out;
        for (int v = 0; v < pane.accounts().recordCount(); ++v)
            out << pane.accounts().value(v, acc::AccCode).toString();
        return out;
    }
    QList<int> voucherIds()
    {
        QList<int> out;
        for (int v = 0; v < pane.vouchers().recordCount(); ++v)
            out << pane.vouchers().value(v, vch::ID).toInt();
        return out;
    }

    LedgerPane pane;
};

} // namespace

TEST_P(LedgerPaneTest, LoadsListTheCodesRowsLeaveOutEmptyAccountsAndKeepTheirRowsOnFailure)
{
    // Begin balances come from the year's first month, not from month 0.
    ASSERT_EQ(pane.LoadBeginBalanceList(QStringLiteral("1001,1002")), 2);
    EXPECT_EQ(pane.beginBalances().value(0, bb::AccCode).toString(), QStringLiteral("1001"));
    EXPECT_EQ(Money::fromVariant(pane.beginBalances().value(0, bb::BegBal)), M("100"));
    EXPECT_EQ(Money::fromVariant(pane.beginBalances().value(1, bb::BegBal)), M("5000"));

    // Two codes list both accounts; an account without occurrences is left out.
    ASSERT_EQ(pane.LoadAccountList(QStringLiteral("5401,5402,5403"), 12), 2);
    EXPECT_EQ(shownAccounts(), (QStringList{QStringLiteral("5401"), QStringLiteral("5402")}));
    EXPECT_EQ(Money::fromVariant(pane.accounts().value(0, acc::MDebit)), M("100.0001"));
    EXPECT_EQ(pane.accounts().value(0, acc::PreAccCode).toString(), QLatin1String(kTopLevelParent));

    const struct {
        const char* name;
        const char* codes;
        int lastMonth;
        QList<int> ids;
    } cases[] = {
        {"lines of sub-accounts at any level, in code order", "5401,5402", 12, {1, 2, 3, 4, 5, 6, 7}},
        {"quoted codes", "\"5401\", '5402'", 12, {1, 2, 3, 4, 5, 6, 7}},
        {"the months up to the last", "5401", 1, {1, 2, 5}},
        {"a quoted part keeps its comma", "\"54,01\"", 12, {}},
        {"a code naming nothing", "9999", 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pane.LoadVoucherList(QString::fromUtf8(c.codes), c.lastMonth), c.ids.size());
        EXPECT_EQ(voucherIds(), c.ids);
    }
    ASSERT_EQ(pane.LoadVoucherList(QStringLiteral("5401"), 12), 6);
    EXPECT_EQ(pane.vouchers().value(0, vch::PreAccCode).toString(), QStringLiteral("540101"));

    // The ledger gone: the lists keep what they showed.
    sql(QStringLiteral("alter table tEtlVoucher rename to tEtlVoucherGone"));
    EXPECT_EQ(pane.LoadVoucherList(QStringLiteral("5401"), 12), 0);
    EXPECT_EQ(pane.vouchers().rowCount(), 6);
    sql(QStringLiteral("alter table tEtlVoucherGone rename to tEtlVoucher"));
}

TEST_P(LedgerPaneTest, TicksOfVoucherLinesClimbToTheTopLevelThroughLoadedRowsOrTheChart)
{
    struct Step {
        const char* name;
        int id;
        int a540101, a540102, a5401, a5402;
    };
    // Drilled into 5401: its children are rows of the list.
    loadCosts();
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("5401")));
    ASSERT_TRUE(pane.DrillDown(QStringLiteral("5401")));
    const Step drilled[] = {
        {"one of three lines of 54010101", 1, 2, 0, 2, 0},
        {"the second", 2, 2, 0, 2, 0},
        {"the third: 540101 still has line 4 of 54010102", 3, 2, 0, 2, 0},
        {"line 4: all of 540101 ticked, 540102 not", 4, 1, 0, 2, 0},
        {"540102's first line", 5, 1, 2, 2, 0},
        {"its second: every child of 5401 ticked", 6, 1, 1, 1, 0},
        {"5402 by its only line", 7, 1, 1, 1, 1},
    };
    for (const Step& s : drilled) {
        SCOPED_TRACE(s.name);
        tickLine(s.id);
        EXPECT_EQ(state(QStringLiteral("540101")), s.a540101);
        EXPECT_EQ(state(QStringLiteral("540102")), s.a540102);
        EXPECT_EQ(state(QStringLiteral("5401")), s.a5401);
        EXPECT_EQ(state(QStringLiteral("5402")), s.a5402);
    }
    tickLine(7, 0);
    EXPECT_EQ(pane.CheckStateOfAll(pane.accounts()), kPartly);
    EXPECT_EQ(pane.tickedDebit(), M("100.0001"));

    // Never drilled: the climb goes through the ledger's chart and the lines.
    loadCosts();
    const Step chart[] = {
        {"a line of a level-3 account", 1, -1, -1, 2, 0},
        {"5402's line", 7, -1, -1, 2, 1},
    };
    for (const Step& s : chart) {
        SCOPED_TRACE(s.name);
        tickLine(s.id);
        EXPECT_EQ(state(QStringLiteral("540101")), s.a540101);
        EXPECT_EQ(state(QStringLiteral("5401")), s.a5401);
        EXPECT_EQ(state(QStringLiteral("5402")), s.a5402);
    }
    for (int id : {2, 3, 4, 5, 6})
        tickLine(id);
    EXPECT_EQ(state(QStringLiteral("5401")), 1);
    EXPECT_EQ(pane.LookupParentAccount(QStringLiteral("54010102")), QStringLiteral("540101"));
    EXPECT_EQ(pane.LookupParentAccount(QStringLiteral("5401")), QString());
}

TEST_P(LedgerPaneTest, ADrillDownGivesChildrenTheParentsStateOrTheirOwnAndAddsThemOnce)
{
    loadCosts();
    tickAccount(QStringLiteral("5401"));
    EXPECT_EQ(pane.CheckStateOfVouchers(QStringLiteral("5401")), kTicked);
    ASSERT_TRUE(pane.DrillDown(QStringLiteral("5401")));
    EXPECT_EQ(shownAccounts(), (QStringList{QStringLiteral("540101"), QStringLiteral("540102")}));
    EXPECT_EQ(state(QStringLiteral("540101")), 1);
    EXPECT_EQ(state(QStringLiteral("540102")), 1);

    // Partly ticked: each child takes the state of its own lines.
    loadCosts();
    tickLine(5);
    tickLine(6);
    ASSERT_EQ(state(QStringLiteral("5401")), kPartly);
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("5401")));
    ASSERT_TRUE(pane.DrillDown(QStringLiteral("5401")));
    EXPECT_EQ(state(QStringLiteral("540101")), 0);
    EXPECT_EQ(state(QStringLiteral("540102")), 1);
    const int rows = pane.accounts().rowCount();

    // A leaf has no children: nothing is added, nothing is filtered.
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("540102")));
    EXPECT_FALSE(pane.DrillDown(QStringLiteral("540102")));
    EXPECT_EQ(pane.accounts().rowCount(), rows);
    EXPECT_EQ(shownAccounts().size(), 2);

    // Back at the top and down again: the children are there already.
    pane.FilterChildren(QString::fromLatin1(kTopLevelParent));
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("5401")));
    EXPECT_TRUE(pane.DrillDown(QStringLiteral("5401")));
    EXPECT_EQ(pane.accounts().rowCount(), rows);

    // A tick of a drilled row reaches its parent and its lines.
    tickAccount(QStringLiteral("540101"));
    EXPECT_EQ(state(QStringLiteral("5401")), kTicked);
    EXPECT_EQ(pane.CheckStateOfVouchers(QStringLiteral("540101")), kTicked);
    EXPECT_EQ(pane.tickedDebit(), M("100.0001"));
}

TEST_P(LedgerPaneTest, TheInlineTreeShowsChildrenBelowTheirParentAndHidesAllDescendants)
{
    loadCosts();
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("5401")));
    ASSERT_TRUE(pane.ExpandCollapse(12));
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("540101")));
    ASSERT_TRUE(pane.ExpandCollapse(12));
    EXPECT_EQ(shownAccounts(), (QStringList{QStringLiteral("5401"), QStringLiteral("540101"), QStringLiteral("54010101"),
                                            QStringLiteral("54010102"), QStringLiteral("540102"), QStringLiteral("5402")}));
    // A leaf: nothing to show.
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("540102")));
    EXPECT_FALSE(pane.ExpandCollapse(12));

    // Collapsing 5401 hides its grandchildren too; expanding shows the children only.
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("5401")));
    ASSERT_TRUE(pane.ExpandCollapse(12));
    EXPECT_EQ(shownAccounts(), (QStringList{QStringLiteral("5401"), QStringLiteral("5402")}));
    EXPECT_EQ(pane.currentAccount(), QStringLiteral("5401"));
    tickLine(1); // 5401 partly ticked
    ASSERT_TRUE(pane.moveToAccount(QStringLiteral("5401")));
    ASSERT_TRUE(pane.ExpandCollapse(12));
    EXPECT_EQ(shownAccounts().size(), 4);
    EXPECT_EQ(state(QStringLiteral("540101")), kPartly);
    EXPECT_EQ(state(QStringLiteral("540102")), kUnticked);

    // The owning account of a line: the deepest one shown.
    QString owner = QStringLiteral("none");
    pane.FindOwningAccount(QStringLiteral("54010102"), owner);
    EXPECT_EQ(owner, QStringLiteral("540101"));
    EXPECT_EQ(pane.SetRowAndPropagate(QStringLiteral("540101"), kTicked), kPartly); // 540102 is not
    EXPECT_EQ(state(QStringLiteral("5401")), kPartly);
}

TEST_P(LedgerPaneTest, TotalsAreExactAndClearingKeepsTheFilterAndTheCurrentRow)
{
    loadCosts();
    tickLine(2);
    tickLine(3);
    EXPECT_EQ(pane.tickedDebit(), M("20.0001"));
    EXPECT_EQ(pane.tickedCredit(), Money());
    pane.FilterVouchers(QStringLiteral("54010101"));
    pane.vouchers().moveTo(2);
    EXPECT_EQ(AccCodeFromFilter(QStringLiteral("AccCode = '") + pane.voucherFilterAccount() + QStringLiteral("*'")),
              QStringLiteral("54010101"));
    pane.ClearChecks(pane.vouchers());
    EXPECT_EQ(pane.tickedDebit(), Money());
    EXPECT_EQ(pane.CheckStateOfVouchers(QStringLiteral("5401")), kUnticked);
    EXPECT_EQ(voucherIds(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(pane.vouchers().recNo(), 2);

    // Ticking a whole account sets its lines, whatever the list shows; the list is then unfiltered.
    pane.SetVouchers(QStringLiteral("5401"), kTicked);
    EXPECT_EQ(pane.tickedDebit(), M("100.0001"));
    EXPECT_EQ(voucherIds().size(), 7);

    ASSERT_EQ(pane.LoadBeginBalanceList(QStringLiteral("1001,1002")), 2);
    pane.setRowState(pane.beginBalances(), 1, kTicked);
    EXPECT_EQ(pane.tickedBeginBalance(), M("5000"));
}

SDS_ENGINE_SUITE(LedgerPaneTest);
