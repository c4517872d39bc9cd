/*
 * A table view over an in-memory table model, with its own title header and an optional footer
 * row. TGridHeader draws each title from the model's header data, either as one cell or, for
 * "group|title", as a group cell across neighbouring columns over a title cell. TGridFooter paints
 * the texts that updateFooter keeps in footerTexts_, one per entry of columns_. updateGeometries
 * makes room for the footer with a bottom viewport margin, and placeFooter then lays the footer in
 * that margin. Sort markers live in columns_ with their marking order in marked_; a title click,
 * setSortMarker or clearSortMarkers updates them, shows them as header suffixes and emits
 * SortMarkingChanged.
 */
#include "ui/base/datagrid.h"

#include "core/tablesum.h"
#include "host/debuglog.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

namespace sds {

namespace {

// Titles of two levels: "group|title" draws the group across the neighbouring
// columns of the same group in the upper row, the title in the lower one; a
// column without a group spans both rows.
class TGridHeader : public QHeaderView {
public:
    explicit TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    // Doubles the height when any visible title has a group, making room for two rows; for
    // example, 24 becomes 48.
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (hasGroups())
            s.setHeight(s.height() * 2);
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        auto* grid = qobject_cast<TDataGrid*>(parentWidget());
        // A picture replaces the text only for columns the grid knows. It is centred using its
        // device-independent size, so a high-DPI pixmap keeps its logical size.
        if (grid && logical < grid->columnCountEh() && !grid->Column(logical).TitlePicture.isNull()) {
            // The empty-text call draws the section's background and border before the picture
            // goes on top.
            paintCell(painter, rect, rect, QString());
            const QPixmap& pic = grid->Column(logical).TitlePicture;
            const QSize sz = pic.deviceIndependentSize().toSize();
            painter->drawPixmap(QRect(rect.center() - QPoint(sz.width() / 2, sz.height() / 2), sz), pic);
            return;
        }
        const QString title = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
        const QString group = TDataGrid::GroupOf(title);
        // A column without a group fills both rows even when other columns are grouped.
        if (!hasGroups() || group.isEmpty()) {
            paintCell(painter, rect, rect, TDataGrid::TitleOf(title));
            return;
        }
        // The lower row takes the odd pixel: for a 45-pixel section, the upper row is 22 and the
        // lower 23.
        const int half = rect.height() / 2;
        QRect lower(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
        paintCell(painter, lower, lower, TDataGrid::TitleOf(title));
        // The group's span: from its first to its last neighbouring column.
        int first = visualIndex(logical), last = first;
        // Hidden or invalid sections count as having no group, so a hidden column ends a group's
        // span.
        auto groupAt = [this](int visual) {
            const int l = logicalIndex(visual);
            return l < 0 || isSectionHidden(l) ? QString()
                                                : TDataGrid::GroupOf(model()->headerData(l, Qt::Horizontal).toString());
        };
        // The walk uses visual order, so moved columns group with their displayed neighbours. For
        // example, with visual columns "A|x", "A|y", "B|z", painting "A|y" gives first 0 and last
        // 1.
        while (first > 0 && groupAt(first - 1) == group)
            --first;
        while (last + 1 < count() && groupAt(last + 1) == group)
            ++last;
        // The span is in viewport coordinates. Each section of the group draws the same full-span
        // cell clipped to its own upper strip, so the group text appears once, centred across the
        // span.
        const int left = sectionViewportPosition(logicalIndex(first));
        const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        QRect upper(rect.left(), rect.top(), rect.width(), half);
        paintCell(painter, upper, QRect(left, rect.top(), right - left, half), group);
    }

private:
    // True when any visible section's title has a group; hidden ones do not add a second row.
    bool hasGroups() const
    {
        if (!model())
            return false;
        for (int i = 0; i < count(); ++i)
            if (!isSectionHidden(i) && !TDataGrid::GroupOf(model()->headerData(i, Qt::Horizontal).toString()).isEmpty())
                return true;
        return false;
    }
    // Draws a title cell over `span`, painting only inside `clip`.
    void paintCell(QPainter* painter, const QRect& clip, const QRect& span, const QString& text) const
    {
        // Save and restore keep this cell's clip from reaching the next section painted.
        painter->save();
        painter->setClipRect(clip);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = span;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        // Every section is drawn as a middle one, so styles draw no special first or last ends.
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
    }
};

// The footer row, drawn under the viewport in the columns' places.
class TGridFooter : public QWidget {
public:
    explicit TGridFooter(TDataGrid* grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(238, 243, 248));
        p.setPen(QColor(214, 221, 230));
        p.drawLine(0, 0, width(), 0);
        QHeaderView* h = grid_->horizontalHeader();
        // Converts viewport x to footer x; sectionViewportPosition already includes the horizontal
        // scroll.
        const int dx = grid_->viewport()->x() - x();
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QRect cell(h->sectionViewportPosition(i) + dx, 0, h->sectionSize(i), height());
            p.setPen(QColor(214, 221, 230));
            // A column line is drawn for every visible column, including those with no footer
            // text.
            p.drawLine(cell.right(), 0, cell.right(), height());
            const QString text = grid_->footerText(i);
            if (text.isEmpty())
                continue;
            // Sums are right-aligned and texts left-aligned, both inset by 4 pixels on each side.
            const bool sum = grid_->Column(i).Footer == TFooterValue::fvSum;
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | (sum ? Qt::AlignRight : Qt::AlignLeft), text);
        }
    }

