// Menus built in code, the system menu, and TrackPopupMenu: a modal loop on the caller's thread
// that a person operates with the mouse and keyboard; the chosen command comes back as
// WM_COMMAND (WM_SYSCOMMAND for the system menu) or, with TPM_RETURNCMD, as the result.
#include <algorithm>

#include "menu_layout.h"
#include "pf/user_dialog_build.h"
#include "pf/user_modal.h"
#include "window_system.h"

namespace pf::user {

namespace {

// Guards both g_hook and g_tracked, separately from sys.lock; TrackPopupMenuEx takes it while
// holding sys.lock, so that is the lock order.
std::mutex g_hookLock;
ModalHook g_hook;
// Each TrackPopupMenuEx call that passes validation is appended here; only ClearTrackedMenus
// empties it.
std::vector<TrackedMenu> g_tracked;

}  // namespace

void SetModalHook(ModalHook hook) {
    std::lock_guard lk(g_hookLock);
    g_hook = std::move(hook);
}

bool HasModalHook() {
    std::lock_guard lk(g_hookLock);
    return bool(g_hook);
}

// The hook is copied under the lock and called outside it, so the hook may itself call
// SetModalHook or TrackedMenus.
void RunModalHook(HWND window, ModalKind kind) {
    ModalHook hook;
    {
        std::lock_guard lk(g_hookLock);
        hook = g_hook;
    }
    if (hook) hook(window, kind);
}

// Returns a copy, which later calls do not change.
std::vector<TrackedMenu> TrackedMenus() {
    std::lock_guard lk(g_hookLock);
    return g_tracked;
}

void ClearTrackedMenus() {
    std::lock_guard lk(g_hookLock);
    g_tracked.clear();
}

Menu* MenuLocked(HMENU menu) {
    auto& menus = Sys().menus;
    auto it = menus.find(menu);
    return it == menus.end() ? nullptr : it->second.get();
}

namespace {

// Each new handle is two more than the last one, so handles are not reused, and sys.menus owns the
// Menu.
HMENU NewMenuLocked(bool popup) {
    WindowSystem& sys = Sys();
    sys.nextMenu += 2;
    HMENU handle = reinterpret_cast<HMENU>(sys.nextMenu);
    auto menu = std::make_shared<Menu>();
    menu->popup = popup;
    sys.menus[handle] = menu;
    return handle;
}

// Submenu handles are collected before the erase destroys the Menu that holds the items, and then
// each submenu is destroyed in turn.
void DestroyMenuLocked(HMENU handle) {
    Menu* menu = MenuLocked(handle);
    if (!menu) return;
    std::vector<HMENU> subs;
    for (const MenuItem& item : menu->items)
        if (item.subMenu) subs.push_back(item.subMenu);
    Sys().menus.erase(handle);
    for (HMENU sub : subs) DestroyMenuLocked(sub);
}

// The item by command (searched through the submenus too) or by position.
MenuItem* FindItemLocked(HMENU handle, UINT item, bool byPosition, Menu** owner = nullptr, int* index = nullptr) {
    Menu* menu = MenuLocked(handle);
    if (!menu) return nullptr;
    // A lookup by position looks only at this menu, never into its submenus.
    if (byPosition) {
        if (item >= menu->items.size()) return nullptr;
        if (owner) *owner = menu;
        if (index) *index = int(item);
        return &menu->items[item];
    }
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& it = menu->items[i];
        // The search is depth first in item order, so a match inside an earlier submenu wins over
        // a later item here. Separators and submenu items never match by command, and owner and
        // index name the menu that actually holds the match.
        if (!it.subMenu && it.id == item && !(it.type & MFT_SEPARATOR)) {
            if (owner) *owner = menu;
            if (index) *index = int(i);
            return &it;
        }
        if (it.subMenu)
            if (MenuItem* found = FindItemLocked(it.subMenu, item, false, owner, index)) return found;
    }
    return nullptr;
}

// MF_POPUP makes idNew the submenu handle instead of the command.
MenuItem ItemFromFlags(UINT flags, UINT_PTR idNew, const std::u16string& text) {
    MenuItem item;
    item.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) item.subMenu = reinterpret_cast<HMENU>(idNew);
    else item.id = UINT(idNew);
    item.text = text;
    return item;
}

