// Validation of a stored return against rules written into tSdsCheckRule,
// on SQLite and PostgreSQL: each kind of rule met and broken (with the
// finding's place, item, sides and message), relations to other returns
// when the other return is missing, agrees and disagrees, rules that cannot
// be used, the return types and years a rule applies to, and the order of
// the findings.
#include "../engine/enginetest.h"

#include "check/validate.h"

using namespace sds;
using namespace sds::check;
using namespace sds::test;

namespace {

// One rule as a test writes it into tSdsCheckRule. addRule stores an empty when or item string,
// and a zero line, col, row or cellCol, as null. row and cellCol name the item cell a finding
// points at, which cellText shows as "row:col".
struct RuleRow {
    const char* code;
    const char* level;
    const char* types;
    const char* when;
    const char* left;
    const char* op;
    const char* right;
    const char* table;
    int line;
    int col;
    const char* item;
    int row;
    int cellCol;
    const char* message;
};

class ValidateTest : public EngineTest {
protected:
    // Inserts one in-table rule. firstYear and lastYear are spliced in unquoted, so they must be
    // SQL literals such as "2023" or "null"; the year tests bound a rule this way.
    void addRule(const RuleRow& r, const char* firstYear = "null", const char* lastYear = "null") const
    {
        auto text = [](const char* s) { return QuoteCode(QString::fromUtf8(s)); };
        auto num = [](int n) { return n ? QString::number(n) : QStringLiteral("null"); };
        sql(QStringLiteral("insert into tSdsCheckRule (RuleCode, RuleKind, RuleLevel, RtnsTypes, FirstYear, LastYear, WhenExpr, "
                           "LeftExpr, Operator, RightExpr, RptTable, RptLine, RptCol, ItemCode, CRow, CCol, Message) values "
                           "(%1, '表内', %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16)")
                .arg(text(r.code), text(r.level), text(r.types), QString::fromLatin1(firstYear), QString::fromLatin1(lastYear),
                     *r.when ? text(r.when) : QStringLiteral("null"), text(r.left), text(r.op), text(r.right))
                .arg(text(r.table), num(r.line), num(r.col), *r.item ? text(r.item) : QStringLiteral("null"), num(r.row),
                     num(r.cellCol), text(r.message)));
    }
    // Emptying the table before each case leaves exactly one rule, so any finding belongs to the
    // case being run.
    void clearRules() const { sql(QStringLiteral("delete from tSdsCheckRule")); }

    // A printed line by its number (the fixture's header rows: main table 5, schedules 1 and 8: 4, YJ 5).
    void setPrinted(const char* table, int line, int col, const char* v, int r = 0) const
    {
        static const std::map<std::string, int> header{{"ZB", 5}, {"FB1", 4}, {"FB8", 4}, {"YJ", 5}};
        setLine(QStringLiteral("tSdsRtns%1").arg(QLatin1String(table)), line + header.at(table), QStringLiteral("v%1").arg(col),
                M(v), r);
    }

    // Zero picks the fixture's own return. Other ids let a test check the prepayment returns it
    // opened, or an id that names no return.
    ValidationResult validate(int r = 0) const
    {
        DmLease dm = DmLease::org();
        return ValidateReturn(*dm, org, r ? r : rtns);
    }
};

} // namespace

