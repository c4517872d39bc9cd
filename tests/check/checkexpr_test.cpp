// The rule language on its own: what each construct computes (exactly, in
// money), how the sides compare within the tolerance, what is refused when
// a rule is read, and how a missing other return makes a rule not apply.
#include "check/checkexpr.h"
#include "check/checkrules.h"

#include <QHash>
#include <gtest/gtest.h>
#include <map>

using namespace sds;
using namespace sds::check;

namespace {

Money M(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

// A return in memory: lines keyed "table:line:col", a list, facts, other returns.
class Fake : public CheckScope {
public:
    QHash<QString, Money> lines, lists, rows, cells, facts;
    int yr = 2012, per = 0;
    Fake* lastYear = nullptr;
    QVector<CheckScope*> yj;
    Fake* prev = nullptr;

    Money line(int t, int l, int c) override
    {
        const QString k = QStringLiteral("%1:%2:%3").arg(QLatin1String(LineTableName(t))).arg(l).arg(c);
        if (!lines.contains(k))
            throw RuleError(QStringLiteral("no ") + k);
        return lines.value(k);
    }
    Money listSum(int l, const QString& c) override { return lists.value(QLatin1String(ListTableName(l)) + QLatin1Char('.') + c); }
    Money rowValue(const QString& c) override { return rows.value(c); }
    Money middleItem(const QString& c) override { return facts.value(QStringLiteral("M") + c); }
    Money permit(const QString& c) override { return facts.value(QStringLiteral("P") + c); }
    Money cell(const QString& i, int r, int c) override { return cells.value(QStringLiteral("%1:%2:%3").arg(i).arg(r).arg(c)); }
    Money smallNew(const QString& c) override { return facts.value(QStringLiteral("SN.") + c); }
    bool itemOpen(const QString& i) override { return i == QLatin1String("03-202"); }
    int year() override { return yr; }
    int period() override { return per; }
    int creditMethod() override { return 2; }
    CheckScope* annualYearsBack(int n) override { return n == 1 ? lastYear : nullptr; }
    QVector<CheckScope*> prepaymentsOfYear() override { return yj; }
    CheckScope* previousPeriod() override { return prev; }
};

Money eval(const char* text, Fake& f)
{
    return Evaluate(*ParseExpr(QString::fromUtf8(text)), f);
}

} // namespace

TEST(CheckExpr, EachConstructComputesExactlyInMoney)
{
    Fake f;
    f.lines = {{"ZB:23:1", M("1144000")}, {"ZB:24:1", M("280000")}, {"ZB:26:1", M("0.25")},
               {"FB1:4:1", M("10")}, {"FB1:5:1", M("20.5")}, {"FB1:6:1", M("-0.5")},
               {"FB3:55:3", M("299000")}, {"YJ:15:2", M("100")}};
    f.lists = {{"FB6.OverseasGains", M("900")}};
    f.rows = {{"TaxRate", M("0.25")}, {"OutsideTaxable", M("1000.02")}};
    f.cells = {{"03-202:3:3", M("140000")}};
    f.facts = {{"M801", M("7")}, {"P201", M("0.25")}, {"SN.AverPeoples", M("80")}};
    struct Case {
        const char* name;
        const char* expr;
        const char* expected;
    } cases[] = {
        {"a line of one value column", "ZB(23)", "1144000"},
        {"a column named", "FB3(55,3)", "299000"},
        {"a range sums its lines", "FB1(4..6)", "30"},
        {"precedence and brackets", "ZB(23)-ZB(24)*2+(1-3)/2", "583999"},
        {"a product rounds to four decimals", "ROW.OutsideTaxable*ROW.TaxRate", "250.005"},
        {"the sheets' rounding to cents", "INT(1000.02*0.25*100+0.5)/100", "250.01"},
        {"ROUND halves away from zero", "ROUND(-2.345,2)", "-2.35"},
        {"INT rounds down", "INT(-2.5)", "-3"},
        {"a quotient rounds to four decimals", "2/3", "0.6667"},
        {"comparisons give 1 or 0", "(ZB(23)>ZB(24))+(1=2)+(1<>2)", "2"},
        {"AND, OR and NOT", "(1 AND 0) + (1 OR 0) + (NOT 0) + (1 and 1)", "3"},
        {"MIN, MAX, ABS, IF", "MIN(3,1,2)+MAX(3,1,2)+ABS(-4)+IF(0,100,5)", "13"},
        {"list sums, middle items, standards, facts, cells", "FB6.OverseasGains+M(801)+P(201)+SN.AverPeoples+CELL(\"03-202\",3,3)", "140987.25"},
        {"an open item, the year, the credit method", "OPEN(\"03-202\")+OPEN(\"01-201\")+YEAR+CREDITMETHOD", "2015"},
        {"names in any letter case", "max(zb(24),0) + Year", "282012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eval(c.expr, f).toGeneral(), QString::fromLatin1(c.expected)) << c.expr;
    }
}

TEST(CheckExpr, OtherReturnsMissingMakeTheRuleNotApplyUnlessADefaultIsGiven)
{
    Fake f, last, q1, q2;
    f.lines = {{"ZB:34:1", M("30")}, {"YJ:13:2", M("5")}};
    last.lines = {{"FB8:11:1", M("70")}};
    q1.lines = {{"YJ:15:2", M("10")}, {"YJ:13:2", M("0")}};
    q2.lines = {{"YJ:15:2", M("20")}};
    EXPECT_THROW(eval("LAST(FB8(11))", f), MissingReturn);
    EXPECT_THROW(eval("YJSUM(YJ(15,2))", f), MissingReturn);
    EXPECT_THROW(eval("PREV(YJ(13,2)+YJ(15,2))", f), MissingReturn);
    EXPECT_THROW(eval("PRIOR(2,ZB(23))", f), MissingReturn);
    EXPECT_EQ(eval("YJ(13,2)-PREV(YJ(13,2),0)", f), M("5"));

    f.lastYear = &last;
    f.yj = {&q1, &q2};
    f.prev = &q1;
    EXPECT_EQ(eval("LAST(FB8(11))", f), M("70"));
    EXPECT_EQ(eval("YJSUM(YJ(15,2))", f), M("30"));
    EXPECT_EQ(eval("PREV(YJ(13,2)+YJ(15,2))", f), M("10"));
    // A line the other return lacks cannot be computed: that is not a missing return.
    EXPECT_THROW(eval("LAST(ZB(1))", f), RuleError);
}

TEST(CheckExpr, ExpressionsThatCannotBeReadOrComputedAreRefused)
{
    const char* refused[] = {"", "ZB(", "ZB(3,2)", "FB3(55,5)", "FB1(7..4)", "ZB(1)+", "FOO(1)", "ZB(1) ZB(2)",
                             "ROUND(ZB(1),7)", "PRIOR(0,ZB(1))", "IF(1,2)", "CELL(\"03-202\",1)", "FB6", "\"text", "ZB(1)#"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseExpr(QString::fromUtf8(text)), RuleError);
    }
    Fake f;
    EXPECT_THROW(eval("1/0", f), RuleError);
    EXPECT_THROW(eval("ZB(99)", f), RuleError);
    EXPECT_THROW(eval("922337203685477*10", f), RuleError);
}

TEST(CheckExpr, SidesAgreeWithinTheTolerance)
{
    const Money tol = M("0.01");
    struct Case {
        const char* name;
        CheckOp op;
        const char* left;
        const char* right;
        bool agree;
    } cases[] = {
        {"equal", CheckOp::Eq, "100", "100", true},
        {"a cent apart is equal", CheckOp::Eq, "100.01", "100", true},
        {"more than a cent apart", CheckOp::Eq, "100.0101", "100", false},
        {"not equal", CheckOp::Ne, "100.02", "100", true},
        {"at most, by the tolerance", CheckOp::Le, "100.01", "100", true},
        {"more than at most", CheckOp::Le, "100.02", "100", false},
        {"at least", CheckOp::Ge, "99.99", "100", true},
        {"below at least", CheckOp::Ge, "99.98", "100", false},
        {"greater needs more than the tolerance", CheckOp::Gt, "0.01", "0", false},
        {"greater", CheckOp::Gt, "0.02", "0", true},
        {"less", CheckOp::Lt, "-0.02", "0", true},
        {"not less", CheckOp::Lt, "0", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SidesAgree(c.op, M(c.left), M(c.right), tol), c.agree);
    }
}

TEST(CheckRules, AStoredRuleThatCannotBeReadSaysWhy)
{
    struct Case {
        const char* name;
        const char* level;
        const char* types;
        const char* op;
        const char* left;
        const char* table;
        const char* problem; // a part of the problem, empty for none
    } cases[] = {
        {"a usable rule", "错误", "1", "=", "ZB(1)", "00", ""},
        {"a warning for two types", "提示", "2,3", ">=", "YJ(2,2)", "YJ", ""},
        {"an unknown level", "严重", "1", "=", "ZB(1)", "00", "级别"},
        {"an unknown return type", "错误", "1,7", "=", "ZB(1)", "00", "申报表类型"},
        {"no return type", "错误", "", "=", "ZB(1)", "00", "申报表类型"},
        {"an unknown operator", "错误", "1", "==", "ZB(1)", "00", "比较符"},
        {"a side that does not parse", "错误", "1", "=", "ZB(1", "00", "左边"},
        {"ROW outside the lists", "错误", "1", "=", "ROW.TaxRate", "00", "逐行"},
        {"ROW in schedule 6", "错误", "1", "=", "ROW.TaxRate", "06", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRule r;
        r.code = QStringLiteral("T1");
        r.levelText = QString::fromUtf8(c.level);
        r.typesText = QString::fromUtf8(c.types);
        r.opText = QString::fromUtf8(c.op);
        r.leftText = QString::fromUtf8(c.left);
        r.rightText = QStringLiteral("0");
        r.table = QString::fromUtf8(c.table);
        CompileCheckRule(r);
        if (*c.problem)
            EXPECT_TRUE(r.problem.contains(QString::fromUtf8(c.problem))) << r.problem.toStdString();
        else
            EXPECT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    }
}
