#pragma once
// The workbook model: what the spreadsheet control shows and the system
// writes into it, usable without a display. Sheets are counted from 1;
// cells are addressed by row and column from 1 or by A1 text.
//
// The operations follow the spreadsheet interface the screens rely on:
// size (MaxRow, MaxCol, row heights in twips, column widths in 1/256 of a
// character, hidden rows and columns), switches, the selection and the
// current sheet, the contents of the active cell and of any cell, formats of
// the selection, validation rules and the protection switch. Formulas are
// kept and recalculated by the formula layer (formulas.h); reading a value
// recalculates what changed first.
//
// Every change is announced by a signal so that a view can follow.
#include "workbook/cellformat.h"
#include "workbook/cellref.h"
#include "workbook/formulas.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace sds {

// A wrong argument to a workbook operation (a range text that is no range,
// a sheet that does not exist).
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString& m) : std::runtime_error(m.toStdString()), message_(m) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

enum class CellKind { Empty, Number, Text, Formula };

// ClearRange: 1 contents and formats, 2 formats only, 3 contents only.
inline constexpr int kClearAll = 1;
inline constexpr int kClearFormats = 2;
inline constexpr int kClearValues = 3;

// The layout of one sheet as a whole, for writers and painters that walk a
// book sheet by sheet: its size, own heights and widths, hidden rows and
// columns, merged ranges and the rows repeated at the top of printed pages.
struct SheetLayout {
    int maxRow = 0;
    int maxCol = 0;
    int defRowHeight = 0; // twips
    int defColWidth = 0;  // 1/256 of a character
    QMap<int, int> rowHeights;
    QMap<int, int> colWidths;
    QSet<int> hiddenRows;
    QSet<int> hiddenCols;
    QVector<RangeRef> merges;
    int titleRow1 = 0; // print titles, 0 for none
    int titleRow2 = 0;

    int rowHeight(int row) const { return rowHeights.value(row, defRowHeight); }
    int colWidth(int col) const { return colWidths.value(col, defColWidth); }
};

// The message shown when a locked cell refuses an entry while protection is on.
inline constexpr const char16_t* kLockedCellMessage = u"该单元格已锁定，不能修改！";

