// Submenus in the popup-menu loop: an MF_POPUP item opens its menu beside it by hover, click or
// the Right key (Left and Esc close it again), and an item picked there is the command.
#include "pf/user_modal.h"
#include "user_fixture.h"

using namespace usertest;
using pf::user::InjectKeyPress;

namespace {

constexpr UINT kOpen = 101, kClose = 102, kExit = 103;

struct MenuRun {
    std::vector<UINT> keys;     // injected when the loop starts
    bool clickClose = false;    // else: hover "File", then click "Close" in the submenu once it shows
    UINT command = 0;
    std::vector<HMENU> popups;  // WM_INITMENUPOPUP's menus
};

DWORD RunMenu(LPVOID param) {
    auto* run = static_cast<MenuRun*>(param);
    HWND window = CreateWindowExW(0, u"Spy", u"program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kOpen, u"&Open");
    AppendMenuW(file, MF_STRING, kClose, u"&Close");
    HMENU root = CreatePopupMenu();
    AppendMenuW(root, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    AppendMenuW(root, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(root, MF_STRING, kExit, u"E&xit");
    SetForegroundWindow(window);
    bool clicked = false;
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != window) return std::nullopt;
        if (msg == WM_INITMENUPOPUP) run->popups.push_back(reinterpret_cast<HMENU>(wParam));
        RECT item;
        if (msg == WM_ENTERIDLE && run->clickClose && !clicked && GetMenuItemRect(window, file, 1, &item)) {
            clicked = true;  // the submenu shows: the person clicks its second item
            pf::user::InjectClick((item.left + item.right) / 2, (item.top + item.bottom) / 2, VK_LBUTTON);
        }
        return std::nullopt;
    };
    pf::user::SetModalHook([&](HWND, pf::user::ModalKind kind) {
        if (kind != pf::user::ModalKind::Menu) return;
        for (UINT vk : run->keys) InjectKeyPress(vk);
        RECT item;
        if (run->clickClose && GetMenuItemRect(window, root, 0, &item))
            pf::user::InjectMouseMove((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    });
    run->command = UINT(TrackPopupMenuEx(root, TPM_RETURNCMD, 200, 200, window, nullptr));
    pf::user::SetModalHook(nullptr);
    TheSpy().handler = nullptr;
    DestroyMenu(root);
    DestroyWindow(window);
    return 0;
}

TEST_F(UserTest, ASubmenuOpensByKeysOrHoverAndItsItemIsTheCommand) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        bool clickClose;
        UINT command;
    } cases[] = {
        {"Right opens it, Enter picks", {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, false, kClose},
        {"Enter opens it too", {VK_DOWN, VK_RETURN, VK_RETURN}, false, kOpen},
        {"Left closes it again", {VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, false, kExit},
        {"Esc closes the submenu, then the menu", {VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, false, 0},
        {"a mnemonic opens it, another picks", {'F', 'C'}, false, kClose},
        {"hover opens it, a click picks", {}, true, kClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRun run;
        run.keys = c.keys;
        run.clickClose = c.clickClose;
        HANDLE thread = CreateThread(nullptr, 0, RunMenu, &run, 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_EQ(run.command, c.command);
        EXPECT_EQ(run.popups.size(), 2u);  // the menu and its submenu
    }
}

}  // namespace