// Each case first fills the return so its single rule holds and expects no finding. It then
// changes one value so the rule fails, and checks every field of the one finding.
TEST_P(ValidateTest, EachKindOfRuleIsMetOrGivesAFindingThatSaysWhereAndWhy)
{
    struct Case {
        const char* name;
        RuleRow rule;
        std::function<void()> meet;
        std::function<void()> breakIt;
        int line;           // of the finding
        const char* left;
        const char* right;
        const char* message;
    } cases[] = {
        {"an in-table formula, an error",
         {"T00-13", "错误", "1", "", "ZB(13)", "=", "ZB(10)+ZB(11)-ZB(12)", "00", 13, 1, "00-201", 0, 0,
          "主表第13行为{L}，按公式应为{R}，差{D}。"},
         [this] { setPrinted("ZB", 10, 1, "100"); setPrinted("ZB", 11, 1, "20"); setPrinted("ZB", 12, 1, "5");
                               // 100 + 20 − 5 = 115, so 115.01 must still count as met, while
                               // 115.02 gives a finding with difference 0.02. A difference of 0.01
                               // is within what the rule accepts.
                               setPrinted("ZB", 13, 1, "115.01"); },
         [this] { setPrinted("ZB", 13, 1, "115.02"); },
         13, "115.02", "115", "主表第13行为115.02，按公式应为115.00，差0.02。"},
        {"a relation between tables, an error",
         {"X00-01", "错误", "1", "", "ZB(1)", "=", "FB1(2)", "00", 1, 1, "01-201", 2, 2, "主表第1行{L}应等于附表一第2行{R}。"},
         [this] { setPrinted("ZB", 1, 1, "1234567.5"); setPrinted("FB1", 2, 1, "1234567.5"); },
         [this] { setPrinted("FB1", 2, 1, "1234000"); },
         1, "1234567.5", "1234000", "主表第1行1,234,567.50应等于附表一第2行1,234,000.00。"},
        {"a plausibility rule, a warning",
         {"PN01-04", "提示", "1", "", "FB1(4)", ">=", "0", "01", 4, 1, "01-201", 2, 2, "附表一第4行为{L}，不应为负数。"},
         [this] { setPrinted("FB1", 4, 1, "0"); },
         [this] { setPrinted("FB1", 4, 1, "-3"); },
         4, "-3", "0", "附表一第4行为-3.00，不应为负数。"},
        {"a rule with a condition",
         {"PZ00-27", "提示", "1", "ZB(25)>0", "ZB(27)", ">", "0", "00", 27, 1, "", 0, 0, "应纳所得税额为{L}。"},
         [this] { setPrinted("ZB", 25, 1, "0"); setPrinted("ZB", 27, 1, "0"); },
         [this] { setPrinted("ZB", 25, 1, "100"); },
         27, "0", "0", "应纳所得税额为0.00。"},
        {"a rule checked row by row in a list",
         {"T06-10", "错误", "1", "", "ROW.OverseasIncomeTax", "=", "ROW.OutsideTaxable*ROW.TaxRate", "06", 0, 10, "06-201", 0, 0,
          "附表六第{ROW}条为{L}，应为{R}。"},
         [this] {
             // Both rows meet the rule: 100 × 0.25 = 25 and 1000 × 0.25 = 250.
             sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OutsideTaxable, TaxRate, OverseasIncomeTax) values "
                                  "(%1, 100, 0.25, 25), (%1, 1000, 0.25, 250)").arg(rtns));
         },
         [this] {
             // Only the second list entry now disagrees (200 against 250), so the finding's line
             // is 2, its place in the list.
             sql(QStringLiteral("update tSdsRtnsFB6 set OverseasIncomeTax = 200 where RtnsID = %1 and OutsideTaxable = 1000").arg(rtns));
         },
         2, "200", "250", "附表六第2条为200.00，应为250.00。"},
    };
    // Values written by earlier cases stay in the return and only the rules are cleared, so each
    // case's rule reads lines that no earlier case set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRules();
        addRule(c.rule);
        c.meet();
        ValidationResult r = validate();
        ASSERT_TRUE(r.ran) << r.message.toStdString();
        // value(0) gives an empty finding when the list is empty, so the streamed message is blank
        // instead of reading past the end.
        EXPECT_TRUE(r.findings.isEmpty()) << r.findings.value(0).message.toStdString();

        // breakIt runs on top of meet, so the return differs from the met state only by the one
        // value it changes.
        c.breakIt();
        r = validate();
        ASSERT_TRUE(r.ran);
        ASSERT_EQ(r.findings.size(), 1);
        const CheckFinding& f = r.findings[0];
        EXPECT_EQ(f.levelText(), QString::fromUtf8(c.rule.level));
        EXPECT_EQ(f.code, QLatin1String(c.rule.code));
        EXPECT_EQ(f.table, QLatin1String(c.rule.table));
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.col, c.rule.col);
        EXPECT_EQ(f.item, QLatin1String(c.rule.item));
        EXPECT_EQ(f.cellText(), c.rule.row ? QStringLiteral("%1:%2").arg(c.rule.row).arg(c.rule.cellCol) : QString());
        EXPECT_EQ(f.left, M(c.left));
        EXPECT_EQ(f.right, M(c.right));
        EXPECT_EQ(f.message, QString::fromUtf8(c.message));
        // broken stays false: the rule was evaluated and failed, unlike the rules that cannot be
        // evaluated, which are checked in RulesThatCannotBeUsedAreErrorsAndOnlyApplicableRulesRun.
        EXPECT_FALSE(f.broken);
        EXPECT_EQ(r.errors() + r.warnings(), 1);
        // Only the 错误 level counts as an error; a 提示 finding counts only as a warning.
        EXPECT_EQ(r.errors(), f.level == CheckLevel::Error ? 1 : 0);
    }
}