private:
    TDataGrid* grid_;
};

} // namespace

QString TDataGrid::TitleOf(const QString& title)
{
    // Splits at the first bar: "Tax|Amount" gives "Amount", and "a|b|c" gives "b|c".
    const int bar = int(title.indexOf(QLatin1Char('|')));
    return bar < 0 ? title : title.mid(bar + 1);
}

QString TDataGrid::GroupOf(const QString& title)
{
    // "Tax|Amount" gives "Tax"; without a bar the result is a null string, and "|x" gives an empty
    // group, drawn as a single-row title.
    const int bar = int(title.indexOf(QLatin1Char('|')));
    return bar < 0 ? QString() : title.left(bar);
}

TDataGrid::TDataGrid(QWidget* parent)
    : QTableView(parent), model_(new MemTableModel(nullptr, this))
{
    // The custom header is installed before the model is set.
    setHorizontalHeader(new TGridHeader(this));
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed 22-pixel rows; updateGeometries also uses this size as the footer's height.
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataGrid::titleClicked);
    // Resizing or moving a column changes only where the footer texts go, so a repaint is enough
    // with no new sums.
    auto repaintFooter = [this] {
        if (footer_)
            footer_->update();
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaintFooter);
    // Every change of data, layout or rows recomputes the footer texts, which keeps the sums
    // current.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TDataGrid::updateFooter);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDataGrid::updateFooter);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TDataGrid::updateFooter);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TDataGrid::updateFooter);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TDataGrid::updateFooter);
    // Applies the style of the default options (raised titles), which clears any style sheet.
    setOptionsEh(options_);
}

void TDataGrid::setFooterVisible(bool on)
{
    // Returns early when nothing changes. The footer widget is created on first use and only
    // hidden afterwards.
    if (on == footerOn_)
        return;
    footerOn_ = on;
    if (on && !footer_)
        footer_ = new TGridFooter(this);
    if (on)
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (footer_)
        footer_->setVisible(on);
    updateFooter();
    // Adds or removes the bottom margin the footer sits in.
    updateGeometries();
}

QString TDataGrid::footerText(int i) const
{
    // An index outside footerTexts_ gives an empty text; this covers the footer being off, since
    // the list is then empty.
    return i >= 0 && i < footerTexts_.size() ? footerTexts_[i] : QString();
}

void TDataGrid::updateFooter()
{
    // Rebuilt with one text per entry of columns_, in that order, so footerText(i) belongs to
    // columns_[i].
    footerTexts_.clear();
    if (!footerOn_)
        return;
    const MemTable* t = table();
    for (const TGridColumn& c : columns_) {
        QString text;
        if (c.Footer == TFooterValue::fvText) {
            text = c.FooterText;
        } else if (c.Footer == TFooterValue::fvSum && t && t->isActive()) {
            try {
                const Money sum = ColumnSum(*t, c.FieldName);
                // With fixed decimals, the grouped form has its commas removed: 1234.5 with 2
                // decimals gives "1234.50".
                text = c.Decimals >= 0 ? sum.toGrouped(c.Decimals).remove(QLatin1Char(',')) : sum.toGeneral();
            } catch (const std::exception& e) {
                DebugLog(QStringLiteral("grid footer of %1: %2").arg(c.FieldName, QString::fromStdString(e.what())));
            }
        }
        footerTexts_ << text;
    }
    if (footer_)
        footer_->update();
}

