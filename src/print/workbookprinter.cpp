/*
 * Lays out each sheet of a workbook on A4 pages and paints them onto a PDF writer or a printer.
 * geometryOf turns a sheet's layout into column edges, row heights, merge lookup and one scale
 * that fits the sheet's width to the page. paginate then cuts the rows into pages by height.
 * paintAll builds every sheet's geometry and pages first, so the page total for the footers is
 * known, then hands each page to PagePainter after a callback has set that page's orientation.
 * WriteWorkbookPdf paints into memory, rewrites the ToUnicode maps in the bytes, and only then
 * saves the file.
 */
#include "print/workbookprinter.h"

#include "print/equivalentideographs.h"
#include "workbook/pagesetup.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <functional>

namespace sds::print {

namespace {

// All four sizes are in page points. Cell and footer fonts are divided by the device scale when
// set, because the painter's scale multiplies them back.
constexpr double kCellFontPt = 9;     // the 12-pixel cell font of the screen
constexpr double kFooterFontPt = 8;
constexpr double kFooterHeightPt = 18;
constexpr double kTextPaddingPt = 2;

QPageSize a4() { return QPageSize(QPageSize::A4); }

QSizeF pagePoints(bool landscape)
{
    return landscape ? QSizeF(kA4HeightPt, kA4WidthPt) : QSizeF(kA4WidthPt, kA4HeightPt);
}

// Where a sheet's rows and columns fall, in points at the sheet's own size.
struct Geometry {
    // A copy of the sheet's layout, kept so that painting can read the title rows and the highest
    // row and column.
    SheetLayout layout;
    QVector<double> colX;   // left edge of column c at colX[c]; colX[maxCol + 1] the right edge
    QVector<double> height; // of row r (0 when hidden)
    double scale = 1;       // sheet points to page points
    bool landscape = false;
    // Every cell of a merged range maps to the whole range, so any cell can find its range in one
    // lookup.
    QHash<quint64, RangeRef> merges; // every cell of a merged range

