/*
 * Lays printed tables out on workbook sheets from their JSON descriptions. BuildWorkbook sizes the
 * book and hands each table to LayOutSheet, which sends code "06" to layOutOverseas, "11" to
 * layOutInvestments and every other code to layOutLines. Each of these sets column widths first,
 * then calls layOutHead, then lays out the body, then the TBSJ field. The order matters because
 * layOutHead measures spans of the widths already set to place the units and size rows. The Sheet
 * wrapper turns a Box into a RangeFormat on the current selection, and it only ever raises row
 * heights.
 */
#include "layout.h"

#include "workbook/numberformat.h"
#include "workbook/pagesetup.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace sds::rptgen {

namespace {

// Widths in characters (a digit of the cell font); a CJK character is 12
// pixels wide against a digit's 7.
constexpr double kPortraitChars = 100;
// Page budgets in characters, portrait and landscape, that lineTableWidths shares among the lead,
// label and value columns.
constexpr double kLandscapeChars = 148;
constexpr double kLineNoWidth = 5;
constexpr double kCategoryWidth = 4.8;
constexpr double kLabelMin = 28;
constexpr double kLabelMax = 56;
constexpr int kDefaultRowTwips = 300; // 20 pixels
constexpr int kTitleRowTwips = 540;   // 36 pixels
// Height of one wrapped text line in pixels; heightFor converts it to twips at 15 per pixel.
constexpr int kLinePixels = 18;

// Printed in total-row cells that are not summed.
const QString kDash = QStringLiteral("——");

// Width of `t` in digit widths: any code point at or above U+2E80 counts 12/7, about 1.71. So a
// two-character CJK word measures about 3.43, and "abc" measures 3.
double textChars(const QString& t)
{
    double w = 0;
    for (QChar c : t)
        w += c.unicode() >= 0x2E80 ? 12.0 / 7.0 : 1.0;
    return w;
}

// Column widths are kept in 1/256 of a character, so 15 characters become 3840 units.
int toUnits(double chars) { return int(std::lround(chars * 256)); }

Border thin() { return {LineStyle::Thin, 0}; }

// A cell style preset; an empty numberFormat leaves the cell's format as it is.
struct Box {
    bool bold = false;
    HAlign h = HAlign::General;
    VAlign v = VAlign::Center;
    bool wrap = false;
    bool borders = true;
    QString numberFormat;
};

class Sheet {
public:
    // Selects sheet `s` at construction, so every later RC call on `b_` writes to it.
    Sheet(Workbook& b, int s) : b_(b) { b_.SetSheet(s); }

