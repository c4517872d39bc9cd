/*
 * Implements CheckScope over one organisation's stored returns. ReturnSet reads the return keys
 * once and creates each ReturnData on first request, keyed by RtnsID, so every lookup of a return
 * yields the same object and the same caches. A ReturnData reads each table the first time a rule
 * needs it, through the shared PubQry of the set's module, and keeps the result in an optional
 * member. Missing data of this return throws RuleError, while a missing other return gives null.
 */
#include "check/returndata.h"

#include "store/query.h"

namespace sds::check {

namespace {

// The sort column of each list table, indexed like ListTable, which gives ROW a stable row order.
const char* const kListOrder[] = {"OverseasID", "InvestID", "HisYear"};

QString listName(int list)
{
    static const char16_t* const names[] = {u"附表六", u"附表十一", u"投资损失补充资料"};
    return QString::fromUtf16(names[list]);
}

// For example ("03-202", 3, 3) gives "03-202|3|3"; stored cells and rule arguments are turned into
// the same key.
QString cellKey(const QString& item, int row, int col)
{
    return item + QLatin1Char('|') + QString::number(row) + QLatin1Char('|') + QString::number(col);
}

// Each call closes and reloads the same shared query, so callers finish reading or copy the rows
// before the next call.
Query& open(TIEqDm& dm, const QString& select)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(select);
    q.Open();
    return q;
}

} // namespace

const ReturnData::Lines& ReturnData::lines(int table)
{
    std::optional<Lines>& slot = lines_[size_t(table)];
    if (slot)
        return *slot;
    const int n = LineTableColumns(table);
    QStringList cols{QStringLiteral("RptLine")};
    for (int c = 1; c <= n; ++c)
        cols << QStringLiteral("v%1").arg(c);
    const MemTable& rows = open(set_.dm(), QStringLiteral(" select %1 from tSdsRtns%2 where RtnsID = %3 ")
                                               .arg(cols.join(QStringLiteral(", ")), QLatin1String(LineTableName(table)))
                                               .arg(key_.id))
                               .rows();
    Lines l;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const int line = rows.value(r, 0).toInt();
        if (line < 1)
            continue;
        if (size_t(line) >= l.values.size()) {
            l.values.resize(size_t(line) + 1);
            l.present.resize(size_t(line) + 1, false);
        }
        for (int c = 1; c <= n; ++c)
            l.values[size_t(line)][size_t(c - 1)] = Money::fromVariant(rows.value(r, c));
        l.present[size_t(line)] = true;
    }
    slot = std::move(l);
    return *slot;
}

Money ReturnData::line(int table, int line, int col)
{
    const Lines& l = lines(table);
    // A negative line converts to a huge size_t and fails the same test, so it also throws
    // RuleError.
    if (size_t(line) >= l.present.size() || !l.present[size_t(line)])
        throw RuleError(QStringLiteral("%1第%2行在本申报表中不存在").arg(PrintedTableName(table)).arg(line));
    return l.values[size_t(line)][size_t(col - 1)];
}

const MemTable& ReturnData::list(int which)
{
    std::optional<MemTable>& slot = lists_[size_t(which)];
    // select * keeps every column, so listSum and rowValue can find a column by name.
    if (!slot)
        slot = open(set_.dm(), QStringLiteral(" select * from tSdsRtns%1 where RtnsID = %2 order by %3 ")
                                   .arg(QLatin1String(ListTableName(which)))
                                   .arg(key_.id)
                                   .arg(QLatin1String(kListOrder[which])))
                   .rows();
    return *slot;
}

int ReturnData::listRowCount(int which)
{
    return list(which).recordCount();
}

Money ReturnData::listSum(int which, const QString& column)
{
    const MemTable& t = list(which);
    // An unknown column throws even when the list has no rows; an empty list with a known column
    // returns the untouched Money().
    const int f = t.fieldIndex(column);
    if (f < 0)
        throw RuleError(QStringLiteral("%1没有“%2”列").arg(listName(which), column));
    Money total;
    for (int r = 0; r < t.recordCount(); ++r)
        total += Money::fromVariant(t.value(r, f));
    return total;
}

