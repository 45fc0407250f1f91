// Menus and the tray as a person uses them: a popup menu picked with the mouse from the test's
// thread while the program's thread waits in the menu loop, the keyboard in a menu, the tray's
// callback messages, and a tray menu that stays open when its window did not take the foreground.
#include "pf/user_modal.h"
#include "pf/user_shell.h"
#include "shellapi.h"
#include "user_fixture.h"

using namespace usertest;
using pf::user::InjectClick;
using pf::user::InjectKeyPress;

namespace {

constexpr UINT kShow = 163, kExit = 164, kCallback = 0x514;

// Builds a three-item popup with Show at position 0, a separator at 1 and Exit at 2. Positional
// lookups such as GetMenuItemRect(…, 2, …) and GetMenuItemID(menu, 2) therefore land on Exit, and
// arrow keys have a separator to step over. The caller owns the menu and destroys it.
HMENU TrayMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kShow, u"&Show");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kExit, u"E&xit");
    return menu;
}

// Integer midpoint of a rectangle, used as the point to click on an item, icon or button; for
// example, {10, 20, 30, 41} gives {20, 30}.
POINT Center(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Lists the wParam of every WM_COMMAND the spy recorded, in arrival order. An empty list means no
// command reached any spied window.
std::vector<UINT> Commands() {
    std::vector<UINT> out;
    for (const Seen& s : TheSpy().Of(WM_COMMAND)) out.push_back(UINT(s.wParam));
    return out;
}

// Shared between the test thread and MenuProgramThread. The thread fills window and menu before
// its menu loop starts, and the test reads them only after menuUp is signalled from the modal
// hook. done is set by the thread once its cleanup is finished.
struct MenuProgram {
    HWND window = nullptr;
    HMENU menu = nullptr;
    HANDLE menuUp = nullptr;
    HANDLE done = nullptr;
};

// Acts as a program on its own thread: it creates a window, takes the foreground and blocks inside
// TrackPopupMenu until a pick ends the menu loop.
DWORD MenuProgramThread(LPVOID param) {
    auto* p = static_cast<MenuProgram*>(param);
    p->window = CreateWindowExW(0, u"Spy", u"program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    p->menu = TrayMenu();
    SetForegroundWindow(p->window);
    // Blocks until the menu closes. While the menu is up, the modal hook fires with
    // ModalKind::Menu, and that releases the test thread. The test later checks the point (200,
    // 200) through TrackedMenus.
    TrackPopupMenu(p->menu, TPM_LEFTBUTTON, 200, 200, 0, p->window, nullptr);
    // Without TPM_RETURNCMD the pick arrives as a queued WM_COMMAND. Dispatching what is left in
    // the queue delivers it to the spy before DestroyWindow; without this loop, Commands would
    // come back empty.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    DestroyMenu(p->menu);
    DestroyWindow(p->window);
    SetEvent(p->done);
    return 0;
}

TEST_F(UserTest, APopupMenuPickedWithTheMouseGivesWmCommand) {
    MenuProgram program;
    program.menuUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    program.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The hook runs on the program's thread once its menu is up. Setting menuUp there is what
    // makes program.window and program.menu ready for the test to use.
    pf::user::SetModalHook([&](HWND, pf::user::ModalKind kind) {
        if (kind == pf::user::ModalKind::Menu) SetEvent(program.menuUp);
    });
    HANDLE thread = CreateThread(nullptr, 0, MenuProgramThread, &program, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(program.menuUp, INFINITE), WAIT_OBJECT_0);
    // The program's thread waits in its menu loop; a person clicks "Exit".
    RECT item;
    // Position 2 is Exit, since 0 is Show and 1 is the separator. The rectangle exists only while
    // the menu is showing, which the wait above ensures.
    ASSERT_TRUE(GetMenuItemRect(program.window, program.menu, 2, &item));
    POINT at = Center(item);
    // The click is injected from the test thread and lands in the menu loop running on the other
    // thread.
    InjectClick(at.x, at.y, VK_LBUTTON);
    ASSERT_EQ(WaitForSingleObject(program.done, INFINITE), WAIT_OBJECT_0);
    WaitForSingleObject(thread, INFINITE);
    // Clears the hook so that later menus do not signal this test's events, which are closed
    // below.
    pf::user::SetModalHook(nullptr);
    EXPECT_EQ(Commands(), (std::vector<UINT>{kExit}));
    auto tracked = pf::user::TrackedMenus();
    ASSERT_FALSE(tracked.empty());
    EXPECT_EQ(tracked.back().x, 200);
    EXPECT_EQ(tracked.back().y, 200);
    CloseHandle(thread);
    CloseHandle(program.menuUp);
    CloseHandle(program.done);
}

TEST_F(UserTest, TheKeyboardWorksAPopupMenu) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    HMENU menu = TrayMenu();
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        UINT result;
    } cases[] = {
        {"down, down, enter skips the separator", {VK_DOWN, VK_DOWN, VK_RETURN}, kExit},
        {"mnemonic", {'S'}, kShow},
        {"escape", {VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook fires once the menu is up, on this same thread, so the keys go into the loop
        // that TrackPopupMenu runs. c changes on each iteration, so the hook is set again for
        // every case.
        pf::user::SetModalHook([&](HWND, pf::user::ModalKind) {
            for (UINT vk : c.keys) InjectKeyPress(vk);
        });
        // With TPM_RETURNCMD the picked id is the return value, and 0 means no pick, as with
        // Escape. From no selection, the first Down selects Show and the second skips the
        // separator to reach Exit.
        EXPECT_EQ(UINT(TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, w, nullptr)), c.result);
    }
    pf::user::SetModalHook(nullptr);
    Pump();
    EXPECT_TRUE(Commands().empty());  // TPM_RETURNCMD posts nothing
    // CheckMenuItem returns the item's previous state, so MF_UNCHECKED is expected here; the next
    // line reads back the new check.
    EXPECT_EQ(CheckMenuItem(menu, kShow, MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(menu, kShow, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    // The three keyboard runs leave the items as built: three of them, with Exit still at position
    // 2.
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 2), kExit);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
}

TEST_F(UserTest, TheSystemMenuFollowsTheStyle) {
    HWND w = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HMENU sys = GetSystemMenu(w, FALSE);
    ASSERT_TRUE(sys);
    EXPECT_EQ(GetMenuDefaultItem(sys, FALSE, 0), UINT(SC_CLOSE));
    EXPECT_NE(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND), UINT(-1));
    // On a window that is neither maximized nor minimized, Restore is expected to be present but
    // grayed.
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    AppendMenuW(sys, MF_STRING, SC_MINIMIZE, u"Minimize");
    // Changing the menu does not replace it: with FALSE, GetSystemMenu keeps returning the same
    // handle.
    EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
    HWND plain = Make(WS_POPUP, 0, 0, 10, 10);
    // A WS_POPUP window without WS_SYSMENU is expected to have no system menu.
    EXPECT_EQ(GetSystemMenu(plain, FALSE), nullptr);
}

// Describes icon id 1 on hwnd, with a callback message, the standard application icon and a tip.
// Shell_NotifyIcon calls match by hWnd and uID, so NIM_DELETE needs the same pair. The copy writes
// no terminator; data{} zeroes szTip beforehand, so a tip shorter than the buffer stays
// terminated.
NOTIFYICONDATAW IconData(HWND hwnd) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallback;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    std::u16string tip = u"Kestrune mixer";
    std::copy(tip.begin(), tip.end(), data.szTip);
    return data;
}