BOOL AppendItem(HMENU menu, UINT flags, UINT_PTR idNew, const std::u16string& text) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    // An MF_POPUP item must name a live menu.
    if (!m || ((flags & MF_POPUP) && !MenuLocked(reinterpret_cast<HMENU>(idNew)))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    m->items.push_back(ItemFromFlags(flags, idNew, text));
    return TRUE;
}

template <typename Info, typename Text>
BOOL InsertItem(HMENU menu, UINT at, BOOL byPosition, const Info* info, Text convert) {
    if (!info || info->cbSize != sizeof(Info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem item;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) item.type = info->fType;
    if (info->fMask & MIIM_STATE) item.state = info->fState;
    if (info->fMask & MIIM_ID) item.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) item.subMenu = info->hSubMenu;
    if (info->fMask & MIIM_DATA) item.data = info->dwItemData;
    if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(info->fType & (MFT_SEPARATOR | MFT_BITMAP))))
        if (info->dwTypeData) item.text = convert(info->dwTypeData);
    size_t position = m->items.size();
    if (byPosition) {
        // A position past the end appends.
        position = std::min<size_t>(at, m->items.size());
    } else {
        // By command, only this menu is searched and the last matching non-submenu item wins; the
        // new item goes before it, and with no match it is appended.
        for (size_t i = 0; i < m->items.size(); ++i)
            if (m->items[i].id == at && !m->items[i].subMenu) position = i;
    }
    m->items.insert(m->items.begin() + long(position), item);
    return TRUE;
}

}  // namespace

}  // namespace pf::user

using namespace pf::user;

HMENU CreateMenu() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return NewMenuLocked(false);
}

HMENU CreatePopupMenu() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return NewMenuLocked(true);
}

BOOL DestroyMenu(HMENU menu) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (!MenuLocked(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    DestroyMenuLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return MenuLocked(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNew, LPCWSTR text) {
    std::u16string t = (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || !text ? u"" : std::u16string(text);
    return AppendItem(menu, flags, idNew, t);
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNew, LPCSTR text) {
    std::u16string t = (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || !text ? u"" : Widen(text);
    return AppendItem(menu, flags, idNew, t);
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    return InsertItem(menu, item, byPosition, info, [](LPCWSTR s) { return std::u16string(s); });
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    return InsertItem(menu, item, byPosition, info, [](LPCSTR s) { return Widen(s); });
}

// Text is cut to cch − 1 characters and terminated, and cch is then always set to the full length.
// For example, "Open" with cch 3 gives "Op" and cch 4.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, item, byPosition);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it->type;
    if (info->fMask & MIIM_STATE) info->fState = it->state;
    if (info->fMask & MIIM_ID) info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->subMenu;
    if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            size_t n = std::min<size_t>(it->text.size(), info->cch - 1);
            std::copy_n(it->text.data(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
        }
        info->cch = UINT(it->text.size());
    }
    return TRUE;
}

// The item may be found inside a submenu, so it is erased from the menu that holds it; only
// DeleteMenu also destroys its submenu.
static BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* owner = nullptr;
    int index = -1;
    MenuItem* it = FindItemLocked(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &index);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    HMENU sub = it->subMenu;
    owner->items.erase(owner->items.begin() + index);
    if (destroySub && sub) DestroyMenuLocked(sub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, id, (check & MF_BYPOSITION) != 0);
    if (!it) return DWORD(-1);
    // Returns the previous MF_CHECKED bit, or −1 when the item is not found; only the MF_CHECKED
    // bit of check is applied.
    DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, id, (enable & MF_BYPOSITION) != 0);
    if (!it) return -1;
    // Returns the previous gray and disabled bits.
    BOOL old = BOOL(it->state & (MF_GRAYED | MF_DISABLED));
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, id, (flags & MF_BYPOSITION) != 0);
    if (!it) return UINT(-1);
    UINT state = it->type | it->state;
    if (it->subMenu) {
        Menu* sub = MenuLocked(it->subMenu);
        // For a submenu item the high byte holds the submenu's item count; for example, three
        // items and checked gives (3 << 8) | MF_CHECKED | MF_POPUP.
        state = (UINT(sub ? sub->items.size() : 0) << 8) | (state & 0xFF) | MF_POPUP;
    }
    return state;
}

