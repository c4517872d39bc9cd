// The first fill of an annual return from the ledger, on SQLite and on
// PostgreSQL: key, account and sum cells in one run, the sum items'
// reconciliation with their children, the deduction item's tax amounts, the
// modules by ledger evidence, the actions' windows, progress that always
// reaches its total, and a failing write that undoes the whole fill.
#include "../engine/enginetest.h"

#include "autofill/autofill.h"
#include "store/templates.h"

using namespace sds;
using namespace sds::test;

namespace {

class AutoFillTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        {
            DmLease dm = DmLease::org();
            Transaction tx(dm->ADOConnectionEq());
            LoadTemplates(dm->ADOConnectionEq(), FixturePath(QStringLiteral("autofill")));
            tx.commit();
        }
        rtns = openAnnual(kYear);
    }

    static constexpr int kYear = 2024;

    // A first-level account of the year (standard code null: no code at all)
    // with one month of balances.
    void account(const char* code, const char* name, const char* std, Money debit, Money credit = Money(),
                 Money endBal = Money()) const
    {
        const QString stdText = std ? QStringLiteral("'%1'").arg(QString::fromUtf8(std)) : QStringLiteral("null");
        sql(QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd) "
                           "values (%1, %2, '%3', '%4', 1, %5)")
                .arg(org).arg(kYear).arg(QString::fromUtf8(code), QString::fromUtf8(name), stdText));
        sql(QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                           "values (%1, 1, '%2', 0, %3, %4, %5)")
                .arg(kYear).arg(QString::fromUtf8(code), debit.toSql(), credit.toSql(), endBal.toSql()));
    }
    void clearLedger() const
    {
        sql(QStringLiteral("delete from tEtlBalance"));
        sql(QStringLiteral("delete from tEtlAccount"));
    }
    Money cell(const QString& item, int row, int col) const
    {
        return money(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '%2' "
                                    "and CRow = %3 and CCol = %4").arg(rtns).arg(item).arg(row).arg(col));
    }
    int flag(const QString& select) const { return value(select).toInt(); }
    int isInit() const { return flag(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns)); }
    int shown(const QString& item) const
    {
        return flag(QStringLiteral("select IsShow from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'").arg(rtns).arg(item));
    }
    int checked(int module) const
    {
        return flag(QStringLiteral("select IsCheck from tSdsReturnsModule where RtnsID = %1 and ModuleID = %2").arg(rtns).arg(module));
    }

    // Runs the fill and records its progress reports.
    AutoFillResult run()
    {
        reports.clear();
        return AutoFill([this](int complete, int total) { reports << qMakePair(complete, total); }).Run();
    }
    QVector<QPair<int, int>> reports;
};

} // namespace

TEST_P(AutoFillTest, FillsKeyAccountAndSumCellsInOneRunAndMarksTheReturnInitialised)
{
    account("5101", "主营业务收入", "5101", Money(), M("1000"));
    account("5401", "主营业务成本", "5401", M("600"));
    account("5502", "管理费用", "5502", M("300"));
    account("6601", "职工工资", "6601", M("100"));
    account("2151", "应付工资", "2151", M("50"));
    account("6602", "业务招待费", "6602", M("40"));
    account("6603", "公益捐赠", "6603", Money()); // no debits: no amount
    setCell(QStringLiteral("02-205"), 4, 2, M("7"));

    const AutoFillResult r = run();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(cell(QStringLiteral("02-205"), 2, 2), M("100")) << "工资 but not 应付工资";
    EXPECT_EQ(cell(QStringLiteral("02-205"), 3, 2), M("300")) << "the account of the item's standard code";
    EXPECT_EQ(cell(QStringLiteral("02-205"), 4, 2), M("7")) << "a zero amount leaves the cell";
    EXPECT_EQ(cell(QStringLiteral("03-201"), 2, 2), M("40"));
    EXPECT_EQ(cell(QStringLiteral("03-201"), 2, 3), Money()) << "schedule 3 is filled in column 2 only";
    EXPECT_EQ(cell(QStringLiteral("01-201"), 2, 2), M("1000"));
    EXPECT_EQ(cell(QStringLiteral("02-201"), 3, 2), M("600")) << "the empty child with the smallest LikeOrder";
    EXPECT_EQ(cell(QStringLiteral("02-201"), 2, 2), Money());

    EXPECT_EQ(r.forms, (QStringList{"02", "03", "01"})) << "in order of first touch";
    EXPECT_EQ(r.items, (QStringList{"02-205", "03-201", "01-201", "02-201"}));
    for (const QString& item : r.items)
        EXPECT_EQ(flag(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'").arg(rtns).arg(item)), -1)
            << item.toStdString();
    EXPECT_EQ(isInit(), -1);
    // Three key cells, two account cells, six parts of 03-202, one sum cell.
    EXPECT_EQ(r.total, 12);
    EXPECT_EQ(r.complete, 12);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), qMakePair(12, 12));
    for (int i = 1; i < reports.size(); ++i)
        EXPECT_LT(reports[i - 1].first, reports[i].first);
}

