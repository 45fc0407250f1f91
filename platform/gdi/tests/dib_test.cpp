/*
 * Checks conversion between device-independent bitmaps and the emulated bitmaps. It covers
 * SetDIBits and GetDIBits with bottom-up and top-down rows, and the format query. It also covers
 * building bitmaps from DIB data with CreateBitmapFromDib, and painting DIB data straight onto a
 * DC with StretchDIBits and SetDIBitsToDevice.
 */
#include <gtest/gtest.h>

#include <vector>

#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;

// A BITMAPINFO with room for a colour table.
struct Info {
    // A header followed directly by 256 palette entries, laid out like a BITMAPINFO with a full
    // colour table, so get() can pass the whole object.
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256] = {};
    Info(LONG w, LONG h, WORD bits) {
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = bits;
    }
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

TEST(DibTest, BottomUpRowsAndColourTables) {
    // 24 bpp, 2 x 2, bottom-up: the first row in memory is the bottom row; rows are DWORD-aligned.
    Info info(2, 2, 24);
    // Each 24 bpp pixel is stored blue, green, red, so 0,0,255 is red. Two pixels fill 6 bytes,
    // padded with two zeros to 8.
    const BYTE bits[] = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom: red, green
                         255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
    Canvas c(2, 2);
    ASSERT_EQ(SetDIBits(c.dc, c.bitmap, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(c.At(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(1, 0), RGB(255, 255, 255));
    // And back out as 32 bpp top-down.
    Info out(2, -2, 32);
    DWORD read[4] = {};
    // The negative height asks for top-down rows. read[0] is the top-left pixel (blue, 0x0000FF)
    // and read[2] the bottom-left one (red, 0xFF0000).
    ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, read, out.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(read[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(read[2] & 0xFFFFFF, 0xFF0000u);
    // The format query.
    Info query(0, 0, 0);
    // With null bits and a zero bit count, GetDIBits fills the header with the bitmap's own size
    // and format instead of copying pixels.
    ASSERT_NE(GetDIBits(c.dc, c.bitmap, 0, 0, nullptr, query.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.header.biWidth, 2);
    EXPECT_EQ(query.header.biBitCount, 32);
}

TEST(DibTest, BitmapsFromDibsAsLoadBitmapMakesThem) {
    Info twoColour(8, 1, 1);
    twoColour.colours[0] = RGBQUAD{0, 0, 255, 0};  // red
    twoColour.colours[1] = RGBQUAD{255, 0, 0, 0};  // blue
    const BYTE bits[] = {0x0F, 0, 0, 0};
    // Bits 0x0F give index 0 (red) to pixels 0-3 and index 1 (blue) to pixels 4-7. A two-colour
    // table that is not black and white yields a 32 bpp bitmap.
    HBITMAP colour = pf::gdi::CreateBitmapFromDib(twoColour.get(), bits, sizeof bits);
    ASSERT_NE(colour, nullptr);
    BITMAP bm{};
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    Canvas c(8, 1);
    HDC mem = CreateCompatibleDC(c.dc);
    HGDIOBJ old = SelectObject(mem, colour);
    BitBlt(c.dc, 0, 0, 8, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(7, 0), RGB(0, 0, 255));
    SelectObject(mem, old);
    Info blackWhite(8, 1, 1);
    blackWhite.colours[1] = RGBQUAD{255, 255, 255, 0};
    // With colour 0 left black and colour 1 white, the same bits yield a 1 bpp bitmap.
    HBITMAP mono = pf::gdi::CreateBitmapFromDib(blackWhite.get(), bits, sizeof bits);
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(pf::gdi::CreateBitmapFromDib(blackWhite.get(), bits, 2), nullptr);  // truncated bits
    DeleteObject(colour);
    DeleteObject(mono);
    DeleteDC(mem);
}

TEST(DibTest, StretchDibitsAndSetDibitsToDevice) {
    Info info(2, 1, 8);
    // 8 bpp pixels are indices into the colour table: index 3 is red 200 and index 9 is green 100.
    info.colours[3] = RGBQUAD{0, 0, 200, 0};
    info.colours[9] = RGBQUAD{0, 100, 0, 0};
    const BYTE bits[] = {3, 9, 0, 0};
    Canvas c(4, 2);
    // Both calls return the number of scan lines drawn, here 1.
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 2, 1, bits, info.get(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(c.At(1, 1), RGB(200, 0, 0));
    EXPECT_EQ(c.At(2, 0), RGB(0, 100, 0));
    Canvas d(2, 1);
    ASSERT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 2, 1, 0, 0, 0, 1, bits, info.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(d.At(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(d.At(1, 0), RGB(0, 100, 0));
    Info bad(2, 1, 7);
    // A biBitCount of 7 matches no DIB format, so nothing is drawn and 0 is returned. SetDIBits
    // with no bitmap also returns 0.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 2, 1, bits, bad.get(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(SetDIBits(c.dc, nullptr, 0, 1, bits, info.get(), DIB_RGB_COLORS), 0);
}

}  // namespace