TEST_P(ValidateTest, RelationsToOtherReturnsApplyOnlyWhenTheOtherReturnExists)
{
    // YJSUM adds YJ(15,2) over the prepayment returns: 10 from q1 and 20 from q2 make 30, which
    // agrees with ZB(34). After q2 becomes 25 the sum is 35.
    addRule({"R00-34", "提示", "1", "", "ZB(34)", "=", "YJSUM(YJ(15,2))", "00", 34, 1, "00-202", 2, 2, "已预缴{L}，各期预缴合计{R}。"});
    addRule({"R08-09", "提示", "1", "", "FB8(9)", "=", "LAST(FB8(11))", "08", 9, 1, "08-201", 10, 2, "结转{L}，上年{R}。"});
    // Applies to return type 2 only. PREV reads the previous period, so for q2 it is q1's
    // YJ(13,2), never set, plus q1's YJ(15,2) of 10, giving 10.
    addRule({"RYJ-13", "提示", "2", "", "YJ(13,2)", "=", "PREV(YJ(13,2)+YJ(15,2))", "YJ", 13, 2, "99-201", 10, 2, "已预缴{L}，上期{R}。"});
    const int annual = rtns;
    setPrinted("ZB", 34, 1, "30");
    setPrinted("FB8", 9, 1, "70");
    // Lists each finding of return r as its code and message, joined by " | "; an empty string
    // means no finding.
    auto codes = [&](int r) {
        QStringList out;
        for (const CheckFinding& f : validate(r).findings)
            out << f.code + QLatin1Char(' ') + f.message;
        return out.join(QLatin1String(" | "));
    };

    // Neither last year's annual return nor a prepayment return: no finding.
    EXPECT_EQ(codes(annual), QString());

    // Present and agreeing.
    const int last = openAnnual(2022);
    setPrinted("FB8", 11, 1, "70", last);
    const int q1 = openPrepayment(1, 2023, 1);
    const int q2 = openPrepayment(1, 2023, 2);
    setPrinted("YJ", 15, 2, "10", q1);
    setPrinted("YJ", 15, 2, "20", q2);
    setPrinted("YJ", 13, 2, "10", q2);
    EXPECT_EQ(codes(annual), QString());
    EXPECT_EQ(codes(q2), QString());
    EXPECT_EQ(codes(q1), QString()); // the first quarter has no previous period

    // Present and not agreeing.
    setPrinted("FB8", 11, 1, "60", last);
    // q1's 10 plus q2's 25 gives 35 against ZB(34)'s 30, and q2's own YJ(13,2) of 0 no longer
    // matches PREV's 10.
    setPrinted("YJ", 15, 2, "25", q2);
    setPrinted("YJ", 13, 2, "0", q2);
    // Findings come in table order, 00 before 08, and each message shows both sides to two
    // decimals.
    EXPECT_EQ(codes(annual), QStringLiteral("R00-34 已预缴30.00，各期预缴合计35.00。 | R08-09 结转70.00，上年60.00。"));
    // The two annual rules are for type 1 only, so q2 shows just its own rule.
    EXPECT_EQ(codes(q2), QStringLiteral("RYJ-13 已预缴0.00，上期10.00。"));
}

