#include "ui/base/sheetcontrol.h"

#include "host/messagebox.h"
#include "workbook/numberformat.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace sds {

namespace {

QColor colorOf(BgrColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont cellFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), QStringLiteral("sans-serif")});
    f.setPixelSize(12);
    return f;
}

// The current sheet of a book as a table for the view.
class SheetTableModel : public QAbstractTableModel {
public:
    explicit SheetTableModel(Workbook* b) : book(b) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            return book->TextRC(index.row() + 1, index.column() + 1);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role == Qt::DisplayRole)
            return o == Qt::Horizontal ? ColumnName(section + 1) : QString::number(section + 1);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // Takes the book's size; true when it changed.
    bool resize()
    {
        if (rows == book->MaxRow() && cols == book->MaxCol())
            return false;
        beginResetModel();
        rows = book->MaxRow();
        cols = book->MaxCol();
        endResetModel();
        return true;
    }
    void refresh()
    {
        beginResetModel();
        rows = book->MaxRow();
        cols = book->MaxCol();
        endResetModel();
    }

    Workbook* book;
    int rows = 0;
    int cols = 0;
};

// Paints a cell from the book: fill, text in its format, borders, selection.
class SheetDelegate : public QStyledItemDelegate {
public:
    SheetDelegate(Workbook* b, QTableView* v, QObject* parent) : QStyledItemDelegate(parent), book(b), view(v) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row() + 1;
        const int col = index.column() + 1;
        RangeRef area = RangeRef::cell(row, col);
        if (auto m = book->MergeAt(row, col))
            area = *m;
        const CellFormat& f = book->FormatRC(area.row1, area.col1);
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, f.pattern == kPatternSolid ? colorOf(f.patternFg) : QColor(Qt::white));

        // Text.
        const QString text = book->TextRC(area.row1, area.col1);
        if (!text.isEmpty()) {
            QFont font = cellFont();
            font.setBold(f.bold);
            p->setFont(font);
            p->setPen(Qt::black);
            const int flags = book->TextFlagsSRC(book->Sheet(), area.row1, area.col1);
            const QRect tr = r.adjusted(3, 1, -3, -1);
            p->setClipRect(r);
            p->drawText(tr, flags, text);
            p->setClipping(false);
        }

        // Borders: right and bottom of the cell, top and left on the sheet's edge.
        auto edge = [&](const Border& own, const Border& other) { return own.isSet() ? own : other; };
        const CellFormat& topRight = book->FormatRC(area.row1, area.col2);
        const CellFormat& bottomLeft = book->FormatRC(area.row2, area.col1);
        const Border right = edge(topRight.right, area.col2 < book->MaxCol() ? book->FormatRC(area.row1, area.col2 + 1).left : Border());
        const Border bottom = edge(bottomLeft.bottom, area.row2 < book->MaxRow() ? book->FormatRC(area.row2 + 1, area.col1).top : Border());
        drawLine(p, right, QPoint(r.right(), r.top()), QPoint(r.right(), r.bottom()), true);
        drawLine(p, bottom, QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom()), false);
        if (firstShown(area.row1, true))
            drawLine(p, f.top, QPoint(r.left(), r.top()), QPoint(r.right(), r.top()), false);
        if (firstShown(area.col1, false))
            drawLine(p, f.left, QPoint(r.left(), r.top()), QPoint(r.left(), r.bottom()), true);

        // Selection: a light shade over the range, a frame round the active cell.
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, QColor(33, 115, 70, 36));
        if (area.contains(book->Row(), book->Col())) {
            QPen pen(QColor(33, 115, 70), 2);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(1, 1, -1, -1));
        }
        p->restore();
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    // True when nothing is shown before this row (or column) of the sheet.
    bool firstShown(int n, bool isRow) const
    {
        for (int i = 1; i < n; ++i)
            if (isRow ? !view->isRowHidden(i - 1) : !view->isColumnHidden(i - 1))
                return false;
        return true;
    }

    static void drawLine(QPainter* p, const Border& b, QPoint a, QPoint z, bool vertical)
    {
        if (!b.isSet())
            return;
        QPen pen(colorOf(b.color));
        pen.setWidth(1);
        switch (b.style) {
        case LineStyle::Medium: pen.setWidth(2); break;
        case LineStyle::Thick: pen.setWidth(3); break;
        case LineStyle::Dashed: pen.setStyle(Qt::DashLine); break;
        case LineStyle::Dotted:
        case LineStyle::Hair: pen.setStyle(Qt::DotLine); break;
        default: break;
        }
        p->setPen(pen);
        p->drawLine(a, z);
        if (b.style == LineStyle::Double) {
            const QPoint off = vertical ? QPoint(-2, 0) : QPoint(0, -2);
            p->drawLine(a + off, z + off);
        }
    }

    Workbook* book;
    QTableView* view;
};

} // namespace