void TDataGrid::updateGeometries()
{
    // Setting the margins below resizes the viewport, which asks for the
    // geometries again: that inner request has nothing left to do.
    if (inGeometries_)
        return;
    inGeometries_ = true;
    // The view clamps the position to the range it computes for the taller
    // viewport; the position (or being at the end) is kept across it.
    QScrollBar* bar = verticalScrollBar();
    // Read before the base call, which may clamp the value to a range computed for the taller
    // viewport.
    const int position = bar->value();
    // A nonzero maximum is required, so a list that fits shows from the top instead of counting as
    // at its end.
    const bool atEnd = bar->maximum() > 0 && position == bar->maximum();
    QTableView::updateGeometries();
    if (footerOn_) {
        const int h = verticalHeader()->defaultSectionSize();
        QMargins m = viewportMargins();
        m.setBottom(h);
        setViewportMargins(m);
        // The view sized its scroll range for the taller viewport: the last
        // rows must still be reachable above the footer. With the footer on,
        // the grid scrolls by pixels, so the range is all there is to mend.
        bar->setRange(0, std::max(0, verticalHeader()->length() - viewport()->height()));
        bar->setPageStep(viewport()->height());
        bar->setSingleStep(verticalHeader()->defaultSectionSize());
        bar->setValue(atEnd ? bar->maximum() : position);
    } else if (viewportMargins().bottom() != 0) {
        QMargins m = viewportMargins();
        m.setBottom(0);
        setViewportMargins(m);
    }
    inGeometries_ = false;
    placeFooter();
}

void TDataGrid::placeFooter()
{
    if (!footer_ || !footerOn_)
        return;
    const QRect vp = viewport()->geometry();
    // The footer sits just below the viewport, inside the frame and as tall as the bottom margin.
    // Raising it keeps it above the grid's other children.
    footer_->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth(), viewportMargins().bottom());
    footer_->raise();
    footer_->update();
}

void TDataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves columns under the footer, so vertical scrolling leaves it
    // alone.
    if (dx && footer_)
        footer_->update();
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
    // Titles are always clickable; titleClicked decides whether a click marks anything.
    horizontalHeader()->setSectionsClickable(true);
}

void TDataGrid::setTable(MemTable* table)
{
    model_->setTable(table);
    // The columns are synced again so default columns, alignment and footer match the new table.
    syncColumns();
}

void TDataGrid::refresh()
{
    model_->refresh();
    // Markers are reapplied after the model refreshes.
    showMarkers();
}

void TDataGrid::setColumns(const QVector<TGridColumn>& columns)
{
    columns_ = columns;
    // marked_ is rebuilt in column order from the incoming markers, so preset markers rank left to
    // right.
    marked_.clear();
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].SortMarker != TSortMarker::smNone)
            marked_ << i;
    syncColumns();
}

void TDataGrid::syncColumns()
{
    // An empty column list is filled with one column per field, titled by field name. These
    // columns stay until setColumns replaces them.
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
    for (int i = 0; i < columns_.size(); ++i) {
        const TGridColumn& c = columns_[i];
        model_->setColumnAlignment(i, c.Alignment);
        model_->setColumnDecimals(i, c.Decimals);
        setColumnHidden(i, !c.Visible);
        // A width of 0 leaves the column's current width.
        if (c.Width > 0)
            setColumnWidth(i, c.Width);
    }
    // Markers, then footer texts, then geometry, so the footer's margin and text reflect the new
    // columns.
    showMarkers();
    updateFooter();
    updateGeometries();
}

void TDataGrid::setTitlePicture(int column, const QPixmap& picture)
{
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column].TitlePicture = picture;
    // Only the header is repainted; the columns are not synced again.
    horizontalHeader()->viewport()->update();
}

void TDataGrid::setTitleButtons(bool on)
{
    // Changes only the flags; markers already set and the header's look stay as they are.
    for (TGridColumn& c : columns_)
        c.TitleButton = on;
}

void TDataGrid::setSortMarker(int column, TSortMarker marker, bool add)
{
    if (column < 0 || column >= columns_.size())
        return;
    if (!add) {
        // Without `add`, every other marker is cleared and the marking order starts over.
        for (int i : marked_)
            if (i != column)
                columns_[i].SortMarker = TSortMarker::smNone;
        marked_.clear();
    }
    // Removing then appending moves a marked column to the end of the order. For example, [2, 5]
    // with column 2 added again gives [5, 2]. smNone just removes it.
    marked_.removeAll(column);
    columns_[column].SortMarker = marker;
    if (marker != TSortMarker::smNone)
        marked_ << column;
    showMarkers();
    // Emitted even when the marker was already the same.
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
    // A click marks only if the column has a title button or automatic marking is on.
    if (!button && !(options_ & dghAutoSortMarking))
        return;
    // Up becomes Down and anything else becomes Up, so the first click sorts upward.
    const TSortMarker next = columns_[section].SortMarker == TSortMarker::smUp ? TSortMarker::smDown : TSortMarker::smUp;
    // Adds to the marking only with multi-marking on and Ctrl held at the time of the click.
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
        // Columns without a marker get an empty suffix, which removes an old arrow.
        model_->setColumnSuffix(i, s);
    }
}

} // namespace sds