    // Row in the high 32 bits and column in the low 32, so distinct (row, column) pairs never
    // share a key.
    static quint64 key(int r, int c) { return (quint64(quint32(r)) << 32) | quint32(c); }
    const RangeRef* mergeAt(int r, int c) const
    {
        auto it = merges.constFind(key(r, c));
        return it == merges.cend() ? nullptr : &*it;
    }
    double width(int c) const { return colX[c + 1] - colX[c]; }
};

// colX[0] and height[0] are unused because rows and columns count from 1. Worked example: columns
// of 50, hidden and 100 points give colX 0, 50, 50, 150. The hidden column therefore has width 0,
// and the sheet is 150 points wide.
Geometry geometryOf(const Workbook& book, int sheet)
{
    Geometry g;
    g.layout = book.Layout(sheet);
    const SheetLayout& l = g.layout;
    g.colX.resize(l.maxCol + 2);
    double x = 0;
    for (int c = 1; c <= l.maxCol; ++c) {
        g.colX[c] = x;
        if (!l.hiddenCols.contains(c))
            x += ColWidthPoints(l.colWidth(c));
    }
    g.colX[l.maxCol + 1] = x;
    g.height.resize(l.maxRow + 1);
    for (int r = 1; r <= l.maxRow; ++r)
        g.height[r] = l.hiddenRows.contains(r) ? 0 : RowHeightPoints(l.rowHeight(r));
    g.landscape = PrintsLandscape(l);
    // The scale fits the sheet's total width to the printable width of the page. If the printable
    // width were 300 points, the 150-point sheet above would get scale 2. An empty sheet keeps
    // scale 1, which avoids dividing by zero.
    const double printable = pagePoints(g.landscape).width() - 2 * kPageMarginPt;
    g.scale = x > 0 ? printable / x : 1;
    for (const RangeRef& m : l.merges)
        for (int r = m.row1; r <= m.row2; ++r)
            for (int c = m.col1; c <= m.col2; ++c)
                g.merges.insert(Geometry::key(r, c), m);
    return g;
}

// The room left for rows, expressed in sheet points, so that it compares directly with the row
// heights.
double bodyHeight(const Geometry& g)
{
    return (pagePoints(g.landscape).height() - 2 * kPageMarginPt - kFooterHeightPt) / g.scale;
}

double titleHeight(const Geometry& g)
{
    double h = 0;
    // Adds nothing when the sheet has no title rows (titleRow1 below 1), and ignores title rows
    // beyond the sheet's last row.
    for (int r = g.layout.titleRow1; r >= 1 && r <= g.layout.titleRow2 && r <= g.layout.maxRow; ++r)
        h += g.height[r];
    return h;
}

QVector<PrintedPage> paginate(const Geometry& g, int sheet)
{
    QVector<PrintedPage> pages;
    const double room = bodyHeight(g);
    const double titles = titleHeight(g);
    // The first page starts at row 1 with no rows yet (lastRow 0), and it never repeats titles.
    PrintedPage page{sheet, 1, 0, g.landscape, false};
    double used = 0;
    for (int r = 1; r <= g.layout.maxRow; ++r) {
        const double h = g.height[r];
        // On a continuation page the repeated title rows take their height out of the room.
        const double limit = page.repeatTitles ? room - titles : room;
        // A new page starts only when the current one already holds a row of nonzero height, so a
        // single row taller than the room gets a page of its own. Worked example: with room 100
        // and rows of 40, 40 and 40, rows 1–2 fill page one and row 3 opens page two.
        if (used + h > limit && page.lastRow >= page.firstRow && used > 0) {
            pages << page;
            // The new page starts empty (lastRow = r - 1). It repeats titles only when the sheet
            // has title rows and this row comes after them.
            page = PrintedPage{sheet, r, r - 1, g.landscape, g.layout.titleRow1 > 0 && r > g.layout.titleRow2};
            used = 0;
        }
        used += h;
        page.lastRow = r;
    }
    // The last page is always pushed, so a sheet with no rows still yields one page.
    pages << page;
    return pages;
}

QColor colorOf(BgrColor c)
{
    // The colour is packed blue, green, red from high byte to low. For example, 0x0000FF gives
    // pure red.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QPen penOf(const Border& b)
{
    QPen pen(colorOf(b.color));
    pen.setCapStyle(Qt::SquareCap);
    switch (b.style) {
    case LineStyle::None: pen.setStyle(Qt::NoPen); break;
    case LineStyle::Thin: pen.setWidthF(0.5); break;
    case LineStyle::Medium: pen.setWidthF(1.0); break;
    case LineStyle::Thick: pen.setWidthF(1.5); break;
    case LineStyle::Double: pen.setWidthF(1.5); break;
    case LineStyle::Hair: pen.setWidthF(0.25); break;
    case LineStyle::Dashed:
        pen.setWidthF(0.5);
        pen.setStyle(Qt::DashLine);
        break;
    case LineStyle::Dotted:
        pen.setWidthF(0.5);
        pen.setStyle(Qt::DotLine);
        break;
    }
    return pen;
}

class PagePainter {
public:
    // The bold font is a copy of the regular font, so the two differ only in weight.
    PagePainter(QPainter& p, const Workbook& book, double deviceScale)
        : p_(p), book_(book), deviceScale_(deviceScale), regular_(QString::fromLatin1(kPrintFont))
    {
        regular_.setPointSizeF(kCellFontPt / deviceScale_);
        bold_ = regular_;
        bold_.setBold(true);
    }

    void paint(const Geometry& g, const PrintedPage& page, int number, int total)
    {
        const QSizeF size = pagePoints(page.landscape);
        sheet_ = page.sheet;
        p_.save();
        // The footer is drawn under the device scale alone, before the margin shift and the sheet
        // scale. It therefore keeps its size whatever the sheet's width.
        p_.scale(deviceScale_, deviceScale_);
        footer(size, number, total);
        p_.translate(kPageMarginPt, kPageMarginPt);
        p_.scale(g.scale, g.scale);
        // The rows of the page, top to bottom, with their y.
        QVector<QPair<int, double>> rows;
        double y = 0;
        if (page.repeatTitles)
            for (int r = g.layout.titleRow1; r <= g.layout.titleRow2; ++r) {
                rows.push_back({r, y});
                y += g.height[r];
            }
        for (int r = page.firstRow; r <= page.lastRow; ++r) {
            rows.push_back({r, y});
            y += g.height[r];
        }
        // Lets a row find its neighbour on the page. A title row and the body row after it are
        // adjacent in `rows` without being consecutive sheet rows.
        QHash<int, int> index; // row → position in `rows`
        for (int i = 0; i < rows.size(); ++i)
            index.insert(rows[i].first, i);
        for (int i = 0; i < rows.size(); ++i) {
            const int r = rows[i].first;
            // Hidden rows and columns have zero size and are never drawn.
            if (g.height[r] <= 0)
                continue;
            for (int c = 1; c <= g.layout.maxCol; ++c) {
                if (g.width(c) <= 0)
                    continue;
                const RangeRef* m = g.mergeAt(r, c);
                if (!m) {
                    cell(g, r, c, QRectF(g.colX[c], rows[i].second, g.width(c), g.height[r]), r, c, r, c);
                    continue;
                }
                // A merged range is drawn once, from its first row on the page,
                // over its rows that follow on the page.
                if (c != m->col1 || (r != m->row1 && index.contains(r - 1) && index.value(r - 1) == i - 1 &&
                                     rows[i - 1].first >= m->row1))
                    continue;
                double h = 0;
                int lastRow = r;
                // The height grows over the following page rows while they stay inside the range
                // and consecutive. The painted part therefore ends where the page or the range
                // ends.
                for (int j = i; j < rows.size() && rows[j].first >= m->row1 && rows[j].first <= m->row2 &&
                                (j == i || rows[j].first == rows[j - 1].first + 1);
                     ++j) {
                    h += g.height[rows[j].first];
                    lastRow = rows[j].first;
                }
                const double w = g.colX[m->col2 + 1] - g.colX[m->col1];
                // Fill, text and the top and left borders always come from the range's top-left
                // cell, even on a continuation page. The bottom border comes from the last row
                // that is drawn.
                cell(g, m->row1, m->col1, QRectF(g.colX[m->col1], rows[i].second, w, h), m->row1, m->col1,
                     lastRow == m->row2 ? m->row2 : lastRow, m->col2);
            }
        }
        p_.restore();
    }

private:
    void footer(const QSizeF& size, int number, int total)
    {
        // The footer font is made fresh for each page and is never bold.
        QFont f(QString::fromLatin1(kPrintFont));
        f.setPointSizeF(kFooterFontPt / deviceScale_);
        p_.setFont(f);
        p_.setPen(Qt::black);
        const QRectF box(0, size.height() - kPageMarginPt - kFooterHeightPt + 4, size.width(), kFooterHeightPt);
        p_.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("第 %1 页 共 %2 页").arg(number).arg(total));
    }

    // Draws cell (r, c) of the sheet into `rect`; the borders of a merged
    // range come from its corner cells (rows r..lastRow, columns c..lastCol).
    void cell(const Geometry& g, int r, int c, const QRectF& rect, int r1, int c1, int lastRow, int lastCol)
    {
        Q_UNUSED(g);
        const int sheet = sheet_;
        const CellFormat& f = book_.FormatSRC(sheet, r, c);
        if (f.pattern == kPatternSolid)
            p_.fillRect(rect, colorOf(f.patternFg));
        const QString text = book_.TextSRC(sheet, r, c);
        if (!text.isEmpty()) {
            const int flags = book_.TextFlagsSRC(sheet, r, c);
            // drawText keeps the text within the cell (less its padding).
            p_.setFont(f.bold ? bold_ : regular_);
            p_.setPen(Qt::black);
            // The text rectangle is inset by the padding on the left and right and by one point at
            // the top and bottom. The alignment and wrap flags come from the workbook.
            p_.drawText(rect.adjusted(kTextPaddingPt, 1, -kTextPaddingPt, -1), flags, text);
        }
        const Border left = f.left;
        const Border top = f.top;
        const Border right = book_.FormatSRC(sheet, r1, lastCol).right;
        const Border bottom = book_.FormatSRC(sheet, lastRow, c1).bottom;
        edge(left, rect.topLeft(), rect.bottomLeft());
        edge(top, rect.topLeft(), rect.topRight());
        edge(right, rect.topRight(), rect.bottomRight());
        edge(bottom, rect.bottomLeft(), rect.bottomRight());
    }

    void edge(const Border& b, const QPointF& a, const QPointF& z)
    {
        // An unset border draws nothing, so a neighbouring cell's border is never painted over.
        if (!b.isSet())
            return;
        p_.setPen(penOf(b));
        p_.drawLine(a, z);
    }

    QPainter& p_;
    int sheet_ = 1;
    const Workbook& book_;
    double deviceScale_;
    QFont regular_;
    QFont bold_;
};

// Paints every page onto a device already begun by `p`; `turn` sets the
// device's orientation before a page and starts it.
int paintAll(const Workbook& book, QPainter& p, double deviceScale, const std::function<bool(bool, bool)>& turn)
{
    QVector<Geometry> geometry;
    QVector<PrintedPage> pages;
    for (int s = 1; s <= book.NumSheets(); ++s) {
        geometry << geometryOf(book, s);
        pages += paginate(geometry.back(), s);
    }
    PagePainter painter(p, book, deviceScale);
    for (int i = 0; i < pages.size(); ++i) {
        if (!turn(pages[i].landscape, i == 0))
            return i;
        painter.paint(geometry[pages[i].sheet - 1], pages[i], i + 1, int(pages.size()));
    }
    return int(pages.size());
}

QPageLayout layoutFor(bool landscape)
{
    // Zero margins, because the page margin is applied by the painter's translation, not by the
    // device.
    return QPageLayout(a4(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

} // namespace

// Gives the same pages as paintAll. The writers use it only to set the first page's orientation
// before painting begins.
QVector<PrintedPage> PaginateWorkbook(const Workbook& book)
{
    QVector<PrintedPage> pages;
    for (int s = 1; s <= book.NumSheets(); ++s)
        pages += paginate(geometryOf(book, s), s);
    return pages;
}

int WriteWorkbookPdf(const Workbook& book, const QString& path)
{
    // The PDF is built in memory because the ToUnicode fix needs the whole byte stream before
    // anything reaches the disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QVector<PrintedPage> first = PaginateWorkbook(book);
    int pages = 0;
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Sds"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        // The first page's layout has to be set before begin(). Later pages change the layout in
        // the callback just before newPage().
        writer.setPageLayout(layoutFor(!first.isEmpty() && first.first().landscape));
        QPainter p;
        if (!p.begin(&writer))
            throw SheetError(QStringLiteral("cannot start the PDF of %1").arg(path));
        // The device scale converts points (1/72 inch) into the writer's device units.
        const double deviceScale = writer.resolution() / 72.0;
        pages = paintAll(book, p, deviceScale, [&](bool landscape, bool firstPage) {
            if (firstPage)
                return true;
            writer.setPageLayout(layoutFor(landscape));
            return writer.newPage();
        });
        p.end();
    }
    QByteArray pdf = buffer.data();
    FixToUnicodeRadicals(pdf);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // any earlier file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
        throw SheetError(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
    return pages;
}

int PrintWorkbook(const Workbook& book, QPrinter& printer)
{
    // Full-page mode puts the painter's origin at the paper's corner, matching the zero-margin
    // layout and the margins this code paints itself.
    printer.setFullPage(true);
    const QVector<PrintedPage> first = PaginateWorkbook(book);
    printer.setPageLayout(layoutFor(!first.isEmpty() && first.first().landscape));
    QPainter p;
    // A printer that cannot start gives 0 pages instead of an exception, unlike the PDF path.
    if (!p.begin(&printer))
        return 0;
    const double deviceScale = printer.resolution() / 72.0;
    const int pages = paintAll(book, p, deviceScale, [&](bool landscape, bool firstPage) {
        if (firstPage)
            return true;
        printer.setPageLayout(layoutFor(landscape));
        return printer.newPage();
    });
    p.end();
    return pages;
}

int FixToUnicodeRadicals(QByteArray& pdf)
{
    // The radical-to-ideograph table is built once, on first call.
    static const QHash<char16_t, char16_t> equivalents = [] {
        QHash<char16_t, char16_t> h;
        for (const auto& e : kEquivalentIdeographs)
            h.insert(e.radical, e.ideograph);
        return h;
    }();
    int changed = 0;
    // Rewrites the destination code of four hex digits at `at` ("<XXXX>").
    auto rewrite = [&](qsizetype at) {
        // Only a four-digit code closed by '>' is rewritten, so a longer, multi-character
        // destination is left alone. The hex may be in either case, and it is written back in
        // uppercase with the same length, so the PDF's byte offsets stay valid.
        if (at + 5 >= pdf.size() || pdf[at + 5] != '>')
            return;
        bool ok = false;
        const char16_t code = char16_t(pdf.mid(at + 1, 4).toUShort(&ok, 16));
        auto it = ok ? equivalents.constFind(code) : equivalents.cend();
        if (it == equivalents.cend())
            return;
        pdf.replace(at + 1, 4, QByteArray::number(uint(*it), 16).rightJustified(4, '0').toUpper());
        ++changed;
    };
    // The hex strings of [from, to): their positions.
    auto tokens = [&](qsizetype from, qsizetype to) {
        QVector<qsizetype> at;
        // Every '<' in the span counts as a token start, so `tokens` returns positions in file
        // order.
        for (qsizetype i = pdf.indexOf('<', from); i >= 0 && i < to; i = pdf.indexOf('<', i + 1))
            at << i;
        return at;
    };
    // Each ToUnicode map: "beginbfchar" lists source and destination; in
    // "beginbfrange" a range of one code, or an array, names destinations
    // one by one (a longer range counts up from its first destination and
    // cannot be rewritten in place).
    for (qsizetype from = pdf.indexOf("begincmap"); from >= 0; from = pdf.indexOf("begincmap", from + 1)) {
        const qsizetype end = pdf.indexOf("endcmap", from);
        if (end < 0)
            break;
        for (qsizetype b = pdf.indexOf("beginbfchar", from); b >= 0 && b < end; b = pdf.indexOf("beginbfchar", b + 1)) {
            const QVector<qsizetype> at = tokens(b, pdf.indexOf("endbfchar", b));
            // In bfchar the tokens alternate source and destination, so the odd positions 1, 3, 5
            // … are the destinations.
            for (int i = 1; i < at.size(); i += 2)
                rewrite(at[i]);
        }
        for (qsizetype b = pdf.indexOf("beginbfrange", from); b >= 0 && b < end; b = pdf.indexOf("beginbfrange", b + 1)) {
            const qsizetype stop = pdf.indexOf("endbfrange", b);
            qsizetype line = b;
            while ((line = pdf.indexOf('\n', line + 1)) >= 0 && line < stop) {
                const qsizetype next = pdf.indexOf('\n', line + 1);
                const QVector<qsizetype> at = tokens(line, next < 0 ? stop : std::min(next, stop));
                // A bfrange line needs a low code, a high code and at least one destination.
                // Shorter lines are skipped.
                if (at.size() < 3)
                    continue;
                // An array is recognised by a '[' between the high code and the first destination.
                // A single-code range is one whose first six bytes ("<XXXX>") are equal in the low
                // and high tokens.
                const bool array = pdf.indexOf('[', at[1]) >= 0 && pdf.indexOf('[', at[1]) < at[2];
                if (array || pdf.mid(at[0], 6) == pdf.mid(at[1], 6))
                    for (int i = 2; i < at.size(); ++i)
                        rewrite(at[i]);
            }
        }
        // Searching for the next map resumes after this map's end, so a map is never scanned
        // twice.
        from = end;
    }
    return changed;
}

} // namespace sds::print
