#pragma once
// An in-memory table shown in a view: one column per listed field (all fields
// when none are listed), one row per record as the table's filter and sort
// index show them. Edits through the view change the table.
//
// Which field a column shows is worked out once, when the table or the
// columns are set, so that data() takes constant time however long the list.
#include "core/memtable.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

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
    // How a column's values are shown: the alignment (none: numbers right,
    // text left) and, for amounts, the number of decimals (-1: as stored).
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void setColumnDecimals(int column, int decimals);
    void setReadOnly(bool ro) { readOnly_ = ro; }
    // Call after the table changed outside the view (rows, sort, filter).
    void refresh();
    // Call after the values of one shown row changed outside the view.
    void rowChanged(int row);

    // The text a cell shows (DisplayRole), for tests and printing.
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList shownFields() const;
    void resolveFields();

    MemTable* table_ = nullptr;
    QStringList fields_;
    QStringList titles_;
    QStringList suffixes_;
    QVector<int> fieldIndex_; // per column: the table's field, -1 when missing
    QVector<Qt::Alignment> alignment_;
    QVector<int> decimals_;
    bool readOnly_ = false;
};

} // namespace sds
