#pragma once
// The data grid of the lists (ledger pane, schedule lists, history): a table
// view over an in-memory table, with per-column sort markers that a click on
// a title button sets. A grid reports every change of its markers; the form
// base class then sorts the table by the marked columns.
//
// Columns may be hidden, aligned and shown with a fixed number of decimals.
// A title written "group|title" is drawn in two rows, the group spanning its
// neighbouring columns of the same group. With the footer on, a row under
// the list shows per column a text ("合计：") or the exact sum of the shown
// rows (ColumnSum), recomputed on refresh() and on every change of a value.
#include "ui/base/memtablemodel.h"

#include <QPixmap>
#include <QTableView>
#include <QVector>

namespace sds {

enum TGridOption {
    dghFixed3D = 0x1,          // raised title cells
    dghAutoSortMarking = 0x2,  // a title click marks without title buttons
    dghMultiSortMarking = 0x4, // Ctrl + title click adds a column to the marking
};

enum class TSortMarker { smNone, smUp, smDown };

enum class TFooterValue { fvNone, fvText, fvSum };

struct TGridColumn {
    QString FieldName;
    QString Title;            // "group|title": a two-level title
    bool TitleButton = false; // the title is clickable and marks the column
    TSortMarker SortMarker = TSortMarker::smNone;
    bool Visible = true;
    Qt::Alignment Alignment = {}; // none: numbers right, text left
    int Decimals = -1;            // amounts shown with this many decimals; -1 as stored
    int Width = 0;                // in pixels; 0 keeps the view's default
    TFooterValue Footer = TFooterValue::fvNone;
    QString FooterText;           // with fvText
    QPixmap TitlePicture;         // drawn in place of the title text when set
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
    // A picture in place of a column's title (a check column's switch); a null picture shows the title again.
    void setTitlePicture(int column, const QPixmap& picture);

    // The footer row under the list.
    void setFooterVisible(bool on);
    bool footerVisible() const { return footerOn_; }
    // What the footer shows under column `i` ("合计：", "1234.50" or empty).
    QString footerText(int i) const;
    // The value row of a column's title: its own title without the group.
    static QString TitleOf(const QString& title);
    static QString GroupOf(const QString& title);

    // Marks a column (add: keep the others marked) and reports the change.
    void setSortMarker(int column, TSortMarker marker, bool add = false);
    void clearSortMarkers();
    // Columns carrying a marker, in marking order.
    QVector<int> SortMarkedColumns() const { return marked_; }

signals:
    // The markers changed (by a title click or setSortMarker).
    void SortMarkingChanged(QObject* grid);

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void titleClicked(int section);
    void syncColumns();
    void showMarkers();
    void updateFooter();
    void placeFooter();

    MemTableModel* model_;
    QVector<TGridColumn> columns_;
    QVector<int> marked_;
    int options_ = dghFixed3D;
    bool footerOn_ = false;
    bool inGeometries_ = false;
    QStringList footerTexts_;
    QWidget* footer_ = nullptr;
};

} // namespace sds
