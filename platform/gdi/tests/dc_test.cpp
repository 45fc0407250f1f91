/*
 * Checks device-context state. It covers the defaults of a new memory DC, and a DC drawing onto a
 * shared Surface at an origin and within a visible region that can later move. It also covers how
 * clip calls combine in logical and device coordinates, SaveDC and RestoreDC, and device
 * capabilities that follow the display mode. The last test covers the rounding of MulDiv. Each
 * test creates its own DC or Canvas and releases it.
 */
#include <gtest/gtest.h>

#include "canvas.h"
#include "pf/gdi_surface.h"

namespace {

using pf::gdi::test::Canvas;

TEST(DcTest, NewMemoryDcHasWindowsDefaults) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    BITMAP bm{};
    ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // A bitmap compatible with it is monochrome, as in Windows.
    HBITMAP compatible = CreateCompatibleBitmap(dc, 8, 8);
    GetObject(compatible, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(compatible);
    DeleteDC(dc);
}

TEST(DcTest, SurfaceDcDrawsAtItsOriginWithinItsVisibleRegion) {
    auto surface = std::make_shared<pf::gdi::Surface>(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) surface->Row(y)[x] = 0x00ABCDEF;
    HRGN visible = CreateRectRgn(10, 10, 30, 20);
    // Logical (0,0) maps to surface (10,10), and the region is in surface coordinates. The DC can
    // therefore paint only surface (10,10)-(30,20), which is logical (0,0)-(20,10).
    HDC dc = pf::gdi::CreateSurfaceDC(surface, POINT{10, 10}, visible);
    DeleteObject(visible);  // the DC copied it
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(pf::gdi::SurfaceOfDC(dc), surface);
    RECT all{-100, -100, 100, 100};
    // A brush over a rectangle far larger than the surface must change only the visible 20 x 10
    // block to black.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
            ASSERT_EQ(surface->Pixel(x, y), inside ? 0u : 0x00ABCDEFu) << x << "," << y;
        }
    // Logical (0,0) is surface (10,10): GetPixel reads there, and outside the region nothing is.
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    EXPECT_EQ(surface->Pixel(10, 10), 0x00FF0000u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    // Logical (20,0) is surface (30,10), just past the region's right edge, so it reads as
    // invalid.
    EXPECT_EQ(GetPixel(dc, 20, 0), CLR_INVALID);
    RECT box;
    // The clip box comes back in logical coordinates: the region (10,10)-(30,20) minus the origin
    // gives (0,0)-(20,10).
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);
    // The window moves: the same DC now draws at the new place.
    HRGN moved = CreateRectRgn(0, 0, 5, 5);
    ASSERT_TRUE(pf::gdi::SetSurfaceDCGeometry(dc, POINT{0, 0}, moved));
    DeleteObject(moved);
    SetPixel(dc, 4, 4, RGB(0, 0, 255));
    EXPECT_EQ(surface->Pixel(4, 4), 0x000000FFu);
    // With origin (0,0) and region (0,0)-(5,5), logical (4,4) is the last pixel inside and (5,5)
    // the first outside.
    EXPECT_EQ(SetPixel(dc, 5, 5, RGB(0, 0, 255)), CLR_INVALID);
    DeleteDC(dc);
}