int GetMenuItemCount(HMENU menu) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return int(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, UINT(position), true);
    // A submenu item gives −1.
    if (!it || it->subMenu) return UINT(-1);
    return it->id;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!it) return 0;
    // With no buffer the full length is returned. Otherwise up to maxCount − 1 characters are
    // copied and counted; for example, "Save" with maxCount 3 gives "Sa" and 2.
    if (!text || maxCount <= 0) return int(it->text.size());
    int n = std::min(int(it->text.size()), maxCount - 1);
    std::copy_n(it->text.data(), n, text);
    text[n] = 0;
    return n;
}

HMENU GetSubMenu(HMENU menu, int position) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    MenuItem* it = FindItemLocked(menu, UINT(position), true);
    return it ? it->subMenu : nullptr;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The flag is cleared from every item first, so at most one item carries MFS_DEFAULT; −1 only
    // clears it.
    for (MenuItem& it : m->items) it.state &= ~MFS_DEFAULT;
    if (item == UINT(-1)) {
        m->defaultItem = UINT(-1);
        return TRUE;
    }
    int index = -1;
    Menu* owner = nullptr;
    if (byPosition) {
        if (item >= m->items.size()) return FALSE;
        index = int(item);
    } else {
        for (size_t i = 0; i < m->items.size(); ++i)
            if (m->items[i].id == item && !m->items[i].subMenu) index = int(i);
        if (index < 0) return FALSE;
    }
    (void)owner;
    // The default is stored as a position.
    m->defaultItem = UINT(index);
    m->items[size_t(index)].state |= MFS_DEFAULT;
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    // A stored position that is now out of range, or −1, returns −1; the third argument is
    // ignored.
    if (!m || m->defaultItem >= m->items.size()) return UINT(-1);
    return byPosition ? m->defaultItem : m->items[m->defaultItem].id;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A revert destroys this window's copy and returns null; the next call builds a fresh one.
    if (revert) {
        if (w->sysMenu) DestroyMenuLocked(w->sysMenu);
        w->sysMenu = nullptr;
        return nullptr;
    }
    // The cached menu is reused only while it is still a live menu.
    if (w->sysMenu && MenuLocked(w->sysMenu)) return w->sysMenu;
    if (!(w->style & WS_SYSMENU)) return nullptr;
    HMENU handle = NewMenuLocked(true);
    Menu* m = MenuLocked(handle);
    m->system = true;
    const bool iconic = w->style & WS_MINIMIZE;
    auto add = [&](UINT id, const char16_t* text, bool enabled) {
        m->items.push_back(ItemFromFlags(enabled ? MF_STRING : MF_GRAYED, id, text));
    };
    // Each item is enabled from the current style. For example, a minimized window gets Restore
    // enabled and Move, Size and Minimize grayed.
    add(SC_RESTORE, u"&Restore", iconic || (w->style & WS_MAXIMIZE));
    add(SC_MOVE, u"&Move", !iconic);
    add(SC_SIZE, u"&Size", (w->style & WS_THICKFRAME) && !iconic);
    add(SC_MINIMIZE, u"Mi&nimize", (w->style & WS_MINIMIZEBOX) && !iconic);
    add(SC_MAXIMIZE, u"Ma&ximize", (w->style & WS_MAXIMIZEBOX) != 0);
    m->items.push_back(ItemFromFlags(MF_SEPARATOR, 0, u""));
    add(SC_CLOSE, u"&Close\tAlt+F4", !(w->cls->style & CS_NOCLOSE));
    // Close, the last item, is the default.
    m->defaultItem = UINT(m->items.size() - 1);
    m->items.back().state |= MFS_DEFAULT;
    w->sysMenu = handle;
    return handle;
}