struct SheetControl::Private {
    QWidget* editBar = nullptr;
    QLabel* cellRef = nullptr;
    QLineEdit* editBarText = nullptr;
    QTableView* view = nullptr;
    SheetTableModel* model = nullptr;
    QTabBar* tabs = nullptr;
    QLineEdit* editor = nullptr;
    CellRef editCell;
    bool arrowsExit = false;
    int syncing = 0;      // > 0 while the control itself moves the view
    bool ending = false;  // EndEdit in progress
    QSet<int> sizedRows;  // rows given an own height on the view
    QSet<int> sizedCols;
    QSet<int> hiddenRows; // rows hidden on the view
    QSet<int> hiddenCols;
};

SheetControl::SheetControl(QWidget* parent, Workbook* book)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (!book) {
        ownBook_ = std::make_unique<Workbook>();
        book = ownBook_.get();
    }
    book_ = book;
    setFont(cellFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    d->editBar = new QWidget(this);
    auto* bar = new QHBoxLayout(d->editBar);
    bar->setContentsMargins(2, 2, 2, 2);
    d->cellRef = new QLabel(d->editBar);
    d->cellRef->setMinimumWidth(60);
    d->editBarText = new QLineEdit(d->editBar);
    d->editBarText->setReadOnly(true);
    bar->addWidget(d->cellRef);
    bar->addWidget(d->editBarText, 1);
    layout->addWidget(d->editBar);

    d->view = new QTableView(this);
    d->model = new SheetTableModel(book_);
    d->model->setParent(d->view);
    d->view->setModel(d->model);
    d->view->setItemDelegate(new SheetDelegate(book_, d->view, d->view));
    d->view->setShowGrid(false);
    d->view->setWordWrap(true);
    d->view->setCornerButtonEnabled(false);
    d->view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    d->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->view->horizontalHeader()->setMinimumSectionSize(0);
    d->view->verticalHeader()->setMinimumSectionSize(0);
    d->view->horizontalHeader()->setHighlightSections(false);
    d->view->verticalHeader()->setHighlightSections(false);
    d->view->setAutoFillBackground(true);
    d->view->installEventFilter(this);
    d->view->viewport()->installEventFilter(this);
    layout->addWidget(d->view, 1);

    d->tabs = new QTabBar(this);
    d->tabs->setShape(QTabBar::RoundedSouth);
    d->tabs->setDrawBase(false);
    d->tabs->setExpanding(false);
    layout->addWidget(d->tabs);

    connect(d->tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (d->syncing || i < 0)
            return;
        if (IsEditing() && !EndEdit()) {
            ++d->syncing;
            d->tabs->setCurrentIndex(book_->Sheet() - 1);
            --d->syncing;
            return;
        }
        book_->SetSheet(i + 1);
        if (OnSelChange)
            OnSelChange();
    });
    connect(d->view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int px) {
        if (d->syncing)
            return;
        const int units = PixelsToWidth(px);
        ++d->syncing;
        book_->SetColWidth(i + 1, i + 1, units, false);
        --d->syncing;
        d->sizedCols.insert(i);
        if (OnColumnResized)
            OnColumnResized(i + 1, units);
    });
    connect(d->view->verticalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int px) {
        if (d->syncing)
            return;
        const int twips = PixelsToTwips(px);
        ++d->syncing;
        book_->SetRowHeight(i + 1, i + 1, twips, false);
        --d->syncing;
        d->sizedRows.insert(i);
        if (OnRowResized)
            OnRowResized(i + 1, twips);
    });

    // An open editor moves with its cell when the view scrolls.
    auto follow = [this] {
        if (d->editor)
            d->editor->setGeometry(d->view->visualRect(d->model->index(d->editCell.row - 1, d->editCell.col - 1)));
    };
    connect(d->view->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(d->view->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);

    connect(book_, &Workbook::cellsChanged, this, [this](int s, RangeRef) {
        if (s == book_->Sheet()) {
            d->view->viewport()->update();
            updateEditBar();
        }
    });
    connect(book_, &Workbook::layoutChanged, this, [this](int s) {
        if (s == book_->Sheet() && !d->syncing)
            syncLayout();
    });
    connect(book_, &Workbook::selectionChanged, this, [this](int s) {
        if (s == book_->Sheet() && !d->syncing)
            syncSelectionToView();
    });
    connect(book_, &Workbook::sheetsChanged, this, [this] {
        syncTabs();
        d->model->refresh();
        // The rows and columns the view sized or hid for the sheet shown
        // before are kept here, so that syncLayout puts them back for this one.
        syncLayout();
        syncSettings();
        syncSelectionToView();
    });
    connect(book_, &Workbook::settingsChanged, this, [this] { syncSettings(); });
    sync();
}

