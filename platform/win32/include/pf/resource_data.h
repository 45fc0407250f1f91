// The parsed data of the resource kinds that become objects elsewhere: bitmaps, icons and cursors
// (GDI and the window system make them), menus and accelerator tables (the window system makes
// them). Each Load function finds the resource by Windows' choice of language and fails with the
// lookup's last error, or ERROR_INVALID_DATA when the data is malformed. Pointers point into the
// module's resources and stay valid while it is loaded.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace pf {

// A device-independent bitmap as a BITMAP resource holds it (a BITMAPINFOHEADER, its colour table
// or BI_BITFIELDS masks, then the pixels), or as an icon or cursor image holds its colour part.
struct BitmapData {
    LONG width = 0;
    LONG height = 0;  // negative: rows top down
    WORD bitCount = 0;
    DWORD compression = 0;
    const BYTE* info = nullptr;  // the BITMAPINFO: header and colour table
    DWORD infoSize = 0;
    const BYTE* colours = nullptr;  // RGBQUADs (or the three masks of BI_BITFIELDS)
    DWORD colourCount = 0;
    const BYTE* bits = nullptr;
    DWORD bitsSize = 0;
};
bool ParseBitmapData(const BYTE* data, DWORD size, BitmapData* bitmap);
bool LoadBitmapData(HINSTANCE module, LPCWSTR name, BitmapData* bitmap);

// One image of an icon or cursor: a PNG stream, or a DIB whose height covers the colour rows and
// the AND mask below them.
struct IconImageData {
    WORD resourceId = 0;  // the RT_ICON or RT_CURSOR entry chosen from the group
    bool png = false;
    const BYTE* data = nullptr;  // the whole image (the PNG stream, or the DIB)
    DWORD size = 0;
    POINT hotspot{};         // cursors only
    BitmapData colour;       // the colour part, height the icon's (not doubled); empty for PNG
    const BYTE* mask = nullptr;  // 1-bit AND mask, rows bottom up, DWORD-aligned
    DWORD maskSize = 0;
};
// `cursor`: the data starts with the hotspot (two WORDs), as an RT_CURSOR does.
bool ParseIconImage(const BYTE* data, DWORD size, bool cursor, IconImageData* image);
// The group's image that best fits cx by cy (0 for the standard 32 by 32): the closest size, then
// the most colours.
bool LoadIconData(HINSTANCE module, LPCWSTR name, int cx, int cy, IconImageData* image);
bool LoadCursorData(HINSTANCE module, LPCWSTR name, int cx, int cy, IconImageData* image);

// A menu template (MENU or MENUEX). Classic items carry MF_ flags; extended items their MFT_
// type and MFS_ state.
struct MenuItemData {
    UINT flags = 0;  // MF_ option flags (classic) or MFT_ type (extended), without MF_POPUP and MF_END
    DWORD state = 0;  // MFS_ state (extended only)
    UINT id = 0;
    DWORD helpId = 0;  // extended popups only
    std::u16string text;
    bool popup = false;
    std::vector<MenuItemData> items;  // a popup's items
};
struct MenuData {
    bool extended = false;
    DWORD helpId = 0;
    std::vector<MenuItemData> items;
};
bool ParseMenuTemplate(const void* data, std::size_t size, MenuData* menu);
bool LoadMenuData(HINSTANCE module, LPCWSTR name, MenuData* menu);

// An accelerator table's entries, as ACCEL holds them: FVIRTKEY, FSHIFT, FCONTROL, FALT and
// FNOINVERT flags, the key (a virtual key or a character) and the command.
struct AcceleratorData {
    BYTE flags = 0;
    WORD key = 0;
    WORD command = 0;
};
bool ParseAcceleratorTable(const BYTE* data, DWORD size, std::vector<AcceleratorData>* table);
bool LoadAcceleratorData(HINSTANCE module, LPCWSTR name, std::vector<AcceleratorData>* table);

// String `index` (0-15) of a string-table block: 16 counted UTF-16 strings (a WORD length, no
// terminator). False for an empty entry (a string the table does not have) and for a block whose
// lengths run past its end.
bool FindStringInBlock(const BYTE* block, DWORD size, UINT index, const BYTE** text, WORD* length);

}  // namespace pf
