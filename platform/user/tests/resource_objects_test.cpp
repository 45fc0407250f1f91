// Resources as working objects: a loaded bitmap blits its pixels, icons come at the size asked
// for (and LoadIcon's are shared), a loaded menu tracks a person's click, accelerators turn
// injected keys into commands; what is missing or malformed fails as Windows fails.
#include <cstring>

#include "dialog_fixture.h"
#include "dialog_resources/dialog_ids.h"
#include "libloaderapi.h"
#include "pf/gdi_control.h"

namespace usertest {
namespace {

using ResourceObjectsTest = DialogTest;

TEST_F(ResourceObjectsTest, ALoadedBitmapBlitsItsPixels) {
    // The same bitmap resource by both load paths; the loop checks and deletes each one.
    HBITMAP loaded[] = {LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_SWATCH)),
                        static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(IDB_SWATCH), IMAGE_BITMAP, 0, 0, 0))};
    for (HBITMAP bitmap : loaded) {
        ASSERT_NE(bitmap, nullptr);
        HDC screen = GetDC(nullptr);
        HDC source = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
        // The 3x2 canvas matches the swatch compared below; being compatible with the screen DC
        // gives it the screen's colour format.
        HBITMAP canvas = CreateCompatibleBitmap(screen, 3, 2);
        ReleaseDC(nullptr, screen);
        // The old objects are saved and selected back before DeleteDC, so no bitmap is still
        // selected when its DC or the bitmap is deleted.
        HGDIOBJ oldSource = SelectObject(source, bitmap), oldTarget = SelectObject(target, canvas);
        ASSERT_TRUE(BitBlt(target, 0, 0, 3, 2, source, 0, 0, SRCCOPY));
        // Indexed want[y][x], with row 0 at the top.
        const COLORREF want[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                     {RGB(255, 255, 255), RGB(0, 0, 0), RGB(10, 20, 30)}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(target, x, y), want[y][x]) << x << "," << y;
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
        DeleteDC(source);
        DeleteDC(target);
        DeleteObject(canvas);
        // Each loaded bitmap belongs to the caller, and deleting it succeeds.
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    // An id with no resource fails with ERROR_RESOURCE_NAME_NOT_FOUND, checked on the next line.
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// A module's icons by its handle (a null handle names the system's icons).
TEST_F(ResourceObjectsTest, IconsComeAtTheSizeAskedForAndLoadIconsAreShared) {
    HMODULE module = LoadLibraryA("pf_resources_test_module");
    ASSERT_NE(module, nullptr);
    constexpr WORD kAppIcon = 128, kHandCursor = 140;
    struct Case {
        HICON icon;
        int size;
    } cases[] = {
        {LoadIconW(module, MAKEINTRESOURCEW(kAppIcon)), GetSystemMetrics(SM_CXICON)},
        {static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON, 16, 16, 0)), 16},
        {static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)),
         GetSystemMetrics(SM_CXICON)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.icon, nullptr);
        ICONINFO info{};
        // GetIconInfo hands over new colour and mask bitmaps, which are deleted after use.
        ASSERT_TRUE(GetIconInfo(c.icon, &info));
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, c.size);
        EXPECT_EQ(colour.bmHeight, c.size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    // A second LoadIcon returns the very handle of the first, so that icon is not destroyed here.
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(kAppIcon)), cases[0].icon);  // one shared icon
    EXPECT_NE(LoadCursorW(module, MAKEINTRESOURCEW(kHandCursor)), nullptr);
    EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(998), IMAGE_ICON, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A null module names the system's icons; IDI_QUESTION gives the same handle
    // pf::gdi::SystemIcon returns for that id.
    EXPECT_EQ(LoadIconW(nullptr, IDI_QUESTION), pf::gdi::SystemIcon(32514));
    // An id from the module is not found among the system's icons.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(kAppIcon)), nullptr);
    FreeLibrary(module);
}

