#include "core/memtable.h"

#include <QDateTime>
#include <algorithm>

namespace sds {

MemTable::MemTable(QVector<MemField> fields)
{
    setFields(std::move(fields));
}

void MemTable::setFields(QVector<MemField> fields)
{
    fields_ = std::move(fields);
    rows_.clear();
    deleted_ = 0;
    active_ = true;
    indexName_.clear();
    sortKeys_.clear();
    sortDesc_.clear();
    rebuildView();
}

int MemTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MemTable::close()
{
    rows_.clear();
    view_.clear();
    cur_ = -1;
    deleted_ = 0;
    active_ = false;
}

int MemTable::recordCount() const
{
    return int(view_.size());
}

bool MemTable::first()
{
    cur_ = view_.isEmpty() ? -1 : 0;
    return cur_ >= 0;
}

bool MemTable::next()
{
    if (cur_ < 0)
        return false;
    if (cur_ < recordCount())
        ++cur_;
    return cur_ < recordCount();
}

bool MemTable::moveTo(int viewRow)
{
    if (viewRow < 0 || viewRow >= recordCount())
        return false;
    cur_ = viewRow;
    return true;
}

int MemTable::storedRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= view_.size())
        throw MemTableError("record out of range");
    return view_[viewRow];
}

int MemTable::viewRowOf(int storedRow) const
{
    return int(view_.indexOf(storedRow));
}

void MemTable::setStoredValue(int storedRow, int field, const QVariant& v)
{
    if (storedRow < 0 || storedRow >= rows_.size() || field < 0 || field >= fields_.size())
        throw MemTableError("no such cell");
    Row& r = rows_[storedRow];
    r.values[field] = v;
    if (r.state == RowState::Unchanged)
        r.state = RowState::Modified;
}

QVariant MemTable::value(int viewRow, int field) const
{
    if (field < 0 || field >= fields_.size())
        throw MemTableError("no such field");
    return rows_[storedRow(viewRow)].values.value(field);
}

QVariant MemTable::value(int viewRow, const QString& field) const
{
    int f = fieldIndex(field);
    if (f < 0)
        throw MemTableError(("field not found: " + field).toStdString());
    return value(viewRow, f);
}

QVariant MemTable::fieldValue(const QString& field) const
{
    if (eof())
        throw MemTableError("no current record");
    return value(cur_, field);
}

void MemTable::setValue(int viewRow, int field, const QVariant& v)
{
    if (field < 0 || field >= fields_.size())
        throw MemTableError("no such field");
    Row& r = rows_[storedRow(viewRow)];
    r.values[field] = v;
    if (r.state == RowState::Unchanged)
        r.state = RowState::Modified;
}

void MemTable::setValue(int viewRow, const QString& field, const QVariant& v)
{
    int f = fieldIndex(field);
    if (f < 0)
        throw MemTableError(("field not found: " + field).toStdString());
    setValue(viewRow, f, v);
}

void MemTable::setFieldValue(const QString& field, const QVariant& v)
{
    if (eof())
        throw MemTableError("no current record");
    setValue(cur_, field, v);
}

int MemTable::append(const QVector<QVariant>& values)
{
    Row r;
    r.values = values;
    r.values.resize(fields_.size());
    r.state = RowState::Inserted;
    rows_.push_back(std::move(r));
    rebuildView();
    int stored = int(rows_.size()) - 1;
    int at = int(view_.indexOf(stored));
    cur_ = at >= 0 ? at : cur_;
    return at;
}

void MemTable::removeRow(int viewRow)
{
    int s = storedRow(viewRow);
    if (rows_[s].state != RowState::Inserted)
        ++deleted_;
    rows_.remove(s);
    rebuildView();
    if (cur_ >= recordCount())
        cur_ = recordCount() - 1;
}

void MemTable::loadRows(QVector<QVector<QVariant>> rows)
{
    rows_.clear();
    rows_.reserve(rows.size());
    for (auto& values : rows) {
        Row r;
        r.values = std::move(values);
        r.values.resize(fields_.size());
        rows_.push_back(std::move(r));
    }
    deleted_ = 0;
    cur_ = -1;
    rebuildView();
}

void MemTable::clearRows()
{
    rows_.clear();
    deleted_ = 0;
    rebuildView();
}

MemTable::RowState MemTable::rowState(int viewRow) const
{
    return rows_[storedRow(viewRow)].state;
}

bool MemTable::hasChanges() const
{
    if (deleted_ > 0)
        return true;
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.state != RowState::Unchanged; });
}

void MemTable::mergeChangeLog()
{
    for (Row& r : rows_)
        r.state = RowState::Unchanged;
    deleted_ = 0;
}

void MemTable::setFilter(RowFilter f)
{
    filter_ = std::move(f);
    rebuildView();
    first();
}

void MemTable::setSortIndex(const QString& name, const QStringList& keys, const QStringList& descending)
{
    for (const QString& k : keys)
        if (fieldIndex(k) < 0)
            throw MemTableError(("field not found: " + k).toStdString());
    indexName_ = name;
    sortKeys_ = keys;
    sortDesc_ = descending;
    rebuildView();
    first();
}

void MemTable::clearSortIndex()
{
    indexName_.clear();
    sortKeys_.clear();
    sortDesc_.clear();
    rebuildView();
}

void MemTable::rebuildView()
{
    view_.clear();
    for (int i = 0; i < rows_.size(); ++i)
        if (!filter_ || filter_(*this, i))
            view_.push_back(i);
    if (!sortKeys_.isEmpty()) {
        QVector<QPair<int, bool>> keys;
        for (const QString& k : sortKeys_) {
            bool desc = std::any_of(sortDesc_.begin(), sortDesc_.end(),
                                    [&](const QString& d) { return d.compare(k, Qt::CaseInsensitive) == 0; });
            keys.push_back({fieldIndex(k), desc});
        }
        std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
            for (const auto& [f, desc] : keys) {
                int c = CompareVariants(rows_[a].values.value(f), rows_[b].values.value(f));
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    if (cur_ >= view_.size())
        cur_ = int(view_.size()) - 1;
    if (cur_ < 0 && !view_.isEmpty())
        cur_ = 0;
}

int CompareVariants(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    auto numeric = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    if (numeric(a) && numeric(b)) {
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) {
        QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

} // namespace sds
