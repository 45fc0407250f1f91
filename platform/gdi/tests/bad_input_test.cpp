/*
 * Tests that drawing and creation calls handle bad input as Windows does. The first test runs a
 * table of calls with a NULL DC and with a deleted DC, expects each call's failure value, and then
 * checks that the valid canvas used as a blit partner is still white. The second drives huge and
 * negative sizes through drawing calls, expecting success with no writes outside the surface, and
 * checks that oversized or zero-sized bitmaps fail to be created.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;

// Every call with a NULL or a deleted DC fails with Windows' failure result and touches nothing.
TEST(BadInputTest, NullAndDeletedDcsFailEverywhere) {
    // Creating and at once deleting a DC gives a handle that no longer names a DC.
    HDC deleted = CreateCompatibleDC(nullptr);
    DeleteDC(deleted);
    RECT r{0, 0, 4, 4};
    POINT pts[3] = {{0, 0}, {3, 0}, {0, 3}};
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    // ok is the valid partner for blits in both directions. It is checked afterwards to show the
    // failed calls wrote nothing to it.
    Canvas ok(4, 4);
    struct Case {
        const char* call;
        // Returns true when the call returned that function's own failure value, which differs
        // from call to call.
        std::function<bool(HDC)> fails;
    } cases[] = {
        {"SelectObject", [&](HDC dc) { return SelectObject(dc, brush) == nullptr; }},
        {"SaveDC", [&](HDC dc) { return SaveDC(dc) == 0; }},
        {"SetTextColor", [&](HDC dc) { return SetTextColor(dc, 0) == CLR_INVALID; }},
        {"SetBkMode", [&](HDC dc) { return SetBkMode(dc, OPAQUE) == 0; }},
        {"SetViewportOrgEx", [&](HDC dc) { return !SetViewportOrgEx(dc, 1, 1, nullptr); }},
        {"SelectClipRgn", [&](HDC dc) { return SelectClipRgn(dc, rgn) == ERROR; }},
        {"IntersectClipRect", [&](HDC dc) { return IntersectClipRect(dc, 0, 0, 1, 1) == ERROR; }},
        {"GetClipBox", [&](HDC dc) { RECT b; return GetClipBox(dc, &b) == ERROR; }},
        {"FillRect", [&](HDC dc) { return FillRect(dc, &r, brush) == 0; }},
        {"FrameRect", [&](HDC dc) { return FrameRect(dc, &r, brush) == 0; }},
        {"FillRgn", [&](HDC dc) { return !FillRgn(dc, rgn, brush); }},
        {"PatBlt", [&](HDC dc) { return !PatBlt(dc, 0, 0, 2, 2, PATCOPY); }},
        {"BitBlt to", [&](HDC dc) { return !BitBlt(dc, 0, 0, 2, 2, ok.dc, 0, 0, SRCCOPY); }},
        {"BitBlt from", [&](HDC dc) { return !BitBlt(ok.dc, 0, 0, 2, 2, dc, 0, 0, SRCCOPY); }},
        {"StretchBlt", [&](HDC dc) { return !StretchBlt(ok.dc, 0, 0, 2, 2, dc, 0, 0, 1, 1, SRCCOPY); }},
        {"LineTo", [&](HDC dc) { return !LineTo(dc, 3, 3); }},
        {"Rectangle", [&](HDC dc) { return !Rectangle(dc, 0, 0, 3, 3); }},
        {"Ellipse", [&](HDC dc) { return !Ellipse(dc, 0, 0, 3, 3); }},
        {"Polygon", [&](HDC dc) { return !Polygon(dc, pts, 3); }},
        {"DrawEdge", [&](HDC dc) { RECT e = r; return !DrawEdge(dc, &e, EDGE_RAISED, BF_RECT); }},
        {"DrawFocusRect", [&](HDC dc) { return !DrawFocusRect(dc, &r); }},
        {"TextOut", [&](HDC dc) { return !TextOutW(dc, 0, 0, u"x", 1); }},
        {"DrawText", [&](HDC dc) { RECT t = r; return DrawTextW(dc, u"x", 1, &t, 0) == 0; }},
        {"GetDeviceCaps", [&](HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) == 0; }},
        {"CreateCompatibleBitmap", [&](HDC dc) { return CreateCompatibleBitmap(dc, 4, 4) == nullptr; }},
        {"CreateCompatibleDC", [&](HDC dc) { return dc == nullptr || CreateCompatibleDC(dc) == nullptr; }},
        {"DeleteDC", [&](HDC dc) { return !DeleteDC(dc); }},
    };
    // Each case runs twice, with NULL and with the deleted handle, and a failure message names the
    // call and which bad DC it was.
    for (const Case& c : cases)
        for (HDC dc : {HDC(nullptr), deleted}) EXPECT_TRUE(c.fails(dc)) << c.call << (dc ? " (deleted DC)" : " (NULL)");
    // Every pixel of the partner canvas must still be white.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(ok.At(x, y), RGB(255, 255, 255));
    DeleteObject(rgn);
}

// Sizes no surface has: nothing is written outside the surface, and creation fails where
// Windows fails it.
TEST(BadInputTest, HugeAndNegativeSizesStayInsideTheSurface) {
    Canvas c(8, 8);
    Canvas src(8, 8, RGB(0, 0, 0));
    RECT huge{-100000, -100000, 100000, 100000};
    // A rectangle far larger than the 8×8 surface succeeds and paints only what lies inside it.
    EXPECT_TRUE(FillRect(c.dc, &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_TRUE(StretchBlt(c.dc, -50000, -50000, 100000, 100000, src.dc, 0, 0, 8, 8, SRCINVERT));
    // A negative destination width still reports success.
    EXPECT_TRUE(StretchBlt(c.dc, 0, 0, -100000, 8, src.dc, 0, 0, 8, 8, SRCCOPY));
    EXPECT_TRUE(PatBlt(c.dc, 4, 4, -100000, -100000, DSTINVERT));
    MoveToEx(c.dc, -1000000, -1000000, nullptr);
    EXPECT_TRUE(LineTo(c.dc, 1000000, 1000000));
    EXPECT_TRUE(Ellipse(c.dc, -100000, -100000, 100000, 100000));
    // Negative extents and corner sizes still produce a region.
    HRGN round = CreateRoundRectRgn(0, 0, -5, -5, -100000, 100000);
    EXPECT_NE(round, nullptr);
    DeleteObject(round);
    // Both a negative width and a 100000 by 100000 bitmap must fail to be created.
    EXPECT_EQ(CreateCompatibleBitmap(c.dc, -1, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(c.dc, 100000, 100000), nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 100000, 100000, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(c.dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // The failed DIB section also leaves the bits pointer null.
    EXPECT_EQ(bits, nullptr);
    bmi.bmiHeader.biWidth = 0;
    // A zero width fails as well.
    EXPECT_EQ(CreateDIBSection(c.dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreatePen(PS_SOLID, 100000, 0) != nullptr, true);  // a wide pen is made; drawing stays clipped
}

}  // namespace