TEST(DcTest, ClipCallsCombineInDeviceAndLogicalCoordinates) {
    Canvas c(20, 20);
    // After this, logical (x,y) is device (x+5, y+5).
    SetViewportOrgEx(c.dc, 5, 5, nullptr);
    // IntersectClipRect takes logical coordinates: logical (0,0)-(5,5) is device (5,5)-(10,10).
    EXPECT_EQ(IntersectClipRect(c.dc, 0, 0, 5, 5), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // GetClipBox answers in logical coordinates, so the clip just set reads back as (0,0)-(5,5).
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 5);
    // Cutting a corner out of a rectangle leaves an L shape, which is no longer one rectangle,
    // hence COMPLEXREGION.
    EXPECT_EQ(ExcludeClipRect(c.dc, 0, 0, 2, 2), COMPLEXREGION);
    EXPECT_FALSE(PtVisible(c.dc, 1, 1));
    EXPECT_TRUE(PtVisible(c.dc, 3, 1));
    RECT r{-5, -5, 0, 0};
    // (-5,-5)-(0,0) lies wholly above and left of the logical clip, while (4,4)-(9,9) overlaps its
    // remaining corner.
    EXPECT_FALSE(RectVisible(c.dc, &r));
    r = RECT{4, 4, 9, 9};
    EXPECT_TRUE(RectVisible(c.dc, &r));
    // SelectClipRgn takes device coordinates, copies the region, and NULL removes the clip.
    HRGN rgn = CreateRectRgn(0, 0, 3, 3);
    EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
    DeleteObject(rgn);
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // Device (0,0)-(3,3) read back in logical coordinates is (-5,-5)-(-2,-2).
    EXPECT_EQ(box.left, -5);
    EXPECT_EQ(box.right, -2);
    EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION);
    GetClipBox(c.dc, &box);
    // With no clip the box is the whole surface: device right 20 becomes logical 15.
    EXPECT_EQ(box.right, 15);
    // A clip outside the surface leaves nothing to paint.
    HRGN away = CreateRectRgn(100, 100, 200, 200);
    // A region wholly outside the 20 x 20 surface is empty once selected.
    EXPECT_EQ(SelectClipRgn(c.dc, away), NULLREGION);
    DeleteObject(away);
    c.Fill(RECT{-100, -100, 100, 100}, RGB(0, 0, 0));
    // The first pixel keeps Canvas's white fill because the empty clip stopped the black fill.
    EXPECT_EQ(c.bits[0], 0x00FFFFFFu);
    EXPECT_EQ(GetClipBox(c.dc, &box), NULLREGION);
}

TEST(DcTest, RestoreDcBringsBackAttributesClipAndObjects) {
    Canvas c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    int level = SaveDC(c.dc);
    // SaveDC returns the new depth of the save stack, starting at 1.
    EXPECT_EQ(level, 1);
    SetTextColor(c.dc, RGB(9, 9, 9));
    SetBkMode(c.dc, TRANSPARENT);
    SelectObject(c.dc, pen);
    IntersectClipRect(c.dc, 0, 0, 1, 1);
    SetViewportOrgEx(c.dc, 3, 3, nullptr);
    EXPECT_EQ(SaveDC(c.dc), 2);
    // Level 2 captured the changed state, so popping it with -1 keeps the changed text colour.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(9, 9, 9));
    // Restoring to level 1 also drops level 2. It brings back the state from before any change:
    // colours, background mode, pen, viewport origin and the full clip.
    EXPECT_TRUE(RestoreDC(c.dc, 1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    // The Canvas bitmap was selected before the first save, so it is still current after the
    // restore.
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BITMAP), c.bitmap);
    POINT org;
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_TRUE(PtVisible(c.dc, 5, 5));
    EXPECT_FALSE(RestoreDC(c.dc, -1));  // nothing saved any more
    // DeleteObject reports success for the pen once the restore has put the stock black pen back.
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(DcTest, DeviceCapsFollowTheDisplayMode) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    // SetDisplayMode changes what an already created screen DC reports.
    pf::gdi::SetDisplayMode(800, 600, 16);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 16);
    // A 4-pixel row at 16 bpp takes 8 bytes, already WORD-aligned.
    EXPECT_EQ(info.bmWidthBytes, 8);
    DeleteObject(bm);
    pf::gdi::SetDisplayMode(1024, 768, 32);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(pf::gdi::ScreenSurface()->Width(), 1024);
    DeleteDC(screen);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 0);  // a deleted DC
}

TEST(DcTest, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int n, num, den, result;
    } cases[] = {{8, 96, 72, 11}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {3, 1, -2, -2}, {5, 0, 3, 0},
                 {1, 1, 0, -1}, {0x7FFFFFFF, 2, 1, -1}, {50, 200, 100, 100}};
    // 8*96/72 = 10.67 rounds to 11. 1/2 = 0.5 rounds away from zero to 1, and -0.5 to -1; 3/-2 =
    // -1.5 gives -2. A zero denominator gives -1. So does 0x7FFFFFFF*2, whose quotient does not
    // fit in an int.
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.result) << c.n << "*" << c.num << "/" << c.den;
}

}  // namespace
