#pragma once
// The data grid of the lists (ledger pane, schedule lists, history): a table
// view over an in-memory table, with per-column sort markers that a click on
// a title button sets. A grid reports every change of its markers; the form
// base class then sorts the table by the marked columns.
#include "ui/base/memtablemodel.h"

#include <QTableView>
#include <QVector>

namespace sds {

enum TGridOption {
    dghFixed3D = 0x1,          // raised title cells
    dghAutoSortMarking = 0x2,  // a title click marks without title buttons
    dghMultiSortMarking = 0x4, // Ctrl + title click adds a column to the marking
};

enum class TSortMarker { smNone, smUp, smDown };

struct TGridColumn {
    QString FieldName;
    QString Title;
    bool TitleButton = false; // the title is clickable and marks the column
    TSortMarker SortMarker = TSortMarker::smNone;
};

class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);

    int Tag = 0;
    int OptionsEh() const { return options_; }
    void setOptionsEh(int o);

    // The in-memory table shown (not owned); null for none.
    void setTable(MemTable* table);
    MemTable* table() const { return model_->table(); }
    MemTableModel* tableModel() const { return model_; }
    // Call after the table changed outside the grid.
    void refresh();

    // The columns; empty means one column per field of the table.
    void setColumns(const QVector<TGridColumn>& columns);
    int columnCountEh() const { return int(columns_.size()); }
    TGridColumn& Column(int i) { return columns_[i]; }
    const TGridColumn& Column(int i) const { return columns_[i]; }
    void setTitleButtons(bool on);

    // Marks a column (add: keep the others marked) and reports the change.
    void setSortMarker(int column, TSortMarker marker, bool add = false);
    void clearSortMarkers();
    // Columns carrying a marker, in marking order.
    QVector<int> SortMarkedColumns() const { return marked_; }

signals:
    // The markers changed (by a title click or setSortMarker).
    void SortMarkingChanged(QObject* grid);

private:
    void titleClicked(int section);
    void syncColumns();
    void showMarkers();

    MemTableModel* model_;
    QVector<TGridColumn> columns_;
    QVector<int> marked_;
    int options_ = dghFixed3D;
};

} // namespace sds
