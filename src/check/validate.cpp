/*
 * Runs the loaded rules against one return and turns the failures into sorted findings.
 * ValidateReturn loads the rules, builds a ReturnSet for the organisation and walks the rules in
 * RuleCode order. Uncompilable rules become broken findings, plain rules are checked once, and
 * row-by-row rules are checked once per list row, with the current row set on the ReturnData. The
 * findings are then sorted by cell and given item names. Any exception during the pass empties the
 * findings and returns a message instead.
 */
#include "check/validate.h"

#include "check/returndata.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "nav/tiles.h"
#include "store/dberror.h"
#include "store/query.h"

#include <QHash>
#include <algorithm>

namespace sds::check {

namespace {

// Checks one rule against the return (on its current row, for a list rule)
// and appends a finding when it fails.
void checkRule(const CheckRule& rule, ReturnData& r, int row, QVector<CheckFinding>& out)
{
    CheckFinding f;
    f.level = rule.level;
    f.code = rule.code;
    f.kind = rule.kind;
    f.table = rule.table;
    f.line = row > 0 ? row : rule.line;
    f.col = rule.col;
    f.item = rule.item;
    f.row = rule.row;
    f.cellCol = rule.cellCol;
    try {
        // A zero condition skips the rule with no finding, before either side is read.
        if (rule.when && Evaluate(*rule.when, r).isZero())
            return;
        f.left = Evaluate(*rule.left, r);
        f.right = Evaluate(*rule.right, r);
        if (SidesAgree(rule.op, f.left, f.right, rule.tolerance))
            return;
        f.message = FillFindingMessage(rule.message, f.left, f.right, row);
    } catch (const MissingReturn&) {
        return; // the other return does not exist: the rule does not apply
    } catch (const RuleError& e) {
        f.level = CheckLevel::Error;
        f.broken = true;
        f.left = f.right = Money();
        f.message = QStringLiteral("校验规则%1无法计算：%2。请检查模板中的校验规则。").arg(rule.code, e.message());
        DebugLog(QStringLiteral("check rule %1 could not be computed: %2").arg(rule.code, e.message()));
    }
    out << f;
}

bool findingBefore(const CheckFinding& a, const CheckFinding& b)
{
    // Findings are ordered by table text, then line, column and rule code; std::stable_sort keeps
    // the order of addition for ties.
    if (a.table != b.table)
        return a.table < b.table;
    if (a.line != b.line)
        return a.line < b.line;
    if (a.col != b.col)
        return a.col < b.col;
    return a.code < b.code;
}

// The names of the items the findings point at.
void nameItems(TIEqDm& dm, int rtnsId, QVector<CheckFinding>& findings)
{
    // No query is run when no finding names an item.
    if (std::none_of(findings.cbegin(), findings.cend(), [](const CheckFinding& f) { return !f.item.isEmpty(); }))
        return;
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ItemCode, ItemName from tSdsReturnsItem where RtnsID = %1 ").arg(rtnsId));
    q.Open();
    QHash<QString, QString> names;
    for (q.First(); !q.Eof(); q.Next())
        names.insert(q.TextField(QStringLiteral("ItemCode")), q.TextField(QStringLiteral("ItemName")));
    // An item that is missing from the return gets an empty name.
    for (CheckFinding& f : findings)
        f.itemName = names.value(f.item);
}

QString amount(Money m)
{
    // Two decimals with digit grouping.
    return m.toGrouped(2);
}

} // namespace

QString CheckFinding::levelText() const
{
    return QString::fromUtf16(level == CheckLevel::Error ? kLevelError : kLevelWarning);
}

QString CheckFinding::cellText() const
{
    // This is the "row:col" of the item's sheet, for example "3:3", or empty when no row is set.
    return row > 0 ? QStringLiteral("%1:%2").arg(row).arg(cellCol) : QString();
}

int ValidationResult::errors() const
{
    return int(std::count_if(findings.cbegin(), findings.cend(), [](const CheckFinding& f) { return f.level == CheckLevel::Error; }));
}

int ValidationResult::warnings() const
{
    // Every finding has one of the two levels, so the rest are warnings.
    return int(findings.size()) - errors();
}

QString FillFindingMessage(const QString& message, Money left, Money right, int row)
{
    QString m = message;
    m.replace(QLatin1String("{L}"), amount(left));
    m.replace(QLatin1String("{R}"), amount(right));
    m.replace(QLatin1String("{D}"), amount(left - right));
    // Non-row rules pass 0, so {ROW} becomes "0" there; each placeholder is replaced at every
    // occurrence.
    m.replace(QLatin1String("{ROW}"), QString::number(row));
    return m;
}

ValidationResult ValidateReturn(TIEqDm& dm, int orgId, int rtnsId)
{
    ValidationResult result;
    try {
        const QVector<CheckRule> rules = LoadCheckRules(dm);
        ReturnSet set(dm, orgId);
        ReturnData* r = set.byId(rtnsId);
        if (!r) {
            result.message = QStringLiteral("没有找到要校验的申报表，请重新打开申报表后再校验。");
            return result;
        }
        const ReturnKey key = r->key();
        for (const CheckRule& rule : rules) {
            if (!rule.problem.isEmpty()) {
                // A broken rule is reported when its types could not be read or when it would
                // apply; a rule whose types parsed but that does not apply stays silent.
                if (!rule.types.isEmpty() && !rule.appliesTo(key.type, key.year))
                    continue;
                CheckFinding f;
                f.code = rule.code;
                f.kind = rule.kind;
                f.table = rule.table;
                f.line = rule.line;
                f.col = rule.col;
                f.broken = true;
                f.message = QStringLiteral("校验规则%1有误：%2。请检查模板中的校验规则。").arg(rule.code, rule.problem);
                result.findings << f;
                continue;
            }
            if (!rule.appliesTo(key.type, key.year))
                continue;
            if (rule.rowList < 0) {
                checkRule(rule, *r, 0, result.findings);
                continue;
            }
            // The rule runs once per list row, so a list with no rows yields no finding.
            const int rows = r->listRowCount(rule.rowList);
            for (int i = 0; i < rows; ++i) {
                r->setCurrentRow(rule.rowList, i);
                checkRule(rule, *r, i + 1, result.findings);
            }
            // Clears the row so that ROW outside a row rule throws RuleError.
            r->setCurrentRow(-1, -1);
        }
        std::stable_sort(result.findings.begin(), result.findings.end(), findingBefore);
        nameItems(dm, rtnsId, result.findings);
        // This is set only when the whole pass has finished.
        result.ran = true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("validation of return %1 failed: %2").arg(rtnsId).arg(QString::fromUtf8(e.what())));
        // A read failure discards the partial findings, so the caller gets none of them.
        result.findings.clear();
        result.message = QStringLiteral("读取申报表或校验规则失败，未能完成校验。请确认账套数据库可用，并且是用当前版本的模板建立的。");
    }
    return result;
}