class Workbook : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 255;  // twips (17 pixels)
    static constexpr int kDefaultColWidth = 2304;  // 1/256 character (9 characters)
    static constexpr int kDefaultMaxRow = 100;
    static constexpr int kDefaultMaxCol = 26;

    explicit Workbook(QObject* parent = nullptr);
    ~Workbook() override;

    // ---- Sheets (from 1) and the current sheet
    int NumSheets() const { return int(sheets_.size()); }
    void SetNumSheets(int n);               // adds "SheetN" sheets or removes the last ones
    int AddSheet(const QString& name = {}); // returns the new sheet's number
    QString SheetName(int sheet) const;
    void SetSheetName(int sheet, const QString& name);
    int Sheet() const { return current_; }
    void SetSheet(int sheet);

    // ---- Size of the current sheet
    int MaxRow() const;
    int MaxCol() const;
    void SetMaxRow(int n); // cells beyond are dropped
    void SetMaxCol(int n);
    // Heights in twips; bDefRowHeight makes nHeight the default height (rows
    // nRow1..nRow2 then follow the default).
    void SetRowHeight(int nRow1, int nRow2, int nHeight, bool bDefRowHeight);
    int RowHeight(int row) const;
    int DefaultRowHeight() const;
    // Widths in 1/256 of a character; bDefColWidth makes nWidth the default.
    void SetColWidth(int nCol1, int nCol2, int nWidth, bool bDefColWidth);
    int ColWidth(int col) const;
    int DefaultColWidth() const;
    bool HasColWidth(int col) const; // an own width, not the default
    void SetRowHidden(int row, bool hidden);
    bool RowHidden(int row) const;
    void SetColHidden(int col, bool hidden);
    bool ColHidden(int col) const;
    // Every row and column of the current sheet shown, heights and widths
    // back to the defaults, no merged ranges.
    void ResetLayout();

    // Rows r1..r2 of the current sheet are printed at the top of every page
    // the sheet runs on to (0, 0: none).
    void SetPrintTitleRows(int r1, int r2);
    // The layout of sheet s (see SheetLayout).
    SheetLayout Layout(int sheet) const;

    // ---- Switches of the current sheet
    bool ShowRowHeading() const;
    void SetShowRowHeading(bool on);
    bool ShowColHeading() const;
    void SetShowColHeading(bool on);
    bool AllowResize() const;
    void SetAllowResize(bool on);
    bool AllowDelete() const;
    void SetAllowDelete(bool on);
    bool ShowLockedCellsError() const;
    void SetShowLockedCellsError(bool on);
    BgrColor ExtraColor() const;
    void SetExtraColor(BgrColor c);
    // While true, locked cells refuse entries.
    bool EnableProtection() const;
    void SetEnableProtection(bool on);
    // Switches of the whole book.
    bool ShowEditBar() const { return showEditBar_; }
    void SetShowEditBar(bool on);
    bool ShowEditBarCellRef() const { return showEditBarCellRef_; }
    void SetShowEditBarCellRef(bool on);
    bool AllowDesigner() const { return allowDesigner_; }
    void SetAllowDesigner(bool on) { allowDesigner_ = on; }
    bool AllowCellTextDlg() const { return allowCellTextDlg_; }
    void SetAllowCellTextDlg(bool on) { allowCellTextDlg_ = on; }
    int ShowTabs() const { return showTabs_; } // 0 none, 1 tabs shown
    void SetShowTabs(int v);
    // The height the view should take on screen, in pixels (0: as the layout gives).
    int PreferredHeight() const { return preferredHeight_; }
    void SetPreferredHeight(int pixels);

    // ---- Selection of the current sheet
    void SetSelection(int nRow1, int nCol1, int nRow2, int nCol2);
    // "$A$1:$B$2" or a list "A1:B2,D4"; throws SheetError for other text.
    void SetSelection(const QString& rangeText);
    QString Selection() const;
    QVector<RangeRef> SelectionRanges() const;
    int SelStartRow() const;
    int SelStartCol() const;
    int SelEndRow() const;
    int SelEndCol() const;
    void SetSelStartRow(int r);
    void SetSelStartCol(int c);
    void SetSelEndRow(int r);
    void SetSelEndCol(int c);
    // The active cell; setting it selects that cell alone.
    int Row() const;
    int Col() const;
    void SetRow(int r);
    void SetCol(int c);

    // ---- Contents of the active cell
    QString Text() const { return TextRC(Row(), Col()); }
    void SetText(const QString& t) { SetTextRC(Row(), Col(), t); }
    double Number() const { return NumberRC(Row(), Col()); }
    void SetNumber(double v) { SetNumberRC(Row(), Col(), v); }
    QString Formula() const { return FormulaRC(Row(), Col()); }
    void SetFormula(const QString& f) { SetFormulaRC(Row(), Col(), f); }
    QString NumberFormat() const;
    void SetNumberFormat(const QString& code); // of the selection

    // ---- Contents of any cell of the current sheet, and of sheet s
    // The text as shown: numbers in the cell's number format, formulas as
    // their value, errors by name.
    QString TextRC(int row, int col) const { return TextSRC(current_, row, col); }
    void SetTextRC(int row, int col, const QString& text) { SetTextSRC(current_, row, col, text); }
    // The number (a formula's numeric value); 0 for texts, errors, empty cells.
    double NumberRC(int row, int col) const { return NumberSRC(current_, row, col); }
    void SetNumberRC(int row, int col, double v) { SetNumberSRC(current_, row, col, v); }
    // The formula without "="; for a constant its general text; empty for an empty cell.
    QString FormulaRC(int row, int col) const { return FormulaSRC(current_, row, col); }
    void SetFormulaRC(int row, int col, const QString& f) { SetFormulaSRC(current_, row, col, f); }
    CellKind KindRC(int row, int col) const { return KindSRC(current_, row, col); }
    FormulaValue ValueRC(int row, int col) const { return ValueSRC(current_, row, col); }
    // A typed entry: "=…" a formula, a number, otherwise text; empty clears.
    void SetEntryRC(int row, int col, const QString& text);

    QString TextSRC(int sheet, int row, int col) const;
    void SetTextSRC(int sheet, int row, int col, const QString& text);
    double NumberSRC(int sheet, int row, int col) const;
    void SetNumberSRC(int sheet, int row, int col, double v);
    QString FormulaSRC(int sheet, int row, int col) const;
    void SetFormulaSRC(int sheet, int row, int col, const QString& f);
    CellKind KindSRC(int sheet, int row, int col) const;
    FormulaValue ValueSRC(int sheet, int row, int col) const;

    // ---- Formats
    const CellFormat& FormatRC(int row, int col) const { return FormatSRC(current_, row, col); }
    const CellFormat& FormatSRC(int sheet, int row, int col) const;
    // Of the selection:
    void SetProtection(bool bLocked, bool bHidden);
    void SetPattern(int nPattern, BgrColor crFG, BgrColor crBG);
    // HAlign 1..6, VAlign 1..3 (see cellformat.h).
    void SetAlignment(int hAlign, bool bWordWrap, int vAlign, int nOrientation);
    bool FontBold() const; // of the active cell
    void SetFontBold(bool bold);
    // Clears rows r1..r2, columns c1..c2: 1 contents and formats (merges and
    // validation rules included), 2 formats only, 3 contents only.
    void ClearRange(int r1, int c1, int r2, int c2, int clearType);
    // The formats every cell of the selection shares, borders of its edges
    // and inner lines, and whether it is one merged range.
    RangeFormat GetCellFormat() const;
    void SetCellFormat(const RangeFormat& f);

    // How the text of a cell sits in it, as Qt alignment and text flags: its
    // alignments (general: texts left, numbers right, errors centred) and
    // word wrap. The sheet control and the painter of printed pages share it.
    int TextFlagsSRC(int sheet, int row, int col) const;

    // ---- Merged ranges of the current sheet
    QVector<RangeRef> MergedRanges() const;
    // The merged range holding the cell, if any.
    std::optional<RangeRef> MergeAt(int row, int col) const;

    // ---- Validation rules (of the selection; the rule is written for the
    // active cell, and shifts for the others as a relative formula does).
    // SetValidationRule puts one rule in place of the cells' rules (an empty
    // rule removes them); AddValidationRule adds one after them, so that a
    // cell may keep a general rule and a rule of its own, each with its text.
    void SetValidationRule(const QString& rule, const QString& text);
    void AddValidationRule(const QString& rule, const QString& text);
    // The first rule of the cell and its text (empty when it has none).
    QString ValidationRuleRC(int row, int col) const;
    QString ValidationTextRC(int row, int col) const;
    // Every rule of the cell, in the order they are tested.
    QStringList ValidationRulesRC(int row, int col) const;
    // Why an entry into (row, col) would be refused: the locked-cell message
    // while protection is on, or the text of the first rule that is false for
    // the entry. Empty when the entry is accepted. An empty entry passes the rules.
    QString EntryRefusal(int row, int col, const QString& text) const;
    // EntryRefusal, then SetEntryRC when accepted.
    bool EnterRC(int row, int col, const QString& text, QString* refusal = nullptr);

    // ---- Files
    // Loads a workbook file (xlsx or ods) in place of the book's contents:
    // sheets, texts, numbers, formulas, formats, merges, widths, heights,
    // hidden rows and columns. Throws SheetError when it cannot be read
    // (the book is then unchanged).
    void ReadEx(const QString& path);
    // Writes the book; FileType 11 is Excel 97-2003 (.xls, BIFF8), the only
    // type. Formulas are written as their values. Throws SheetError.
    void WriteEx(const QString& path, int fileType) const;

    // Writes the book as an Office Open XML workbook (.xlsx): every sheet with
    // its texts, numbers and formulas (each with its computed value), formats,
    // merges, widths, heights, hidden rows and columns, print titles, on A4
    // paper fitted to the page width (landscape for a wide sheet). Written
    // through a temporary file and a rename. Throws SheetError.
    void WriteXlsx(const QString& path) const;

    // Cells of the current sheet that hold something, by row then column.
    QVector<CellRef> UsedCells() const;
    // The same for sheet s.
    QVector<CellRef> UsedCellsOf(int sheet) const;

