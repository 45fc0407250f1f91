/*
 * Checks the raster-operation blits against exact pixel values. It covers each listed ROP3 over
 * fixed pattern, source and destination greys, and colour conversion between monochrome and 32-bit
 * surfaces in both directions. It also covers nearest-pixel stretching and mirroring, overlapping
 * copies within one surface, clipping of the source rectangle, and rejection of null DCs and
 * off-surface pixels. Each test builds its surfaces with Canvas or MonoCanvas, draws through the
 * GDI entry points and reads results back with GetPixel, GetBitmapBits or a saved PNG.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;
using pf::gdi::test::MonoCanvas;

// With pattern 0xF0, source 0xCC and destination 0xAA in every channel, a ROP3's result byte is
// its own code: each bit position meets one of the eight (P, S, D) combinations.
TEST(BlitTest, EveryRopOverKnownSourceDestinationAndPattern) {
    // Each case pairs a readable name for SCOPED_TRACE with the 32-bit ROP code passed to BitBlt.
    struct Case {
        const char* name;
        DWORD rop;
    } cases[] = {
        {"SRCCOPY", SRCCOPY},       {"SRCAND", SRCAND},         {"SRCPAINT", SRCPAINT},
        {"SRCINVERT", SRCINVERT},   {"NOTSRCCOPY", NOTSRCCOPY}, {"SRCERASE", SRCERASE},
        {"MERGEPAINT", MERGEPAINT}, {"NOTSRCERASE", NOTSRCERASE}, {"MERGECOPY", MERGECOPY},
        {"PATCOPY", PATCOPY},       {"PATINVERT", PATINVERT},   {"PATPAINT", PATPAINT},
        {"DSTINVERT", DSTINVERT},   {"BLACKNESS", BLACKNESS},   {"WHITENESS", WHITENESS},
        {"DSPDxax", 0x00E20746},    {"PSDPxax", 0x00B8074A},
    };
    // One source serves every case because the ROPs only read it; the destination is rebuilt
    // inside the loop so each case starts from 0xAA.
    Canvas src(4, 4, RGB(0xCC, 0xCC, 0xCC));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas dst(4, 4, RGB(0xAA, 0xAA, 0xAA));
        // A fresh solid brush per case, selected into the destination DC, supplies the pattern; it
        // is deselected and deleted before the next case.
        HBRUSH pattern = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
        HGDIOBJ old = SelectObject(dst.dc, pattern);
        // Only the 2 x 2 block at (1,1) is written; the corners (0,0) and (3,3) check that nothing
        // outside it changes.
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        // The third byte of a ROP3 is its result index. SRCCOPY is 0x00CC0020, so code is 0xCC,
        // the source grey itself. BLACKNESS gives 0x00.
        BYTE code = BYTE(c.rop >> 16);
        EXPECT_EQ(dst.At(1, 1), RGB(code, code, code));
        EXPECT_EQ(dst.At(2, 2), RGB(code, code, code));
        EXPECT_EQ(dst.At(0, 0), RGB(0xAA, 0xAA, 0xAA));  // outside the blit
        EXPECT_EQ(dst.At(3, 3), RGB(0xAA, 0xAA, 0xAA));
        SelectObject(dst.dc, old);
        DeleteObject(pattern);
    }
}

TEST(BlitTest, MonochromeSourceTakesTheDestinationsTextAndBackground) {
    // Bits 1010 0000: pixels 0 and 2 are 1 (white), 1 and 3 are 0 (black).
    const BYTE bits[] = {0xA0, 0x00};
    // Four 1-bit pixels need half a byte, but each monochrome row is padded to a WORD, hence the
    // second zero byte.
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMono = SelectObject(monoDc, mono);
    Canvas dst(4, 1);
    SetTextColor(dst.dc, RGB(200, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 150));
    SetTextColor(monoDc, RGB(1, 1, 1));  // the source's colours play no part
    SetBkColor(monoDc, RGB(2, 2, 2));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY));
    // A 1 bit takes the destination DC's background colour and a 0 bit its text colour. The result
    // alternates blue (0,0,150) and red (200,0,0).
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 150));
    EXPECT_EQ(dst.At(1, 0), RGB(200, 0, 0));
    EXPECT_EQ(dst.At(2, 0), RGB(0, 0, 150));
    EXPECT_EQ(dst.At(3, 0), RGB(200, 0, 0));
    SelectObject(monoDc, oldMono);
    DeleteObject(mono);
    DeleteDC(monoDc);
}

TEST(BlitTest, ColourSourceBecomesMonochromeThroughTheSourcesBackground) {
    Canvas src(3, 1);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 255));
    SetPixel(src.dc, 1, 0, RGB(255, 255, 255));
    SetPixel(src.dc, 2, 0, RGB(254, 0, 255));
    SetBkColor(src.dc, RGB(255, 0, 255));  // the key colour
    MonoCanvas mask(3, 1);
    // Each source pixel equal to the source DC's background colour becomes 1 (white) and every
    // other pixel 0. (254,0,255) misses the key by one unit, so it is 0.
    ASSERT_TRUE(BitBlt(mask.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mask.dc, 0, 0), RGB(255, 255, 255));  // equal to the background: 1
    EXPECT_EQ(GetPixel(mask.dc, 1, 0), RGB(0, 0, 0));        // white is not the background: 0
    EXPECT_EQ(GetPixel(mask.dc, 2, 0), RGB(0, 0, 0));
    BYTE bits[2] = {};
    // The 3-pixel mask is one WORD-padded row, so GetBitmapBits returns 2 bytes. Only pixel 0 is
    // set, giving 1000 0000 = 0x80.
    EXPECT_EQ(GetBitmapBits(mask.bitmap, sizeof bits, bits), 2);
    EXPECT_EQ(bits[0], 0x80);
}

TEST(BlitTest, StretchBltTakesTheNearestPixelAndMirrors) {
    Canvas src(2, 1);
    SetPixel(src.dc, 0, 0, RGB(10, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(20, 0, 0));
    Canvas dst(4, 2);
    // Stretching 2 x 1 to 4 x 2 doubles each source pixel both ways. Columns 0-1 take pixel 0 and
    // columns 2-3 take pixel 1, on both rows.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    COLORREF wide[] = {RGB(10, 0, 0), RGB(10, 0, 0), RGB(20, 0, 0), RGB(20, 0, 0)};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(dst.At(x, 0), wide[x]) << x;
        EXPECT_EQ(dst.At(x, 1), wide[x]) << x;
    }
    // A negative destination width mirrors.
    ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    // Origin 3 with width -4 covers columns 3 down to 0, so column x holds wide[3 - x]. Row 1 is
    // not rewritten and keeps the first stretch.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, 0), wide[3 - x]) << x;
}

TEST(BlitTest, OverlappingBlitWithinOneSurfaceScrolls) {
    Canvas c(1, 5);
    for (int y = 0; y < 5; ++y) SetPixel(c.dc, 0, y, RGB(y, 0, 0));
    // Rows 0-3 land on rows 1-4 of the same bitmap. Each row must receive its upper neighbour's
    // old value. A plain top-down copy would instead smear row 0 down the column.
    ASSERT_TRUE(BitBlt(c.dc, 0, 1, 1, 4, c.dc, 0, 0, SRCCOPY));  // down by one
    for (int y = 1; y < 5; ++y) EXPECT_EQ(c.At(0, y), RGB(y - 1, 0, 0)) << y;
    // Moving back up restores rows 0-3; row 4 still holds 3 from the first move and is not
    // checked.
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 1, 4, c.dc, 0, 1, SRCCOPY));  // and back up
    for (int y = 0; y < 4; ++y) EXPECT_EQ(c.At(0, y), RGB(y, 0, 0)) << y;
}

TEST(BlitTest, SourceOutsideItsSurfaceLeavesTheDestination) {
    Canvas src(2, 2, RGB(0, 0, 0));
    Canvas dst(4, 4);
    // With source origin (-1,-1), only destination (1,1)-(2,2) lies over real source pixels. The
    // rest of the 4 x 4 destination keeps its white fill rather than being painted.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(dst.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(dst.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(dst.At(3, 3), RGB(255, 255, 255));
}

TEST(BlitTest, PixelsOutsideTheSurfaceAreInvalid) {
    Canvas c(2, 2);
    EXPECT_EQ(SetPixel(c.dc, 2, 0, RGB(0, 0, 0)), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));  // no source needed
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
    // PatBlt refuses a ROP that reads the source, such as SRCCOPY.
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));
    // A 100000 x 100000 rectangle starting at -50000 still reports success, so oversized blits are
    // clipped rather than rejected.
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 100000, 100000, c.dc, -50000, -50000, SRCCOPY));
}

TEST(BlitTest, SavePngWritesTheSurfaceOrARectangleOfIt) {
    Canvas c(3, 2, RGB(255, 0, 0));
    auto surface = pf::gdi::SurfaceOfDC(c.dc);
    ASSERT_NE(surface, nullptr);
    std::string path = ::testing::TempDir() + "gdi_save_png_test.png";
    ASSERT_TRUE(pf::gdi::SavePng(*surface, path.c_str()));
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // A PNG signature has "PNG" in bytes 1 to 3 after a leading non-ASCII byte, so only those
    // three are compared.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    RECT empty{2, 0, 2, 2};
    // Left equal to right makes a zero-width rectangle, which SavePng refuses. A rectangle wholly
    // outside the 3 x 2 surface and an unwritable path fail as well.
    EXPECT_FALSE(pf::gdi::SavePng(*surface, path.c_str(), &empty));
    RECT outside{10, 10, 20, 20};
    EXPECT_FALSE(pf::gdi::SavePng(*surface, path.c_str(), &outside));
    EXPECT_FALSE(pf::gdi::SavePng(*surface, "/nonexistent-folder/x.png"));
    std::remove(path.c_str());
}

}  // namespace
