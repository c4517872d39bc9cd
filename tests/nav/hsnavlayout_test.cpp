// The geometry of the annual navigator's frame: lines and strips, the
// spacing of the buttons per row, the value pictures of done items and the
// notice panels of empty tiles.
#include "nav/hsnavlayout.h"

#include <gtest/gtest.h>

using namespace sds;

namespace {

// A frame of 980 × 690 right of a 200-pixel panel, with a 50-pixel title
// strip: rows start at 51, 212, 397, 542 and end at 210, 395, 540, 690.
NavLayoutInput frame()
{
    NavLayoutInput in;
    in.left = 200;
    in.width = 980;
    in.height = 690;
    in.tipHeight = 50;
    in.stripWidth = 28;
    in.textHeight = 17;
    in.captionHeight.fill(80);
    return in;
}

void buttons(NavLayoutInput& in, int tile, int n, bool values = false, bool second = false)
{
    in.visible[tile].clear();
    for (int i = 0; i < n; ++i)
        in.visible[tile] << NavLayoutInput::Button{values, second};
    in.showNum[tile] = n;
}

} // namespace

TEST(NavLayout, LinesStripsAndCaptionsFollowTheFrame)
{
    const NavLayout l = CalcNavLayout(frame());
    EXPECT_EQ(l.lineH1.top(), 210);
    EXPECT_EQ(l.lineH2.top(), 395);
    EXPECT_EQ(l.lineH3.top(), 540);
    EXPECT_EQ(l.lineH1.left(), 198);
    EXPECT_EQ(l.lineH1.width(), 984);
    EXPECT_EQ(l.lineV1.left(), 526);
    EXPECT_EQ(l.lineV2.left(), 852);
    EXPECT_EQ(l.tiles[0].strip, QRect(200, 51, 28, 159));
    EXPECT_EQ(l.tiles[4].strip, QRect(528, 212, 28, 183));
    EXPECT_EQ(l.tiles[11].strip, QRect(854, 542, 28, 148));
    EXPECT_EQ(l.tiles[4].caption, QPoint(533, 237));
}

TEST(NavLayout, ButtonsOfARowAreSpacedForItsFullestTile)
{
    NavLayoutInput in = frame();
    buttons(in, 0, 1);
    buttons(in, 1, 5);
    const NavLayout l = CalcNavLayout(in);
    // n = 5 for all three: g = (159 − 5 × 28) / 6 = 3.
    EXPECT_EQ(l.tiles[0].buttons[0], QRect(235, 54, 115, 28));
    EXPECT_EQ(l.tiles[1].buttons[0], QRect(563, 54, 116, 28));
    EXPECT_EQ(l.tiles[1].buttons[4].top(), 51 + 4 * 28 + 5 * 3);
    EXPECT_TRUE(l.tiles[2].notice.shown);

    // Below two items a row is spaced for two.
    in = frame();
    buttons(in, 0, 1);
    const NavLayout two = CalcNavLayout(in);
    EXPECT_EQ(two.tiles[0].buttons[0].top(), 51 + (159 - 56) / 3);
}

TEST(NavLayout, LowerRowsAreSpacedForTwoButtonsWhateverTheirNumber)
{
    NavLayoutInput in = frame();
    buttons(in, 6, 4);
    const NavLayout l = CalcNavLayout(in);
    const int g = (540 - 397 - 56) / 3;
    EXPECT_EQ(l.tiles[6].buttons[1].top(), 397 + 28 + 2 * g);
    EXPECT_GT(l.tiles[6].buttons[3].bottom(), 540) << "the later buttons run past the tile";
}

TEST(NavLayout, TileFiveShrinksItsButtonsFromSevenOn)
{
    NavLayoutInput in = frame();
    buttons(in, 5, 6);
    EXPECT_EQ(CalcNavLayout(in).tiles[5].buttons[0].height(), 27);
    buttons(in, 5, 7);
    const NavLayout l = CalcNavLayout(in);
    EXPECT_EQ(l.tiles[5].buttons[0].height(), 24);
    EXPECT_EQ(l.tiles[5].buttons[0].top(), 212 + (183 - 7 * 24) / 8);
    EXPECT_EQ(l.tiles[3].buttons.size(), 0);
}

TEST(NavLayout, ValuesSitRightOfTheirButtons)
{
    NavLayoutInput in = frame();
    buttons(in, 0, 2, true);
    buttons(in, 3, 2, true, true);
    in.visible[3][1].hasSecond = false;
    const NavLayout l = CalcNavLayout(in);

    const QRect b = l.tiles[0].buttons[0];
    const int free = 526 - b.left() - b.width();
    const NavValueRects& v = l.tiles[0].values[0];
    EXPECT_EQ(v.image, QRect((free - 105) / 2 + b.right() + 1, b.top() + 5, 105, 18));
    EXPECT_EQ(v.yuan.left(), b.right() + 1 + free / 2 - 27);
    EXPECT_EQ(v.value.left(), v.yuan.left() + 12);
    EXPECT_EQ(v.value.right() + 1, 526) << "the value runs to the tile's right edge";

    const QRect b3 = l.tiles[3].buttons[0];
    const NavValueRects& v3 = l.tiles[3].values[0];
    EXPECT_EQ(b3.height(), 23);
    EXPECT_EQ(v3.image.top(), b3.top() - 7);
    EXPECT_EQ(v3.image2.top(), b3.top() + 23 - 11);
    EXPECT_EQ(v3.flag.left(), b3.right() + 1 + (526 - b3.right() - 1) / 2 - 47);
    EXPECT_TRUE(l.tiles[3].values[1].image2.isNull()) << "no second value, no second set";
}

TEST(NavLayout, EmptyTilesAndTileSevenShowTheirNotice)
{
    NavLayoutInput in = frame();
    buttons(in, 1, 3);
    const NavLayout l = CalcNavLayout(in);
    EXPECT_FALSE(l.tiles[1].notice.shown);
    const NavNoticeRects& n = l.tiles[0].notice;
    ASSERT_TRUE(n.shown);
    EXPECT_EQ(n.image, QRect(228, 51, 526 - 228, 159));
    EXPECT_EQ(n.title, QRect(238, 66, 526 - 238 - 10, 17)) << "never lower than a line of text";
    EXPECT_EQ(n.text.top(), 86);
    EXPECT_EQ(n.text.height(), (210 - 86) / 2);
    EXPECT_EQ(n.hint.top(), 76 + 80);

    const NavNoticeRects& seven = l.tiles[7].notice;
    ASSERT_TRUE(seven.shown);
    EXPECT_EQ(seven.image.right() + 1, 852);
    EXPECT_EQ(seven.image.bottom() + 1, 540);
    EXPECT_EQ(seven.text.top(), (540 - 395) / 2 + 395 - 15);
    EXPECT_TRUE(seven.hint.isNull());
}