TEST_F(ResourceObjectsTest, ALoadedMenuTracksAPersonsClick) {
    HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_MENU));
    ASSERT_NE(menu, nullptr);
    // File holds three items: the first is "&Open...", the second a separator, and the third is
    // the item whose click returns ID_FILE_EXIT.
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    WCHAR text[32];
    GetMenuStringW(file, 0, text, 32, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"&Open...");
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    // MF_BYCOMMAND searches submenus, so ID_HELP_ABOUT is found from the top-level handle.
    EXPECT_TRUE(GetMenuState(menu, ID_HELP_ABOUT, MF_BYCOMMAND) & MF_GRAYED);

    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    // The hook runs once TrackPopupMenu enters its modal loop. It clicks the centre of File's
    // third item, whose rect GetMenuItemRect gives in screen coordinates.
    pf::user::SetModalHook([&](HWND, pf::user::ModalKind kind) {
        ASSERT_EQ(kind, pf::user::ModalKind::Menu);
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(w, file, 2, &item));
        pf::user::InjectClick((item.left + item.right) / 2, (item.top + item.bottom) / 2, VK_LBUTTON);
    });
    // TPM_RETURNCMD makes the chosen id the return value instead of a posted WM_COMMAND.
    EXPECT_EQ(UINT(TrackPopupMenu(file, TPM_RETURNCMD, 150, 150, 0, w, nullptr)), UINT(ID_FILE_EXIT));
    EXPECT_TRUE(DestroyMenu(menu));

    // The same template from memory: whole, it loads; cut short, it fails.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_MENU), RT_MENU);
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(nullptr, found);
    const void* bytes = LockResource(LoadResource(nullptr, found));
    // Three lengths: the whole template, 3 bytes short, and only 6 bytes; only the whole one
    // loads.
    for (DWORD cut : {size, size - 3, DWORD(6)}) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, cut);
        std::memcpy(GlobalLock(block), bytes, cut);
        GlobalUnlock(block);
        HMENU copy = LoadMenuIndirectW(block);
        EXPECT_EQ(copy != nullptr, cut == size) << cut;
        if (copy) DestroyMenu(copy);
        GlobalFree(block);
    }
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
}

TEST_F(ResourceObjectsTest, AcceleratorsTurnKeysIntoCommands) {
    // The table is loaded twice, and the second load gives the same handle, so it is destroyed
    // only once at the end.
    HACCEL keys = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDR_KEYS));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDR_KEYS)), keys);
    // A null buffer makes the call return the entry count, 3.
    EXPECT_EQ(CopyAcceleratorTableW(keys, nullptr, 0), 3);
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    // Focus on w sends the injected keys to its queue.
    SetFocus(w);
    struct Case {
        const char* name;
        std::vector<UINT> down;  // held, then released in reverse
        UINT key;
        std::vector<WPARAM> commands;
    } cases[] = {
        {"Ctrl+O", {VK_CONTROL}, 'O', {MAKEWPARAM(ID_FILE_OPEN, 1)}},
        {"F1", {}, VK_F1, {MAKEWPARAM(ID_HELP_ABOUT, 1)}},
        {"the character x", {}, 'X', {MAKEWPARAM(ID_FILE_EXIT, 1)}},
        {"O without Ctrl", {}, 'O', {}},
        {"Shift+Ctrl+O", {VK_SHIFT, VK_CONTROL}, 'O', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSpy().Clear();
        // Modifiers go down first and come up in reverse after the key press, as a person types.
        for (UINT vk : c.down) pf::user::InjectKey(vk, true);
        pf::user::InjectKeyPress(c.key);
        for (auto vk = c.down.rbegin(); vk != c.down.rend(); ++vk) pf::user::InjectKey(*vk, false);
        MSG msg;
        // When TranslateAcceleratorW matches, it sends w a WM_COMMAND and the key message is
        // skipped; any other message is translated and dispatched.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorW(w, keys, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::vector<WPARAM> commands;
        // A high word of 1 in each wParam marks a command that came from an accelerator.
        for (const Seen& s : TheSpy().Of(WM_COMMAND)) commands.push_back(s.wParam);
        EXPECT_EQ(commands, c.commands);
    }
    EXPECT_TRUE(DestroyAcceleratorTable(keys));
    // A hand-built F1 key-down that would match if the table still existed.
    MSG msg{w, WM_KEYDOWN, VK_F1, 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorW(w, keys, &msg), 0);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
}

}  // namespace
}  // namespace usertest