HMENU GetMenu(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || (w->style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (menu && !MenuLocked(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        w->menu = menu;
    }
    // SWP_FRAMECHANGED makes the non-client area, and so the menu bar, be computed again.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

// ---- The popup menu loop ----

namespace {

bool Selectable(const MenuItem& item) {
    // Submenu items are never chosen, because they open instead.
    return !(item.type & MFT_SEPARATOR) && !(item.state & (MF_GRAYED | MF_DISABLED)) && !item.subMenu;
}

// Converts a screen point to the menu window's client coordinates; a menu with no window gives −1.
int ItemAtScreen(HMENU menu, POINT screen) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    Window* w = m ? WindowLocked(m->window) : nullptr;
    if (!w) return -1;
    POINT o = ClientOriginOnScreenLocked(w);
    return MenuItemAtLocked(*m, POINT{screen.x - o.x, screen.y - o.y});
}

void Highlight(HMENU menu, int index) {
    HWND window;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Menu* m = MenuLocked(menu);
        // Repaints only when the highlight actually changes.
        if (!m || m->highlighted == index) return;
        m->highlighted = index;
        window = m->window;
    }
    InvalidateRect(window, nullptr, TRUE);
}

// Steps from the highlight with wrap-around, skipping separators and disabled items; with no
// highlight it starts at the first or last item. For example, with 4 items, highlighted 3 and step
// 1, the result is 0. Submenu items can be highlighted, and with no eligible item the current
// highlight is returned.
int StepHighlight(HMENU menu, int step) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    if (!m || m->items.empty()) return -1;
    int n = int(m->items.size());
    int at = m->highlighted;
    for (int i = 0; i < n; ++i) {
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        const MenuItem& item = m->items[size_t(at)];
        if (!(item.type & MFT_SEPARATOR) && !(item.state & (MF_GRAYED | MF_DISABLED))) return at;
    }
    return m->highlighted;
}

// The item whose mnemonic (the letter after '&') is `c`, or -1.
int MnemonicItem(HMENU menu, WCHAR c) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    if (!m) return -1;
    std::u16string key = Upper(std::u16string(1, c));
    for (size_t i = 0; i < m->items.size(); ++i) {
        const std::u16string& t = m->items[i].text;
        size_t amp = t.find(u'&');
        // Only the first '&' of each text is examined, upper-cased for the compare, and the first
        // matching item wins.
        if (amp != std::u16string::npos && amp + 1 < t.size() && Upper(t.substr(amp + 1, 1)) == key) return int(i);
    }
    return -1;
}

// The command of a selectable item, or 0.
UINT CommandOf(HMENU menu, int index) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    if (!m || index < 0 || size_t(index) >= m->items.size()) return 0;
    const MenuItem& item = m->items[size_t(index)];
    // Separators, disabled items and submenu items give 0.
    return Selectable(item) ? item.id : 0;
}

bool OwnerIsForeground(HWND owner) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // The owner's top-level is compared with the foreground.
    return sys.foreground && sys.foreground == TopLevelOfLocked(owner);
}

bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsButtonDownMessage(UINT m) {
    // The middle button down and the non-client double clicks are not in this set.
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
           m == WM_RBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN;
}

bool IsButtonUpMessage(UINT m) {
    return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP;
}

// The open menus of a menu loop: the tracked menu and the submenus opened from it, each in its
// own window, the deepest last.
class MenuChain {
public:
    // Level 0 is the root window that TrackPopupMenuEx created; the destructor closes only deeper
    // levels, leaving the root to the caller.
    MenuChain(HMENU root, HWND window, HWND owner, bool notify) : owner_(owner), notify_(notify) { open_.push_back({root, window}); }
    ~MenuChain() { CloseAbove(0); }