    // Formats rows r1..r2, columns c1..c2 (merged when `merge`).
    void format(int r1, int c1, int r2, int c2, const Box& box, bool merge = false)
    {
        // SetCellFormat applies to the current selection, so the selection must be set first.
        b_.SetSelection(r1, c1, r2, c2);
        RangeFormat f;
        f.bold = box.bold;
        f.hAlign = box.h;
        f.vAlign = box.v;
        f.wordWrap = box.wrap;
        if (!box.numberFormat.isEmpty())
            f.numberFormat = box.numberFormat;
        if (box.borders) {
            f.borderLeft = f.borderTop = f.borderRight = f.borderBottom = thin();
            f.borderInsideH = f.borderInsideV = thin();
        }
        if (merge)
            f.mergeCells = true;
        b_.SetCellFormat(f);
    }
    void text(int r, int c, const QString& t) { b_.SetTextRC(r, c, t); }
    void number(int r, int c, double v) { b_.SetNumberRC(r, c, v); }
    void formula(int r, int c, const QString& f) { b_.SetFormulaRC(r, c, f); }
    void width(int c, double chars) { b_.SetColWidth(c, c, toUnits(chars), false); }
    // Reads a width back in characters, so spans can be measured from widths set earlier.
    double width(int c) const { return b_.ColWidth(c) / 256.0; }
    // Keeps the larger of `twips` and the row's current height, so several cells on one row leave
    // the tallest need in place.
    void height(int r, int twips) { b_.SetRowHeight(r, r, std::max(twips, b_.RowHeight(r)), false); }
    // The height `t` needs in a cell of `chars` width, wrapped.
    static int heightFor(const QString& t, double chars, int extraPx = 6)
    {
        // One character of each cell is kept as margin. A 40-character label in a 28-character
        // column needs ceil(40/27) = 2 lines, which is (2*18+6)*15 = 630 twips; short text never
        // drops below 300.
        const int lines = std::max(1, int(std::ceil(textChars(t) / std::max(1.0, chars - 1))));
        return std::max(kDefaultRowTwips, (lines * kLinePixels + extraPx) * 15);
    }
    double spanWidth(int c1, int c2) const
    {
        // Sum of columns c1..c2 inclusive; 0 when c2 < c1.
        double w = 0;
        for (int c = c1; c <= c2; ++c)
            w += width(c);
        return w;
    }
    void hide(int r) { b_.SetRowHidden(r, true); }
    Workbook& book() { return b_; }

private:
    Workbook& b_;
};

struct Columns {
    // Index 0 holds column 1.
    QVector<double> widths; // from column 1
    bool landscape = false;
};

// Column widths of a table of lines: `lead` fixed columns before the label
// column, the label column, `n` value columns.
Columns lineTableWidths(const QVector<double>& lead, int n, double labelNeeded)
{
    double fixed = 0;
    for (double w : lead)
        fixed += w;
    // A single value column is 22 wide, and several are 15 each.
    double value = n == 1 ? 22 : 15;
    Columns out;
    double portraitValue = std::min(value, (kPortraitChars - fixed - kLabelMin) / n);
    // Portrait holds if each value column can keep 13 characters with at least 28 left for the
    // label. With lead {4.8, 5} and 3 values, min(15, (100-9.8-28)/3) = 15 stays portrait. With 8
    // values, 7.78 switches to landscape at max(11, min(15, (148-9.8-12)/8)) = 15.
    if (portraitValue >= 13) {
        value = portraitValue;
    } else {
        out.landscape = true;
        value = std::max(11.0, std::min(15.0, (kLandscapeChars - fixed - 12) / n));
    }
    const double room = (out.landscape ? kLandscapeChars : kPortraitChars) - fixed - n * value;
    const double label = std::clamp(std::max(labelNeeded, room), 10.0, kLabelMax);
    out.widths = lead;
    // Because `label` is never below `room` when room lies within 10..56, the label column gets
    // the room left over, kept within 10..56. In the portrait example that is 100-9.8-45 = 45.2.
    out.widths << std::min(label, std::max(10.0, room));
    for (int i = 0; i < n; ++i)
        out.widths << value;
    return out;
}

// Presets in field order: bold, horizontal, vertical, wrap, borders, number format. The head rows
// (title, fields, units) have no borders.
const Box kTitle{true, HAlign::Center, VAlign::Center, true, false, {}};
const Box kField{false, HAlign::Left, VAlign::Center, true, false, {}};
const Box kUnits{false, HAlign::Right, VAlign::Center, true, false, {}};
const Box kHeading{true, HAlign::Center, VAlign::Center, true, true, {}};
const Box kCentred{false, HAlign::Center, VAlign::Center, true, true, {}};
const Box kLabel{false, HAlign::Left, VAlign::Center, true, true, {}};
const Box kAmount{false, HAlign::General, VAlign::Center, false, true, QString::fromLatin1(kAmountFormat)};
const Box kWhole{false, HAlign::Center, VAlign::Center, false, true, QStringLiteral("0")};
const Box kGeneral{false, HAlign::General, VAlign::Center, false, true, QStringLiteral("General")};

// The number format of a value cell: years, useful lives and the head count
// are not amounts.
Box valueBox(const QString& table, int v, int line)
{
    // A few value columns get whole-number or General formats instead of the amount format; they
    // are chosen by table name, value index `v`, or line number.
    if (table == QLatin1String("tSdsRtnsFB4") && v == 1)
        return kWhole;
    if (table == QLatin1String("tSdsRtnsFB5") && line == 45)
        return kWhole;
    if (table == QLatin1String("tSdsRtnsFB9") && (v == 3 || v == 4))
        return kGeneral;
    return kAmount;
}

// Title, units, header fields and headings: what every table has above its lines.
void layOutHead(Sheet& sh, const QJsonObject& t, int columns)
{
    const QString number = t.value(QStringLiteral("number")).toString();
    const QString title = t.value(QStringLiteral("title")).toString();
    sh.format(1, 1, 1, columns, kTitle, true);
    // Number and title are joined by an ideographic space; a table without a number shows its
    // title alone.
    sh.text(1, 1, number.isEmpty() ? title : number + QStringLiteral("　") + title);
    sh.height(1, kTitleRowTwips);

    // The units take as many columns from the right as their text needs,
    // leaving the period room on its left; else they wrap.
    const QString units = t.value(QStringLiteral("units")).toString();
    const double unitsNeeded = textChars(units) + 1;
    // The period's room is measured on a sample period string, plus one character of margin.
    const double periodNeeded = textChars(QStringLiteral("税款所属期间: 2010年10月1日至2010年12月31日")) + 1;
    int unitsFrom = columns;
    // Widens the units one column leftward while they don't fit and columns 1..unitsFrom-2 still
    // hold the period. It stops at column 3 at the latest. With 8 columns of 15 and units needing
    // 10, the units stay in column 8 alone.
    while (unitsFrom > 2 && sh.spanWidth(unitsFrom, columns) < unitsNeeded &&
           sh.spanWidth(1, unitsFrom - 2) >= periodNeeded)
        --unitsFrom;
    // Units that still don't fit get a two-line row 2: 2*18*15+90 = 630 twips.
    if (sh.spanWidth(unitsFrom, columns) < unitsNeeded)
        sh.height(2, 2 * kLinePixels * 15 + 90);
    // NSRSBH is located first so that an NSRMC field on the same row can stop just before it.
    int nsrsbhRow = 0, nsrsbhCol = 0;
    for (const QJsonValue& f : t.value(QStringLiteral("fields")).toArray())
        if (f[QStringLiteral("name")].toString() == QLatin1String("NSRSBH")) {
            nsrsbhRow = f[QStringLiteral("row")].toInt();
            nsrsbhCol = f[QStringLiteral("col")].toInt();
        }
    for (const QJsonValue& f : t.value(QStringLiteral("fields")).toArray()) {
        const QString name = f[QStringLiteral("name")].toString();
        const int r = f[QStringLiteral("row")].toInt(), c = f[QStringLiteral("col")].toInt();
        // Fields merge up to the last column by default. SQ stops before the units, and NSRMC
        // stops before NSRSBH when they share a row.
        int last = columns;
        if (name == QLatin1String("SQ"))
            last = unitsFrom - 1;
        else if (name == QLatin1String("NSRMC") && nsrsbhRow == r)
            last = nsrsbhCol - 1;
        sh.format(r, c, r, last, kField, true);
        // An NSRSBH cell narrower than 34 characters gets room for two lines.
        if (name == QLatin1String("NSRSBH") && sh.spanWidth(c, last) < 34)
            sh.height(r, 2 * kLinePixels * 15 + 90);
    }
    sh.format(2, unitsFrom, 2, columns, kUnits, true);
    sh.text(2, unitsFrom, units);

    // The range of heading rows repeated as print titles; `first` stays 0 until a heading is seen.
    int first = 0, last = 0;
    for (const QJsonValue& h : t.value(QStringLiteral("headings")).toArray()) {
        const int r = h[QStringLiteral("row")].toInt(), c = h[QStringLiteral("col")].toInt();
        const int rows = h[QStringLiteral("rows")].toInt(1), cols = h[QStringLiteral("cols")].toInt(1);
        const QString text = h[QStringLiteral("text")].toString();
        // Merged only when the heading spans more than one cell.
        sh.format(r, c, r + rows - 1, c + cols - 1, kHeading, rows > 1 || cols > 1);
        if (!text.isEmpty())
            sh.text(r, c, text);
        // A heading of one row sets that row's height; a taller one its last row's.
        const int need = Sheet::heightFor(text, sh.spanWidth(c, c + cols - 1));
        if (rows == 1)
            sh.height(r, need);
        else
            sh.height(r + rows - 1, need - (rows - 1) * kDefaultRowTwips);
        first = first ? std::min(first, r) : r;
        last = std::max(last, r + rows - 1);
    }
    // A table without headings gets no print titles.
    if (first)
        sh.book().SetPrintTitleRows(first, last);
}

void layOutTbsj(Sheet& sh, const QJsonObject& t, int columns)
{
    // Each TBSJ field merges from its column to the last one; it is laid out after the body.
    for (const QJsonValue& f : t.value(QStringLiteral("fields")).toArray())
        if (f[QStringLiteral("name")].toString() == QLatin1String("TBSJ")) {
            const int r = f[QStringLiteral("row")].toInt();
            sh.format(r, f[QStringLiteral("col")].toInt(), r, columns, kField, true);
        }
}

// A table of printed lines (the main table, the fixed schedules, the prepayment table).
void layOutLines(Sheet& sh, const QJsonObject& t)
{
    const QString table = t.value(QStringLiteral("table")).toString();
    const int columns = t.value(QStringLiteral("columns")).toInt();
    const QJsonArray lines = t.value(QStringLiteral("lines")).toArray();
    const QJsonArray sections = t.value(QStringLiteral("sections")).toArray();
    // The leftmost value cell over all lines decides the layout. The label goes just left of it,
    // the line number left of that, and any earlier columns are category columns 4.8 wide. For
    // example, a first value in column 3 gives label column 2, line column 1 and lead {5}. A table
    // with no cells keeps `columns`.
    int firstValueCol = columns;
    double labelNeeded = 0;
    for (const QJsonValue& l : lines) {
        for (const QJsonValue& c : l[QStringLiteral("cells")].toArray())
            firstValueCol = std::min(firstValueCol, c[QStringLiteral("col")].toInt());
        labelNeeded = std::max(labelNeeded, textChars(l[QStringLiteral("label")].toString()) + 2);
    }
    const int labelCol = firstValueCol - 1;
    const int lineCol = labelCol - 1;
    QVector<double> lead;
    for (int c = 1; c < labelCol; ++c)
        lead << (c == lineCol ? kLineNoWidth : kCategoryWidth);
    const Columns cols = lineTableWidths(lead, columns - labelCol, labelNeeded);
    // Widths go in before layOutHead, which measures spans of them.
    for (int c = 1; c <= columns; ++c)
        sh.width(c, cols.widths[c - 1]);

    layOutHead(sh, t, columns);
    for (const QJsonValue& s : sections) {
        const int r1 = s[QStringLiteral("firstRow")].toInt(), r2 = s[QStringLiteral("lastRow")].toInt();
        // Each section's text is merged down column 1 across its rows.
        sh.format(r1, 1, r2, 1, kCentred, true);
        sh.text(r1, 1, s[QStringLiteral("text")].toString());
    }
    for (const QJsonValue& l : lines) {
        const int r = l[QStringLiteral("row")].toInt();
        sh.format(r, lineCol, r, lineCol, kCentred);
        sh.number(r, lineCol, l[QStringLiteral("line")].toInt());
        const QString label = l[QStringLiteral("label")].toString();
        sh.format(r, labelCol, r, labelCol, kLabel);
        sh.text(r, labelCol, label);
        // The row grows to fit the label wrapped in the label column.
        sh.height(r, Sheet::heightFor(label, sh.width(labelCol)));
        for (const QJsonValue& c : l[QStringLiteral("cells")].toArray()) {
            const int col = c[QStringLiteral("col")].toInt();
            // A cell with a text is printed centred as it stands and gets no value format or
            // formula.
            if (c.toObject().contains(QStringLiteral("text"))) {
                sh.format(r, col, r, col, kCentred);
                sh.text(r, col, c[QStringLiteral("text")].toString());
                continue;
            }
            sh.format(r, col, r, col, valueBox(table, c[QStringLiteral("v")].toInt(), l[QStringLiteral("line")].toInt()));
            const QString f = c[QStringLiteral("formula")].toString();
            // Only computed cells get a formula; the others are left blank for entry.
            if (!f.isEmpty())
                sh.formula(r, col, f);
        }
    }
    layOutTbsj(sh, t, columns);
}

// One block of list rows: `rows` rows from `first`, `shown` of them visible.
struct ListBlock {
    int first;
    int rows;
    int shown;
};

// Each row gets a label cell and amount cells. Rows from first+shown on are hidden: first 10, rows
// 5, shown 3 hides rows 13 and 14.
void layOutListRows(Sheet& sh, const ListBlock& b, int textCol, int firstValue, int lastValue)
{
    for (int r = b.first; r < b.first + b.rows; ++r) {
        sh.format(r, textCol, r, textCol, kLabel);
        sh.format(r, firstValue, r, lastValue, kAmount);
        if (r >= b.first + b.shown)
            sh.hide(r);
    }
}

void layOutTotalRow(Sheet& sh, int row, int firstValue, int lastValue, int from, int to, const QSet<int>& noTotal)
{
    // "合计" is merged across every column before the values.
    sh.format(row, 1, row, firstValue - 1, kCentred, true);
    sh.text(row, 1, QStringLiteral("合计"));
    for (int c = firstValue; c <= lastValue; ++c) {
        if (noTotal.contains(c)) {
            sh.format(row, c, row, c, kCentred);
            sh.text(row, c, kDash);
            continue;
        }
        sh.format(row, c, row, c, kAmount);
        const QString col = ColumnName(c);
        // Sums the column over rows from..to: with from 8 and to 20 it is SUM(X8:X20), where X is
        // ColumnName(c).
        sh.formula(row, c, QStringLiteral("SUM(%1%2:%1%3)").arg(col).arg(from).arg(to));
    }
}

// Schedule 6: a block of direct and one of indirect credits by country, and their total.
void layOutOverseas(Sheet& sh, const QJsonObject& t)
{
    const int columns = t.value(QStringLiteral("columns")).toInt();
    sh.width(1, 5);
    sh.width(2, 10);
    for (int c = 3; c <= columns; ++c)
        sh.width(c, 11.5);
    layOutHead(sh, t, columns);
    const QJsonArray blocks = t.value(QStringLiteral("blocks")).toArray();
    // `from` is the first list row of the first block and `to` the last row of the latest block,
    // so the total spans both blocks and any rows between them.
    int from = 0, to = 0;
    for (const QJsonValue& b : blocks) {
        if (b.toObject().contains(QStringLiteral("firstRow"))) {
            const ListBlock lb{b[QStringLiteral("firstRow")].toInt(), b[QStringLiteral("rows")].toInt(),
                               b[QStringLiteral("shown")].toInt()};
            for (int r = lb.first; r < lb.first + lb.rows; ++r)
                sh.format(r, 1, r, 1, kCentred);
            // Every row of the block is centred first; the block's text is then merged only across
            // its shown rows.
            sh.format(lb.first, 1, lb.first + lb.shown - 1, 1, kCentred, true);
            sh.text(lb.first, 1, b[QStringLiteral("text")].toString());
            layOutListRows(sh, lb, 2, 3, columns);
            from = from ? from : lb.first;
            to = lb.first + lb.rows - 1;
        } else {
            // The tax rate is not added up.
            layOutTotalRow(sh, b[QStringLiteral("row")].toInt(), 3, columns, from, to, {10});
        }
    }
    layOutTbsj(sh, t, columns);
}

// Schedule 11: the investees, their total, and the investment-loss supplement.
void layOutInvestments(Sheet& sh, const QJsonObject& t)
{
    const int columns = t.value(QStringLiteral("columns")).toInt();
    sh.width(1, kLineNoWidth);
    sh.width(2, 14);
    for (int c = 3; c <= columns; ++c)
        sh.width(c, 11.5);
    layOutHead(sh, t, columns);
    const QJsonArray blocks = t.value(QStringLiteral("blocks")).toArray();
    const QJsonArray labels = t.value(QStringLiteral("labels")).toArray();
    int from = 0, to = 0;
    for (const QJsonValue& b : blocks) {
        const QJsonObject o = b.toObject();
        if (o.contains(QStringLiteral("headerRow"))) {
            const int header = o.value(QStringLiteral("headerRow")).toInt();
            const int first = o.value(QStringLiteral("firstRow")).toInt();
            const int total = o.value(QStringLiteral("totalRow")).toInt();
            QVector<int> starts;
            QStringList texts;
            for (const QJsonValue& h : o.value(QStringLiteral("headings")).toArray()) {
                starts << h[QStringLiteral("col")].toInt();
                texts << h[QStringLiteral("text")].toString();
            }
            // Heading columns end before column 12, which holds the remarks.
            const int remarksCol = 12;
            // Caption row just above the header: bold, left-aligned, unbordered and merged up to
            // column 11.
            sh.format(header - 1, 1, header - 1, remarksCol - 1, Box{true, HAlign::Left, VAlign::Center, false, false, {}},
                      true);
            sh.text(header - 1, 1, o.value(QStringLiteral("text")).toString());
            sh.format(header, 1, header, 1, kHeading);
            sh.text(header, 1, QStringLiteral("行次"));
            // "项目" spans from column 2 to just before the first heading; with no headings it falls
            // back to column 2 alone.
            sh.format(header, 2, header, starts.value(0, 3) - 1, kHeading, true);
            sh.text(header, 2, QStringLiteral("项目"));
            // Each heading runs up to the column before the next heading, and the last one up to
            // column 11.
            auto lastCol = [&](int i) { return i + 1 < starts.size() ? starts[i + 1] - 1 : remarksCol - 1; };
            for (int i = 0; i < starts.size(); ++i) {
                sh.format(header, starts[i], header, lastCol(i), kHeading, lastCol(i) > starts[i]);
                sh.text(header, starts[i], texts[i]);
                sh.height(header, Sheet::heightFor(texts[i], sh.spanWidth(starts[i], lastCol(i))));
            }
            // The years' rows, then the total row: its label runs up to the
            // column of this year's cover, the only figure it carries.
            const int coverIndex = 3;
            for (int r = first; r <= total; ++r) {
                const bool isTotal = r == total;
                // The total row formats only from the fourth heading on: an amount cell under the
                // cover heading, centred cells after it. Other rows get whole numbers under the
                // first heading and amounts elsewhere.
                for (int i = isTotal ? coverIndex : 0; i < starts.size(); ++i) {
                    const Box& box = isTotal ? (i == coverIndex ? kAmount : kCentred) : (i == 0 ? kWhole : kAmount);
                    sh.format(r, starts[i], r, lastCol(i), box, lastCol(i) > starts[i]);
                }
                const int j = r - first;
                sh.format(r, 1, r, 1, kCentred);
                sh.number(r, 1, j + 1);
                // Row j takes label j, and rows past the end of `labels` repeat the last one.
                const QString label = labels.at(std::min(j, int(labels.size()) - 1)).toString();
                // The total row's label runs to just before the cover heading, or to column 6
                // without one; other labels run to just before the first heading, or to column 2.
                const int labelEnd = (isTotal ? starts.value(coverIndex, 7) : starts.value(0, 3)) - 1;
                sh.format(r, 2, r, labelEnd, kLabel, labelEnd > 2);
                sh.text(r, 2, label);
                sh.height(r, Sheet::heightFor(label, sh.spanWidth(2, labelEnd)));
            }
            // One merged, top-aligned remarks cell covers columns 12..columns from the header row
            // down to the total row.
            sh.format(header, remarksCol, total, columns, Box{false, HAlign::Left, VAlign::Top, true, true, {}}, true);
            sh.text(header, remarksCol, QStringLiteral("备注："));
        } else if (o.contains(QStringLiteral("firstRow"))) {
            const ListBlock lb{o.value(QStringLiteral("firstRow")).toInt(), o.value(QStringLiteral("rows")).toInt(),
                               o.value(QStringLiteral("shown")).toInt()};
            for (int r = lb.first; r < lb.first + lb.rows; ++r) {
                sh.format(r, 1, r, 1, kCentred);
                sh.number(r, 1, r - lb.first + 1);
            }
            layOutListRows(sh, lb, 2, 3, columns);
            // Here the total sums only this block's rows, since `from` is reset for each block.
            from = lb.first;
            to = lb.first + lb.rows - 1;
        } else {
            layOutTotalRow(sh, o.value(QStringLiteral("row")).toInt(), 3, columns, from, to, {});
        }
    }
    layOutTbsj(sh, t, columns);
}

} // namespace

void LayOutSheet(Workbook& book, int sheet, const QJsonObject& table)
{
    book.SetSheet(sheet);
    book.SetSheetName(sheet, table.value(QStringLiteral("name")).toString());
    book.SetRowHeight(1, 1, kDefaultRowTwips, true);
    Sheet sh(book, sheet);
    const QString code = table.value(QStringLiteral("code")).toString();
    if (code == QLatin1String("06"))
        layOutOverseas(sh, table);
    else if (code == QLatin1String("11"))
        layOutInvestments(sh, table);
    else
        layOutLines(sh, table);
    // Leaves a single cell at row 1, column 1 selected after the many range selections.
    book.SetSelection(1, 1, 1, 1);
}

void BuildWorkbook(Workbook& book, const QJsonArray& tables)
{
    // Sheets are numbered from 1, and sheet 1 is selected again at the end.
    book.SetNumSheets(int(tables.size()));
    for (int i = 0; i < tables.size(); ++i)
        LayOutSheet(book, i + 1, tables[i].toObject());
    book.SetSheet(1);
}

} // namespace sds::rptgen