SheetControl::~SheetControl()
{
    // An open editor goes without ending its edit, and the view without
    // telling this half-destroyed control of its events; then the view goes
    // before the book it reads.
    if (d->editor) {
        d->editor->removeEventFilter(this);
        delete d->editor;
        d->editor = nullptr;
    }
    d->view->viewport()->removeEventFilter(this);
    d->view->removeEventFilter(this);
    delete d->view;
    d->view = nullptr;
}

int SheetControl::TwipsToPixels(int twips) { return int(std::lround(twips / 15.0)); }
int SheetControl::PixelsToTwips(int pixels) { return pixels * 15; }
int SheetControl::WidthToPixels(int units) { return int(std::lround(units * 7.0 / 256.0)); }
int SheetControl::PixelsToWidth(int pixels) { return int(std::lround(pixels * 256.0 / 7.0)); }

QTableView* SheetControl::view() const { return d->view; }

void SheetControl::sync()
{
    syncTabs();
    d->model->refresh();
    syncLayout();
    syncSettings();
    syncSelectionToView();
}

void SheetControl::syncLayout()
{
    ++d->syncing;
    QTableView* v = d->view;
    d->model->resize();
    QHeaderView* vh = v->verticalHeader();
    QHeaderView* hh = v->horizontalHeader();
    vh->setDefaultSectionSize(TwipsToPixels(book_->DefaultRowHeight()));
    hh->setDefaultSectionSize(WidthToPixels(book_->DefaultColWidth()));
    const int rows = book_->MaxRow();
    const int cols = book_->MaxCol();
    // Rows and columns sized before follow the book again; own sizes apply.
    QSet<int> nowRows, nowCols;
    for (int r = 0; r < rows; ++r)
        if (book_->RowHeight(r + 1) != book_->DefaultRowHeight())
            nowRows.insert(r);
    for (int c = 0; c < cols; ++c)
        if (book_->HasColWidth(c + 1) && book_->ColWidth(c + 1) != book_->DefaultColWidth())
            nowCols.insert(c);
    for (int r : d->sizedRows | nowRows)
        if (r < rows)
            vh->resizeSection(r, TwipsToPixels(book_->RowHeight(r + 1)));
    for (int c : d->sizedCols | nowCols)
        if (c < cols)
            hh->resizeSection(c, WidthToPixels(book_->ColWidth(c + 1)));
    d->sizedRows = nowRows;
    d->sizedCols = nowCols;
    QSet<int> hr, hc;
    for (int r = 0; r < rows; ++r)
        if (book_->RowHidden(r + 1))
            hr.insert(r);
    for (int c = 0; c < cols; ++c)
        if (book_->ColHidden(c + 1))
            hc.insert(c);
    for (int r : d->hiddenRows | hr)
        if (r < rows)
            v->setRowHidden(r, hr.contains(r));
    for (int c : d->hiddenCols | hc)
        if (c < cols)
            v->setColumnHidden(c, hc.contains(c));
    d->hiddenRows = hr;
    d->hiddenCols = hc;
    v->clearSpans();
    for (const RangeRef& m : book_->MergedRanges())
        if (m.row2 <= rows && m.col2 <= cols)
            v->setSpan(m.row1 - 1, m.col1 - 1, m.rowCount(), m.colCount());
    --d->syncing;
    updateGeometry();
    v->viewport()->update();
}

