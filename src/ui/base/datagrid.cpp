#include "ui/base/datagrid.h"

#include <QApplication>
#include <QHeaderView>

namespace sds {

TDataGrid::TDataGrid(QWidget* parent)
    : QTableView(parent), model_(new MemTableModel(nullptr, this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataGrid::titleClicked);
    setOptionsEh(options_);
}

void TDataGrid::setOptionsEh(int o)
{
    options_ = o;
    // Flat titles unless raised ones are asked for.
    horizontalHeader()->setStyleSheet(o & dghFixed3D ? QString()
                                                     : QStringLiteral("QHeaderView::section { border: none; "
                                                                      "border-right: 1px solid #d6dde6; "
                                                                      "border-bottom: 1px solid #d6dde6; "
                                                                      "background: #eef3f8; padding: 2px 4px; }"));
    horizontalHeader()->setSectionsClickable(true);
}

void TDataGrid::setTable(MemTable* table)
{
    model_->setTable(table);
    syncColumns();
}

void TDataGrid::refresh()
{
    model_->refresh();
    showMarkers();
}

void TDataGrid::setColumns(const QVector<TGridColumn>& columns)
{
    columns_ = columns;
    marked_.clear();
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].SortMarker != TSortMarker::smNone)
            marked_ << i;
    syncColumns();
}

void TDataGrid::syncColumns()
{
    if (columns_.isEmpty() && table()) {
        for (const MemField& f : table()->fields())
            columns_.push_back({f.name, f.name});
    }
    QStringList fields, titles;
    for (const TGridColumn& c : columns_) {
        fields << c.FieldName;
        titles << (c.Title.isEmpty() ? c.FieldName : c.Title);
    }
    model_->setColumns(fields, titles);
    showMarkers();
}

void TDataGrid::setTitleButtons(bool on)
{
    for (TGridColumn& c : columns_)
        c.TitleButton = on;
}

void TDataGrid::setSortMarker(int column, TSortMarker marker, bool add)
{
    if (column < 0 || column >= columns_.size())
        return;
    if (!add) {
        for (int i : marked_)
            if (i != column)
                columns_[i].SortMarker = TSortMarker::smNone;
        marked_.clear();
    }
    marked_.removeAll(column);
    columns_[column].SortMarker = marker;
    if (marker != TSortMarker::smNone)
        marked_ << column;
    showMarkers();
    emit SortMarkingChanged(this);
}

void TDataGrid::clearSortMarkers()
{
    for (TGridColumn& c : columns_)
        c.SortMarker = TSortMarker::smNone;
    marked_.clear();
    showMarkers();
    emit SortMarkingChanged(this);
}

void TDataGrid::titleClicked(int section)
{
    if (section < 0 || section >= columns_.size())
        return;
    const bool button = columns_[section].TitleButton;
    if (!button && !(options_ & dghAutoSortMarking))
        return;
    const TSortMarker next = columns_[section].SortMarker == TSortMarker::smUp ? TSortMarker::smDown : TSortMarker::smUp;
    const bool add = (options_ & dghMultiSortMarking) && (QApplication::keyboardModifiers() & Qt::ControlModifier);
    setSortMarker(section, next, add);
}

void TDataGrid::showMarkers()
{
    for (int i = 0; i < columns_.size(); ++i) {
        QString s;
        if (columns_[i].SortMarker == TSortMarker::smUp)
            s = QStringLiteral(" ▲");
        else if (columns_[i].SortMarker == TSortMarker::smDown)
            s = QStringLiteral(" ▼");
        model_->setColumnSuffix(i, s);
    }
}

} // namespace sds
