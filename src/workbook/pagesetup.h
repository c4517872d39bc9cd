#pragma once
// The printed page of a sheet: A4, portrait unless the sheet is too wide to
// read on a portrait page, scaled to the width of the page. The xlsx writer
// stores this set-up in the file; the painter of src/print uses it for PDF
// and paper, so that both agree.
#include "workbook/workbook.h"

namespace sds {

inline constexpr double kA4WidthPt = 595.28;
inline constexpr double kA4HeightPt = 841.89;
inline constexpr double kPageMarginPt = 28.35; // 1 cm

// Sheet units on paper, at the screen's 96 dots to the inch: a column width
// of 256 units is one character of 7 pixels, a row of 15 twips one pixel.
inline double ColWidthPoints(int units) { return units * 7.0 / 256.0 * 0.75; }
inline double RowHeightPoints(int twips) { return twips / 20.0; }

// The width of the shown columns 1..maxCol in points.
inline double SheetWidthPoints(const SheetLayout& l)
{
    double w = 0;
    for (int c = 1; c <= l.maxCol; ++c)
        if (!l.hiddenCols.contains(c))
            w += ColWidthPoints(l.colWidth(c));
    return w;
}

// Landscape when the portrait page would have to shrink the sheet below
// four fifths of its size.
inline bool PrintsLandscape(const SheetLayout& l)
{
    return SheetWidthPoints(l) * 0.8 > kA4WidthPt - 2 * kPageMarginPt;
}

} // namespace sds