// Keeps only button events from the icon's callbacks by dropping WM_MOUSEMOVE. Every callback must
// carry the icon id 1 in wParam.
std::vector<LPARAM> Callbacks() {
    std::vector<LPARAM> out;
    for (const Seen& s : TheSpy().Of(kCallback)) {
        EXPECT_EQ(s.wParam, 1u);
        if (s.lParam != WM_MOUSEMOVE) out.push_back(s.lParam);
    }
    return out;
}

TEST_F(UserTest, TrayClicksSendTheIconsCallbackMessage) {
    HWND hidden = Make(WS_POPUP, 0, 0, 10, 10);  // the icon's window need not be shown
    NOTIFYICONDATAW data = IconData(hidden);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // A second NIM_ADD for the same window and id is expected to fail.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    NOTIFYICONDATAW wrongSize = data;
    // A cbSize different from sizeof data is expected to make NIM_MODIFY fail, so the tip checked
    // below stays unchanged.
    wrongSize.cbSize = 956;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &wrongSize));
    ASSERT_EQ(pf::user::TrayIcons().size(), 1u);
    EXPECT_EQ(pf::user::TrayIcons()[0].tip, u"Kestrune mixer");
    RECT icon;
    ASSERT_TRUE(pf::user::TrayIconScreenRect(hidden, 1, &icon));
    POINT at = Center(icon);
    InjectClick(at.x, at.y, VK_RBUTTON);
    Pump();
    EXPECT_EQ(Callbacks(), (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
    // Clearing drops the right-click events. The one-second pause keeps the left clicks from
    // pairing with earlier clicks. The 100 ms gap between the two left clicks turns the second
    // press into WM_LBUTTONDBLCLK, giving down, up, double-click, up.
    TheSpy().Clear();
    Sleep(1000);
    InjectClick(at.x, at.y, VK_LBUTTON);
    Sleep(100);
    InjectClick(at.x, at.y, VK_LBUTTON);
    Pump();
    EXPECT_EQ(Callbacks(), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    // The icon is already gone, so the second delete fails.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

TEST_F(UserTest, ATrayMenuWhoseWindowDidNotTakeTheForegroundStaysOpen) {
    struct Case {
        const char* name;
        bool takeForeground;
        std::vector<UINT> commands;
    } cases[] = {
        {"without SetForegroundWindow the click elsewhere leaves it open", false, {kShow}},
        {"with SetForegroundWindow the click elsewhere closes it", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty spy log, so Commands sees only this case's commands.
        TheSpy().Clear();
        HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
        HMENU menu = TrayMenu();
        NOTIFYICONDATAW data = IconData(w);
        Shell_NotifyIconW(NIM_ADD, &data);
        // On the icon's right-button-up callback, the handler opens the menu at the cursor.
        // TrackPopupMenu therefore runs nested inside Pump's dispatch of that callback.
        TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg == kCallback && lParam == WM_RBUTTONUP) {
                if (c.takeForeground) SetForegroundWindow(hwnd);
                POINT p;
                GetCursorPos(&p);
                TrackPopupMenu(menu, TPM_LEFTBUTTON, p.x, p.y, 0, hwnd, nullptr);
                return 0;
            }
            return std::nullopt;
        };
        // Once the menu is up, the hook clicks on the desktop first and then on Show. If the first
        // click closed the menu, the second finds no item and no WM_COMMAND comes; the expected
        // lists encode both outcomes.
        pf::user::SetModalHook([&](HWND, pf::user::ModalKind) {
            InjectClick(600, 50, VK_LBUTTON);  // on the desktop, away from the menu
            RECT item;
            GetMenuItemRect(w, menu, 0, &item);
            POINT at = Center(item);
            InjectClick(at.x, at.y, VK_LBUTTON);
        });
        RECT icon;
        ASSERT_TRUE(pf::user::TrayIconScreenRect(w, 1, &icon));
        POINT at = Center(icon);
        InjectClick(at.x, at.y, VK_RBUTTON);
        Pump();
        EXPECT_EQ(Commands(), c.commands);
        pf::user::SetModalHook(nullptr);
        TheSpy().handler = nullptr;
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyMenu(menu);
        DestroyWindow(w);
        // The pause keeps the next case's clicks from pairing into double-clicks with this case's
        // clicks.
        Sleep(1000);
    }
}

TEST_F(UserTest, TheTaskbarHasAButtonPerApplicationWindow) {
    HWND app = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND tool = Make(WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, WS_EX_TOOLWINDOW);
    HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, app);
    RECT button;
    // Only the plain top-level window gets a button. A tool window and an owned popup do not.
    ASSERT_TRUE(pf::user::TaskbarButtonScreenRect(app, &button));
    EXPECT_FALSE(pf::user::TaskbarButtonScreenRect(tool, &button));
    EXPECT_FALSE(pf::user::TaskbarButtonScreenRect(owned, &button));
    // Asked again because the failed calls may have written into button; this leaves it holding
    // app's rectangle.
    ASSERT_TRUE(pf::user::TaskbarButtonScreenRect(app, &button));
    // Clicking the button of the foreground window minimizes it, clicking again restores it.
    SetForegroundWindow(app);
    // A click on the button of the foreground window is expected to minimize it, and a second
    // click to restore it.
    POINT at = Center(button);
    InjectClick(at.x, at.y, VK_LBUTTON);
    Pump();
    EXPECT_TRUE(IsIconic(app));
    InjectClick(at.x, at.y, VK_LBUTTON);
    Pump();
    EXPECT_FALSE(IsIconic(app));
}

}  // namespace
