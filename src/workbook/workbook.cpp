#include "workbook/workbook.h"

#include "workbook/numberformat.h"

#include <algorithm>
#include <cmath>

namespace sds {

size_t qHash(const CellFormat& f, size_t seed)
{
    auto b = [](const Border& x) { return (size_t(x.style) << 24) ^ size_t(x.color); };
    return qHashMulti(seed, f.numberFormat, f.bold, f.pattern, f.patternFg, f.patternBg, int(f.hAlign),
                      int(f.vAlign), f.wordWrap, f.orientation, f.locked, f.hidden, b(f.left), b(f.top), b(f.right),
                      b(f.bottom));
}

Workbook::Workbook(QObject* parent) : QObject(parent)
{
    SheetData sd;
    sd.name = QStringLiteral("Sheet1");
    sheets_.push_back(sd);
    formats_.push_back(CellFormat());
    formatIndex_.insert(CellFormat(), 0);
}

Workbook::~Workbook() = default;

// ---------------------------------------------------------------- sheets

Workbook::SheetData& Workbook::sheet(int s)
{
    if (s < 1 || s > sheets_.size())
        throw SheetError(QStringLiteral("no sheet %1 in a workbook of %2").arg(s).arg(sheets_.size()));
    return sheets_[s - 1];
}

const Workbook::SheetData& Workbook::sheet(int s) const
{
    return const_cast<Workbook*>(this)->sheet(s);
}

void Workbook::SetNumSheets(int n)
{
    if (n < 1)
        throw SheetError(QStringLiteral("a workbook keeps at least one sheet"));
    if (n == sheets_.size())
        return;
    if (n > sheets_.size()) {
        while (sheets_.size() < n)
            AddSheet();
        return;
    }
    sheets_.resize(n);
    current_ = std::min(current_, n);
    rebuildEngine();
    emit sheetsChanged();
}

int Workbook::AddSheet(const QString& name)
{
    QString n = name;
    if (n.isEmpty()) {
        int i = int(sheets_.size()) + 1;
        auto taken = [&](const QString& x) {
            return std::any_of(sheets_.begin(), sheets_.end(), [&](const SheetData& s) { return s.name == x; });
        };
        while (taken(QStringLiteral("Sheet%1").arg(i)))
            ++i;
        n = QStringLiteral("Sheet%1").arg(i);
    }
    for (const SheetData& s : sheets_)
        if (s.name.compare(n, Qt::CaseInsensitive) == 0)
            throw SheetError(QStringLiteral("a sheet named %1 exists already").arg(n));
    SheetData sd;
    sd.name = n;
    sheets_.push_back(sd);
    engine_.appendSheet(n);
    emit sheetsChanged();
    return int(sheets_.size());
}

QString Workbook::SheetName(int s) const
{
    return sheet(s).name;
}

void Workbook::SetSheetName(int s, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char('\'')) || n.contains(QLatin1Char('!')))
        throw SheetError(QStringLiteral("'%1' is no sheet name").arg(name));
    for (int i = 1; i <= sheets_.size(); ++i)
        if (i != s && sheets_[i - 1].name.compare(n, Qt::CaseInsensitive) == 0)
            throw SheetError(QStringLiteral("a sheet named %1 exists already").arg(n));
    if (sheet(s).name == n)
        return;
    sheet(s).name = n;
    rebuildEngine();
    emit sheetsChanged();
}

void Workbook::SetSheet(int s)
{
    sheet(s); // checks
    if (s == current_)
        return;
    current_ = s;
    emit sheetsChanged();
}

void Workbook::rebuildEngine()
{
    QStringList names;
    for (const SheetData& s : sheets_)
        names << s.name;
    engine_.reset(names);
    for (int s = 1; s <= sheets_.size(); ++s)
        for (auto it = sheets_[s - 1].cells.cbegin(); it != sheets_[s - 1].cells.cend(); ++it)
            pushToEngine(s, int(it.key() >> 32), int(it.key() & 0xffffffff), it.value());
}

// ---------------------------------------------------------------- size

int Workbook::MaxRow() const { return cur().maxRow; }
int Workbook::MaxCol() const { return cur().maxCol; }