void SheetControl::syncSettings()
{
    QTableView* v = d->view;
    v->verticalHeader()->setVisible(book_->ShowRowHeading());
    v->horizontalHeader()->setVisible(book_->ShowColHeading());
    const auto mode = book_->AllowResize() ? QHeaderView::Interactive : QHeaderView::Fixed;
    v->horizontalHeader()->setSectionResizeMode(mode);
    v->verticalHeader()->setSectionResizeMode(mode);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, colorOf(book_->ExtraColor()));
    pal.setColor(QPalette::Window, colorOf(book_->ExtraColor()));
    v->setPalette(pal);
    v->viewport()->setPalette(pal);
    d->editBar->setVisible(book_->ShowEditBar());
    d->cellRef->setVisible(book_->ShowEditBarCellRef());
    d->tabs->setVisible(book_->ShowTabs() != 0);
    updateEditBar();
    updateGeometry();
}

void SheetControl::syncTabs()
{
    ++d->syncing;
    while (d->tabs->count() > book_->NumSheets())
        d->tabs->removeTab(d->tabs->count() - 1);
    for (int s = 1; s <= book_->NumSheets(); ++s) {
        if (s > d->tabs->count())
            d->tabs->addTab(book_->SheetName(s));
        else
            d->tabs->setTabText(s - 1, book_->SheetName(s));
    }
    d->tabs->setCurrentIndex(book_->Sheet() - 1);
    --d->syncing;
}

void SheetControl::syncSelectionToView()
{
    ++d->syncing;
    QTableView* v = d->view;
    QItemSelection sel;
    for (const RangeRef& r : book_->SelectionRanges())
        sel.select(d->model->index(r.row1 - 1, r.col1 - 1), d->model->index(r.row2 - 1, r.col2 - 1));
    const QModelIndex cur = d->model->index(book_->Row() - 1, book_->Col() - 1);
    v->selectionModel()->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
    v->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (cur.isValid() && !v->isRowHidden(cur.row()) && !v->isColumnHidden(cur.column()))
        v->scrollTo(cur);
    --d->syncing;
    static_cast<void>(connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                              &SheetControl::onViewSelectionChanged, Qt::UniqueConnection));
    v->viewport()->update();
    updateEditBar();
}

