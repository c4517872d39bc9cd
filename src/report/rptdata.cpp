/*
 * Writes a return's stored tables into a fresh copy of its workbook template. LoadRptList finds
 * the template and the viewer's entries. LoadRptData reads the template and gives a Loader the
 * book, a store lease and the return. The Loader first reads where the header fields go
 * (readVars), and each writer then sets up its sheet, writes the header fields and writes the
 * values. For an annual return, each writer runs under runWriter, so a failure becomes a warning
 * and the next writer still runs. The book's signals are blocked while it loads, and sheetsChanged
 * is emitted once at the end.
 */
#include "report/rptdata.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <cmath>
#include <functional>

namespace sds {

namespace {

// A table writer's own failure (a value it cannot place), besides DbError
// and SheetError.
class WriterError : public std::runtime_error {
public:
    // Carries only a message. It is thrown when a sheet is missing, and runWriter turns it into
    // that writer's warning.
    explicit WriterError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// One header-field position from tSdsReturnsRptVar: table (the sheet number for annual returns),
// row, column and the trimmed variable name.
struct Var {
    int table = 0;
    int row = 0;
    int col = 0;
    QString name;
};

// The fields of the overseas credit rows, columns 3 to 18 of schedule 6.
const char* const kOverseasFields[] = {
    "OverseasGains", "OverseasTaxGains", "MakeupPriorLoss", "FreeTaxIncome", "BeforeMakeUpTaxIncome",
    "ReparableTerritoryLoss", "OutsideTaxable", "TaxRate", "OverseasIncomeTax", "OverseasIncomeTaxCredits",
    "TaxCreditLimit", "ThisYearTaxCredit", "NoExceedLimitTax", "CreditPriorIncome", "FiveYearPaidNoCredit",
    "FixedRateCredit"};
// The fields of the investee rows, columns 3 to 17 of schedule 11.
const char* const kInvestFields[] = {
    "InvestmentVC", "AdjustValue", "CostVC", "EquityAdjustGains", "AccEquityGains", "AccGains", "TaxFreeIncome",
    "FullTaxIncome", "AccTaxGainDiffer", "TransNetRevenue", "TransAccCost", "TransTaxCost", "AccTransGainsLost",
    "TaxTransGainsLost", "AccTaxLossDiffer"};

// Sheets of the annual workbook.
constexpr int kSheetFB5 = 6;
// Sheets are numbered from 1. Schedule n sits on sheet n + 1, matching the table list in
// LoadRptData (FB1 on sheet 2, FB8 on sheet 9).
constexpr int kSheetFB6 = 7;
constexpr int kSheetFB11 = 12;
// Schedule 6: the row above each block's first row; schedule 11: the row
// above the first investee, the supplement's heading row and its rows.
constexpr int kDirectBase = 6;
// The direct block's last possible row is 6 + 50 = 56. The indirect block therefore starts at row
// 57, right below it, and capping a block at kListBlockRows keeps the two apart.
constexpr int kIndirectBase = 56;
// Only rows past the fourth of a block are unhidden when used, and the caption always spans at
// least four rows.
constexpr int kShownCreditRows = 4;
// Investees go to rows 8 to 57. The supplement's rows are 61 to 65, and its total goes to the row
// after the last one shown.
constexpr int kInvestBase = 7;
constexpr int kSupplementBase = 60;
constexpr int kSupplementRows = 5;

// Joins the names with ", " for a select list. Its order is the column order, because value i is
// written to column 3 + i.
QString fieldList(const char* const* fields, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromLatin1(fields[i]);
    return out.join(QStringLiteral(", "));
}

// Null and 0 both mean the template does not compute the cell, so the value is written.
bool isSet(const QVariant& flag)
{
    return !flag.isNull() && flag.toInt() != 0;
}

// Stored amounts pass through Money before they become the cell's double.
double number(const QVariant& v)
{
    return Money::fromVariant(v).toDouble();
}

// The whole format of one cell, as a range format to apply elsewhere.
RangeFormat wholeFormat(const CellFormat& f)
{
    RangeFormat r;
    r.numberFormat = f.numberFormat;
    r.bold = f.bold;
    r.pattern = f.pattern;
    r.patternFg = f.patternFg;
    r.patternBg = f.patternBg;
    r.hAlign = f.hAlign;
    r.vAlign = f.vAlign;
    r.wordWrap = f.wordWrap;
    r.orientation = f.orientation;
    r.locked = f.locked;
    r.hidden = f.hidden;
    r.borderLeft = f.left;
    r.borderTop = f.top;
    r.borderRight = f.right;
    r.borderBottom = f.bottom;
    // The inside lines of a range repeat the cell's bottom and right borders, so a merged block
    // keeps the single cell's lines.
    r.borderInsideH = f.bottom;
    r.borderInsideV = f.right;
    return r;
}

// Writes one return into the book. readVars must run before writeFields, or no header field is
// written. Capped lists and failed writers both add to warnings, in the order they happen.
class Loader {
public:
    Loader(Workbook& book, TIEqDm& dm, const ReportReturn& r) : book_(book), dm_(dm), r_(r) {}