TEST_P(AutoFillTest, SumItemsTakeTheLedgerDifferenceFromTheirChildren)
{
    // 02-201-3001 has LikeOrder 2 (row 2), 02-201-3002 LikeOrder 1 (row 3).
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        const char* ledger;
        const char* wantFirst;
        const char* wantSecond;
        bool marked;
    };
    const Case cases[] = {
        {"the difference goes into the empty child", "0", "100", "600", "500", "100", true},
        {"without an empty child onto the greatest LikeOrder", "100", "100", "700", "600", "100", true},
        {"a surplus comes off the greatest LikeOrder first", "100", "80", "30", "0", "30", true},
        {"what is left goes below zero on the smallest LikeOrder", "100", "80", "-70", "0", "-70", true},
        {"children that agree are left alone", "100", "80", "180", "100", "80", false},
        {"no ledger amount, nothing to reconcile", "100", "80", "0", "100", "80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLedger();
        sql(QStringLiteral("update tSdsReturnsItem set IsOver = 0 where RtnsID = %1").arg(rtns));
        account("5401", "主营业务成本", "5401", M(c.ledger));
        setCell(QStringLiteral("02-201"), 2, 2, M(c.first));
        setCell(QStringLiteral("02-201"), 3, 2, M(c.second));
        const AutoFillResult r = run();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(cell(QStringLiteral("02-201"), 2, 2), M(c.wantFirst));
        EXPECT_EQ(cell(QStringLiteral("02-201"), 3, 2), M(c.wantSecond));
        EXPECT_EQ(r.items.contains(QStringLiteral("02-201")), c.marked);
    }
}

