/*
 * Loads the validation rules from tSdsCheckRule in RuleCode order and compiles each row's level,
 * types, operator and expressions. A row that fails to compile is still kept, with every reason
 * joined in `problem`. For one return and one pair of computed sides, appliesTo decides whether a
 * rule is checked and SidesAgree decides whether it passes.
 */
#include "check/checkrules.h"

#include "store/query.h"

namespace sds::check {

// A zero year bound leaves that side open, so firstYear Y with lastYear 0 covers Y and every later
// year.
bool CheckRule::appliesTo(int type, int year) const
{
    if (!types.contains(type))
        return false;
    if (firstYear != 0 && year < firstYear)
        return false;
    return lastYear == 0 || year <= lastYear;
}

// Example with tolerance 0.01: Eq on 100.00 and 100.01 gives d = −0.01 and passes. Lt on 99.99 and
// 100.00 also gives d = −0.01, which is not below −0.01, so it fails.
bool SidesAgree(CheckOp op, Money left, Money right, Money tolerance)
{
    const Money d = left - right;
    switch (op) {
    case CheckOp::Eq: return abs(d) <= tolerance;
    case CheckOp::Ne: return abs(d) > tolerance;
    case CheckOp::Le: return d <= tolerance;
    case CheckOp::Ge: return d >= -tolerance;
    case CheckOp::Lt: return d < -tolerance;
    case CheckOp::Gt: return d > tolerance;
    }
    return false;
}

void CompileCheckRule(CheckRule& r)
{
    QStringList problems;
    const QString level = r.levelText.trimmed();
    if (level == QString::fromUtf16(kLevelError))
        r.level = CheckLevel::Error;
    else if (level == QString::fromUtf16(kLevelWarning))
        r.level = CheckLevel::Warning;
    else
        problems << QStringLiteral("级别“%1”应为“错误”或“提示”").arg(level);

    r.types.clear();
    for (const QString& part : r.typesText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int t = part.trimmed().toInt(&ok);
        // A bad part is reported, while the valid parts are still kept.
        if (ok && t >= 1 && t <= 3)
            r.types << t;
        else
            problems << QStringLiteral("申报表类型“%1”不对").arg(part.trimmed());
    }
    // This is added only when nothing else failed, so "a," yields one complaint about "a", not
    // two.
    if (r.types.isEmpty() && problems.isEmpty())
        problems << QStringLiteral("没有指定申报表类型");

    static const std::pair<const char*, CheckOp> ops[] = {{"=", CheckOp::Eq}, {"<>", CheckOp::Ne}, {"<", CheckOp::Lt},
                                                           {"<=", CheckOp::Le}, {">", CheckOp::Gt}, {">=", CheckOp::Ge}};
    bool known = false;
    for (const auto& [text, op] : ops)
        if (r.opText.trimmed() == QLatin1String(text)) {
            r.op = op;
            known = true;
        }
    if (!known)
        problems << QStringLiteral("比较符“%1”不对").arg(r.opText.trimmed());
    if (r.tolerance < Money())
        problems << QStringLiteral("容差不能为负数");

    // A side that fails to parse is left null and named in `problem`; only RuleError is caught
    // here.
    auto compile = [&](const QString& text, const char16_t* side) -> Expr {
        try {
            return CompiledExpr(text);
        } catch (const RuleError& e) {
            problems << QString::fromUtf16(side) + QLatin1Char(' ') + e.message();
            return nullptr;
        }
    };
    r.when = r.whenText.trimmed().isEmpty() ? nullptr : compile(r.whenText, u"条件");
    r.left = compile(r.leftText, u"左边");
    r.right = compile(r.rightText, u"右边");

    r.rowList = -1;
    // ROW in any of the three expressions makes the rule row by row, and only tables "06" and "11"
    // allow that.
    const bool rows = (r.left && ReadsRow(*r.left)) || (r.right && ReadsRow(*r.right)) || (r.when && ReadsRow(*r.when));
    if (rows) {
        if (r.table == QLatin1String("06"))
            r.rowList = FB6;
        else if (r.table == QLatin1String("11"))
            r.rowList = FB11;
        else
            problems << QStringLiteral("只有附表六、附表十一的规则可以逐行校验（ROW）");
    }
    // ValidateReturn evaluates a rule only when this stays empty.
    r.problem = problems.join(QStringLiteral("；"));
}

QVector<CheckRule> LoadCheckRules(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    // The order of the selected columns fixes the indexes 0 to 17 read below.
    q.add(QStringLiteral(" select RuleCode, RuleKind, RuleLevel, RtnsTypes, FirstYear, LastYear, WhenExpr, LeftExpr, "
                         " Operator, RightExpr, Tolerance, RptTable, RptLine, RptCol, ItemCode, CRow, CCol, Message "
                         " from tSdsCheckRule order by RuleCode "));
    q.Open();
    const MemTable& t = q.rows();
    QVector<CheckRule> out;
    out.reserve(t.recordCount());
    auto text = [&](int r, int c) { return t.value(r, c).toString(); };
    auto number = [&](int r, int c) { return t.value(r, c).toInt(); };
    for (int r = 0; r < t.recordCount(); ++r) {
        CheckRule rule;
        rule.code = text(r, 0).trimmed();
        rule.kind = text(r, 1).trimmed();
        rule.levelText = text(r, 2);
        rule.typesText = text(r, 3);
        rule.firstYear = number(r, 4);
        rule.lastYear = number(r, 5);
        rule.whenText = text(r, 6);
        rule.leftText = text(r, 7);
        rule.opText = text(r, 8);
        rule.rightText = text(r, 9);
        // A null tolerance keeps CheckRule's default of 0.01; empty year bounds and numbers read
        // as 0 through toInt.
        if (!t.value(r, 10).isNull())
            rule.tolerance = Money::fromVariant(t.value(r, 10));
        rule.table = text(r, 11).trimmed();
        rule.line = number(r, 12);
        rule.col = number(r, 13);
        rule.item = text(r, 14).trimmed();
        rule.row = number(r, 15);
        rule.cellCol = number(r, 16);
        rule.message = text(r, 17);
        CompileCheckRule(rule);
        out << rule;
    }
    return out;
}

} // namespace sds::check