    QStringList warnings;

    void readVars()
    {
        Query q = query();
        q.add(QStringLiteral(" select RptTableNum, CRow, CCol, VarName from tSdsReturnsRptVar "));
        // Positions belong to this return and its type, ordered by row.
        q.add(QStringLiteral(" where RtnsID = %1 and RtnsTypeID = %2 order by CRow ").arg(r_.rtnsId).arg(r_.typeId));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            vars_.push_back({q.IntField(QStringLiteral("RptTableNum")), q.IntField(QStringLiteral("CRow")),
                             q.IntField(QStringLiteral("CCol")), q.TextField(QStringLiteral("VarName")).trimmed()});
    }

    // The switches of every sheet of a freshly loaded template.
    void setUpBook()
    {
        // Book-wide switches come first. Then every sheet is protected and shown without headings,
        // and sheet 1 is made current again.
        book_.SetShowEditBar(false);
        book_.SetShowEditBarCellRef(false);
        book_.SetShowTabs(1);
        book_.SetAllowDesigner(false);
        book_.SetAllowCellTextDlg(false);
        for (int s = 1; s <= book_.NumSheets(); ++s) {
            book_.SetSheet(s);
            book_.SetShowRowHeading(false);
            book_.SetShowColHeading(false);
            book_.SetEnableProtection(true);
            book_.SetAllowDelete(false);
            book_.SetShowLockedCellsError(false);
        }
        book_.SetSheet(1);
    }

    // A sheet about to be written.
    void setUpSheet(int s)
    {
        // A template with too few sheets fails the writer that asked for the sheet, not the whole
        // load.
        if (s > book_.NumSheets())
            throw WriterError(QStringLiteral("the template has no sheet %1").arg(s));
        book_.SetSheet(s);
        book_.SetShowRowHeading(false);
        // A sheet about to be written shows column headings, is unprotected and allows resizing,
        // unlike the untouched sheets.
        book_.SetShowColHeading(true);
        book_.SetEnableProtection(false);
        book_.SetAllowResize(true);
        book_.SetAllowDelete(false);
        book_.SetShowLockedCellsError(false);
        book_.SetExtraColor(0xFFFFFF);
    }

    // The header fields of annual table `s` (prepayment: every field but the
    // filing date, whatever its table number).
    void writeFields(int s, bool leadingSpace)
    {
        const QString name = SessText(QString::fromLatin1(sv::NSRMC));
        const QString number = SessText(QString::fromLatin1(sv::NSRSBH));
        for (const Var& v : vars_) {
            // An annual return writes only the positions of table s. A prepayment return writes
            // every position into sheet s, whatever its table number.
            if (r_.annual() && v.table != s)
                continue;
            QString text;
            // Names compare case-insensitively. Unknown names are skipped, and TBSJ is written
            // only for annual returns.
            if (v.name.compare(QLatin1String("SQ"), Qt::CaseInsensitive) == 0)
                text = QStringLiteral("税款所属期间: ") + PeriodText(r_.typeId, r_.year, r_.period);
            else if (v.name.compare(QLatin1String("NSRMC"), Qt::CaseInsensitive) == 0)
                text = TaxpayerNameText(name, leadingSpace);
            else if (v.name.compare(QLatin1String("NSRSBH"), Qt::CaseInsensitive) == 0)
                text = TaxpayerNumberText(number, leadingSpace);
            else if (v.name.compare(QLatin1String("TBSJ"), Qt::CaseInsensitive) == 0 && r_.annual())
                text = FilingDateText(r_.updateTime);
            else
                continue;
            book_.SetTextSRC(s, v.row, v.col, text);
        }
    }