Money ReturnData::rowValue(const QString& column)
{
    // This is only valid between ValidateReturn's setCurrentRow calls for a row-by-row rule. row_
    // is the zero-based record index, one less than the {ROW} shown.
    if (rowList_ < 0 || row_ < 0)
        throw RuleError(QStringLiteral("ROW 只能用于逐行校验的规则"));
    const MemTable& t = list(rowList_);
    const int f = t.fieldIndex(column);
    if (f < 0)
        throw RuleError(QStringLiteral("%1没有“%2”列").arg(listName(rowList_), column));
    return Money::fromVariant(t.value(row_, f));
}

// Keys are trimmed, and a code stored twice keeps the later row's value because QHash::insert
// replaces.
QHash<QString, Money> ReturnData::codes(const QString& select, const QString& keyField, const QString& valueField)
{
    const MemTable& rows = open(set_.dm(), select).rows();
    const int k = rows.fieldIndex(keyField);
    const int v = rows.fieldIndex(valueField);
    QHash<QString, Money> out;
    for (int r = 0; r < rows.recordCount(); ++r)
        out.insert(rows.value(r, k).toString().trimmed(), Money::fromVariant(rows.value(r, v)));
    return out;
}

Money ReturnData::middleItem(const QString& code)
{
    if (!mitems_)
        mitems_ = codes(QStringLiteral(" select MItemCode, MAmount from tSdsRtnsMItem where RtnsID = %1 ").arg(key_.id),
                        QStringLiteral("MItemCode"), QStringLiteral("MAmount"));
    const auto it = mitems_->constFind(code);
    if (it == mitems_->cend())
        throw RuleError(QStringLiteral("中间项目%1在本申报表中不存在").arg(code));
    return *it;
}

Money ReturnData::permit(const QString& code)
{
    if (!permits_)
        permits_ = codes(QStringLiteral(" select PItemCode, PermitAmount from tSdsReturnsPermitItem where RtnsID = %1 ").arg(key_.id),
                         QStringLiteral("PItemCode"), QStringLiteral("PermitAmount"));
    // A tax standard the return lacks counts 0, as the calculations read it.
    return permits_->value(code);
}

Money ReturnData::cell(const QString& item, int row, int col)
{
    // Unlike codes(), the item code is not trimmed, so the rule's item must match the stored text
    // exactly.
    if (!cells_) {
        const MemTable& rows = open(set_.dm(), QStringLiteral(" select ItemCode, CRow, CCol, CValue from tSdsReturnsItemEditValue "
                                                              " where RtnsID = %1 ").arg(key_.id))
                                   .rows();
        QHash<QString, Money> out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out.insert(cellKey(rows.value(r, 0).toString(), rows.value(r, 1).toInt(), rows.value(r, 2).toInt()),
                       Money::fromVariant(rows.value(r, 3)));
        cells_ = std::move(out);
    }
    const auto it = cells_->constFind(cellKey(item, row, col));
    if (it == cells_->cend())
        throw RuleError(QStringLiteral("项目%1第%2行第%3列的单元格在本申报表中不存在").arg(item).arg(row).arg(col));
    return *it;
}

Money ReturnData::smallNew(const QString& column)
{
    if (!smallNew_)
        smallNew_ = open(set_.dm(), QStringLiteral(" select * from tSdsSmallNewPrefer where RtnsID = %1 ").arg(key_.id)).rows();
    const int f = smallNew_->fieldIndex(column);
    // Only the first row is read; no row at all throws before the column is checked.
    if (smallNew_->recordCount() == 0)
        throw RuleError(QStringLiteral("本申报表没有小型微利、高新技术企业信息"));
    if (f < 0)
        throw RuleError(QStringLiteral("小型微利、高新技术企业信息没有“%1”").arg(column));
    return Money::fromVariant(smallNew_->value(0, f));
}

bool ReturnData::itemOpen(const QString& item)
{
    openItemCount();
    // openItemCount() is called here only to fill openItems_. An item that is not stored, or is
    // not level 2 type 2, reads as not open.
    return openItems_->value(item, false);
}

