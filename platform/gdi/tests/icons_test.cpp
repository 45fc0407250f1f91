/*
 * Checks icons. It covers building them from mask and colour bitmaps, drawing them with DrawIconEx
 * and DrawIcon, reading them back with GetIconInfo, and creating them from resource bytes with
 * alpha. It also covers the shared system icons. The mask decides per pixel whether the
 * destination shows through. The colour bitmap is then combined over it; for a monochrome icon,
 * the lower half of the mask plays that part.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;

TEST(IconsTest, MaskAndColourOverTheDestination) {
    // Mask: (0,0) shows the destination, the rest is the image. Colour: red at (1,0), black at (0,0).
    const BYTE maskBits[] = {0x80, 0, 0x00, 0};
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    // Rows from the top in 0x00RRGGBB order: black, red, then green, blue.
    const DWORD colourBits[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, colourBits);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(GetObjectType(icon), 0u);  // a user object, not a GDI object
    Canvas c(4, 4, RGB(10, 20, 30));
    // At 4 x 4 each icon pixel covers 2 x 2. So (0,0) and (1,1) both show the destination, (2,0)
    // is red, (0,3) green and (3,3) blue.
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));  // stretched twice
    EXPECT_EQ(c.At(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(c.At(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(c.At(2, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(0, 3), RGB(0, 255, 0));
    EXPECT_EQ(c.At(3, 3), RGB(0, 0, 255));
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_NE(back.hbmColor, nullptr);
    BITMAP bm{};
    GetObject(back.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    // LiveIcons counts icons not yet destroyed. DestroyIcon lowers it by one, and the handle then
    // fails to draw.
    ULONG live = pf::gdi::LiveIcons();
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(pf::gdi::LiveIcons(), live - 1);
    EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));
    DeleteObject(mask);
    DeleteObject(colour);
}

TEST(IconsTest, MonochromeIconInvertsWhereBothMasksAreSet) {
    // 1 x 1: AND row 1 (show the destination), XOR row 1 (invert it).
    const BYTE bits[] = {0x80, 0, 0x80, 0};
    // With no colour bitmap, the mask is twice the icon's height: AND bits in the top half, XOR
    // bits in the bottom.
    HBITMAP mask = CreateBitmap(1, 2, 1, 1, bits);
    ICONINFO info{TRUE, 0, 0, mask, nullptr};
    HICON icon = CreateIconIndirect(&info);
    Canvas c(1, 1, RGB(0x12, 0x34, 0x56));
    // Width and height 0 draw the icon at its own size.
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // Inverting each channel: 0x12 becomes 0xED, 0x34 becomes 0xCB, 0x56 becomes 0xA9.
    EXPECT_EQ(c.At(0, 0), RGB(0xED, 0xCB, 0xA9));
    DestroyIcon(icon);
    DeleteObject(mask);
}

TEST(IconsTest, FromResourceBytesWithAlpha) {
    // An RT_ICON image of 2 x 1, 32 bpp with alpha: the header's height is doubled.
    std::vector<BYTE> data(sizeof(BITMAPINFOHEADER) + 8 + 4);
    // The image has 8 bytes of 32 bpp pixels, then a 4-byte AND mask row left zero. Height 2
    // counts both the colour rows and the mask rows.
    BITMAPINFOHEADER h{sizeof h, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(data.data(), &h, sizeof h);
    // In 0xAARRGGBB order, the first pixel has alpha 0xFF and blue 0xFF.
    const DWORD pixels[] = {0xFF0000FF, 0x00000000};  // opaque blue, then fully transparent
    std::memcpy(data.data() + sizeof h, pixels, 8);
    Canvas c(2, 1, RGB(255, 255, 255));
    HICON icon = CreateIconFromResourceEx(data.data(), DWORD(data.size()), TRUE, 0x30000, 0, 0, 0);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    // The fully transparent pixel leaves the white destination as it was.
    EXPECT_EQ(c.At(1, 0), RGB(255, 255, 255));
    DestroyIcon(icon);
    // 20 bytes is less than the 40-byte header alone, so no icon is made.
    EXPECT_EQ(CreateIconFromResourceEx(data.data(), 20, TRUE, 0x30000, 0, 0, 0), nullptr);  // truncated
}

TEST(IconsTest, SystemIconsAreDrawnAtTheSystemSize) {
    HICON app = pf::gdi::SystemIcon(32512);
    ASSERT_NE(app, nullptr);
    // SystemIcon hands out one shared handle per id on every call, and null for an id it has no
    // icon for.
    EXPECT_EQ(pf::gdi::SystemIcon(32512), app);
    EXPECT_EQ(pf::gdi::SystemIcon(100), nullptr);
    Canvas c(40, 40, RGB(0, 128, 128));
    ASSERT_TRUE(DrawIcon(c.dc, 4, 4, app));
    // (0,0) lies outside the icon drawn at (4,4), so it keeps the fill.
    EXPECT_EQ(c.At(0, 0), RGB(0, 128, 128));
    EXPECT_EQ(c.At(6, 8), RGB(0, 0, 0));       // the frame
    EXPECT_EQ(c.At(20, 25), RGB(255, 255, 255));  // the window's inside
    // DestroyIcon reports success on the shared icon, yet the handle still draws afterwards.
    EXPECT_TRUE(DestroyIcon(app));  // a stock icon stays
    EXPECT_TRUE(DrawIcon(c.dc, 4, 4, app));
}

}  // namespace