    // A table of printed lines with `pairs` value columns: each pair not
    // computed by the template goes to (CRow, its column).
    void writeLines(const QString& table, int s, int pairs, bool onlyUncomputed = false)
    {
        // With pairs 2, the columns are CRow, v1, col1, IsCalc1, v2, col2, IsCalc2.
        QStringList cols{QStringLiteral("CRow")};
        for (int i = 1; i <= pairs; ++i)
            cols << QStringLiteral("v%1").arg(i) << QStringLiteral("col%1").arg(i) << QStringLiteral("IsCalc%1").arg(i);
        Query q = query();
        q.add(QStringLiteral(" select %1 from %2 where RtnsID = %3 ").arg(cols.join(QStringLiteral(", ")), table).arg(r_.rtnsId));
        // The single-column tables also filter IsCalc1 = 0 in the query, on top of the per-pair
        // check below.
        if (onlyUncomputed)
            q.add(QStringLiteral(" and IsCalc1 = 0 "));
        q.add(QStringLiteral(" order by CRow "));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const int row = q.IntField(QStringLiteral("CRow"));
            for (int i = 1; i <= pairs; ++i) {
                if (isSet(q.FieldByName(QStringLiteral("IsCalc%1").arg(i))))
                    continue;
                const int col = q.IntField(QStringLiteral("col%1").arg(i));
                // A pair with no column (below 1) has nowhere to go and is skipped.
                if (col < 1)
                    continue;
                book_.SetNumberSRC(s, row, col, number(q.FieldByName(QStringLiteral("v%1").arg(i))));
            }
        }
    }

    void writeSmallEnterprise()
    {
        Query q = query();
        q.add(QStringLiteral(" select AverPeoples, GeneralAsset, TradeTypeID from tSdsSmallNewPrefer where RtnsID = %1 ")
                  .arg(r_.rtnsId));
        q.Open();
        // Without a row, the three cells keep the template's contents. With several rows, only the
        // first is used.
        if (q.IsEmpty())
            return;
        q.First();
        // The average headcount is read as a plain double, while the asset figure goes through
        // Money.
        book_.SetNumberSRC(kSheetFB5, 49, 3, q.FieldByName(QStringLiteral("AverPeoples")).toDouble());
        book_.SetNumberSRC(kSheetFB5, 50, 3, number(q.FieldByName(QStringLiteral("GeneralAsset"))));
        // TradeTypeID 1 gives "工业企业"; any other value gives "其他企业".
        book_.SetTextSRC(kSheetFB5, 51, 3,
                         q.IntField(QStringLiteral("TradeTypeID")) == 1 ? QStringLiteral("工业企业") : QStringLiteral("其他企业"));
    }

    // Schedule 6: the direct credits below row 6, the indirect ones below row
    // 56, each block as tall as its rows (four at least) with its caption.
    void writeOverseas()
    {
        // Credit type 1 is the direct block and 2 the indirect one. Both write into the current
        // sheet, which setUpSheet(kSheetFB6) must have made schedule 6.
        writeCreditBlock(1, kDirectBase, QStringLiteral("直接抵免"), QStringLiteral("附表6直接抵免"));
        writeCreditBlock(2, kIndirectBase, QStringLiteral("间接抵免"), QStringLiteral("附表6间接抵免"));
        book_.SetSheet(kSheetFB6);
        // Moves the selection off the last merged caption range onto the first direct row's name,
        // B7.
        book_.SetSelection(7, 2, 7, 2);
    }

