#pragma once
// Cell and range addresses of a sheet: rows and columns counted from 1, and
// their A1 text ("C5", "$C$5", "A1:B2", "$A$1:$B$2").
#include <QString>
#include <QStringView>
#include <QVector>
#include <optional>

namespace sds {

struct CellRef {
    int row = 0;
    int col = 0;
    bool operator==(const CellRef&) const = default;
};

// A rectangle of cells; row1 <= row2 and col1 <= col2 once normalised.
struct RangeRef {
    int row1 = 0;
    int col1 = 0;
    int row2 = 0;
    int col2 = 0;

    static RangeRef cell(int r, int c) { return {r, c, r, c}; }
    RangeRef normalised() const;
    bool contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool intersects(const RangeRef& o) const
    {
        return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
    }
    bool isSingleCell() const { return row1 == row2 && col1 == col2; }
    int rowCount() const { return row2 - row1 + 1; }
    int colCount() const { return col2 - col1 + 1; }
    bool operator==(const RangeRef&) const = default;
};

// Largest sheet: the limits of the Excel (.xls) format.
inline constexpr int kMaxSheetRows = 65536;
inline constexpr int kMaxSheetCols = 256;

// "A" for 1, "Z" for 26, "AA" for 27; empty for 0 or less.
QString ColumnName(int col);
// The column of letters ("A" → 1, "aa" → 27); 0 when the text is not letters
// or names a column beyond kMaxSheetCols.
int ColumnNumber(QStringView letters);

// "C5" or "$C$5" (either part may carry "$"); nullopt for anything else or
// for a cell beyond the sheet limits.
std::optional<CellRef> ParseCellRef(QStringView text);
// "A1:B2", "$A$1:$B$2" or one cell ("C5", a range of one cell); normalised.
std::optional<RangeRef> ParseRangeRef(QStringView text);
// A list of ranges separated by "," (the text of a selection).
std::optional<QVector<RangeRef>> ParseRangeList(QStringView text);

// "$C$5" (absolute) or "C5".
QString CellRefText(int row, int col, bool absolute = true);
// "$A$1:$B$2", or "$C$5" for a range of one cell.
QString RangeRefText(const RangeRef& range, bool absolute = true);

} // namespace sds