    HMENU Deepest() const { return open_.back().menu; }
    HMENU MenuAt(int level) const { return open_[size_t(level)].menu; }
    int Depth() const { return int(open_.size()) - 1; }

    // The deepest open menu whose window holds a screen point: its level and item (-1 when
    // over no item); false when the point is outside every menu.
    bool At(POINT screen, int* level, int* item) const {
        // Searched from the deepest level, since a submenu window can overlap its parent.
        for (int i = Depth(); i >= 0; --i) {
            RECT r{};
            GetWindowRect(open_[size_t(i)].window, &r);
            if (!PtInRect(&r, screen)) continue;
            *level = i;
            *item = ItemAtScreen(open_[size_t(i)].menu, screen);
            return true;
        }
        return false;
    }

    // Closes the submenus deeper than `level`.
    void CloseAbove(int level) {
        // Closes the deepest first. For each level it destroys the window, resets the menu's
        // window and highlight, and sends WM_UNINITMENUPOPUP.
        while (Depth() > level) {
            OpenMenu top = open_.back();
            open_.pop_back();
            if (IsWindow(top.window)) DestroyWindow(top.window);
            {
                WindowSystem& sys = Sys();
                std::lock_guard lk(sys.lock);
                if (Menu* m = MenuLocked(top.menu)) {
                    m->window = nullptr;
                    m->highlighted = -1;
                }
            }
            if (notify_ && IsWindow(owner_)) Send(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(top.menu), 0);
        }
    }

    // The item of the menu at `level` is highlighted; a submenu item opens its submenu beside it
    // (with its first item highlighted when the keyboard opened it) and other submenus close.
    void Point(int level, int item, bool byKeyboard) {
        HMENU menu = open_[size_t(level)].menu;
        HMENU sub = SubMenuOf(menu, item);
        // Deeper levels stay open when the level just above is this item's own submenu, so
        // returning to the parent item keeps the submenu shown.
        if (Depth() > level && (!sub || open_[size_t(level) + 1].menu != sub)) CloseAbove(level);
        Highlight(menu, item);
        // Nothing opens when the item has no submenu or its submenu is already open.
        if (!sub || Depth() > level) {
            if (sub && byKeyboard) Highlight(sub, StepHighlight(sub, 1));
            return;
        }
        RECT itemRect{}, window{};
        // Gives screen coordinates, which works because the menu at this level has its window.
        GetMenuItemRect(nullptr, menu, UINT(item), &itemRect);
        GetWindowRect(open_[size_t(level)].window, &window);
        // WM_INITMENUPOPUP comes before the window is created, so the owner can fill the submenu
        // before its size is measured.
        if (notify_) Send(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(item, FALSE));
        int frame = GetSystemMetrics(SM_CYDLGFRAME);
        // The submenu opens to the right of the parent window, level with the item and moved up
        // and left by one frame, and CreateMenuWindow may still flip it to stay on the screen.
        HWND subWindow = CreateMenuWindow(sub, 0, window.right - frame, itemRect.top - frame, owner_);
        if (!subWindow) return;
        open_.push_back({sub, subWindow});
        if (byKeyboard) Highlight(sub, StepHighlight(sub, 1));
    }

    int HighlightedOf(HMENU menu) const {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Menu* m = MenuLocked(menu);
        return m ? m->highlighted : -1;
    }

private:
    struct OpenMenu {
        HMENU menu;
        HWND window;
    };

    static HMENU SubMenuOf(HMENU menu, int item) {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Menu* m = MenuLocked(menu);
        if (!m || item < 0 || size_t(item) >= m->items.size()) return nullptr;
        const MenuItem& it = m->items[size_t(item)];
        if (it.state & (MF_GRAYED | MF_DISABLED)) return nullptr;
        return MenuLocked(it.subMenu) ? it.subMenu : nullptr;
    }