TEST_P(ValidateTest, RulesThatCannotBeUsedAreErrorsAndOnlyApplicableRulesRun)
{
    // The finding for a rule that does not parse names the side it failed on, as the check for
    // "左边" in findings[0] below expects.
    addRule({"B1", "错误", "1", "", "ZB(1", "=", "0", "00", 1, 1, "", 0, 0, "x"});             // does not parse
    addRule({"B2", "提示", "1", "", "ZB(99)", "=", "0", "00", 99, 1, "", 0, 0, "x"});          // a line the return lacks
    // ZB(2) is zero in the fixture return, so the division has a zero divisor and the rule cannot
    // be evaluated.
    addRule({"B3", "提示", "1", "", "ZB(1)/ZB(2)", "=", "0", "00", 2, 1, "", 0, 0, "x"});      // division by zero
    // 严重 is no known level, so the rule is broken and reported at the error level without being
    // evaluated.
    addRule({"B4", "严重", "1", "", "ZB(1)", "=", "0", "00", 3, 1, "", 0, 0, "x"});            // no such level
    // Y1 is bounded to 2024 and later and Y2 ends in 2022, so both skip this return. Only Y3,
    // bounded to 2023 alone, runs, and it fails because ZB(1) is not 1.
    addRule({"Y1", "错误", "1", "", "ZB(1)", "=", "1", "00", 4, 1, "", 0, 0, "x"}, "2024");    // later years only
    addRule({"Y2", "错误", "1", "", "ZB(1)", "=", "1", "00", 4, 1, "", 0, 0, "x"}, "null", "2022");
    addRule({"Y3", "错误", "1", "", "ZB(1)", "=", "1", "00", 4, 1, "", 0, 0, "x"}, "2023", "2023");
    // Types 2 and 3 only, so it never runs on this type-1 return.
    addRule({"Q1", "错误", "2,3", "", "YJ(1,1)", "=", "1", "YJ", 1, 1, "", 0, 0, "x"});       // prepayment returns only
    // A1 is written before A0, yet A0 is reported first: findings are ordered by table and then by
    // line, not by insertion.
    addRule({"A1", "提示", "1", "", "FB1(2)", "=", "1", "01", 2, 1, "", 0, 0, "x"});
    addRule({"A0", "提示", "1", "", "FB1(1)", "=", "1", "01", 1, 1, "", 0, 0, "x"});

    const ValidationResult r = validate();
    ASSERT_TRUE(r.ran);
    QStringList got;
    for (const CheckFinding& f : r.findings)
        got << QStringLiteral("%1 %2 %3:%4%5").arg(f.code, f.levelText(), f.table).arg(f.line).arg(f.broken ? QStringLiteral(" broken") : QString());
    EXPECT_EQ(got.join(QLatin1String(", ")),
              QStringLiteral("B1 错误 00:1 broken, B3 错误 00:2 broken, B4 错误 00:3 broken, Y3 错误 00:4, B2 错误 00:99 broken, "
                             "A0 提示 01:1, A1 提示 01:2"));
    EXPECT_TRUE(r.findings[0].message.contains(QStringLiteral("左边"))) << r.findings[0].message.toStdString();
    // Index 4 is B2 in the order above.
    EXPECT_TRUE(r.findings[4].message.contains(QStringLiteral("主表第99行在本申报表中不存在"))) << r.findings[4].message.toStdString();
}

TEST_P(ValidateTest, AReturnThatIsNotThereOrATableThatIsGoneIsReportedNotChecked)
{
    // rtns + 1000 is taken to name no return, so ran is false and the message says why.
    ValidationResult r = validate(rtns + 1000);
    EXPECT_FALSE(r.ran);
    EXPECT_FALSE(r.message.isEmpty());
    // Without the rules table, validation does not run at all rather than passing with no
    // findings, and its message names the rules.
    sql(QStringLiteral("drop table tSdsCheckRule"));
    r = validate();
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.findings.isEmpty());
    EXPECT_TRUE(r.message.contains(QStringLiteral("校验规则"))) << r.message.toStdString();
}

SDS_ENGINE_SUITE(ValidateTest);