    void writeInvestments()
    {
        Query q = query();
        const int n = int(std::size(kInvestFields));
        q.add(QStringLiteral(" select InvestCopName, %1 from tSdsRtnsFB11 where RtnsID = %2 order by InvestID ")
                  .arg(fieldList(kInvestFields, n))
                  .arg(r_.rtnsId));
        q.Open();
        // For example, 60 investees become 50 rows, with a warning.
        const int count = capped(q.RecordCount(), kListBlockRows, QStringLiteral("附表11的被投资企业"));
        int k = 0;
        for (q.First(); !q.Eof() && k < count; q.Next()) {
            // k is incremented first, so the first investee lands on row 8. Every used row is
            // unhidden here, unlike schedule 6.
            const int row = kInvestBase + ++k;
            book_.SetRowHidden(row, false);
            book_.SetTextSRC(kSheetFB11, row, 2, q.TextField(QStringLiteral("InvestCopName")));
            // fitRowToText and SetRowHidden act on the current sheet, which must be schedule 11.
            fitRowToText(row, 2);
            for (int i = 0; i < n; ++i)
                book_.SetNumberSRC(kSheetFB11, row, 3 + i, number(q.FieldByName(QString::fromLatin1(kInvestFields[i]))));
        }

        Query h = query();
        h.add(QStringLiteral(" select HisYear, HisCarryedOver, HisCoveredAmount, ThisCoverAmount, ThereAfterToCover, Remarks "));
        h.add(QStringLiteral(" from tSdsRtnsFB11BCZL where RtnsID = %1 order by HisYear ").arg(r_.rtnsId));
        h.Open();
        const int m = capped(h.RecordCount(), kSupplementRows, QStringLiteral("附表11投资损失补充资料的年度"));
        Money cover;
        Money laterOfFirst;
        QString remarks;
        int j = 0;
        // The loop runs over every year, so the total counts rows that are not shown. Only the
        // first year (the earliest HisYear) supplies the later-to-cover amount and the remarks.
        for (h.First(); !h.Eof(); h.Next(), ++j) {
            cover += h.MoneyField(QStringLiteral("ThisCoverAmount"));
            if (j == 0) {
                laterOfFirst = h.MoneyField(QStringLiteral("ThereAfterToCover"));
                remarks = h.TextField(QStringLiteral("Remarks"));
            }
            if (j >= m)
                continue;
            const int row = kSupplementBase + 1 + j;
            book_.SetTextSRC(kSheetFB11, row, 3, h.TextField(QStringLiteral("HisYear")));
            book_.SetNumberSRC(kSheetFB11, row, 4, h.MoneyField(QStringLiteral("HisCarryedOver")).toDouble());
            book_.SetNumberSRC(kSheetFB11, row, 6, h.MoneyField(QStringLiteral("HisCoveredAmount")).toDouble());
            book_.SetNumberSRC(kSheetFB11, row, 7, h.MoneyField(QStringLiteral("ThisCoverAmount")).toDouble());
            book_.SetNumberSRC(kSheetFB11, row, 9, h.MoneyField(QStringLiteral("ThereAfterToCover")).toDouble());
        }
        // The total is the sum of every ThisCoverAmount plus the first year's ThereAfterToCover.
        // With 3 years it goes to row 64; with none it is 0 in row 61, and the remarks text is
        // just "备注：".
        book_.SetNumberSRC(kSheetFB11, kSupplementBase + 1 + m, 7, (cover + laterOfFirst).toDouble());
        book_.SetTextSRC(kSheetFB11, kSupplementBase, 12, QStringLiteral("备注：") + remarks);
    }

private:
    // Each writer opens its own query on the leased connection.
    Query query() { return Query(&dm_.ADOConnectionEq()); }

    // A block holds kListBlockRows rows: what does not fit is left out with a
    // warning, never written over the next block or the total.
    int capped(int n, int room, const QString& what)
    {
        // A list that fits is returned as it is. For example, 60 rows with room for 50 log a
        // warning that names both counts, and return 50.
        if (n <= room)
            return n;
        warnings << QStringLiteral("%1有%2行，报表只能列出前%3行，其余未列出。").arg(what).arg(n).arg(room);
        return room;
    }

