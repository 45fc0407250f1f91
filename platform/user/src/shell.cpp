// The small window shell of the desktop: the desktop window, the taskbar with a button for each
// application window and the notification area (Shell_NotifyIcon), whose icons tell their windows
// of clicks with the icon's callback message.
#include <algorithm>

#include "classes.h"
#include "controls/control_support.h"
#include "dialog_internal.h"
#include "menu_layout.h"
#include "pf/user_shell.h"
#include "shell_layout.h"
#include "shellapi.h"
#include "controls/stock_classes.h"
#include "system_tables.h"

namespace pf::user {

namespace {

// Every point of a shell window counts as client area, and a click never activates it;
// ShellMouseEvent sets the foreground itself.
LRESULT ShellWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCHITTEST) return HTCLIENT;
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The Window is built directly, so no creation messages are sent. It is marked fully created,
// counted on its class and listed in its parent's children when the parent is a known window. The
// class must already be registered, because cls is dereferenced.
HWND MakeShellWindowLocked(WindowSystem& sys, const char16_t* className, HWND parent, RECT rect, DWORD style,
                           DWORD exStyle) {
    auto window = std::make_shared<Window>();
    window->hwnd = sys.NewHandleLocked();
    window->cls = FindClassLocked(className);
    window->style = style;
    window->exStyle = exStyle;
    window->parent = parent;
    window->proc = ShellWindowProc;
    window->rect = rect;
    window->client = rect;
    window->createdFully = true;
    ++window->cls->windows;
    sys.windows[window->hwnd] = window;
    if (Window* p = WindowLocked(parent)) p->children.push_back(window->hwnd);
    return window->hwnd;
}

// Registers the named class with ShellWindowProc as its procedure.
void RegisterShellClassLocked(const char16_t* name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ShellWindowProc;
    wc.lpszClassName = name;
    RegisterClassLocked(wc, true, u"");
}

// What a taskbar click on a button does to its window: restore it when minimized, minimize it
// when it is the foreground window, else bring it to the foreground.
void ClickTaskbarButton(HWND target) {
    WindowSystem& sys = Sys();
    bool iconic, foreground;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(target);
        if (!w) return;
        iconic = (w->style & WS_MINIMIZE) != 0;
        // foregroundBeforeShell is used rather than foreground, because the press on the taskbar
        // has already made the taskbar the foreground in ShellMouseEvent.
        foreground = sys.foregroundBeforeShell == target;
        sys.allowForegroundProcess = w->processId;
    }
    // Restore and minimize are posted to the window's own queue. Only the plain switch sets the
    // foreground and activates here, after the lock has been released.
    if (iconic) {
        PostMessageW(target, WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (foreground) {
        PostMessageW(target, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else {
        {
            std::lock_guard lk(sys.lock);
            sys.foreground = target;
        }
        ActivateWindow(target, WA_ACTIVE);
    }
}

// The tray tells the icon's window what the mouse did, as the notification area of Windows does.
void TrayMouse(const TrayIcon& icon, const InputEvent& event) {
    WindowSystem& sys = Sys();
    UINT message = event.message;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        std::lock_guard lk(sys.lock);
        ClickMemory& last = sys.trayClick;
        // Clicks are remembered under a key that mixes the window handle with the icon id, so two
        // icons of one window do not pair into a double click. A second press of the same button
        // within the double-click time becomes the matching double-click message.
        HWND key = reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(icon.hwnd) ^ icon.id);
        if (last.hwnd == key && last.message == message && event.time - last.time <= sys.doubleClickTime) {
            // Example: WM_LBUTTONDOWN plus (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN) is
            // WM_LBUTTONDBLCLK, and the same offset maps the right button. The memory is cleared,
            // so a third click starts a new pair.
            message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            last = ClickMemory{};
        } else {
            last = ClickMemory{key, message, event.time, event.pt};
        }
    }
    // Without NIF_MESSAGE the icon still takes part in the double-click pairing, but nothing is
    // posted. wParam carries the icon id and lParam the mouse message.
    if (icon.flags & NIF_MESSAGE) PostMessageW(icon.hwnd, icon.callbackMessage, icon.id, LPARAM(message));
}

}  // namespace

// The classes are registered before any window is made, because MakeShellWindowLocked looks them
// up by name. The desktop covers the screen given by the metrics, the message root is hidden with
// an empty rect, and only the taskbar, a child of the desktop, gets a surface.
void CreateDesktopWindowsLocked(WindowSystem& sys) {
    RegisterShellClassLocked(u"#32769");
    RegisterShellClassLocked(u"Message");
    RegisterShellClassLocked(u"Shell_TrayWnd");
    RegisterMenuClassLocked();
    RegisterListControlClassesLocked();
    RegisterDialogClassLocked();
    RegisterButtonStaticEditClassesLocked();
    SIZE screen = {sys.metrics[SM_CXSCREEN], sys.metrics[SM_CYSCREEN]};
    sys.desktop = MakeShellWindowLocked(sys, u"#32769", nullptr, RECT{0, 0, screen.cx, screen.cy},
                                        WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0);
    sys.messageRoot = MakeShellWindowLocked(sys, u"Message", nullptr, RECT{0, 0, 0, 0}, WS_POPUP, 0);
    sys.taskbar = MakeShellWindowLocked(sys, u"Shell_TrayWnd", sys.desktop, TaskbarRect(screen),
                                        WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                        WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    CreateSurfaceLocked(WindowLocked(sys.taskbar));
}

void ShellMouseEvent(HWND shellWindow, const InputEvent& event) {
    WindowSystem& sys = Sys();
    HWND previous = nullptr;
    const bool down = event.message == WM_LBUTTONDOWN || event.message == WM_RBUTTONDOWN;
    if (down) {
        std::lock_guard lk(sys.lock);
        // The shell takes the input and the foreground; the window that had it is deactivated.
        previous = sys.foreground;
        // A second press on the shell keeps the window from before the first press, which
        // ClickTaskbarButton uses to decide whether to minimize.
        if (previous != shellWindow) sys.foregroundBeforeShell = previous;
        sys.lastInputProcess = 0;
        sys.foreground = shellWindow;
    }
    // Deactivation happens after the lock has been released.
    if (previous && previous != shellWindow && IsWindow(previous)) DeactivateWindow(previous);
    // Only the taskbar has icons and buttons; a press on the desktop window only changes the
    // foreground.
    if (shellWindow != sys.taskbar) return;
    TrayIcon icon;
    HWND button = nullptr;
    bool onIcon = false;
    {
        std::lock_guard lk(sys.lock);
        SIZE screen = ScreenSizeLocked();
        // Icon places depend on the screen size and on how many icons there are, so they are
        // recomputed on each event.
        for (size_t i = 0; i < sys.tray.size(); ++i) {
            RECT r = TrayIconRect(screen, sys.tray.size(), i);
            if (PtInRect(&r, event.pt)) {
                icon = sys.tray[i];
                onIcon = true;
                Window* w = WindowLocked(icon.hwnd);
                // Only a press, not a release or a move, lets the icon's process take the
                // foreground.
                if (down && w) sys.allowForegroundProcess = w->processId;
            }
        }
        for (const auto& [hwnd, r] : TaskbarButtonsLocked())
            if (PtInRect(&r, event.pt)) button = hwnd;
    }
    // The icon was copied out under the lock, and its message is posted after the lock is
    // released. A taskbar button acts on the left button's release, while an icon hears every
    // mouse message.
    if (onIcon) TrayMouse(icon, event);
    else if (button && event.message == WM_LBUTTONUP) ClickTaskbarButton(button);
}

// The caller must hold sys.lock. A window gets a button when it is a visible direct child of the
// desktop, has a thread and is not of class #32768. WS_EX_APPWINDOW always gives it a button;
// otherwise it needs to be unowned and without WS_EX_TOOLWINDOW.
std::vector<std::pair<HWND, RECT>> TaskbarButtonsLocked() {
    WindowSystem& sys = Sys();
    std::vector<HWND> windows;
    // Buttons in creation order, for the application windows a person switches between.
    for (auto& [hwnd, w] : sys.windows) {
        if (w->parent != sys.desktop || w->threadId == 0 || !(w->style & WS_VISIBLE) || w->cls->name == u"#32768") continue;
        const bool app = (w->exStyle & WS_EX_APPWINDOW) || (!w->owner && !(w->exStyle & WS_EX_TOOLWINDOW));
        if (app) windows.push_back(hwnd);
    }
    std::vector<std::pair<HWND, RECT>> out;
    SIZE screen = ScreenSizeLocked();
    // Example: a screen 1024 wide with 2 icons puts the tray's left edge at 1024-2-48 = 974,
    // leaving room 966; 3 buttons get min(160, 322) = 160 each, at x 4, 164 and 324.
    for (size_t i = 0; i < windows.size(); ++i) out.push_back({windows[i], TaskbarButtonRect(screen, sys.tray.size(), windows.size(), i)});
    return out;
}

// The icon is matched by window and id. When none matches, the result is false and rect is left
// untouched.
bool TrayIconScreenRect(HWND hwnd, UINT id, RECT* rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    for (size_t i = 0; i < sys.tray.size(); ++i)
        if (sys.tray[i].hwnd == hwnd && sys.tray[i].id == id) {
            *rect = TrayIconRect(ScreenSizeLocked(), sys.tray.size(), i);
            return true;
        }
    return false;
}

// TaskbarButtonsLocked is called under the lock it requires; the result is false when the window
// has no button.
bool TaskbarButtonScreenRect(HWND hwnd, RECT* rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    for (const auto& [h, r] : TaskbarButtonsLocked())
        if (h == hwnd) {
            *rect = r;
            return true;
        }
    return false;
}

// Counts windows of every level that have a nonzero thread id.
size_t LiveWindowCount() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    size_t n = 0;
    for (const auto& [hwnd, w] : sys.windows)
        if (w->threadId != 0) ++n;
    return n;
}

std::vector<TrayIconInfo> TrayIcons() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    std::vector<TrayIconInfo> out;
    for (const TrayIcon& t : sys.tray) out.push_back({t.hwnd, t.id, t.flags, t.callbackMessage, t.icon, t.tip});
    return out;
}

}  // namespace pf::user