void SheetControl::onViewSelectionChanged()
{
    if (d->syncing)
        return;
    QTableView* v = d->view;
    const QItemSelection sel = v->selectionModel()->selection();
    QModelIndex cur = v->selectionModel()->currentIndex();
    if (sel.isEmpty() && !cur.isValid())
        return;
    // The selected rectangle (the selection is contiguous).
    int r1 = INT_MAX, r2 = -1, c1 = INT_MAX, c2 = -1;
    for (const QItemSelectionRange& range : sel) {
        if (!range.isValid())
            continue;
        r1 = std::min(r1, range.top());
        r2 = std::max(r2, range.bottom());
        c1 = std::min(c1, range.left());
        c2 = std::max(c2, range.right());
    }
    if (r2 < 0) {
        r1 = r2 = cur.row();
        c1 = c2 = cur.column();
    }
    if (!cur.isValid() || cur.row() < r1 || cur.row() > r2 || cur.column() < c1 || cur.column() > c2)
        cur = d->model->index(r1, c1);
    if (IsEditing() && !(cur.row() + 1 == d->editCell.row && cur.column() + 1 == d->editCell.col) && !EndEdit()) {
        // The entry was refused: the selection stays on the edited cell.
        syncSelectionToView();
        return;
    }
    // The active cell is the corner the user started from.
    const int ar = cur.row() == r2 && r1 != r2 ? r2 : r1;
    const int ac = cur.column() == c2 && c1 != c2 ? c2 : c1;
    const QString before = book_->Selection();
    ++d->syncing;
    book_->SetSelection(ar + 1, ac + 1, (ar == r1 ? r2 : r1) + 1, (ac == c1 ? c2 : c1) + 1);
    --d->syncing;
    const QString chosen = book_->Selection();
    const CellRef active{book_->Row(), book_->Col()};
    if (chosen == before)
        return;
    if (OnSelChange)
        OnSelChange();
    // What a handler changed in the selection shows on the view.
    if (book_->Selection() != chosen || book_->Row() != active.row || book_->Col() != active.col)
        syncSelectionToView();
    else
        v->viewport()->update();
    updateEditBar();
}

QSize SheetControl::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    if (book_->PreferredHeight() > 0)
        s.setHeight(book_->PreferredHeight());
    return s;
}

QRect SheetControl::cellRect(int row, int col) const
{
    QTableView* v = d->view;
    const QModelIndex i = d->model->index(row - 1, col - 1);
    if (!i.isValid() || v->isRowHidden(i.row()) || v->isColumnHidden(i.column()))
        return {};
    QRect r = v->visualRect(i);
    r.translate(v->viewport()->mapTo(this, QPoint(0, 0)));
    return r;
}

// ---------------------------------------------------------------- editing

bool SheetControl::IsEditing() const { return d->editor != nullptr; }

QString SheetControl::EditText() const { return d->editor ? d->editor->text() : QString(); }

void SheetControl::SetEditText(const QString& text)
{
    if (d->editor)
        d->editor->setText(text);
}

void SheetControl::StartEdit(bool bClear, bool bInCellEditFocus, bool bArrowsExitEditMode)
{
    Q_UNUSED(bInCellEditFocus);
    if (IsEditing())
        return;
    const int row = book_->Row();
    const int col = book_->Col();
    if (book_->EnableProtection() && book_->FormatRC(row, col).locked) {
        if (book_->ShowLockedCellsError())
            showRefusal(QString::fromUtf16(kLockedCellMessage));
        return;
    }
    QString text;
    if (!bClear) {
        switch (book_->KindRC(row, col)) {
        case CellKind::Formula: text = QLatin1Char('=') + book_->FormulaRC(row, col); break;
        case CellKind::Number: text = FormatGeneral(book_->NumberRC(row, col)); break;
        case CellKind::Text: text = book_->TextRC(row, col); break;
        case CellKind::Empty: break;
        }
    }
    bool cancel = false;
    if (OnStartEdit)
        OnStartEdit(text, cancel);
    if (cancel)
        return;
    d->editCell = {row, col};
    openEditor(text, bArrowsExitEditMode);
}

void SheetControl::openEditor(const QString& text, bool arrowsExit)
{
    QTableView* v = d->view;
    const QModelIndex i = d->model->index(d->editCell.row - 1, d->editCell.col - 1);
    v->scrollTo(i);
    auto* e = new QLineEdit(v->viewport());
    e->setObjectName(QStringLiteral("SheetCellEditor"));
    e->setFrame(false);
    QFont font = cellFont();
    font.setBold(book_->FormatRC(d->editCell.row, d->editCell.col).bold);
    e->setFont(font);
    e->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid rgb(33,115,70); background: white; }"));
    e->setGeometry(v->visualRect(i));
    e->setText(text);
    e->installEventFilter(this);
    d->editor = e;
    d->arrowsExit = arrowsExit;
    e->show();
    e->setFocus(Qt::OtherFocusReason);
    e->end(false);
}

