#pragma once
// Formats of a sheet cell, with the codes the spreadsheet interface uses.
// Colours are 0x00BBGGRR, as the templates store them.
#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <optional>

namespace sds {

using BgrColor = uint32_t;

// Horizontal alignment: 1 general (numbers right, texts left), 2 left,
// 3 centre, 4 right, 5 fill, 6 justify.
enum class HAlign { General = 1, Left = 2, Center = 3, Right = 4, Fill = 5, Justify = 6 };
// Vertical alignment: 1 top, 2 centre, 3 bottom.
enum class VAlign { Top = 1, Center = 2, Bottom = 3 };
// Border line styles: 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick, 6 double, 7 hair.
enum class LineStyle { None = 0, Thin = 1, Medium = 2, Dashed = 3, Dotted = 4, Thick = 5, Double = 6, Hair = 7 };
// Fill patterns: 0 none, 1 solid (the foreground colour).
inline constexpr int kPatternNone = 0;
inline constexpr int kPatternSolid = 1;

struct Border {
    LineStyle style = LineStyle::None;
    BgrColor color = 0;
    bool isSet() const { return style != LineStyle::None; }
    bool operator==(const Border&) const = default;
};

// The format of one cell.
struct CellFormat {
    QString numberFormat = QStringLiteral("General");
    bool bold = false;
    int pattern = kPatternNone;
    BgrColor patternFg = 0xFFFFFF;
    BgrColor patternBg = 0xFFFFFF;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wordWrap = false;
    int orientation = 0; // 0: horizontal text
    bool locked = true;  // as in every spreadsheet: cells are locked until unlocked
    bool hidden = false; // the formula is not shown while protection is on
    Border left, top, right, bottom;

    bool operator==(const CellFormat&) const = default;
};

size_t qHash(const CellFormat& f, size_t seed = 0);

// Formats applied to a range (GetCellFormat/SetCellFormat): each property is
// set or left as each cell has it. Borders name the outer edges of the range
// and the lines inside it.
struct RangeFormat {
    std::optional<QString> numberFormat;
    std::optional<bool> bold;
    std::optional<int> pattern;
    std::optional<BgrColor> patternFg;
    std::optional<BgrColor> patternBg;
    std::optional<HAlign> hAlign;
    std::optional<VAlign> vAlign;
    std::optional<bool> wordWrap;
    std::optional<int> orientation;
    std::optional<bool> locked;
    std::optional<bool> hidden;
    std::optional<Border> borderLeft, borderTop, borderRight, borderBottom; // outer edges
    std::optional<Border> borderInsideH, borderInsideV;                     // inner lines
    std::optional<bool> mergeCells;
};

} // namespace sds