ValidationResult ValidateReturn(int rtnsId)
{
    try {
        // Leases the organisation's module for the call; failing to get one gives only a message.
        DmLease dm = DmLease::org();
        return ValidateReturn(*dm, GetOrgID(), rtnsId);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("validation of return %1 failed: %2").arg(rtnsId).arg(QString::fromUtf8(e.what())));
        ValidationResult r;
        r.message = QStringLiteral("无法连接账套数据库，未能完成校验。");
        return r;
    }
}

QString ItemFormCommand(const QString& itemCode)
{
    return NavItemCommand(itemCode);
}

QString PrintedTableTitle(const QString& code)
{
    static const char16_t* const names[] = {u"主表", u"附表一", u"附表二", u"附表三", u"附表四", u"附表五", u"附表六",
                                            u"附表七", u"附表八", u"附表九", u"附表十", u"附表十一"};
    if (code == QLatin1String("YJ"))
        return QStringLiteral("预缴申报表");
    bool ok = false;
    const int n = code.toInt(&ok);
    // Only the two-digit codes "00" to "11" are translated: "03" gives 附表三, while "3" is returned
    // unchanged.
    return ok && n >= 0 && n <= 11 && code.size() == 2 ? QString::fromUtf16(names[n]) : code;
}

QString ExportWithErrorsMessage(int errors)
{
    return QStringLiteral("本申报表的表间校验有%1项错误，导出的申报表可能不被税务机关接受。"
                          "仍将继续导出；请在导航页“其他功能”中打开“表间校验”查看并改正。")
        .arg(errors);
}

} // namespace sds::check