signals:
    void cellsChanged(int sheet, sds::RangeRef range); // contents or formats
    void layoutChanged(int sheet);                     // size, heights, widths, hidden, merges
    void selectionChanged(int sheet);
    void sheetsChanged();                              // sheets added, removed, renamed, current sheet
    void settingsChanged();                            // switches

private:
    struct Cell {
        CellKind kind = CellKind::Empty;
        double number = 0;
        QString text; // the text, or the formula without "="
        int format = 0;
    };
    struct Validation {
        QString rule;
        QString text;
        int anchorRow = 0;
        int anchorCol = 0;
    };
    struct SheetData {
        QString name;
        int maxRow = kDefaultMaxRow;
        int maxCol = kDefaultMaxCol;
        QHash<quint64, Cell> cells;
        QHash<quint64, QVector<Validation>> validations;
        QMap<int, int> rowHeights;
        QMap<int, int> colWidths;
        int defRowHeight = kDefaultRowHeight;
        int defColWidth = kDefaultColWidth;
        QSet<int> hiddenRows;
        QSet<int> hiddenCols;
        QVector<RangeRef> merges;
        QVector<RangeRef> selection{RangeRef::cell(1, 1)};
        CellRef active{1, 1};
        bool showRowHeading = true;
        bool showColHeading = true;
        bool allowResize = true;
        bool allowDelete = true;
        bool showLockedCellsError = true;
        bool protection = false;
        BgrColor extraColor = 0xFFFFFF;
        int titleRow1 = 0;
        int titleRow2 = 0;
    };

    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    SheetData& sheet(int s);
    const SheetData& sheet(int s) const;
    SheetData& cur() { return sheet(current_); }
    const SheetData& cur() const { return sheet(current_); }
    bool inSheet(const SheetData& sd, int row, int col) const;
    void ensureSize(int s, int row, int col);
    void dropBeyond(int n, bool rows);
    Cell& cellFor(int s, int row, int col);
    void tidy(SheetData& sd, int row, int col);
    void pushToEngine(int s, int row, int col, const Cell& c) const;
    int intern(const CellFormat& f);
    template <class Fn> void formatSelection(Fn fn);
    template <class Fn> void formatRange(const RangeRef& r, Fn fn);
    void setMerged(int s, const RangeRef& r, bool merged);
    void rebuildEngine();
    QVector<RangeRef> clipped(const QVector<RangeRef>& ranges) const;
    bool truthy(const FormulaValue& v) const;
    void setValidation(const QString& rule, const QString& text, bool add);

    QVector<SheetData> sheets_;
    int current_ = 1;
    QVector<CellFormat> formats_;
    QHash<CellFormat, int> formatIndex_;
    mutable FormulaEngine engine_;
    bool showEditBar_ = false;
    bool showEditBarCellRef_ = false;
    bool allowDesigner_ = false;
    bool allowCellTextDlg_ = false;
    int showTabs_ = 1;
    int preferredHeight_ = 0;
};

} // namespace sds