    void writeCreditBlock(int creditType, int base, const QString& caption, const QString& what)
    {
        const int n = int(std::size(kOverseasFields));
        Query q = query();
        q.add(QStringLiteral(" select NationName, %1 from tSdsRtnsFB6 ").arg(fieldList(kOverseasFields, n)));
        q.add(QStringLiteral(" where RtnsID = %1 and CreditTypeID = %2 order by OverseasID ").arg(r_.rtnsId).arg(creditType));
        q.Open();
        const int count = capped(q.RecordCount(), kListBlockRows, what);
        int k = 0;
        for (q.First(); !q.Eof() && k < count; q.Next()) {
            // k is incremented before use, so the direct rows are 7, 8, …. Row 11, the fifth, is
            // the first one unhidden.
            const int row = base + ++k;
            if (k > kShownCreditRows)
                book_.SetRowHidden(row, false);
            book_.SetTextSRC(kSheetFB6, row, 2, q.TextField(QStringLiteral("NationName")));
            fitRowToText(row, 2);
            for (int i = 0; i < n; ++i)
                book_.SetNumberSRC(kSheetFB6, row, 3 + i, number(q.FieldByName(QString::fromLatin1(kOverseasFields[i]))));
        }
        // The caption merges column 1 over max(4, count) rows. Indirect with 2 rows merges 57–60;
        // with 9 rows it merges 57–65.
        mergeWithText(base + 1, 1, base + std::max(kShownCreditRows, count), 1, caption);
    }

    // A name longer than its wrapping cell on the current sheet takes as
    // many lines as it needs: its row grows, never shrinks (a CJK character
    // is 12 pixels wide against a digit's 7; a line is 18 pixels).
    void fitRowToText(int row, int col)
    {
        // Only a wrapping cell grows; otherwise the text is left to overflow or be cut.
        if (!book_.FormatRC(row, col).wordWrap)
            return;
        double chars = 0;
        for (QChar c : book_.TextRC(row, col))
            chars += c.unicode() >= 0x2E80 ? 12.0 / 7.0 : 1.0;
        // The column width divided by 256, less one, is taken as characters per line, at least 1.
        // For example, 5120 gives 19, so 20 CJK characters (34.3) need 2 lines.
        const double room = std::max(1.0, book_.ColWidth(col) / 256.0 - 1);
        const int lines = std::max(1, int(std::ceil(chars / room)));
        // Pixels are turned into twips at 15 per pixel: 2 lines give (36 + 6) × 15 = 630.
        const int twips = (lines * 18 + 6) * 15;
        // A one-line name never resizes its row, and a row already tall enough keeps its height.
        if (lines > 1 && twips > book_.RowHeight(row))
            book_.SetRowHeight(row, row, twips, false);
    }

    // The range takes the format of its first cell, merged and centred, and
    // shows `text`.
    void mergeWithText(int r1, int c1, int r2, int c2, const QString& text)
    {
        // The whole range takes the first cell's format, so the merged area matches its top-left
        // cell.
        RangeFormat f = wholeFormat(book_.FormatRC(r1, c1));
        f.hAlign = HAlign::Center;
        f.mergeCells = true;
        book_.SetSelection(r1, c1, r2, c2);
        book_.SetCellFormat(f);
        book_.SetTextRC(r1, c1, text);
    }

    Workbook& book_;
    TIEqDm& dm_;
    const ReportReturn& r_;
    QVector<Var> vars_;
};

// Runs one writer: its failure is reported by its text and logged, and the
// next writer runs.
void runWriter(Loader& l, const char16_t* error, const std::function<void()>& body)
{
    // Any std::exception is logged with the writer's text, and that text is added to warnings.
    // Cells the writer wrote before failing stay in the book.
    try {
        body();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("report writer failed (%1): %2").arg(QString::fromUtf16(error), QString::fromUtf8(e.what())));
        l.warnings << QString::fromUtf16(error);
    }
}

// One table writer: its failure text, its table, the sheet it fills, and its number of value pairs
// (v, col, IsCalc).
struct TableWriter {
    const char16_t* error;
    const char* table;
    int sheet;
    int pairs;
};

int lastDayOfMonth(int year, int month)
{
    // For example, 2012 and month 2 give 29.
    return QDate(year, month, 1).daysInMonth();
}

} // namespace

QString PeriodText(int typeId, int year, int period)
{
    // Period 0 gives the annual text whatever the type.
    if (period == 0)
        return QStringLiteral("%1年1月1日至%1年12月31日").arg(year);
    if (typeId == 2 && period >= 1 && period <= 4) {
        // Quarter p covers months 3p−2 to 3p; quarter 2 of 2013 gives 2013年4月1日至2013年6月30日.
        const int first = 3 * period - 2, last = 3 * period;
        return QStringLiteral("%1年%2月1日至%1年%3月%4日").arg(year).arg(first).arg(last).arg(lastDayOfMonth(year, last));
    }
    if (typeId == 3 && period >= 1 && period <= 12)
        return QStringLiteral("%1年%2月1日至%1年%2月%3日").arg(year).arg(period).arg(lastDayOfMonth(year, period));
    // A quarter outside 1–4, a month outside 1–12, or any other type gives empty text.
    return QString();
}

