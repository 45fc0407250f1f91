/*
 * Tests line, shape, fill, edge, focus and hatch drawing by rendering into a small Canvas and
 * reading pixels back with At. The expectations assume that a canvas made without a colour reads
 * white and that the default pen is black. Each case either compares the full set of
 * non-background pixels (PixelsNot) or probes chosen pixels on edges, corners and one past the
 * right and bottom coordinates.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// PixelsNot returns the coordinates in w x h whose colour differs from background. A set compares
// equal whatever order the pixels were drawn in.
std::set<std::pair<int, int>> PixelsNot(const Canvas& c, int w, int h, COLORREF background) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.At(x, y) != background) out.insert({x, y});
    return out;
}

TEST(ShapesTest, LineToLeavesOutItsEndPixel) {
    struct Case {
        POINT from, to;
        std::set<std::pair<int, int>> pixels;
    } cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        Canvas canvas(8, 8);
        // nullptr: the previous position is not wanted.
        MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
        ASSERT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
        EXPECT_EQ(PixelsNot(canvas, 8, 8, kWhite), c.pixels);
        POINT pos;
        // LineTo moves the current position to the end point even though it does not paint that
        // pixel.
        GetCurrentPositionEx(canvas.dc, &pos);
        EXPECT_EQ(pos.x, c.to.x);
    }
}

TEST(ShapesTest, XorLineTouchesEachPixelOnceAndDotsAlternate) {
    Canvas c(12, 3);
    // Under XOR a white pen turns the white canvas black, and any pixel drawn twice turns back to
    // white.
    SetROP2(c.dc, R2_XORPEN);
    HPEN white = CreatePen(PS_SOLID, 1, kWhite);
    HGDIOBJ old = SelectObject(c.dc, white);
    // The joint (6,1) is the end of the first segment, which is not drawn, and the start of the
    // third, which is. The zero-length middle segment draws nothing, so (6,1) is hit exactly once
    // and stays black.
    POINT path[] = {{0, 1}, {6, 1}, {6, 1}, {10, 1}};
    Polyline(c.dc, path, 4);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(c.At(x, 1), kBlack) << x;
    // (10,1) is the last end point, which is never drawn.
    EXPECT_EQ(c.At(10, 1), kWhite);
    SetROP2(c.dc, R2_COPYPEN);
    HPEN dot = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(c.dc, dot);
    SetBkColor(c.dc, RGB(0, 0, 255));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 12, 0);
    COLORREF expect[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
    // x / 3 switches every three pixels: x = 0..2 take the pen's red, x = 3..5 take the background
    // blue, and so on.
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c.At(x, 0), expect[(x / 3) % 2]) << x;
    SelectObject(c.dc, old);
    DeleteObject(white);
    DeleteObject(dot);
}

TEST(ShapesTest, RectangleFramesWithThePenAndFillsWithTheBrush) {
    Canvas c(8, 8);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    // Rectangle(1,1,6,5) covers x 1..5 and y 1..4. Its border is drawn with the default black pen
    // and its interior with the red brush.
    Rectangle(c.dc, 1, 1, 6, 5);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
            bool edge = inside && (x == 1 || x == 5 || y == 1 || y == 4);
            ASSERT_EQ(c.At(x, y), !inside ? kWhite : edge ? kBlack : RGB(255, 0, 0)) << x << "," << y;
        }
    // Without a pen the shape is one pixel smaller to the right and bottom.
    c.Fill(RECT{0, 0, 8, 8}, kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // The corners are reordered to (1,1,5,5). With no pen the fill covers only x 1..3 and y 1..3,
    // so (4,3) and (3,4) stay white.
    Rectangle(c.dc, 5, 5, 1, 1);  // normalised
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.At(4, 3), kWhite);
    EXPECT_EQ(c.At(3, 4), kWhite);
    SelectObject(c.dc, oldBrush);
    DeleteObject(red);
}

TEST(ShapesTest, RoundRectAndEllipseStayInsideTheirRectangle) {
    Canvas c(16, 12);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    RoundRect(c.dc, 2, 2, 14, 12, 8, 6);
    // The default pen and the brush are both black, so the drawn outline plus fill must match the
    // region with the same arguments pixel for pixel.
    HRGN rgn = CreateRoundRectRgn(2, 2, 14, 12, 8, 6);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(c.At(x, y) == kBlack, PtInRegion(rgn, x, y) != 0) << x << "," << y;
    DeleteObject(rgn);
    c.Fill(RECT{0, 0, 16, 12}, kWhite);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    // The brush is white, so only the pen's one-pixel outline shows. It touches x 0..8 and y 0..8,
    // and the right coordinate 9 is excluded.
    Ellipse(c.dc, 0, 0, 9, 9);
    EXPECT_EQ(c.At(4, 0), kBlack);  // the pen's edge at the top, bottom, left and right
    EXPECT_EQ(c.At(4, 8), kBlack);
    EXPECT_EQ(c.At(0, 4), kBlack);
    EXPECT_EQ(c.At(8, 4), kBlack);
    EXPECT_EQ(c.At(4, 4), kWhite);  // the brush inside
    EXPECT_EQ(c.At(0, 0), kWhite);  // the corner is outside
    EXPECT_EQ(c.At(9, 4), kWhite);
}

TEST(ShapesTest, PolygonFillsAndFramesRegionsFrame) {
    Canvas c(10, 10);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    POINT square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    // With NULL_PEN the polygon from 2 to 6 fills x 2..5 and y 2..5: 4 x 4 = 16 pixels.
    Polygon(c.dc, square, 4);
    EXPECT_EQ(PixelsNot(c, 10, 10, kWhite).size(), 16u);  // the 4 x 4 inside
    c.Fill(RECT{0, 0, 10, 10}, kWhite);
    HRGN rgn = CreateRectRgn(1, 1, 9, 9);
    // A frame 2 wide and 1 high around the region x 1..8, y 1..8 paints columns 1–2 and 7–8 and
    // rows 1 and 8, leaving (3,4) and (4,2) inside it white.
    FrameRgn(c.dc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1);
    EXPECT_EQ(c.At(1, 1), kBlack);
    EXPECT_EQ(c.At(2, 4), kBlack);   // two columns wide
    EXPECT_EQ(c.At(3, 4), kWhite);
    EXPECT_EQ(c.At(4, 2), kWhite);   // one row high
    EXPECT_EQ(c.At(4, 8), kBlack);
    EXPECT_EQ(c.At(0, 0), kWhite);
    DeleteObject(rgn);
}

TEST(ShapesTest, FillRectExcludesRightAndBottomAndTakesSystemColours) {
    Canvas c(6, 6);
    RECT r{1, 1, 4, 3};
    // A system colour index plus one passed as the brush paints that system colour.
    FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // r covers x 1..3 and y 1..2, which is 3 x 2 = 6 pixels. (3,2) is its last pixel.
    EXPECT_EQ(PixelsNot(c, 6, 6, kWhite).size(), 6u);
    EXPECT_EQ(c.At(3, 2), GetSysColor(COLOR_BTNFACE));
    RECT inverted{4, 4, 1, 1};
    FillRect(c.dc, &inverted, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // paints nothing
    EXPECT_EQ(PixelsNot(c, 6, 6, kWhite).size(), 6u);
    // An unknown brush value makes FillRect return 0.
    EXPECT_EQ(FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(0x12345)), 0);
}

TEST(ShapesTest, DrawEdgeColoursAndAdjust) {
    Canvas c(6, 6);
    RECT r{0, 0, 6, 6};
    // A raised edge draws an outer ring of light and dark shadow and an inner ring of highlight
    // and shadow. BF_MIDDLE fills the rest with the face colour, and BF_ADJUST shrinks r by both
    // rings on each side, from (0,0,6,6) to (2,2,4,4).
    DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(c.At(5, 0), GetSysColor(COLOR_3DDKSHADOW));  // the far corners belong to the dark side
    EXPECT_EQ(c.At(0, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.At(4, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(2, 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 4);
    // The sunken edge drawn on the adjusted r puts a shadow colour at its top-left pixel (2,2).
    DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT);
    EXPECT_EQ(c.At(2, 2), GetSysColor(COLOR_BTNSHADOW));
}

TEST(ShapesTest, FocusRectInvertsEveryOtherPixelAndTwiceRemovesIt) {
    Canvas c(6, 5);
    RECT r{0, 0, 6, 5};
    DrawFocusRect(c.dc, &r);
    // The dots alternate from the corner along the top edge and continue along the left edge, so
    // (1,0) and (0,1) are skipped.
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(1, 0), kWhite);
    EXPECT_EQ(c.At(2, 0), kBlack);
    EXPECT_EQ(c.At(0, 1), kWhite);
    EXPECT_EQ(c.At(2, 2), kWhite);  // inside is left alone
    // The focus rectangle inverts, so a second call on the same rectangle restores every pixel.
    DrawFocusRect(c.dc, &r);
    EXPECT_TRUE(PixelsNot(c, 6, 5, kWhite).empty());
}

TEST(ShapesTest, HatchBrushTakesTheBackgroundOnlyWhenOpaque) {
    // The canvas starts green so the hatch gaps can be told apart from the hatch colour and from
    // the blue background.
    Canvas c(8, 8, RGB(0, 255, 0));
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{0, 0, 8, 8};
    SetBkMode(c.dc, TRANSPARENT);
    FillRect(c.dc, &r, hatch);
    // Row 3 carries a red hatch line while row 0 is a gap. In TRANSPARENT mode the gap keeps the
    // canvas green.
    EXPECT_EQ(c.At(0, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0));
    SetBkMode(c.dc, OPAQUE);
    FillRect(c.dc, &r, hatch);
    // In OPAQUE mode the same gap takes the background colour.
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    DeleteObject(hatch);
}

}  // namespace
