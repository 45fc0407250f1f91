// Bitmaps, icons, cursors, menus and accelerator tables read from the module's resources, and
// their data when it is cut short or lies about itself.
#define UNICODE
#include <string>

#include "pf/resource_data.h"
#include "resource_module_fixture.h"
#include "winres.h"

namespace {

using ResourceDataTest = ResourceModuleTest;

TEST_F(ResourceDataTest, TheBitmapIsItsFilesDibWithColourTableAndRows) {
    pf::BitmapData bitmap;
    ASSERT_TRUE(pf::LoadBitmapData(module, MAKEINTRESOURCEW(IDB_LOGO), &bitmap));
    EXPECT_EQ(bitmap.width, 4);
    EXPECT_EQ(bitmap.height, 4);
    EXPECT_EQ(bitmap.bitCount, 4);
    EXPECT_EQ(bitmap.colourCount, 16u);
    EXPECT_EQ(bitmap.infoSize, 40u + 64);
    EXPECT_EQ(bitmap.bitsSize, 16u);
    // Rows are bottom up: the last row is the picture's top, red (index 9) then blue (12).
    EXPECT_EQ(bitmap.bits[12], 0x99);
    EXPECT_EQ(bitmap.bits[13], 0xCC);
    const BYTE* red = bitmap.colours + 9 * 4;  // blue, green, red, reserved
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[2], 0xFF);

    // Cut short, or with a depth no bitmap has.
    for (DWORD cut : {0u, 39u, 100u, 119u}) {
        std::vector<BYTE> exact = Exact(bitmap.info, cut);
        EXPECT_FALSE(pf::ParseBitmapData(exact.data(), cut, &bitmap)) << cut;
    }
    std::vector<BYTE> odd = Exact(bitmap.info, 120);
    odd[14] = 3;
    EXPECT_FALSE(pf::ParseBitmapData(odd.data(), DWORD(odd.size()), &bitmap));
}

TEST_F(ResourceDataTest, IconsAndCursorsGiveTheGroupImageThatFitsBest) {
    struct Case {
        int cx, cy;
        LONG width;
        BYTE blue;
    } cases[] = {{0, 0, 32, 0xFF}, {32, 32, 32, 0xFF}, {16, 16, 16, 0}, {20, 20, 16, 0}, {48, 48, 32, 0xFF}};
    for (const Case& c : cases) {
        pf::IconImageData icon;
        ASSERT_TRUE(pf::LoadIconData(module, MAKEINTRESOURCEW(IDI_APP), c.cx, c.cy, &icon));
        EXPECT_FALSE(icon.png);
        EXPECT_EQ(icon.colour.width, c.width);
        EXPECT_EQ(icon.colour.height, c.width);  // the colour part, not the doubled DIB height
        EXPECT_EQ(icon.colour.bitCount, 32);
        EXPECT_EQ(icon.colour.bitsSize, DWORD(c.width * c.width * 4));
        EXPECT_EQ(icon.maskSize, DWORD(4 * c.width));  // one DWORD-aligned bit row per row
        EXPECT_EQ(icon.colour.bits[0], c.blue) << c.cx;
    }
    pf::IconImageData cursor;
    ASSERT_TRUE(pf::LoadCursorData(module, MAKEINTRESOURCEW(IDC_HAND), 0, 0, &cursor));
    EXPECT_EQ(cursor.hotspot.x, 3);
    EXPECT_EQ(cursor.hotspot.y, 5);
    EXPECT_EQ(cursor.colour.width, 16);
    EXPECT_EQ(cursor.colour.height, 16);

    pf::IconImageData none;
    EXPECT_FALSE(pf::LoadIconData(module, MAKEINTRESOURCEW(IDC_HAND), 0, 0, &none));  // a cursor is not an icon
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    // An image whose mask would run past its end.
    std::vector<BYTE> cut = Exact(cursor.data - 4, cursor.size + 4 - 1);
    EXPECT_FALSE(pf::ParseIconImage(cut.data(), DWORD(cut.size()), true, &none));
}