QString FilingDateText(const QDateTime& updateTime)
{
    // An invalid time, or one in 1899, is treated as never stamped, and today's date is shown
    // instead.
    const QDate d = updateTime.isValid() && updateTime.date().year() != 1899 ? updateTime.date() : clock::today();
    return QStringLiteral("  填报时间：") + d.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString TaxpayerNameText(const QString& name, bool leadingSpace)
{
    return (leadingSpace ? QStringLiteral(" ") : QString()) + QStringLiteral("纳税人名称：") + name;
}

QString TaxpayerNumberText(const QString& number, bool leadingSpace)
{
    return (leadingSpace ? QStringLiteral(" ") : QString()) + QStringLiteral("纳税人识别号：") + number;
}

QString RptFileDir()
{
    return HomePath(QStringLiteral("RptFile"));
}

// Joins each return of the shown type and year in the organisation with its tables. Annual returns
// are limited to the declaration tables (RtnsTblTypeID 1).
RptList LoadRptList(const ReportReturn& shown)
{
    DmLease dm = DmLease::org();
    Query q(&dm->ADOConnectionEq());
    q.add(QStringLiteral(" select A.RtnsID, B.RptTableName, B.RptTableNumName, B.RptFileName "));
    q.add(QStringLiteral(" from tSdsReturns A, tSdsReturnsDetail B where A.RtnsID = B.RtnsID "));
    q.add(QStringLiteral(" and A.OrgID = %1 and A.RtnsTypeID = %2 and A.RtnsYear = %3 ")
              .arg(GetOrgID())
              .arg(shown.typeId)
              .arg(shown.year));
    if (shown.annual())
        q.add(QStringLiteral(" and B.RtnsTblTypeID = 1 "));
    q.add(QStringLiteral(" order by A.RtnsPeriod, B.RptTableNum "));
    q.Open();
    RptList list;
    // Rows after the twelfth are never read.
    for (q.First(); !q.Eof() && list.entries.size() < 12; q.Next()) {
        RptListEntry e;
        e.entry = int(list.entries.size());
        e.rtnsId = q.IntField(QStringLiteral("RtnsID"));
        const QString number = q.TextField(QStringLiteral("RptTableNumName")).trimmed();
        e.label = q.TextField(QStringLiteral("RptTableName"));
        if (!number.isEmpty())
            e.label += QStringLiteral("(") + number + QStringLiteral(")");
        // Annual returns select only entry 0. Prepayment returns select every entry whose return
        // is the shown one.
        e.selected = shown.annual() ? e.entry == 0 : e.rtnsId == shown.rtnsId;
        if (e.entry == 0)
            list.rptFile = q.TextField(QStringLiteral("RptFileName")).trimmed();
        list.entries << e;
    }
    return list;
}

RptLoadResult LoadRptData(Workbook& book, const ReportReturn& r, const QString& rptFile)
{
    RptLoadResult result;
    // The name is checked before any path is built from it, and the refusal quotes the name.
    if (!IsPlainName(rptFile)) {
        DebugLog(QStringLiteral("report template name refused: \"%1\"").arg(rptFile));
        result.message = QStringLiteral("申报表模板的文件名“%1”无效，请检查报表设置后重新打开。").arg(rptFile);
        return result;
    }
    const QString path = QDir(RptFileDir()).filePath(rptFile);
    // The view follows once, when the whole book is written.
    QSignalBlocker quiet(&book);
    try {
        // Reading replaces the whole book with the template, so nothing of the previously loaded
        // return remains.
        book.ReadEx(path);
    } catch (const SheetError& e) {
        DebugLog(QStringLiteral("report template not loaded: ") + e.message());
        result.message = QStringLiteral("申报表模板“%1”不存在或无法读取，请重新安装本系统后再打开报表。").arg(rptFile);
        quiet.unblock();
        emit book.sheetsChanged();
        return result;
    }
    try {
        DmLease dm = DmLease::org();
        Loader l(book, *dm, r);
        l.setUpBook();
        // readVars runs outside any writer. If it fails, the load goes to the outer catch and the
        // book stays unloaded.
        l.readVars();
        if (r.annual()) {
            // One writer fills the five single-column tables, with leading spaces in the header
            // fields and only uncomputed rows. A failure on one table stops the rest of the five.
            runWriter(l, kLoadZBFailed, [&] {
                const std::pair<const char*, int> tables[] = {
                    {"tSdsRtnsZB", 1}, {"tSdsRtnsFB1", 2}, {"tSdsRtnsFB2", 3}, {"tSdsRtnsFB5", 6}, {"tSdsRtnsFB8", 9}};
                for (const auto& [table, s] : tables) {
                    l.setUpSheet(s);
                    l.writeFields(s, true);
                    l.writeLines(QString::fromLatin1(table), s, 1, true);
                }
            });
            // This writes into sheet 6 by number, after the lines of schedule 5, so these cells
            // overwrite anything the lines put there.
            runWriter(l, kLoadFB5Failed, [&] { l.writeSmallEnterprise(); });
            // Schedule 3 goes to sheet 4 with 4 value pairs, and schedule 4 to sheet 5 with 11.
            const TableWriter multi[] = {{kLoadFB3Failed, "tSdsRtnsFB3", 4, 4}, {kLoadFB4Failed, "tSdsRtnsFB4", 5, 11}};
            for (const auto& w : multi)
                runWriter(l, w.error, [&] {
                    l.setUpSheet(w.sheet);
                    l.writeFields(w.sheet, false);
                    l.writeLines(QString::fromLatin1(w.table), w.sheet, w.pairs);
                });
            runWriter(l, kLoadFB6Failed, [&] {
                l.setUpSheet(kSheetFB6);
                l.writeFields(kSheetFB6, false);
                l.writeOverseas();
            });
            // Schedules 7, 9 and 10 go to sheets 8, 10 and 11, with 5, 7 and 5 pairs.
            const TableWriter later[] = {{kLoadFB7Failed, "tSdsRtnsFB7", 8, 5},
                                                {kLoadFB9Failed, "tSdsRtnsFB9", 10, 7},
                                                {kLoadFB10Failed, "tSdsRtnsFB10", 11, 5}};
            for (const auto& w : later)
                runWriter(l, w.error, [&] {
                    l.setUpSheet(w.sheet);
                    l.writeFields(w.sheet, false);
                    l.writeLines(QString::fromLatin1(w.table), w.sheet, w.pairs);
                });
            runWriter(l, kLoadFB11Failed, [&] {
                l.setUpSheet(kSheetFB11);
                l.writeFields(kSheetFB11, false);
                l.writeInvestments();
            });
        } else {
            // The prepayment writer has no runWriter guard. Any failure reaches the outer catch,
            // and the book stays unloaded with kLoadYJFailed.
            l.setUpSheet(1);
            l.writeFields(1, false);
            l.writeLines(QStringLiteral("tSdsRtnsYJ"), 1, 2);
        }
        // Warnings are copied only when loading gets this far.
        result.warnings = l.warnings;
        result.loaded = true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("report not written: ") + QString::fromUtf8(e.what()));
        // Annual failures caught here come from outside the writers: the lease, setUpBook or
        // readVars.
        result.message = r.annual() ? QStringLiteral("读取申报数据失败，请稍后重新打开报表。") : QString::fromUtf16(kLoadYJFailed);
    }
    // Sheet 1 is made current after success and after a failed write alike.
    book.SetSheet(1);
    quiet.unblock();
    emit book.sheetsChanged();
    return result;
}

RptLoadResult LoadRptData(Workbook& book, int rtnsId)
{
    RptLoadResult result;
    try {
        // Failures in the lookup or the list are caught below and become the generic read-failure
        // message.
        const std::optional<ReportReturn> r = FindReportReturn(rtnsId);
        if (!r) {
            result.message = QStringLiteral("申报表对应的申报记录（%1）不存在，请从导航页面重新打开报表。").arg(rtnsId);
            return result;
        }
        // The template named by the return's list is used, so the list decides which template the
        // return is written into.
        return LoadRptData(book, *r, LoadRptList(*r).rptFile);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("report not loaded: ") + QString::fromUtf8(e.what()));
        result.message = QStringLiteral("读取申报数据失败，请稍后重新打开报表。");
        return result;
    }
}

} // namespace sds