using namespace pf::user;

// A null data or a wrong size fails with ERROR_INVALID_PARAMETER. Past that check, the screen is
// marked changed before the request itself is checked, so a failing add, modify or delete also
// marks it.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    if (!data || data->cbSize != sizeof(NOTIFYICONDATAW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    sys.NoteScreenChanged();
    auto it = std::find_if(sys.tray.begin(), sys.tray.end(),
                           [&](const TrayIcon& t) { return t.hwnd == data->hWnd && t.id == data->uID; });
    // apply ORs flags in, so a modify never clears one, and it copies only the fields those flags
    // name; the tip stops at 127 characters or at the first zero.
    auto apply = [&](TrayIcon& icon) {
        icon.flags |= data->uFlags;
        if (data->uFlags & NIF_MESSAGE) icon.callbackMessage = data->uCallbackMessage;
        if (data->uFlags & NIF_ICON) icon.icon = data->hIcon;
        if (data->uFlags & NIF_TIP) {
            size_t n = 0;
            while (n < 127 && data->szTip[n]) ++n;
            icon.tip.assign(data->szTip, n);
        }
    };
    switch (message) {
    case NIM_ADD: {
        // An icon is keyed by window and id. Adding a pair that already exists, or one for an
        // unknown window, fails.
        if (it != sys.tray.end() || !WindowLocked(data->hWnd)) return FALSE;
        TrayIcon icon;
        icon.hwnd = data->hWnd;
        icon.id = data->uID;
        apply(icon);
        // On add, the flags are exactly those given, replacing what apply ORed in.
        icon.flags = data->uFlags;
        sys.tray.push_back(icon);
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == sys.tray.end()) return FALSE;
        apply(*it);
        return TRUE;
    case NIM_DELETE:
        if (it == sys.tray.end()) return FALSE;
        sys.tray.erase(it);
        return TRUE;
    }
    // Any other message value fails without changing the tray.
    return FALSE;
}
