#include "ui/base/memtablemodel.h"

namespace sds {

MemTableModel::MemTableModel(MemTable* table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
}

void MemTableModel::setTable(MemTable* t)
{
    beginResetModel();
    table_ = t;
    endResetModel();
}

void MemTableModel::setColumns(const QStringList& fields, const QStringList& titles)
{
    beginResetModel();
    fields_ = fields;
    titles_ = titles;
    suffixes_.clear();
    endResetModel();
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
    while (titles_.size() <= column)
        titles_ << QString();
    titles_[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MemTableModel::setColumnSuffix(int column, const QString& suffix)
{
    while (suffixes_.size() <= column)
        suffixes_ << QString();
    suffixes_[column] = suffix;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MemTableModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int MemTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !table_ || !table_->isActive())
        return 0;
    return table_->recordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shownFields().size());
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !table_ || index.row() >= rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int f = table_->fieldIndex(columnField(index.column()));
    if (f < 0)
        return {};
    return table_->value(index.row(), f);
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !table_ || role != Qt::EditRole || readOnly_)
        return false;
    const int f = table_->fieldIndex(columnField(index.column()));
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