    // The index is the level, and the list is never empty.
    std::vector<OpenMenu> open_;
    HWND owner_;
    bool notify_;
};

// Runs the menu until a pick or a cancel; returns the command picked (0: none). While it waits
// for input it tells the owner with WM_ENTERIDLE (MSGF_MENU), as Windows does.
UINT RunMenuLoop(HMENU menu, HWND menuWindow, HWND owner, UINT flags) {
    WindowSystem& sys = Sys();
    // With the capture, all of this thread's mouse input comes here; the loop reads m.pt in screen
    // coordinates, so coordinates relative to the capture window do not matter.
    SetCapture(menuWindow);
    RunModalHook(menuWindow, ModalKind::Menu);
    MenuChain chain(menu, menuWindow, owner, !(flags & TPM_NONOTIFY));
    UINT chosen = 0;
    MSG m;
    for (;;) {
        {
            std::lock_guard lk(sys.lock);
            Queue& q = CurrentQueueLocked();
            // The loop ends on EndMenu's flag, which is reset here, or when the root window is
            // gone.
            if (q.endMenu || !WindowLocked(menuWindow)) {
                q.endMenu = false;
                break;
            }
        }
        // WM_ENTERIDLE is sent only when nothing is waiting in the queue.
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) && IsWindow(owner))
            Send(owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(menuWindow));
        BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got <= 0) {
            // The quit is posted again so the caller's own message loop also ends.
            PostQuitMessage(int(m.wParam));  // for the loop outside the menu
            break;
        }
        // Mouse messages are consumed by the menu and never dispatched.
        if (IsMouseMessage(m.message)) {
            int level = 0, item = -1;
            const bool inMenu = chain.At(m.pt, &level, &item);
            if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
                if (inMenu && item >= 0) chain.Point(level, item, false);
            } else if (IsButtonDownMessage(m.message)) {
                // A click elsewhere closes the menu only when its owner has the foreground; a
                // menu of a window in the background stays open.
                if (!inMenu && OwnerIsForeground(owner)) break;
                if (inMenu && item >= 0) chain.Point(level, item, false);
            } else if (IsButtonUpMessage(m.message) && inMenu && item >= 0) {
                // A right-button release picks only with TPM_RIGHTBUTTON. A release over a
                // separator, a disabled item or a submenu item keeps the loop running.
                bool rightAllowed = (flags & TPM_RIGHTBUTTON) != 0;
                bool right = m.message == WM_RBUTTONUP || m.message == WM_NCRBUTTONUP;
                if (!right || rightAllowed) {
                    chosen = CommandOf(chain.MenuAt(level), item);
                    if (chosen) break;
                }
            }
            continue;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            // Keys act on the deepest open menu.
            HMENU deepest = chain.Deepest();
            int h = chain.HighlightedOf(deepest);
            switch (m.wParam) {
            case VK_ESCAPE:
            case VK_LEFT:
                // Escape and Left close one submenu level. At the root, Left does nothing and
                // Escape ends the loop with no choice.
                if (chain.Depth() > 0) {
                    chain.CloseAbove(chain.Depth() - 1);
                    continue;
                }
                if (m.wParam == VK_LEFT) continue;
                goto done;
            case VK_MENU:
            // Alt or F10 ends the whole menu with no choice.
            case VK_F10: goto done;
            case VK_DOWN: Highlight(deepest, StepHighlight(deepest, 1)); continue;
            case VK_UP: Highlight(deepest, StepHighlight(deepest, -1)); continue;
            case VK_RIGHT:
                // Right opens the highlighted item's submenu with its first eligible item
                // highlighted.
                if (h >= 0) chain.Point(chain.Depth(), h, true);
                continue;
            case VK_RETURN:
                // Enter picks a selectable item; on a submenu item it opens the submenu.
                chosen = CommandOf(deepest, h);
                if (chosen) goto done;
                if (h >= 0) chain.Point(chain.Depth(), h, true);
                continue;
            }
            // Other keys are translated so their characters come back as WM_CHAR for the
            // mnemonics; the key message itself is not dispatched.
            TranslateMessage(&m);
            continue;
        }
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            HMENU deepest = chain.Deepest();
            int item = MnemonicItem(deepest, WCHAR(m.wParam));
            // A mnemonic picks a selectable item; otherwise a matching item is highlighted and its
            // submenu opened.
            chosen = CommandOf(deepest, item);
            if (chosen) break;
            if (item >= 0) chain.Point(chain.Depth(), item, true);
            continue;
        }
        // Key releases are swallowed.
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;
        // Everything else, such as paint and posted messages, is dispatched so the program's
        // windows keep working.
        DispatchMessageW(&m);
    }
