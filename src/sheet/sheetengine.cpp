/*
 * Builds an item's entry sheet on the workbook model from the organisation database. InitItemGrid
 * sizes, borders and merges the sheet from the tSdsItemGrid row. ShowItemGridRows hides rows whose
 * return items are switched off. FillItemGrid writes each template cell with the current return's
 * stored value, its validation rules, protection and format. LoadItemGrid runs these in that
 * order, with protection lifted in between and restored on every exit. Each operation leases a
 * data module inside a scope and reuses its shared public query, closing it first; the other
 * functions read tip texts or rewrite one entry of the stored column-width list.
 */
#include "sheet/sheetengine.h"

#include "core/money.h"
#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "workbook/numberformat.h"
#include "store/connection.h"
#include "store/query.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace sds {

namespace {

// A flag column: -1 (or any non-zero number) is true; null is false.
bool flag(const QVariant& v)
{
    // Null is checked first so that it never reaches the conversions below.
    if (v.isNull())
        return false;
    bool ok = false;
    // The numeric reading comes first, so texts such as "-1" or "0" count by their number; only a
    // value that does not convert to an integer falls back to QVariant's boolean conversion.
    const int n = v.toInt(&ok);
    if (ok)
        return n != 0;
    return v.toBool();
}

// Resets the caller's initialising flag however the operation ends.
class FlagGuard {
public:
    // The guard holds a reference, so the caller's flag must outlive it; it is set here and
    // cleared in the destructor.
    explicit FlagGuard(bool& f) : f_(f) { f_ = true; }
    ~FlagGuard() { f_ = false; }

private:
    bool& f_;
};

// Parses one entry of a stored list; an entry that toInt rejects, such as "12a", throws SheetError
// naming the list and the item, which ends InitItemGrid partway.
int listInteger(const QString& entry, const QString& what, const QString& itemCode)
{
    bool ok = false;
    const int n = entry.toInt(&ok);
    if (!ok)
        throw SheetError(QStringLiteral("'%1' in %2 of item %3 is not an integer").arg(entry, what, itemCode));
    return n;
}

// An entry as the stored list writes it: quoted when it holds a space, a
// comma or a quote and is not quoted already.
QString listEntry(const QString& e)
{
    // Already quoted means at least two characters that start and end with the same quote mark,
    // e.g. "a b" or 'a b'; a lone quote mark does not count as quoted.
    const bool quoted = e.size() >= 2 && (e.front() == QLatin1Char('"') || e.front() == QLatin1Char('\'')) &&
                        e.back() == e.front();
    if (quoted || !(e.contains(QLatin1Char(' ')) || e.contains(QLatin1Char(',')) || e.contains(QLatin1Char('"')) ||
                    e.contains(QLatin1Char('\''))))
        return e;
    QString inner = e;
    // Inner double quotes are doubled before wrapping, so the entry a,"b is stored as "a,""b".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

Query& openQuery(TIEqDm& dm)
{
    // Every statement in this file goes through the module's one public query, closed before new
    // text is added so that the previous statement does not carry over.
    Query& q = dm.PubQry();
    q.Close();
    return q;
}

void open(Query& q)
{
    // The text of each statement is written to the debug log before it runs.
    DebugLog(q.text());
    q.Open();
}

// Opens the query and takes the ItemTipText of its first row; false, and
// `text` untouched, when it has none.
bool firstTipText(Query& q, QString& text)
{
    open(q);
    if (q.IsEmpty())
        return false;
    q.First();
    text = q.TextField(QStringLiteral("ItemTipText"));
    return true;
}

struct CellRule {
    QString rule;
    QString text;
};

// The validation rules of the item's own cells (tSdsItemValidRule), by cell,
// in RuleNum order. A database made before the table existed has none.
QMap<std::pair<int, int>, QVector<CellRule>> cellRules(TIEqDm& dm, const QString& itemCode)
{
    QMap<std::pair<int, int>, QVector<CellRule>> out;
    // The table list is checked first, so a database lacking tSdsItemValidRule yields no rules
    // instead of a failed query; the name match ignores case.
    const QStringList tables = dm.ADOConnectionEq().db().tables();
    const bool present = std::any_of(tables.cbegin(), tables.cend(), [](const QString& t) {
        return t.compare(QLatin1String("tSdsItemValidRule"), Qt::CaseInsensitive) == 0;
    });
    if (!present)
        return out;
    Query& q = openQuery(dm);
    q.add(QStringLiteral(" select CRow, CCol, ValidRule, ValidText from tSdsItemValidRule where ItemCode = ? "));
    q.add(QStringLiteral(" order by CRow, CCol, RuleNum "));
    q.bind(itemCode);
    open(q);
    // Blank rules are skipped. The others are grouped under their (row, column) key in the order
    // the query returns them, so RuleNum order holds within each cell.
    for (q.First(); !q.Eof(); q.Next()) {
        const QString rule = q.TextField(QStringLiteral("ValidRule")).trimmed();
        if (!rule.isEmpty())
            out[{q.IntField(QStringLiteral("CRow")), q.IntField(QStringLiteral("CCol"))}].push_back(
                {rule, q.TextField(QStringLiteral("ValidText"))});
    }
    return out;
}

} // namespace

bool InitItemGrid(const QString& itemCode, Workbook& grid, bool& initialising)
{
    // The flag is set for the whole body; the destructor clears it on the early return for a
    // missing layout row and on a thrown SheetError alike.
    FlagGuard guard(initialising);
    QString colWidth, hideCols, mergeCells;
    int rowNum = 0, colNum = 0, headHeight = 0, rowHeight = 0;
    BgrColor border = 0;
    {
        // The lease lives only in this block, so the module goes back to the pool before the sheet
        // is formatted.
        DmLease dm = DmLease::org();
        Query& q = openQuery(*dm);
        q.add(QStringLiteral(" select RowNum, ColNum, HeadHeight, RowHeight, BorderColor, ColWidth, HideCols, MergeCells "));
        q.add(QStringLiteral(" from tSdsItemGrid where ItemCode = ? "));
        q.bind(itemCode);
        open(q);
        // With no layout row the function returns true without touching the sheet.
        if (q.IsEmpty())
            return true;
        q.First();
        rowNum = q.IntField(QStringLiteral("RowNum"));
        colNum = q.IntField(QStringLiteral("ColNum"));
        headHeight = q.IntField(QStringLiteral("HeadHeight"));
        rowHeight = q.IntField(QStringLiteral("RowHeight"));
        // Only the low 24 bits of the stored colour are kept.
        border = BgrColor(q.FieldByName(QStringLiteral("BorderColor")).toLongLong()) & 0xFFFFFF;
        colWidth = q.TextField(QStringLiteral("ColWidth"));
        hideCols = q.TextField(QStringLiteral("HideCols"));
        mergeCells = q.TextField(QStringLiteral("MergeCells"));
    }
    // The stored counts are clamped: zero or a negative count becomes 1, an oversize count becomes
    // the sheet maximum. For example, ColNum 0 gives a one-column sheet.
    rowNum = std::clamp(rowNum, 1, kMaxSheetRows);
    colNum = std::clamp(colNum, 1, kMaxSheetCols);
    grid.SetMaxRow(rowNum);
    grid.SetMaxCol(colNum);
    // On screen the grid takes the rows' height: twips at 15 to the pixel.
    grid.SetPreferredHeight(int(std::lround(double(rowNum) * rowHeight * 0.067)));
    grid.ClearRange(1, 1, rowNum, colNum, kClearAll);
    // A new item starts from a plain layout: nothing of the previous item's
    // hidden columns and rows, widths or merges stays behind.
    grid.ResetLayout();
    // Every cell boxed by a thin border.
    grid.SetSelection(1, 1, rowNum, colNum);
    RangeFormat f = grid.GetCellFormat();
    const Border thin{LineStyle::Thin, border};
    f.borderLeft = f.borderTop = f.borderRight = f.borderBottom = f.borderInsideH = f.borderInsideV = thin;
    grid.SetCellFormat(f);
    // All rows take the row height first and row 1 is then given the header height; in the reverse
    // order the header would end up at the row height.
    grid.SetRowHeight(1, rowNum, rowHeight, true);
    grid.SetRowHeight(1, 1, headHeight, false);
    const QStringList widths = SplitList(colWidth);
    // Entry k sets column k+1, so "60,80" sets columns 1 and 2; columns without an entry keep the
    // width left by the layout reset.
    for (int k = 0; k < widths.size(); ++k) {
        const int w = listInteger(widths[k], QStringLiteral("ColWidth"), itemCode);
        grid.SetColWidth(k + 1, k + 1, w, false);
    }
    for (const QString& e : SplitList(hideCols)) {
        const int c = listInteger(e, QStringLiteral("HideCols"), itemCode);
        // An out-of-range column number is only logged and skipped, unlike a non-integer entry,
        // which throws.
        if (c >= 1 && c <= colNum)
            grid.SetColHidden(c, true);
        else
            DebugLog(QStringLiteral("HideCols of item %1: no column %2").arg(itemCode).arg(c));
    }
    RangeFormat merge;
    merge.mergeCells = true;
    // Each entry is selected and merged in turn, so the merges already made stay in place if a
    // later entry throws.
    for (const QString& e : SplitList(mergeCells)) {
        grid.SetSelection(e); // throws SheetError for text that is no range
        grid.SetCellFormat(merge);
    }
    return true;
}

void FillItemGrid(Workbook& grid, const QString& itemCode, int& row, int& col)
{
    // Both outputs are reset first, so the caller sees 0, 0 when no cell qualifies or the query
    // returns no rows.
    row = 0;
    col = 0;
    // The return id is put into the join conditions as a number; only the item code is bound.
    const QString rtns = QString::number(CurRtnsID());
    MemTable rows;
    QMap<std::pair<int, int>, QVector<CellRule>> ownRules;
    {
        DmLease dm = DmLease::org();
        Query& q = openQuery(*dm);
        q.add(QStringLiteral(" select B.CRow, B.CCol, B.CellText, B.IsEdit, B.IsReadOnly, B.BackColor, B.FontStyle, B.Align, "));
        q.add(QStringLiteral("        C.CValue, C.CText, D.IsShow "));
        q.add(QStringLiteral(" from (tSdsItemEditValue B "));
        // The left joins keep template cells that have no stored value or no return item; their
        // CValue and IsShow then come back null, and a null IsShow reads as not shown through
        // flag.
        q.add(QStringLiteral("   left join tSdsReturnsItemEditValue C on C.RtnsID = %1 and C.ItemCode = B.ItemCode "
                             "and C.CRow = B.CRow and C.CCol = B.CCol) ").arg(rtns));
        q.add(QStringLiteral("   left join tSdsReturnsItem D on D.RtnsID = %1 and D.ItemCode = B.RowItemCode ").arg(rtns));
        q.add(QStringLiteral(" where B.ItemCode = ? "));
        q.add(QStringLiteral(" order by B.CRow, B.CCol "));
        q.bind(itemCode);
        open(q);
        // The rows are copied into a memory table and the rules read here, so the lease ends
        // before the workbook is written.
        rows = q.rows();
        ownRules = cellRules(*dm, itemCode);
    }
    const QString amountFormat = QString::fromLatin1(kAmountFormat);
    const QString message = QString::fromUtf16(kNumberRuleMessage);
    for (bool more = rows.first(); more && !rows.eof(); more = rows.next()) {
        const int r = rows.fieldValue(QStringLiteral("CRow")).toInt();
        const int c = rows.fieldValue(QStringLiteral("CCol")).toInt();
        // Template cells outside the sheet limits are skipped without a message.
        if (r < 1 || c < 1 || r > kMaxSheetRows || c > kMaxSheetCols)
            continue;
        const QString cellText = rows.fieldValue(QStringLiteral("CellText")).toString();
        const bool readOnly = flag(rows.fieldValue(QStringLiteral("IsReadOnly")));
        grid.SetSelection(r, c, r, c);
        if (flag(rows.fieldValue(QStringLiteral("IsEdit")))) {
            // The reference of the selected cell, with '$' stripped, becomes the relative cell
            // name in the rule formula.
            QString ref = grid.Selection();
            ref.remove(QLatin1Char('$'));
            // Below the limit either way (a text compared with a number is false).
            grid.SetValidationRule(QStringLiteral("IF(%1<%2,%1>-%2,0)").arg(ref, QLatin1String(kNumberRuleLimit)), message);
            // The item's own rules are added after the range rule, in RuleNum order.
            for (const CellRule& own : ownRules.value({r, c}))
                grid.AddValidationRule(own.rule, own.text);
            grid.SetNumberFormat(amountFormat);
            // On an editable cell a non-blank CellText is a formula; otherwise the stored amount
            // is written as a number.
            if (!cellText.trimmed().isEmpty())
                grid.SetFormula(cellText);
            else
                grid.SetNumber(Money::fromVariant(rows.fieldValue(QStringLiteral("CValue"))).toDouble());
        } else {
            grid.SetText(cellText);
        }
        grid.SetProtection(readOnly, false);
        const qint64 back = rows.fieldValue(QStringLiteral("BackColor")).toLongLong();
        // A positive BackColor fills the cell solid with its low 24 bits; 0 or a negative value
        // leaves the pattern as it is.
        if (back > 0)
            grid.SetPattern(kPatternSolid, BgrColor(back) & 0xFFFFFF, BgrColor(back) & 0xFFFFFF);
        grid.SetFontBold(rows.fieldValue(QStringLiteral("FontStyle")).toString().trimmed().compare(QLatin1String("B"), Qt::CaseInsensitive) == 0);
        const QString align = rows.fieldValue(QStringLiteral("Align")).toString().trimmed().toUpper();
        // The codes C and R are read ignoring case and spaces; any other code, blank included,
        // justifies.
        const HAlign h = align == QLatin1String("C") ? HAlign::Center : align == QLatin1String("R") ? HAlign::Right : HAlign::Justify;
        grid.SetAlignment(int(h), true, int(VAlign::Center), 0);
        // The first qualifying cell in row-then-column order wins, because row != 0 afterwards
        // stops any later cell from replacing it. Row 1 and column 1 are excluded, so a cell at
        // (1, 3) never qualifies.
        if (row == 0 && !readOnly && flag(rows.fieldValue(QStringLiteral("IsShow"))) && r > 1 && c > 1) {
            row = r;
            col = c;
        }
    }
}

void ShowItemGridRows(Workbook& grid, const QString& itemCode)
{
    const QString rtns = QString::number(CurRtnsID());
    // A row counts as shown when any of its cells' row items is shown. The OR keeps true once it
    // is set, so a row whose items are shown and hidden stays shown.
    QMap<int, bool> shown; // grid row → shown
    {
        DmLease dm = DmLease::org();
        Query& q = openQuery(*dm);
        // This is an inner join: a row none of whose cells matches a return item is absent from
        // the map, and its hidden state is left alone.
        q.add(QStringLiteral(" select distinct B.CRow, D.IsShow from tSdsItemEditValue B, tSdsReturnsItem D "));
        q.add(QStringLiteral(" where B.ItemCode = ? and D.ItemCode = B.RowItemCode and D.RtnsID = %1 ").arg(rtns));
        q.bind(itemCode);
        open(q);
        for (q.First(); !q.Eof(); q.Next()) {
            const int r = q.IntField(QStringLiteral("CRow"));
            shown[r] = shown.value(r, false) || flag(q.FieldByName(QStringLiteral("IsShow")));
        }
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (it.key() >= 1 && it.key() <= kMaxSheetRows)
            grid.SetRowHidden(it.key(), !it.value());
}

bool GetItemTipText(const QString& itemCode, QString& text)
{
    DmLease dm = DmLease::org();
    Query& q = openQuery(*dm);
    q.add(QStringLiteral(" select ItemTipText from tSdsItem where ItemCode = ? "));
    q.bind(itemCode);
    return firstTipText(q, text);
}

bool GetRowTipText(const QString& itemCode, const QString& row, QString& text)
{
    bool ok = false;
    // The row text must parse as an integer and is then put into the statement as a number.
    const int r = row.trimmed().toInt(&ok);
    if (!ok)
        return false;
    DmLease dm = DmLease::org();
    Query& q = openQuery(*dm);
    q.add(QStringLiteral(" select A.ItemTipText from tSdsItem A, tSdsItemEditValue B "));
    q.add(QStringLiteral(" where A.ItemCode = B.RowItemCode and B.ItemCode = ? and B.CRow = %1 ").arg(r));
    // Ordered by column, so when a row has several cells the leftmost cell's row item supplies the
    // text.
    q.add(QStringLiteral(" order by B.CCol "));
    q.bind(itemCode);
    return firstTipText(q, text);
}

void SaveItemGridColWidth(const QString& itemCode, int col, int width)
{
    // Columns are numbered from 1; 0 or a negative number stores nothing.
    if (col <= 0)
        return;
    DmLease dm = DmLease::org();
    Query& q = openQuery(*dm);
    q.add(QStringLiteral(" select ColWidth from tSdsItemGrid where ItemCode = ? "));
    q.bind(itemCode);
    open(q);
    if (q.IsEmpty())
        throw SheetError(QStringLiteral("item %1 has no grid layout to store a column width in").arg(itemCode));
    q.First();
    QStringList entries = SplitList(q.TextField(QStringLiteral("ColWidth")));
    // Only an existing entry can be replaced and the list is never extended: with three stored
    // widths, col 4 throws.
    if (col > entries.size())
        throw SheetError(QStringLiteral("item %1 stores %2 column widths; column %3 is beyond them")
                             .arg(itemCode)
                             .arg(entries.size())
                             .arg(col));
    entries[col - 1] = QString::number(width);
    QStringList out;
    // Every entry goes back through listEntry, so entries that hold spaces or commas keep their
    // quoting when the list is joined.
    for (const QString& e : entries)
        out << listEntry(e);
    // The list is written through the module's separate execution query, with both values bound.
    Query& u = dm->ExecPub();
    u.Close();
    u.add(QStringLiteral(" update tSdsItemGrid set ColWidth = ? where ItemCode = ? "));
    u.bind(out.join(QLatin1Char(',')));
    u.bind(itemCode);
    DebugLog(u.text());
    u.ExecSQL();
}

CellRef LoadItemGrid(Workbook& grid, const QString& itemCode, bool showRows)
{
    // The initialising state stays local to this load.
    bool initialising = false;
    // The return value is not used; a SheetError from the layout propagates before protection is
    // touched.
    InitItemGrid(itemCode, grid, initialising);
    grid.SetEnableProtection(false);
    CellRef first;
    try {
        if (showRows)
            ShowItemGridRows(grid, itemCode);
        FillItemGrid(grid, itemCode, first.row, first.col);
        // The cell is selected only when FillItemGrid found one.
        if (first.row > 0)
            grid.SetSelection(first.row, first.col, first.row, first.col);
    } catch (...) {
        grid.SetEnableProtection(true);
        throw;
    }
    grid.SetEnableProtection(true);
    return first;
}

} // namespace sds