// Drops what lies beyond row (or column) n of the current sheet: cells,
// validation rules, merges, own sizes and hidden marks.
void Workbook::dropBeyond(int n, bool rows)
{
    SheetData& sd = cur();
    auto beyond = [&](quint64 k) { return (rows ? int(k >> 32) : int(k & 0xffffffff)) > n; };
    for (auto it = sd.cells.begin(); it != sd.cells.end();) {
        if (beyond(it.key())) {
            engine_.setEmpty(current_ - 1, int(it.key() >> 32), int(it.key() & 0xffffffff));
            it = sd.cells.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sd.validations.begin(); it != sd.validations.end();)
        it = beyond(it.key()) ? sd.validations.erase(it) : std::next(it);
    sd.merges.erase(std::remove_if(sd.merges.begin(), sd.merges.end(),
                                   [&](const RangeRef& r) { return (rows ? r.row2 : r.col2) > n; }),
                    sd.merges.end());
    QMap<int, int>& sizes = rows ? sd.rowHeights : sd.colWidths;
    sizes.erase(sizes.upperBound(n), sizes.end());
    QSet<int>& hidden = rows ? sd.hiddenRows : sd.hiddenCols;
    for (auto it = hidden.begin(); it != hidden.end();)
        it = *it > n ? hidden.erase(it) : std::next(it);
}

void Workbook::SetMaxRow(int n)
{
    n = std::clamp(n, 1, kMaxSheetRows);
    SheetData& sd = cur();
    if (n == sd.maxRow)
        return;
    if (n < sd.maxRow)
        dropBeyond(n, true);
    sd.maxRow = n;
    sd.selection = clipped(sd.selection);
    sd.active.row = std::min(sd.active.row, n);
    emit layoutChanged(current_);
}

void Workbook::SetMaxCol(int n)
{
    n = std::clamp(n, 1, kMaxSheetCols);
    SheetData& sd = cur();
    if (n == sd.maxCol)
        return;
    if (n < sd.maxCol)
        dropBeyond(n, false);
    sd.maxCol = n;
    sd.selection = clipped(sd.selection);
    sd.active.col = std::min(sd.active.col, n);
    emit layoutChanged(current_);
}

void Workbook::ensureSize(int s, int row, int col)
{
    SheetData& sd = sheet(s);
    bool grew = false;
    if (row > sd.maxRow && row <= kMaxSheetRows) {
        sd.maxRow = row;
        grew = true;
    }
    if (col > sd.maxCol && col <= kMaxSheetCols) {
        sd.maxCol = col;
        grew = true;
    }
    if (grew)
        emit layoutChanged(s);
}

namespace {

// Gives lines a..b (within 1..last) their own size, or makes `size` the
// default size and lets them follow it.
void setLineSizes(QMap<int, int>& sizes, int& defaultSize, int a, int b, int size, bool asDefault, int last)
{
    if (a > b)
        std::swap(a, b);
    a = std::max(a, 1);
    b = std::min(b, last);
    if (asDefault)
        defaultSize = size;
    for (int i = a; i <= b; ++i) {
        if (asDefault)
            sizes.remove(i);
        else
            sizes.insert(i, size);
    }
}

// Hides or shows one line; false when nothing changed.
bool setLineHidden(QSet<int>& hidden, int line, bool hide, int last)
{
    if (line < 1 || line > last || hidden.contains(line) == hide)
        return false;
    if (hide)
        hidden.insert(line);
    else
        hidden.remove(line);
    return true;
}

} // namespace

void Workbook::SetRowHeight(int r1, int r2, int h, bool def)
{
    SheetData& sd = cur();
    setLineSizes(sd.rowHeights, sd.defRowHeight, r1, r2, std::clamp(h, 0, 8190), def, kMaxSheetRows);
    emit layoutChanged(current_);
}

int Workbook::RowHeight(int row) const
{
    return cur().rowHeights.value(row, cur().defRowHeight);
}

int Workbook::DefaultRowHeight() const { return cur().defRowHeight; }

void Workbook::SetColWidth(int c1, int c2, int w, bool def)
{
    SheetData& sd = cur();
    setLineSizes(sd.colWidths, sd.defColWidth, c1, c2, std::clamp(w, 0, 255 * 256), def, kMaxSheetCols);
    emit layoutChanged(current_);
}

int Workbook::ColWidth(int col) const
{
    return cur().colWidths.value(col, cur().defColWidth);
}

int Workbook::DefaultColWidth() const { return cur().defColWidth; }

bool Workbook::HasColWidth(int col) const { return cur().colWidths.contains(col); }

void Workbook::SetRowHidden(int row, bool hidden)
{
    if (setLineHidden(cur().hiddenRows, row, hidden, kMaxSheetRows))
        emit layoutChanged(current_);
}

bool Workbook::RowHidden(int row) const { return cur().hiddenRows.contains(row); }

void Workbook::SetColHidden(int col, bool hidden)
{
    if (setLineHidden(cur().hiddenCols, col, hidden, kMaxSheetCols))
        emit layoutChanged(current_);
}

bool Workbook::ColHidden(int col) const { return cur().hiddenCols.contains(col); }

void Workbook::ResetLayout()
{
    SheetData& sd = cur();
    sd.hiddenRows.clear();
    sd.hiddenCols.clear();
    sd.rowHeights.clear();
    sd.colWidths.clear();
    sd.defRowHeight = kDefaultRowHeight;
    sd.defColWidth = kDefaultColWidth;
    sd.merges.clear();
    emit layoutChanged(current_);
}

void Workbook::SetPrintTitleRows(int r1, int r2)
{
    SheetData& sd = cur();
    if (r1 < 1 || r2 < r1)
        r1 = r2 = 0;
    sd.titleRow1 = r1;
    sd.titleRow2 = r2;
}

SheetLayout Workbook::Layout(int s) const
{
    const SheetData& sd = sheet(s);
    SheetLayout l;
    l.maxRow = sd.maxRow;
    l.maxCol = sd.maxCol;
    l.defRowHeight = sd.defRowHeight;
    l.defColWidth = sd.defColWidth;
    l.rowHeights = sd.rowHeights;
    l.colWidths = sd.colWidths;
    l.hiddenRows = sd.hiddenRows;
    l.hiddenCols = sd.hiddenCols;
    l.merges = sd.merges;
    l.titleRow1 = sd.titleRow1;
    l.titleRow2 = sd.titleRow2;
    return l;
}

// ---------------------------------------------------------------- switches

#define SDS_SHEET_SWITCH(Getter, Setter, field, Type)                                                                  \
    Type Workbook::Getter() const { return cur().field; }                                                              \
    void Workbook::Setter(Type v)                                                                                      \
    {                                                                                                                  \
        if (cur().field == v)                                                                                          \
            return;                                                                                                    \
        cur().field = v;                                                                                               \
        emit settingsChanged();                                                                                        \
    }

SDS_SHEET_SWITCH(ShowRowHeading, SetShowRowHeading, showRowHeading, bool)
SDS_SHEET_SWITCH(ShowColHeading, SetShowColHeading, showColHeading, bool)
SDS_SHEET_SWITCH(AllowResize, SetAllowResize, allowResize, bool)
SDS_SHEET_SWITCH(AllowDelete, SetAllowDelete, allowDelete, bool)
SDS_SHEET_SWITCH(ShowLockedCellsError, SetShowLockedCellsError, showLockedCellsError, bool)
SDS_SHEET_SWITCH(ExtraColor, SetExtraColor, extraColor, BgrColor)
SDS_SHEET_SWITCH(EnableProtection, SetEnableProtection, protection, bool)
#undef SDS_SHEET_SWITCH

void Workbook::SetShowEditBar(bool on)
{
    if (showEditBar_ == on)
        return;
    showEditBar_ = on;
    emit settingsChanged();
}

void Workbook::SetShowEditBarCellRef(bool on)
{
    if (showEditBarCellRef_ == on)
        return;
    showEditBarCellRef_ = on;
    emit settingsChanged();
}

void Workbook::SetShowTabs(int v)
{
    if (showTabs_ == v)
        return;
    showTabs_ = v;
    emit settingsChanged();
}

void Workbook::SetPreferredHeight(int pixels)
{
    if (preferredHeight_ == pixels)
        return;
    preferredHeight_ = std::max(0, pixels);
    emit settingsChanged();
}

// ---------------------------------------------------------------- selection

QVector<RangeRef> Workbook::clipped(const QVector<RangeRef>& ranges) const
{
    const SheetData& sd = cur();
    QVector<RangeRef> out;
    for (RangeRef r : ranges) {
        r = r.normalised();
        r.row1 = std::clamp(r.row1, 1, sd.maxRow);
        r.row2 = std::clamp(r.row2, 1, sd.maxRow);
        r.col1 = std::clamp(r.col1, 1, sd.maxCol);
        r.col2 = std::clamp(r.col2, 1, sd.maxCol);
        out << r;
    }
    if (out.isEmpty())
        out << RangeRef::cell(1, 1);
    return out;
}

void Workbook::SetSelection(int r1, int c1, int r2, int c2)
{
    SheetData& sd = cur();
    ensureSize(current_, std::max(r1, r2), std::max(c1, c2));
    sd.selection = clipped({RangeRef{r1, c1, r2, c2}});
    sd.active = {sd.selection[0].row1, sd.selection[0].col1};
    emit selectionChanged(current_);
}

void Workbook::SetSelection(const QString& text)
{
    const auto ranges = ParseRangeList(text);
    if (!ranges)
        throw SheetError(QStringLiteral("'%1' is no cell range").arg(text));
    SheetData& sd = cur();
    for (const RangeRef& r : *ranges)
        ensureSize(current_, r.row2, r.col2);
    sd.selection = clipped(*ranges);
    sd.active = {sd.selection[0].row1, sd.selection[0].col1};
    emit selectionChanged(current_);
}

QString Workbook::Selection() const
{
    QStringList parts;
    for (const RangeRef& r : cur().selection)
        parts << RangeRefText(r, true);
    return parts.join(QLatin1Char(','));
}

QVector<RangeRef> Workbook::SelectionRanges() const { return cur().selection; }

int Workbook::SelStartRow() const { return cur().selection[0].row1; }
int Workbook::SelStartCol() const { return cur().selection[0].col1; }
int Workbook::SelEndRow() const { return cur().selection[0].row2; }
int Workbook::SelEndCol() const { return cur().selection[0].col2; }

void Workbook::SetSelStartRow(int r)
{
    RangeRef s = cur().selection[0];
    SetSelection(r, s.col1, std::max(r, s.row2), s.col2);
}

void Workbook::SetSelStartCol(int c)
{
    RangeRef s = cur().selection[0];
    SetSelection(s.row1, c, s.row2, std::max(c, s.col2));
}

void Workbook::SetSelEndRow(int r)
{
    RangeRef s = cur().selection[0];
    SetSelection(s.row1, s.col1, r, s.col2);
}

void Workbook::SetSelEndCol(int c)
{
    RangeRef s = cur().selection[0];
    SetSelection(s.row1, s.col1, s.row2, c);
}

int Workbook::Row() const { return cur().active.row; }
int Workbook::Col() const { return cur().active.col; }

void Workbook::SetRow(int r) { SetSelection(r, Col(), r, Col()); }
void Workbook::SetCol(int c) { SetSelection(Row(), c, Row(), c); }

// ---------------------------------------------------------------- contents

bool Workbook::inSheet(const SheetData& sd, int row, int col) const
{
    return row >= 1 && col >= 1 && row <= sd.maxRow && col <= sd.maxCol;
}

Workbook::Cell& Workbook::cellFor(int s, int row, int col)
{
    if (row < 1 || col < 1 || row > kMaxSheetRows || col > kMaxSheetCols)
        throw SheetError(QStringLiteral("no cell at row %1, column %2").arg(row).arg(col));
    ensureSize(s, row, col);
    return sheet(s).cells[key(row, col)];
}

void Workbook::tidy(SheetData& sd, int row, int col)
{
    auto it = sd.cells.find(key(row, col));
    if (it != sd.cells.end() && it->kind == CellKind::Empty && it->format == 0)
        sd.cells.erase(it);
}

void Workbook::pushToEngine(int s, int row, int col, const Cell& c) const
{
    switch (c.kind) {
    case CellKind::Empty: engine_.setEmpty(s - 1, row, col); break;
    case CellKind::Number: engine_.setNumber(s - 1, row, col, c.number); break;
    case CellKind::Text: engine_.setText(s - 1, row, col, c.text); break;
    case CellKind::Formula: engine_.setFormula(s - 1, row, col, c.text); break;
    }
}

QString Workbook::TextSRC(int s, int row, int col) const
{
    const SheetData& sd = sheet(s);
    auto it = sd.cells.constFind(key(row, col));
    if (it == sd.cells.cend())
        return {};
    const Cell& c = *it;
    switch (c.kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return FormatNumber(c.number, formats_[c.format].numberFormat);
    case CellKind::Text: return c.text;
    case CellKind::Formula: {
        const FormulaValue v = engine_.formulaValue(s - 1, row, col);
        switch (v.kind) {
        case FormulaValue::Kind::Number: return FormatNumber(v.number, formats_[c.format].numberFormat);
        case FormulaValue::Kind::Empty: return FormatNumber(0, formats_[c.format].numberFormat);
        default: return v.text;
        }
    }
    }
    return {};
}

FormulaValue Workbook::ValueSRC(int s, int row, int col) const
{
    const SheetData& sd = sheet(s);
    auto it = sd.cells.constFind(key(row, col));
    if (it == sd.cells.cend())
        return {};
    switch (it->kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return {FormulaValue::Kind::Number, it->number, {}};
    case CellKind::Text: return {FormulaValue::Kind::Text, 0, it->text};
    case CellKind::Formula: {
        FormulaValue v = engine_.formulaValue(s - 1, row, col);
        if (v.kind == FormulaValue::Kind::Empty)
            v = {FormulaValue::Kind::Number, 0, {}};
        return v;
    }
    }
    return {};
}

double Workbook::NumberSRC(int s, int row, int col) const
{
    const FormulaValue v = ValueSRC(s, row, col);
    return v.kind == FormulaValue::Kind::Number ? v.number : 0;
}

QString Workbook::FormulaSRC(int s, int row, int col) const
{
    const SheetData& sd = sheet(s);
    auto it = sd.cells.constFind(key(row, col));
    if (it == sd.cells.cend())
        return {};
    switch (it->kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return FormatGeneral(it->number);
    case CellKind::Text:
    case CellKind::Formula: return it->text;
    }
    return {};
}

CellKind Workbook::KindSRC(int s, int row, int col) const
{
    const SheetData& sd = sheet(s);
    auto it = sd.cells.constFind(key(row, col));
    return it == sd.cells.cend() ? CellKind::Empty : it->kind;
}

void Workbook::SetTextSRC(int s, int row, int col, const QString& text)
{
    Cell& c = cellFor(s, row, col);
    c.kind = text.isEmpty() ? CellKind::Empty : CellKind::Text;
    c.text = text;
    c.number = 0;
    pushToEngine(s, row, col, c);
    tidy(sheet(s), row, col);
    emit cellsChanged(s, RangeRef::cell(row, col));
}

void Workbook::SetNumberSRC(int s, int row, int col, double v)
{
    Cell& c = cellFor(s, row, col);
    c.kind = CellKind::Number;
    c.number = std::isfinite(v) ? v : 0;
    c.text.clear();
    pushToEngine(s, row, col, c);
    emit cellsChanged(s, RangeRef::cell(row, col));
}

void Workbook::SetFormulaSRC(int s, int row, int col, const QString& f)
{
    QString t = f.trimmed();
    if (t.startsWith(QLatin1Char('=')))
        t.remove(0, 1);
    Cell& c = cellFor(s, row, col);
    c.kind = t.isEmpty() ? CellKind::Empty : CellKind::Formula;
    c.text = t;
    c.number = 0;
    pushToEngine(s, row, col, c);
    tidy(sheet(s), row, col);
    emit cellsChanged(s, RangeRef::cell(row, col));
}

void Workbook::SetEntryRC(int row, int col, const QString& text)
{
    const QString t = text.trimmed();
    double v = 0;
    if (t.isEmpty())
        SetTextRC(row, col, QString());
    else if (t.startsWith(QLatin1Char('=')) && t.size() > 1)
        SetFormulaRC(row, col, t);
    else if (ParseEntryNumber(t, v))
        SetNumberRC(row, col, v);
    else
        SetTextRC(row, col, text);
}

QVector<CellRef> Workbook::UsedCells() const
{
    return UsedCellsOf(current_);
}

QVector<CellRef> Workbook::UsedCellsOf(int s) const
{
    const SheetData& sd = sheet(s);
    QVector<CellRef> out;
    for (auto it = sd.cells.cbegin(); it != sd.cells.cend(); ++it)
        if (it->kind != CellKind::Empty)
            out << CellRef{int(it.key() >> 32), int(it.key() & 0xffffffff)};
    std::sort(out.begin(), out.end(), [](const CellRef& a, const CellRef& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return out;
}

// ---------------------------------------------------------------- formats

int Workbook::intern(const CellFormat& f)
{
    auto it = formatIndex_.constFind(f);
    if (it != formatIndex_.cend())
        return *it;
    formats_.push_back(f);
    const int i = int(formats_.size()) - 1;
    formatIndex_.insert(f, i);
    return i;
}

int Workbook::TextFlagsSRC(int s, int row, int col) const
{
    const CellFormat& f = FormatSRC(s, row, col);
    int flags = 0;
    switch (f.hAlign) {
    case HAlign::General:
        flags |= KindSRC(s, row, col) == CellKind::Text ? Qt::AlignLeft : Qt::AlignRight;
        if (ValueSRC(s, row, col).isError())
            flags = Qt::AlignHCenter;
        break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
    }
    switch (f.vAlign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    if (f.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

const CellFormat& Workbook::FormatSRC(int s, int row, int col) const
{
    const SheetData& sd = sheet(s);
    auto it = sd.cells.constFind(key(row, col));
    return formats_[it == sd.cells.cend() ? 0 : it->format];
}

template <class Fn> void Workbook::formatRange(const RangeRef& r, Fn fn)
{
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col) {
            Cell& c = cellFor(current_, row, col);
            CellFormat f = formats_[c.format];
            fn(f, row, col);
            c.format = intern(f);
            tidy(cur(), row, col);
        }
    emit cellsChanged(current_, r);
}

template <class Fn> void Workbook::formatSelection(Fn fn)
{
    for (const RangeRef& r : clipped(cur().selection))
        formatRange(r, fn);
}

QString Workbook::NumberFormat() const
{
    return FormatRC(Row(), Col()).numberFormat;
}

void Workbook::SetNumberFormat(const QString& code)
{
    const QString c = code.isEmpty() ? QStringLiteral("General") : code;
    formatSelection([&](CellFormat& f, int, int) { f.numberFormat = c; });
}

void Workbook::SetProtection(bool locked, bool hidden)
{
    formatSelection([&](CellFormat& f, int, int) {
        f.locked = locked;
        f.hidden = hidden;
    });
}

void Workbook::SetPattern(int pattern, BgrColor fg, BgrColor bg)
{
    formatSelection([&](CellFormat& f, int, int) {
        f.pattern = pattern;
        f.patternFg = fg & 0xFFFFFF;
        f.patternBg = bg & 0xFFFFFF;
    });
}

void Workbook::SetAlignment(int h, bool wrap, int v, int orientation)
{
    const HAlign ha = h >= 1 && h <= 6 ? HAlign(h) : HAlign::General;
    const VAlign va = v >= 1 && v <= 3 ? VAlign(v) : VAlign::Bottom;
    formatSelection([&](CellFormat& f, int, int) {
        f.hAlign = ha;
        f.vAlign = va;
        f.wordWrap = wrap;
        f.orientation = orientation;
    });
}

bool Workbook::FontBold() const { return FormatRC(Row(), Col()).bold; }

void Workbook::SetFontBold(bool bold)
{
    formatSelection([&](CellFormat& f, int, int) { f.bold = bold; });
}

void Workbook::ClearRange(int r1, int c1, int r2, int c2, int type)
{
    SheetData& sd = cur();
    const RangeRef r = RangeRef{r1, c1, r2, c2}.normalised();
    const bool contents = type == kClearAll || type == kClearValues;
    const bool formats = type == kClearAll || type == kClearFormats;
    // Walk the stored cells, not the whole range (a range may be the whole sheet).
    QVector<quint64> keys;
    for (auto it = sd.cells.cbegin(); it != sd.cells.cend(); ++it)
        if (r.contains(int(it.key() >> 32), int(it.key() & 0xffffffff)))
            keys << it.key();
    for (quint64 k : keys) {
        const int row = int(k >> 32), col = int(k & 0xffffffff);
        Cell& c = sd.cells[k];
        if (contents && c.kind != CellKind::Empty) {
            c = Cell{CellKind::Empty, 0, QString(), c.format};
            engine_.setEmpty(current_ - 1, row, col);
        }
        if (formats)
            c.format = 0;
        tidy(sd, row, col);
    }
    if (formats) {
        for (auto it = sd.validations.begin(); it != sd.validations.end();)
            it = r.contains(int(it.key() >> 32), int(it.key() & 0xffffffff)) ? sd.validations.erase(it) : std::next(it);
        const auto before = sd.merges.size();
        sd.merges.erase(std::remove_if(sd.merges.begin(), sd.merges.end(), [&](const RangeRef& m) { return m.intersects(r); }),
                        sd.merges.end());
        if (before != sd.merges.size())
            emit layoutChanged(current_);
    }
    emit cellsChanged(current_, r);
}

RangeFormat Workbook::GetCellFormat() const
{
    RangeFormat out;
    const RangeRef r = clipped(cur().selection)[0];
    // Large selections are judged by their active cell alone.
    const bool small = qint64(r.rowCount()) * r.colCount() <= 100000;
    const RangeRef area = small ? r : RangeRef::cell(Row(), Col());
    auto uniform = [&](auto get, auto& slot, const RangeRef& within) {
        bool first = true;
        bool same = true;
        decltype(get(CellFormat())) value{};
        for (int row = within.row1; row <= within.row2 && same; ++row)
            for (int col = within.col1; col <= within.col2 && same; ++col) {
                auto v = get(FormatRC(row, col));
                if (first) {
                    value = v;
                    first = false;
                } else if (!(v == value)) {
                    same = false;
                }
            }
        if (same && !first)
            slot = value;
    };
    uniform([](const CellFormat& f) { return f.numberFormat; }, out.numberFormat, area);
    uniform([](const CellFormat& f) { return f.bold; }, out.bold, area);
    uniform([](const CellFormat& f) { return f.pattern; }, out.pattern, area);
    uniform([](const CellFormat& f) { return f.patternFg; }, out.patternFg, area);
    uniform([](const CellFormat& f) { return f.patternBg; }, out.patternBg, area);
    uniform([](const CellFormat& f) { return f.hAlign; }, out.hAlign, area);
    uniform([](const CellFormat& f) { return f.vAlign; }, out.vAlign, area);
    uniform([](const CellFormat& f) { return f.wordWrap; }, out.wordWrap, area);
    uniform([](const CellFormat& f) { return f.orientation; }, out.orientation, area);
    uniform([](const CellFormat& f) { return f.locked; }, out.locked, area);
    uniform([](const CellFormat& f) { return f.hidden; }, out.hidden, area);
    uniform([](const CellFormat& f) { return f.left; }, out.borderLeft, RangeRef{area.row1, area.col1, area.row2, area.col1});
    uniform([](const CellFormat& f) { return f.right; }, out.borderRight, RangeRef{area.row1, area.col2, area.row2, area.col2});
    uniform([](const CellFormat& f) { return f.top; }, out.borderTop, RangeRef{area.row1, area.col1, area.row1, area.col2});
    uniform([](const CellFormat& f) { return f.bottom; }, out.borderBottom, RangeRef{area.row2, area.col1, area.row2, area.col2});
    if (area.row2 > area.row1)
        uniform([](const CellFormat& f) { return f.bottom; }, out.borderInsideH,
                RangeRef{area.row1, area.col1, area.row2 - 1, area.col2});
    if (area.col2 > area.col1)
        uniform([](const CellFormat& f) { return f.right; }, out.borderInsideV,
                RangeRef{area.row1, area.col1, area.row2, area.col2 - 1});
    const auto m = MergeAt(r.row1, r.col1);
    out.mergeCells = m && *m == r;
    return out;
}

void Workbook::SetCellFormat(const RangeFormat& in)
{
    for (const RangeRef& r : clipped(cur().selection)) {
        formatRange(r, [&](CellFormat& f, int row, int col) {
            if (in.numberFormat) f.numberFormat = *in.numberFormat;
            if (in.bold) f.bold = *in.bold;
            if (in.pattern) f.pattern = *in.pattern;
            if (in.patternFg) f.patternFg = *in.patternFg & 0xFFFFFF;
            if (in.patternBg) f.patternBg = *in.patternBg & 0xFFFFFF;
            if (in.hAlign) f.hAlign = *in.hAlign;
            if (in.vAlign) f.vAlign = *in.vAlign;
            if (in.wordWrap) f.wordWrap = *in.wordWrap;
            if (in.orientation) f.orientation = *in.orientation;
            if (in.locked) f.locked = *in.locked;
            if (in.hidden) f.hidden = *in.hidden;
            // Edges: the outer border on the range's edge, the inner line elsewhere.
            const auto& top = row == r.row1 ? in.borderTop : in.borderInsideH;
            const auto& bottom = row == r.row2 ? in.borderBottom : in.borderInsideH;
            const auto& left = col == r.col1 ? in.borderLeft : in.borderInsideV;
            const auto& right = col == r.col2 ? in.borderRight : in.borderInsideV;
            if (top) f.top = *top;
            if (bottom) f.bottom = *bottom;
            if (left) f.left = *left;
            if (right) f.right = *right;
        });
        if (in.mergeCells)
            setMerged(current_, r, *in.mergeCells);
    }
}

// ---------------------------------------------------------------- merges

void Workbook::setMerged(int s, const RangeRef& r, bool merged)
{
    SheetData& sd = sheet(s);
    sd.merges.erase(std::remove_if(sd.merges.begin(), sd.merges.end(), [&](const RangeRef& m) { return m.intersects(r); }),
                    sd.merges.end());
    if (merged && !r.isSingleCell())
        sd.merges.push_back(r);
    emit layoutChanged(s);
}

QVector<RangeRef> Workbook::MergedRanges() const { return cur().merges; }

std::optional<RangeRef> Workbook::MergeAt(int row, int col) const
{
    for (const RangeRef& m : cur().merges)
        if (m.contains(row, col))
            return m;
    return std::nullopt;
}

// ---------------------------------------------------------------- validation

void Workbook::SetValidationRule(const QString& rule, const QString& text)
{
    setValidation(rule, text, false);
}

void Workbook::AddValidationRule(const QString& rule, const QString& text)
{
    setValidation(rule, text, true);
}

void Workbook::setValidation(const QString& rule, const QString& text, bool add)
{
    SheetData& sd = cur();
    const CellRef anchor = sd.active;
    QString r = rule.trimmed();
    if (r.startsWith(QLatin1Char('=')))
        r.remove(0, 1);
    for (const RangeRef& range : clipped(sd.selection)) {
        for (int row = range.row1; row <= range.row2; ++row)
            for (int col = range.col1; col <= range.col2; ++col) {
                if (r.isEmpty()) {
                    if (!add)
                        sd.validations.remove(key(row, col));
                    continue;
                }
                QVector<Validation>& rules = sd.validations[key(row, col)];
                if (!add)
                    rules.clear();
                rules.push_back(Validation{r, text, anchor.row, anchor.col});
            }
        emit cellsChanged(current_, range);
    }
}

QString Workbook::ValidationRuleRC(int row, int col) const
{
    const QVector<Validation> rules = cur().validations.value(key(row, col));
    return rules.isEmpty() ? QString() : rules.first().rule;
}

QString Workbook::ValidationTextRC(int row, int col) const
{
    const QVector<Validation> rules = cur().validations.value(key(row, col));
    return rules.isEmpty() ? QString() : rules.first().text;
}

QStringList Workbook::ValidationRulesRC(int row, int col) const
{
    QStringList out;
    for (const Validation& v : cur().validations.value(key(row, col)))
        out << v.rule;
    return out;
}

bool Workbook::truthy(const FormulaValue& v) const
{
    return v.kind == FormulaValue::Kind::Number && v.number != 0;
}

QString Workbook::EntryRefusal(int row, int col, const QString& text) const
{
    const SheetData& sd = cur();
    if (!inSheet(sd, row, col))
        return QStringLiteral("单元格 %1 不在表格内！").arg(CellRefText(row, col, false));
    if (sd.protection && FormatRC(row, col).locked)
        return QString::fromUtf16(kLockedCellMessage);
    auto v = sd.validations.constFind(key(row, col));
    const QString t = text.trimmed();
    if (v == sd.validations.cend() || v->isEmpty() || t.isEmpty())
        return {};
    // The entry goes into the formula layer alone, is tested, and the cell's
    // own content goes back.
    const int s = current_ - 1;
    double number = 0;
    if (t.startsWith(QLatin1Char('=')) && t.size() > 1)
        engine_.setFormula(s, row, col, t);
    else if (ParseEntryNumber(t, number))
        engine_.setNumber(s, row, col, number);
    else
        engine_.setText(s, row, col, text);
    QString refusal;
    for (const Validation& rule : *v) {
        if (!truthy(engine_.evaluate(s, rule.anchorRow, rule.anchorCol, row, col, rule.rule))) {
            refusal = rule.text;
            break;
        }
    }
    auto c = sd.cells.constFind(key(row, col));
    pushToEngine(current_, row, col, c == sd.cells.cend() ? Cell() : *c);
    return refusal;
}

bool Workbook::EnterRC(int row, int col, const QString& text, QString* refusal)
{
    const QString why = EntryRefusal(row, col, text);
    if (refusal)
        *refusal = why;
    if (!why.isEmpty())
        return false;
    SetEntryRC(row, col, text);
    return true;
}

} // namespace sds