TEST_P(AutoFillTest, DeductionTaxAmountsFollowTheBookAmountsAndTheRates)
{
    for (const auto& [code, rate] : {std::pair{"101", "0.14"}, {"102", "0.025"}, {"104", "0.05"}, {"105", "0.05"},
                                     {"107", "0.005"}, {"108", "0.12"}})
        sql(QStringLiteral("update tSdsReturnsPermitItem set PermitAmount = %1 where RtnsID = %2 and PItemCode = '%3'")
                .arg(QString::fromLatin1(rate)).arg(rtns).arg(QString::fromLatin1(code)));
    setMItem(QStringLiteral("101"), M("6000"));
    setMItem(QStringLiteral("102"), M("4000"));
    setLine(QStringLiteral("tSdsRtnsZB"), 18, QStringLiteral("v1"), M("500"));
    const QString d = QStringLiteral("03-202");
    auto book = [&](std::initializer_list<std::pair<int, const char*>> rows) {
        for (const auto& [row, amount] : rows) {
            setCell(d, row, 2, M(amount));
            setCell(d, row, 3, M("9"));
        }
    };

    // With wages: each tax amount is the book amount up to its cap.
    book({{2, "1000"}, {3, "200"}, {4, "10"}, {15, "150"}, {7, "80"}, {8, "80"}});
    AutoFillResult r = run();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(cell(d, 2, 3), M("1000"));
    EXPECT_EQ(cell(d, 3, 3), M("140")) << "14 % of the wages";
    EXPECT_EQ(cell(d, 4, 3), M("10")) << "below its cap of 25";
    EXPECT_EQ(cell(d, 15, 3), M("100")) << "5 % + 5 % of the wages";
    EXPECT_EQ(cell(d, 7, 3), M("50")) << "5 ‰ of the revenue";
    EXPECT_EQ(cell(d, 8, 3), M("60")) << "12 % of the profit";
    EXPECT_TRUE(r.items.contains(d));
    EXPECT_EQ(r.complete, r.total);

    // Without wages rows 3, 4 and 15 stay; 7 and 8 only where there is a book amount.
    book({{2, "0"}, {3, "200"}, {4, "10"}, {15, "150"}, {7, "80"}, {8, "0"}});
    r = run();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(cell(d, 2, 3), M("9"));
    EXPECT_EQ(cell(d, 3, 3), M("9"));
    EXPECT_EQ(cell(d, 4, 3), M("9"));
    EXPECT_EQ(cell(d, 15, 3), M("9"));
    EXPECT_EQ(cell(d, 7, 3), M("50"));
    EXPECT_EQ(cell(d, 8, 3), M("9")) << "no book amount, no tax amount";
    EXPECT_EQ(r.complete, r.total);
}

TEST_P(AutoFillTest, AReturnWithoutCandidatesStillRunsItsSixPartsAndIsInitialised)
{
    sql(QStringLiteral("update tSdsReturnsItem set IsShow = 0 where RtnsID = %1").arg(rtns));
    const AutoFillResult r = run();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.complete, 6);
    EXPECT_EQ(reports.last(), qMakePair(6, 6));
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_EQ(isInit(), -1);
    EXPECT_EQ(CalcAutoFillCount().done, 0);
}

