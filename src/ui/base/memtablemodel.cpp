#include "ui/base/memtablemodel.h"

#include "core/money.h"

namespace sds {

namespace {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

template <typename T>
void putAt(QVector<T>& v, int i, T value, T fill)
{
    while (v.size() <= i)
        v << fill;
    v[i] = value;
}

} // namespace

MemTableModel::MemTableModel(MemTable* table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    resolveFields();
}

void MemTableModel::setTable(MemTable* t)
{
    beginResetModel();
    table_ = t;
    resolveFields();
    endResetModel();
}

void MemTableModel::setColumns(const QStringList& fields, const QStringList& titles)
{
    beginResetModel();
    fields_ = fields;
    titles_ = titles;
    suffixes_.clear();
    alignment_.clear();
    decimals_.clear();
    resolveFields();
    endResetModel();
}

void MemTableModel::resolveFields()
{
    fieldIndex_.clear();
    for (const QString& f : shownFields())
        fieldIndex_ << (table_ ? table_->fieldIndex(f) : -1);
}

QStringList MemTableModel::shownFields() const
{
    if (!fields_.isEmpty() || !table_)
        return fields_;
    QStringList all;
    for (const MemField& f : table_->fields())
        all << f.name;
    return all;
}

QString MemTableModel::columnField(int column) const
{
    const QStringList f = shownFields();
    return column >= 0 && column < f.size() ? f[column] : QString();
}

void MemTableModel::setColumnTitle(int column, const QString& title)
{
    putAt(titles_, column, title, QString());
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MemTableModel::setColumnSuffix(int column, const QString& suffix)
{
    putAt(suffixes_, column, suffix, QString());
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MemTableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    putAt(alignment_, column, alignment, Qt::Alignment());
}

void MemTableModel::setColumnDecimals(int column, int decimals)
{
    putAt(decimals_, column, decimals, -1);
}

void MemTableModel::refresh()
{
    beginResetModel();
    resolveFields();
    endResetModel();
}

void MemTableModel::rowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int MemTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !table_ || !table_->isActive())
        return 0;
    return table_->recordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fieldIndex_.size());
}

QString MemTableModel::displayText(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !table_ || index.row() >= rowCount() || index.column() >= fieldIndex_.size())
        return {};
    const int f = fieldIndex_[index.column()];
    if (f < 0)
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = table_->value(index.row(), f);
        const int decimals = c < decimals_.size() ? decimals_[c] : -1;
        if (decimals >= 0 && !v.isNull() && isNumber(v))
            return Money::fromVariant(v).toGrouped(decimals).remove(QLatin1Char(','));
        return v;
    }
    case Qt::EditRole:
        return table_->value(index.row(), f);
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = c < alignment_.size() ? alignment_[c] : Qt::Alignment();
        if (a)
            return QVariant::fromValue(a | Qt::AlignVCenter);
        const QVariant v = table_->value(index.row(), f);
        return QVariant::fromValue(Qt::AlignVCenter | (isNumber(v) ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !table_ || role != Qt::EditRole || readOnly_ || index.column() >= fieldIndex_.size())
        return false;
    const int f = fieldIndex_[index.column()];
    if (f < 0)
        return false;
    table_->setValue(index.row(), f, value);
    emit dataChanged(index, index);
    return true;
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    QString t = section < titles_.size() && !titles_[section].isEmpty() ? titles_[section] : columnField(section);
    if (section < suffixes_.size())
        t += suffixes_[section];
    return t;
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !readOnly_)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace sds
