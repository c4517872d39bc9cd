#pragma once
// The geometry of the annual navigator's frame, worked out from the frame's
// size and what each tile shows: the three horizontal and two vertical
// lines, the tile strips with their vertical captions, the item buttons, the
// value pictures and labels of done items, and the notice panels of tiles
// without shown items. All divisions drop the remainder. The navigator runs
// it on every resize and load and only places its controls accordingly.
#include "nav/tiles.h"

#include <QRect>
#include <QVector>
#include <array>

namespace sds {

struct NavLayoutInput {
    int left = 0;         // L: the frame's left (right of the left panel)
    int width = 0;        // W
    int height = 0;       // H
    int tipHeight = 0;    // Th: the title strip across the frame's top
    int stripWidth = 28;  // the narrow picture at each tile's left edge
    int textHeight = 11;  // the least height of a one-line label (no clipped text)
    std::array<int, kNavTileCount> captionHeight{}; // the vertical captions
    std::array<int, kNavTileCount> showNum{};       // ItemShowNum per tile
    struct Button {
        bool hasValue = false;  // the item shows its value
        bool hasSecond = false; // tile 03: and a second one
    };
    std::array<QVector<Button>, kNavTileCount> visible; // the visible buttons, in tile order
};

// Where the value controls of one item go.
struct NavValueRects {
    QRect image, yuan, value;          // the first (or only) set
    QRect flag;                        // tile 03: "增"
    QRect image2, yuan2, flag2, value2; // tile 03: the second set ("减")
};

struct NavNoticeRects {
    bool shown = false;
    QRect image;
    QRect title; // "_0"
    QRect text;  // "_1"
    QRect hint;  // "_2" (not on tile 07)
};

struct NavTileRects {
    QRect strip;
    QPoint caption;
    QVector<QRect> buttons;
    QVector<NavValueRects> values;
    NavNoticeRects notice;
};

struct NavLayout {
    QRect lineH1, lineH2, lineH3, lineV1, lineV2;
    std::array<NavTileRects, kNavTileCount> tiles;
};

// CalcLineWidth, then CalcButtons00 … CalcButtons11.
NavLayout CalcNavLayout(const NavLayoutInput& in);

// The height and width of the buttons of a tile and the gap between them.
struct NavButtonMetrics {
    int h = 28;
    int w = 116;
    int g = 0;
};
NavButtonMetrics NavButtonSpacing(int tile, const NavLayoutInput& in, int top, int bottom);

} // namespace sds