void SheetControl::closeEditor()
{
    if (!d->editor)
        return;
    QLineEdit* e = d->editor;
    d->editor = nullptr;
    e->removeEventFilter(this);
    // The view takes the focus before the editor hides, so that hiding does
    // not pass the focus on (which would move the current cell).
    ++d->syncing;
    d->view->setFocus(Qt::OtherFocusReason);
    e->hide();
    --d->syncing;
    e->deleteLater();
}

void SheetControl::CancelEdit()
{
    closeEditor();
}

void SheetControl::showRefusal(const QString& message)
{
    if (OnRefusal)
        OnRefusal(message);
    else
        MsgWarning(QStringLiteral("提示"), message);
}

bool SheetControl::EndEdit()
{
    if (!d->editor || d->ending)
        return true;
    d->ending = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{d->ending};
    const CellRef cell = d->editCell;
    QString text = d->editor->text();
    // The cell being edited is the active cell for the handlers and the rule.
    const int sheet = book_->Sheet();
    QString refusal = book_->EntryRefusal(cell.row, cell.col, text);
    if (!refusal.isEmpty()) {
        showRefusal(refusal);
        if (d->editor)
            d->editor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    bool cancel = false;
    const QString typed = text;
    if (OnEndEdit)
        OnEndEdit(text, cancel);
    if (cancel || book_->Sheet() != sheet) {
        closeEditor();
        return true;
    }
    if (text != typed) {
        refusal = book_->EntryRefusal(cell.row, cell.col, text);
        if (!refusal.isEmpty()) {
            showRefusal(refusal);
            closeEditor();
            return true;
        }
    }
    closeEditor();
    book_->SetEntryRC(cell.row, cell.col, text);
    return true;
}

// ---------------------------------------------------------------- keys and mouse

void SheetControl::moveActive(int dRow, int dCol)
{
    int r = book_->Row();
    int c = book_->Col();
    if (auto m = book_->MergeAt(r, c)) {
        if (dRow > 0)
            r = m->row2;
        if (dCol > 0)
            c = m->col2;
    }
    do {
        r += dRow;
        c += dCol;
    } while (r >= 1 && r <= book_->MaxRow() && c >= 1 && c <= book_->MaxCol() &&
             ((dRow && book_->RowHidden(r)) || (dCol && book_->ColHidden(c))));
    if (r < 1 || c < 1 || r > book_->MaxRow() || c > book_->MaxCol())
        return;
    if (auto m = book_->MergeAt(r, c)) {
        r = m->row1;
        c = m->col1;
    }
    book_->SetSelection(r, c, r, c);
    if (OnSelChange)
        OnSelChange();
    syncSelectionToView();
}

void SheetControl::handleDoubleClick(int row, int col)
{
    if (OnDblClick)
        OnDblClick(row, col);
    if (!IsEditing() && book_->Row() == row && book_->Col() == col)
        StartEdit(false, true, false);
}

void SheetControl::deleteSelection()
{
    if (!book_->AllowDelete())
        return;
    for (const RangeRef& r : book_->SelectionRanges())
        for (int row = r.row1; row <= r.row2; ++row)
            for (int col = r.col1; col <= r.col2; ++col) {
                if (book_->KindRC(row, col) == CellKind::Empty)
                    continue;
                if (book_->EnableProtection() && book_->FormatRC(row, col).locked)
                    continue;
                QString text;
                bool cancel = false;
                if (OnStartEdit)
                    OnStartEdit(text, cancel);
                if (cancel)
                    continue;
                text.clear();
                if (OnEndEdit)
                    OnEndEdit(text, cancel);
                if (!cancel && book_->EntryRefusal(row, col, text).isEmpty())
                    book_->SetEntryRC(row, col, text);
            }
}

bool SheetControl::handleViewKey(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_F2) {
        StartEdit(false, true, false);
        return true;
    }
    if (key == Qt::Key_Delete) {
        deleteSelection();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        int k = key == Qt::Key_Tab || key == Qt::Key_Backtab ? 9 : 13;
        if (OnKeyPress)
            OnKeyPress(k);
        if (k == 0)
            return true;
        if (key == Qt::Key_Backtab)
            moveActive(0, -1);
        else if (key == Qt::Key_Tab)
            moveActive(0, 1);
        else
            moveActive((e->modifiers() & Qt::ShiftModifier) ? -1 : 1, 0);
        return true;
    }
    const QString t = e->text();
    const bool printable = !t.isEmpty() && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable || key == Qt::Key_Backspace || key == Qt::Key_Escape) {
        int k = printable ? int(t[0].unicode()) : key == Qt::Key_Backspace ? 8 : 27;
        if (OnKeyPress)
            OnKeyPress(k);
        if (k == 0 || !printable)
            return true;
        StartEdit(true, true, true);
        if (d->editor)
            d->editor->setText(QString(QChar(char16_t(k))) + t.mid(1));
        return true;
    }
    return false;
}

