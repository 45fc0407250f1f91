/*
 * Lays out a popup menu from fixed item heights and the widest measured text, and creates the
 * top-most tool window that shows it. Item rectangles, the point-to-item lookup and the window
 * size all take their width from MenuWidthLocked, so they agree. Functions ending in Locked expect
 * sys.lock to be held.
 */
#include "menu_layout.h"

#include <algorithm>

#include "classes.h"

namespace pf::user {

namespace {

constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 9;
// The margin applies on each side.
constexpr int kTextMargin = 20;  // room for the check mark on the left and the arrow on the right
constexpr int kMinimumWidth = 80;

int ItemHeight(const MenuItem& item) { return (item.type & MFT_SEPARATOR) ? kSeparatorHeight : kItemHeight; }

// Returns the larger of 80 and the widest text plus 40; for example, text measuring 50 gives 90,
// and an empty menu gives 80.
int MenuWidthLocked(const Menu& menu) {
    int width = kMinimumWidth;
    for (const MenuItem& item : menu.items)
        width = std::max(width, MeasureMenuText(item.text) + 2 * kTextMargin);
    return width;
}

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The menu window never activates, so clicking it leaves the owner active.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: PaintMenuWindow(hwnd); return 0;
    // Returning TRUE skips erasing, since WM_PAINT draws the whole window.
    case WM_ERASEBKGND: return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

RECT MenuItemRectLocked(const Menu& menu, int index) {
    int width = MenuWidthLocked(menu);
    int top = 0;
    for (int i = 0; i < index && size_t(i) < menu.items.size(); ++i) top += ItemHeight(menu.items[size_t(i)]);
    // An index past the end gives an empty rectangle at the bottom; a negative index gives
    // {0,0,width,0}.
    int height = size_t(index) < menu.items.size() ? ItemHeight(menu.items[size_t(index)]) : 0;
    return {0, top, width, top + height};
}

// For example, with a text item, a separator and a text item (heights 18, 9, 18), y = 20 gives 1
// and y = 27 gives 2. Separators are returned too; callers decide what to do with them.
int MenuItemAtLocked(const Menu& menu, POINT client) {
    int width = MenuWidthLocked(menu);
    if (client.x < 0 || client.x >= width) return -1;
    int top = 0;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        int h = ItemHeight(menu.items[i]);
        if (client.y >= top && client.y < top + h) return int(i);
        top += h;
    }
    return -1;
}

void RegisterMenuClassLocked() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS makes CookInput turn a quick second click into a double-click message, which the
    // menu loop treats as a button down.
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.lpszClassName = u"#32768";
    RegisterClassLocked(wc, true, u"");
}

HWND CreateMenuWindow(HMENU menu, UINT flags, int x, int y, HWND owner) {
    WindowSystem& sys = Sys();
    int width, height;
    SIZE screen;
    {
        std::lock_guard lk(sys.lock);
        Menu* m = MenuLocked(menu);
        if (!m) return nullptr;
        // The frame insets are added to the client size.
        RECT in = NonClientInsets(WS_POPUP, WS_EX_DLGMODALFRAME, false);
        width = MenuWidthLocked(*m) + in.left + in.right;
        height = in.top + in.bottom;
        for (const MenuItem& item : m->items) height += ItemHeight(item);
        screen = {sys.metrics[SM_CXSCREEN], sys.metrics[SM_CYSCREEN]};
    }
    if (flags & TPM_CENTERALIGN) x -= width / 2;
    else if (flags & TPM_RIGHTALIGN) x -= width;
    if (flags & TPM_VCENTERALIGN) y -= height / 2;
    else if (flags & TPM_BOTTOMALIGN) y -= height;
    // The menu stays on the screen: it opens the other way where it would not fit.
    if (x + width > screen.cx) x = std::max(0, x - width);
    // For example, on a 1024-wide screen, x = 1000 with width 100 flips to 900; the clamp that
    // follows puts a menu wider than the screen at 0.
    if (y + height > screen.cy) y = std::max(0, y - height);
    x = std::max(0, std::min(x, screen.cx - width));
    y = std::max(0, std::min(y, screen.cy - height));
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME, u"#32768", nullptr,
                                  WS_POPUP | WS_CLIPSIBLINGS, x, y, width, height, owner, nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    {
        std::lock_guard lk(sys.lock);
        // Recording the window lets the screen-coordinate item lookups find it.
        if (Menu* m = MenuLocked(menu)) m->window = window;
    }
    // The property lets code that has only the window find its menu.
    SetPropW(window, u"Menu", reinterpret_cast<HANDLE>(menu));
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    return window;
}

}  // namespace pf::user
