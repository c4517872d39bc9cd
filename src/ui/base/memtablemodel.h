#pragma once
// An in-memory table shown in a view: one column per listed field (all fields
// when none are listed), one row per record as the table's filter and sort
// index show them. Edits through the view change the table.
#include "core/memtable.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace sds {

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable* table = nullptr, QObject* parent = nullptr);

    MemTable* table() const { return table_; }
    void setTable(MemTable* t);
    // The fields shown, in column order, and their titles (default: the field names).
    void setColumns(const QStringList& fields, const QStringList& titles = {});
    QString columnField(int column) const;
    void setColumnTitle(int column, const QString& title);
    void setColumnSuffix(int column, const QString& suffix);
    void setReadOnly(bool ro) { readOnly_ = ro; }
    // Call after the table changed outside the view (rows, sort, filter).
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList shownFields() const;

    MemTable* table_ = nullptr;
    QStringList fields_;
    QStringList titles_;
    QStringList suffixes_;
    bool readOnly_ = false;
};

} // namespace sds