bool SheetControl::eventFilter(QObject* watched, QEvent* event)
{
    if (d->editor && watched == d->editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            switch (k->key()) {
            case Qt::Key_Escape:
                CancelEdit();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (EndEdit())
                    moveActive((k->modifiers() & Qt::ShiftModifier) ? -1 : 1, 0);
                return true;
            case Qt::Key_Tab:
                if (EndEdit())
                    moveActive(0, 1);
                return true;
            case Qt::Key_Backtab:
                if (EndEdit())
                    moveActive(0, -1);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (d->arrowsExit && EndEdit())
                    moveActive(k->key() == Qt::Key_Up ? -1 : 1, 0);
                return d->arrowsExit;
            default: break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* f = static_cast<QFocusEvent*>(event);
            // A message box of a refused entry takes the focus for a moment;
            // leaving the cell for another widget ends the edit.
            if (f->reason() != Qt::PopupFocusReason && f->reason() != Qt::ActiveWindowFocusReason && !d->ending) {
                if (!EndEdit())
                    CancelEdit();
            }
        }
        return false;
    }
    if (watched == d->view && event->type() == QEvent::KeyPress && !IsEditing())
        return handleViewKey(static_cast<QKeyEvent*>(event));
    if (watched == d->view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex i = d->view->indexAt(m->position().toPoint());
        if (i.isValid())
            handleDoubleClick(i.row() + 1, i.column() + 1);
        return true;
    }
    if (watched == d->view->viewport() && event->type() == QEvent::MouseButtonPress && IsEditing()) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex i = d->view->indexAt(m->position().toPoint());
        if (i.isValid() && !(i.row() + 1 == d->editCell.row && i.column() + 1 == d->editCell.col) && !EndEdit())
            return true; // refused: stay in the cell
    }
    return QWidget::eventFilter(watched, event);
}

void SheetControl::updateEditBar()
{
    if (!d->editBar->isVisible() && !book_->ShowEditBar())
        return;
    const int r = book_->Row();
    const int c = book_->Col();
    d->cellRef->setText(CellRefText(r, c, false));
    const bool hide = book_->EnableProtection() && book_->FormatRC(r, c).hidden;
    QString text;
    if (!hide) {
        switch (book_->KindRC(r, c)) {
        case CellKind::Formula: text = QLatin1Char('=') + book_->FormulaRC(r, c); break;
        case CellKind::Number: text = FormatGeneral(book_->NumberRC(r, c)); break;
        default: text = book_->TextRC(r, c); break;
        }
    }
    d->editBarText->setText(text);
}

} // namespace sds
