/*
 * Works out the navigator frame's geometry from a NavLayoutInput in one pass, with no state kept
 * between calls. CalcNavLayout places the five dividing lines first and takes each tile's column
 * left, row top and row bottom from them. For each tile it asks NavButtonSpacing for the button
 * height, width and gap, then stacks the visible buttons beside the strip. Done items get value
 * rectangles from placeValue, or from placeValue03 on tile 3, which can add a second set. Tiles
 * without visible buttons, and tile 7 in every case, get a notice panel instead.
 */
#include "nav/hsnavlayout.h"

#include <algorithm>

namespace sds {

namespace {

// Takes the largest shown count of the tiles that share the spacing, but never less than 2, so a
// tile with 0 or 1 items is spaced as if it had two: {0,1,5} gives 5 and {0,0,1} gives 2.
int atLeastTwo(std::initializer_list<int> counts)
{
    return std::max(2, std::max(counts));
}

// CalcMiddleItemPos: the picture centred in the free width A right of the
// button, "￥" and the value on it.
NavValueRects placeValue(const QRect& b, int a)
{
    NavValueRects r;
    // Centres the 18-high picture on the button: a button 28 high with its top at 100 gives y =
    // 105.
    const int y = b.top() + (b.height() - 18) / 2;
    const int right = b.left() + b.width();
    // With a = 200 and right = 300, the picture starts at 347 and is 105 wide, "￥" starts at 373,
    // and the value runs from 385 for 115, ending at right + a, the tile's right edge.
    r.image = QRect((a - 105) / 2 + right, y, 105, 18);
    r.yuan = QRect(right + a / 2 - 27, y + 3, 9, b.height());
    const int valueLeft = r.yuan.left() + 12;
    r.value = QRect(valueLeft, y + 3, right + a - valueLeft, b.height());
    return r;
}

// CalcMiddleItemPos03: two sets, above and below the button's middle.
NavValueRects placeValue03(const QRect& b, int a, bool second)
{
    NavValueRects r;
    const int right = b.left() + b.width();
    const int m = right + a / 2;
    // Tile 3 puts its first set 7 above the button's top and its second 11 above the button's
    // bottom. A button 23 high at 100 gives 93 and 112, 19 apart, so the two 18-high pictures do
    // not overlap.
    const int imageLeft = (a - 105) / 2 + right;
    const int valueLeft = m - 15;
    const int y1 = b.top() - 7;
    r.image = QRect(imageLeft, y1, 105, 18);
    r.yuan = QRect(m - 31, y1 + 3, 13, b.height());
    r.flag = QRect(m - 47, y1 + 3, 13, b.height());
    r.value = QRect(valueLeft, y1 + 3, right + a - valueLeft, b.height());
    if (second) {
        const int y2 = b.top() + b.height() - 11;
        r.image2 = QRect(imageLeft, y2, 105, 18);
        r.yuan2 = QRect(m - 31, y2 + 3, 13, b.height());
        r.flag2 = QRect(m - 47, y2 + 3, 13, b.height());
        r.value2 = QRect(valueLeft, y2 + 3, right + a - valueLeft, b.height());
    }
    return r;
}

} // namespace

// The gap is (span − n·h)/(n + 1), with n taken across tiles that share a row, so their buttons
// line up. For example, span 150, n = 3 and h = 28 gives 16.
NavButtonMetrics NavButtonSpacing(int tile, const NavLayoutInput& in, int top, int bottom)
{
    const auto& s = in.showNum;
    NavButtonMetrics m;
    const int span = bottom - top;
    switch (tile) {
    case 0:
    case 1:
    case 2: {
        // Only the width changes here: 115 on tile 0 and 116 on tiles 1 and 2, while the height
        // stays at the default 28.
        m.w = tile == 0 ? 115 : 116;
        const int n = atLeastTwo({s[0], s[1], s[2]});
        m.g = (span - n * m.h) / (n + 1);
        break;
    }
    case 3:
    case 4: {
        m.h = tile == 3 ? 23 : 28;
        const int n = atLeastTwo({s[3], s[4]});
        m.g = (span - n * m.h) / (n + 1);
        break;
    }
    case 5: {
        // This height depends on the buttons visible now (27 for up to 6, 24 for 7 or more), while
        // n depends on the counts from the last load.
        m.h = in.visible[5].size() < 7 ? 27 : 24;
        const int n = atLeastTwo({s[3], s[4], s[5]});
        m.g = (span - n * m.h) / (n + 1);
        break;
    }
    default:
        // Spaced for two buttons, whatever their number.
        m.g = (span - 56) / 3;
        break;
    }
    return m;
}

NavLayout CalcNavLayout(const NavLayoutInput& in)
{
    NavLayout out;
    const int l = in.left;
    const int w = in.width;
    const int h = in.height;
    const int th = in.tipHeight;

    // CalcLineWidth.
    const int a = (h - th) / 4;
    out.lineH1 = QRect(l - 2, th + a, w + 4, 2);
    out.lineH2 = QRect(l - 2, th + 2 * a + 25, w + 4, 2);
    out.lineH3 = QRect(l - 2, th + 3 * a + 10, w + 4, 2);
    // The vertical lines sit at one third and two thirds of W, and each horizontal line reaches 2
    // past either side of the frame.
    out.lineV1 = QRect(l + w / 3, 0, 2, h + 2);
    out.lineV2 = QRect(l + (w / 3) * 2, 0, 2, h + 2);

    // Each column and row starts 2 past its 2-thick line so nothing is drawn on the line; row 0
    // starts 1 under the title strip.
    const int columnLeft[3] = {l, out.lineV1.left() + 2, out.lineV2.left() + 2};
    const int rowTop[4] = {th + 1, out.lineH1.top() + 2, out.lineH2.top() + 2, out.lineH3.top() + 2};
    const int rowBottom[4] = {out.lineH1.top(), out.lineH2.top(), out.lineH3.top(), h};
    const int lineRight = out.lineH1.left() + out.lineH1.width();
    for (int tile = 0; tile < kNavTileCount; ++tile) {
        // Tiles go three to a row, in order, so tile 5 sits in row 1, column 2, and tile 7 in row
        // 2, column 1.
        const int row = tile / 3;
        const int col = tile % 3;
        NavTileRects& t = out.tiles[tile];
        t.strip = QRect(columnLeft[col], rowTop[row], in.stripWidth, rowBottom[row] - rowTop[row]);
        t.caption = QPoint(t.strip.left() + 5, t.strip.top() + 25);

        const int top = t.strip.top();
        const int bottom = rowBottom[row];
        // A tile ends at the next vertical line; the last column ends where the horizontal lines
        // end (L + W + 2), except that tile 11 ends at L + W.
        int right = col == 0 ? out.lineV1.left() : col == 1 ? out.lineV2.left() : lineRight;
        if (tile == 11)
            right = l + w;
        const int stripRight = t.strip.left() + t.strip.width();

        if (tile != kNavEmptyTile) {
            const NavButtonMetrics m = NavButtonSpacing(tile, in, top, bottom);
            const QVector<NavLayoutInput::Button>& buttons = in.visible[tile];
            for (int k = 0; k < buttons.size(); ++k) {
                // Button k's top is top + k·h + g·(k + 1), leaving a gap above the first button
                // and between each pair: top 180, h 28 and g 16 give 196, 240 and 284.
                const QRect b(stripRight + 7, top + k * m.h + m.g * (k + 1), m.w, m.h);
                t.buttons << b;
                const int free = right - b.left() - b.width();
                NavValueRects v;
                // An item without a value still adds an empty NavValueRects, so values stays
                // index-aligned with buttons.
                if (buttons[k].hasValue)
                    v = tile == 3 ? placeValue03(b, free, buttons[k].hasSecond) : placeValue(b, free);
                t.values << v;
            }
        }

        // The notice panel of a tile without shown items; tile 07 always.
        if (tile == kNavEmptyTile || in.visible[tile].isEmpty()) {
            NavNoticeRects& n = t.notice;
            const int capTop = t.caption.y();
            const int textLeft = stripRight + 10;
            const int textWidth = right - textLeft - 10;
            n.shown = true;
            n.image = QRect(stripRight, top, right - stripRight, bottom - top);
            n.title = QRect(textLeft, capTop - 10, textWidth, std::max(11, in.textHeight));
            if (tile == kNavEmptyTile) {
                // Tile 7 has no hint; its text starts 15 above the middle of row 2 instead of
                // under the caption.
                const int textTop = (out.lineH3.top() - out.lineH2.top()) / 2 + out.lineH2.top() - 15;
                n.text = QRect(textLeft, textTop, textWidth, (bottom - textTop) / 2);
            } else {
                const int textTop = capTop + 10;
                n.text = QRect(textLeft, textTop, textWidth, (bottom - textTop) / 2);
                // The hint starts below the tile's vertical caption, whose height is given per
                // tile in the input.
                const int hintTop = capTop + in.captionHeight[tile];
                n.hint = QRect(textLeft, hintTop, textWidth, bottom - hintTop);
            }
        }
    }
    return out;
}

} // namespace sds