TEST_F(ResourceDataTest, MenusFollowTheLanguageAndKeepTheirItemsAndFlags) {
    pf::MenuData menu;
    ASSERT_TRUE(pf::LoadMenuData(module, MAKEINTRESOURCEW(IDR_TRAY_MENU), &menu));
    EXPECT_FALSE(menu.extended);
    ASSERT_EQ(menu.items.size(), 1u);
    const pf::MenuItemData& tray = menu.items[0];
    EXPECT_TRUE(tray.popup);
    EXPECT_EQ(tray.text, u"Tray");
    ASSERT_EQ(tray.items.size(), 4u);
    EXPECT_EQ(tray.items[0].text, u"Show");
    EXPECT_EQ(tray.items[0].id, UINT(ID_TRAY_SHOW));
    EXPECT_EQ(tray.items[1].id, 0u);  // the separator
    EXPECT_TRUE(tray.items[1].text.empty());
    EXPECT_EQ(tray.items[2].flags, UINT(0x0008 | 0x0001));  // MF_CHECKED | MF_GRAYED
    EXPECT_EQ(tray.items[3].id, UINT(ID_TRAY_EXIT));
    EXPECT_EQ(tray.items[3].flags, 0u);  // MF_END is the template's, not the item's

    SetThreadLocale(kGerman);
    ASSERT_TRUE(pf::LoadMenuData(module, MAKEINTRESOURCEW(IDR_TRAY_MENU), &menu));
    ASSERT_EQ(menu.items.size(), 1u);
    ASSERT_EQ(menu.items[0].items.size(), 2u);
    EXPECT_EQ(menu.items[0].items[0].text, u"Anzeigen");
    EXPECT_EQ(menu.items[0].items[1].text, u"Beenden");

    // Every cut of the template fails; so does a popup nested beyond any real menu.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_TRAY_MENU), RT_MENU);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    for (DWORD cut = 0; cut < SizeofResource(module, found); ++cut) {
        std::vector<BYTE> exact = Exact(data, cut);
        EXPECT_FALSE(pf::ParseMenuTemplate(exact.data(), cut, &menu)) << cut;
    }
    std::vector<BYTE> deep(4, 0);
    for (int level = 0; level < 10000; ++level) deep.insert(deep.end(), {0x10, 0, 'x', 0, 0, 0});
    EXPECT_FALSE(pf::ParseMenuTemplate(deep.data(), deep.size(), &menu));
}

TEST_F(ResourceDataTest, AcceleratorTablesGiveKeysFlagsAndCommands) {
    std::vector<pf::AcceleratorData> keys;
    ASSERT_TRUE(pf::LoadAcceleratorData(module, MAKEINTRESOURCEW(IDR_KEYS), &keys));
    ASSERT_EQ(keys.size(), 3u);
    const BYTE virtKey = 0x01, control = 0x08, alt = 0x10;
    EXPECT_EQ(keys[0].flags, virtKey | control);
    EXPECT_EQ(keys[0].key, 'S');
    EXPECT_EQ(keys[0].command, ID_TRAY_SHOW);
    EXPECT_EQ(keys[1].flags, virtKey | alt);
    EXPECT_EQ(keys[1].key, VK_F4);
    EXPECT_EQ(keys[1].command, ID_TRAY_EXIT);
    EXPECT_EQ(keys[2].flags, 0);
    EXPECT_EQ(keys[2].key, 'm');

    // A table whose last entry is cut, or that never marks one as last.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_KEYS), RT_ACCELERATOR);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    std::vector<BYTE> cut = Exact(data, 23);
    EXPECT_FALSE(pf::ParseAcceleratorTable(cut.data(), 23, &keys));
    std::vector<BYTE> endless = Exact(data, 24);
    endless[16] &= 0x7F;
    EXPECT_FALSE(pf::ParseAcceleratorTable(endless.data(), 24, &keys));
}

}  // namespace