TEST_P(AutoFillTest, ModulesFollowTheLedgerEvidenceAndTheirReferencedModule)
{
    // Module 1 hangs on 5101 (item 01-201), module 2 on 5201 (item 01-202,
    // which also needs module 1).
    struct Case {
        const char* name;
        std::function<void()> ledger;
        int first, second;     // IsCheck of modules 1 and 2
        int item1, item2;      // IsShow of 01-201 and 01-202
    };
    const Case cases[] = {
        {"revenue only", [&] { account("A1", "收入", "5101", Money(), M("10")); }, -1, 0, -1, 0},
        {"revenue and investment income",
         [&] {
             account("A1", "收入", "5101", Money(), M("10"));
             account("A2", "投资收益", "5201", Money(), M("5"));
         },
         -1, -1, -1, -1},
        {"investment income without its referenced module", [&] { account("A2", "投资收益", "5201", Money(), M("5")); }, 0, -1, 0, 0},
        {"a closing balance is evidence", [&] { account("A1", "收入", "5101", Money(), Money(), M("3")); }, -1, 0, -1, 0},
        {"a prefix of the module's account is evidence", [&] { account("A3", "损益类", "51", M("1")); }, -1, 0, -1, 0},
        {"an account without standard code proves nothing",
         [&] {
             account("A4", "无代码", nullptr, M("1"));
             account("A5", "空代码", "", M("1"));
         },
         0, 0, 0, 0},
        {"accounts without movement prove nothing", [&] { account("A1", "收入", "5101", Money()); }, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLedger();
        c.ledger();
        {
            DmLease dm = DmLease::org();
            AutoFill().CalcModuleCheck(*dm, true);
        }
        EXPECT_EQ(checked(1), c.first);
        EXPECT_EQ(checked(2), c.second);
        EXPECT_EQ(shown(QStringLiteral("01-201")), c.item1);
        EXPECT_EQ(shown(QStringLiteral("01-201-1001")), c.item1) << "the module's items and those below them";
        EXPECT_EQ(shown(QStringLiteral("01-202")), c.item2);
    }

    // Without asking for evidence every ledger module is on.
    clearLedger();
    {
        DmLease dm = DmLease::org();
        AutoFill().CalcModuleCheck(*dm, false);
    }
    EXPECT_EQ(checked(1), -1);
    EXPECT_EQ(checked(2), -1);
    EXPECT_EQ(shown(QStringLiteral("01-202")), -1);
}

TEST_P(AutoFillTest, TouchedFormsRunTheirOwnWindowAndTheIncomeChainRunsFromTwelve)
{
    const QString set = QStringLiteral("update tSdsRtnsZB set v1 = %1 where RtnsID = @RtnsID and CRow = %2");
    addAction(QStringLiteral("02"), 7, QStringLiteral("T-02-7"), QStringLiteral("1"), set.arg(7).arg(6));
    addAction(QStringLiteral("02"), 8, QStringLiteral("T-02-8"), QStringLiteral("1"), set.arg(8).arg(7));
    addAction(QStringLiteral("01"), 11, QStringLiteral("T-01-11"), QStringLiteral("1"), set.arg(11).arg(8));
    addAction(QStringLiteral("01"), 12, QStringLiteral("T-01-12"), QStringLiteral("1"), set.arg(12).arg(9));
    addAction(QStringLiteral("09"), 1, QStringLiteral("T-09-1"), QStringLiteral("1"), set.arg(1).arg(10));
    account("5401", "主营业务成本", "5401", M("600"));

    const AutoFillResult r = run();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.forms, QStringList{QStringLiteral("02")});
    const QString zb = QStringLiteral("tSdsRtnsZB");
    EXPECT_EQ(line(zb, 6), M("7")) << "02 runs below its bound of 8";
    EXPECT_EQ(line(zb, 7), Money()) << "and not from it";
    EXPECT_EQ(line(zb, 8), Money()) << "01 was not touched";
    EXPECT_EQ(line(zb, 9), M("12")) << "01 from 12 on runs always";
    EXPECT_EQ(line(zb, 10), Money()) << "09 was not touched";
}

TEST_P(AutoFillTest, AFailingCellWriteUndoesTheWholeFillAndLeavesTheReturnUninitialised)
{
    account("5101", "主营业务收入", "5101", Money(), M("1000"));
    account("6601", "职工工资", "6601", M("100"));
    account("5502", "管理费用", "5502", M("300"));
    const int modulesBefore = flag(QStringLiteral("select count(*) from tSdsReturnsModule where RtnsID = %1 and IsCheck <> 0").arg(rtns));
    if (postgres()) {
        sql(QStringLiteral("create function refuse300() returns trigger as $$ begin if new.CValue = 300 then "
                           "raise exception 'refused'; end if; return new; end $$ language plpgsql"));
        sql(QStringLiteral("create trigger refuse300 before update on tSdsReturnsItemEditValue for each row execute function refuse300()"));
    } else {
        sql(QStringLiteral("create trigger refuse300 before update on tSdsReturnsItemEditValue when new.CValue = 300 "
                           "begin select raise(abort, 'refused'); end"));
    }
    const AutoFillResult r = run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QString::fromUtf16(kAutoFillFailedMessage));
    EXPECT_EQ(r.complete, r.total) << "the bar still reaches its end";
    EXPECT_EQ(cell(QStringLiteral("02-205"), 2, 2), Money()) << "written before the failure, undone with it";
    EXPECT_EQ(cell(QStringLiteral("01-201"), 2, 2), Money());
    EXPECT_EQ(isInit(), 0);
    EXPECT_EQ(flag(QStringLiteral("select count(*) from tSdsReturnsItem where RtnsID = %1 and IsOver <> 0").arg(rtns)), 0);
    EXPECT_EQ(flag(QStringLiteral("select count(*) from tSdsReturnsModule where RtnsID = %1 and IsCheck <> 0").arg(rtns)), modulesBefore);
}

SDS_ENGINE_SUITE(AutoFillTest);