int ReturnData::openItemCount()
{
    if (!openItems_) {
        const MemTable& rows = open(set_.dm(), QStringLiteral(" select ItemCode, ItemLevel, ItemType, IsShow, IsOver "
                                                              " from tSdsReturnsItem where RtnsID = %1 ").arg(key_.id))
                                   .rows();
        QHash<QString, bool> out;
        for (int r = 0; r < rows.recordCount(); ++r) {
            // Every item is stored, but only a level 2, type 2 item can be true, and only when
            // IsShow is non-zero and IsOver is zero.
            const bool counted = rows.value(r, 1).toInt() == 2 && rows.value(r, 2).toInt() == 2;
            out.insert(rows.value(r, 0).toString(),
                       counted && rows.value(r, 3).toInt() != 0 && rows.value(r, 4).toInt() == 0);
        }
        openItems_ = std::move(out);
    }
    int n = 0;
    for (bool open : std::as_const(*openItems_))
        n += open ? 1 : 0;
    return n;
}

int ReturnData::creditMethod()
{
    return set_.creditMethod();
}

CheckScope* ReturnData::annualYearsBack(int years)
{
    // For example, years = 1 gives the annual return of this return's year − 1, or null when there
    // is none.
    return set_.annual(key_.year - years);
}

QVector<CheckScope*> ReturnData::prepaymentsOfYear()
{
    QVector<CheckScope*> out;
    // This includes this return itself when it is a prepayment of that year, and it comes back as
    // the same ReturnData, with its caches and current row.
    for (ReturnData* r : set_.prepayments(key_.year))
        out << r;
    return out;
}

CheckScope* ReturnData::previousPeriod()
{
    // Only prepayment types 2 and 3 have a previous period, and period 1 has none; the previous
    // return must be of the same type.
    if ((key_.type != 2 && key_.type != 3) || key_.period <= 1)
        return nullptr;
    return set_.prepayment(key_.type, key_.year, key_.period - 1);
}

ReturnSet::ReturnSet(TIEqDm& dm, int orgId) : dm_(dm), org_(orgId)
{
    const MemTable& rows = open(dm_, QStringLiteral(" select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns "
                                                    " where OrgID = %1 order by RtnsID ").arg(orgId))
                               .rows();
    // Keys are kept in RtnsID order, so annual() and prepayment() return the lowest RtnsID when
    // two returns share a type, year and period.
    for (int r = 0; r < rows.recordCount(); ++r)
        keys_.push_back({rows.value(r, 0).toInt(), rows.value(r, 1).toInt(), rows.value(r, 2).toInt(), rows.value(r, 3).toInt()});
}

ReturnData* ReturnSet::data(const ReturnKey& key)
{
    // A ReturnData is made once per RtnsID and owned by the map, so the pointers handed out stay
    // valid for the life of the set.
    auto& slot = data_[key.id];
    if (!slot)
        slot = std::make_unique<ReturnData>(*this, key);
    return slot.get();
}

ReturnData* ReturnSet::byId(int rtnsId)
{
    for (const ReturnKey& k : keys_)
        if (k.id == rtnsId)
            return data(k);
    return nullptr;
}

ReturnData* ReturnSet::annual(int year)
{
    for (const ReturnKey& k : keys_)
        if (k.type == 1 && k.year == year)
            return data(k);
    return nullptr;
}

ReturnData* ReturnSet::prepayment(int type, int year, int period)
{
    for (const ReturnKey& k : keys_)
        if (k.type == type && k.year == year && k.period == period)
            return data(k);
    return nullptr;
}

QVector<ReturnData*> ReturnSet::prepayments(int year)
{
    QVector<ReturnData*> out;
    for (const ReturnKey& k : keys_)
        if ((k.type == 2 || k.type == 3) && k.year == year)
            out << data(k);
    return out;
}

int ReturnSet::creditMethod()
{
    // The method is read once and cached, only the first row counts, and any stored value below 1
    // also becomes 1.
    if (!creditMethod_) {
        const MemTable& rows = open(dm_, QStringLiteral(" select CreditMethodID from tSdsNsrxx where OrgID = %1 ").arg(org_)).rows();
        // No taxpayer record: 0; a record without a method: the direct method 1.
        creditMethod_ = rows.recordCount() == 0 ? 0 : std::max(1, rows.value(0, 0).toInt());
    }
    return *creditMethod_;
}

} // namespace sds::check