done:
    // The submenus close here; the root window is destroyed by TrackPopupMenuEx.
    chain.CloseAbove(0);
    // The capture is released only if the menu still holds it.
    if (GetCapture() == menuWindow) ReleaseCapture();
    return chosen;
}

}  // namespace

// Validates and records the call under the lock, notifies the owner, creates the window, runs the
// loop, cleans up, notifies again and then delivers the result. Only one loop may run per thread,
// and only on a menu that is not already shown.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS) {
    WindowSystem& sys = Sys();
    bool system;
    {
        std::lock_guard lk(sys.lock);
        Menu* m = MenuLocked(menu);
        if (!m) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        Queue& q = CurrentQueueLocked();
        if (q.menuLoops > 0 || m->window) {
            SetLastError(ERROR_INVALID_PARAMETER);  // one popup menu at a time, as Windows allows
            return FALSE;
        }
        // The count lets EndMenu tell that a loop is running, and the flag is reset so an earlier
        // EndMenu cannot end this one.
        ++q.menuLoops;
        q.endMenu = false;
        system = m->system;
        std::lock_guard hook(g_hookLock);
        g_tracked.push_back(TrackedMenu{menu, x, y, flags, hwnd});
    }
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        Send(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        // The high word of lParam is TRUE for a system menu.
        Send(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, system ? TRUE : FALSE));
    }
    HWND window = CreateMenuWindow(menu, flags, x, y, hwnd);
    UINT chosen = window ? RunMenuLoop(menu, window, hwnd, flags) : 0;
    if (window && IsWindow(window)) DestroyWindow(window);
    {
        std::lock_guard lk(sys.lock);
        if (Menu* m = MenuLocked(menu)) {
            m->window = nullptr;
            m->highlighted = -1;
        }
        --CurrentQueueLocked().menuLoops;
    }
    if (notify && IsWindow(hwnd)) {
        Send(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        Send(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
    // With TPM_RETURNCMD the command (0 for none) is returned and nothing is posted. Otherwise the
    // command is posted as WM_SYSCOMMAND or WM_COMMAND, and TRUE is returned even on a cancel.
    if (flags & TPM_RETURNCMD) return BOOL(chosen);
    if (chosen && IsWindow(hwnd)) PostMessageW(hwnd, system ? WM_SYSCOMMAND : WM_COMMAND, chosen, 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
    // The reserved value and the rectangle are ignored.
    return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

// Marks only the calling thread's loop and returns FALSE when none is running there; the loop
// checks the flag at the top of each pass.
BOOL EndMenu() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    if (q.menuLoops == 0) return FALSE;
    q.endMenu = true;
    WakeQueueLocked(q);
    return TRUE;
}

// The window argument is ignored. This works only while the menu has a window, and the result is
// in screen coordinates.
BOOL GetMenuItemRect(HWND, HMENU menu, UINT item, LPRECT rect) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Menu* m = MenuLocked(menu);
    Window* w = m ? WindowLocked(m->window) : nullptr;
    if (!w || !rect || item >= m->items.size()) return FALSE;
    RECT r = MenuItemRectLocked(*m, int(item));
    POINT o = ClientOriginOnScreenLocked(w);
    OffsetRect(&r, o.x, o.y);
    *rect = r;
    return TRUE;
}
