// Menus and accelerator tables from resources: MENU and MENUEX templates become the window
// system's menus (LoadMenu, LoadMenuIndirect); ACCELERATORS become tables that
// TranslateAccelerator turns key messages into WM_COMMAND with.
#include <algorithm>
#include <map>
#include <mutex>

#include "pf/machine_hooks.h"
#include "pf/resource_data.h"
#include "resource_names.h"

namespace pf::user {

namespace {

// Declared ahead because AppendItem and AppendItems call each other, one level of recursion per
// popup level of the template.
bool AppendItems(HMENU menu, const std::vector<MenuItemData>& items, bool extended);

// Builds the item's submenu first, so that a popup is only attached once all of its own items went
// in; returns false on the first item that fails.
bool AppendItem(HMENU menu, const MenuItemData& item, bool extended) {
    HMENU sub = nullptr;
    if (item.popup) {
        sub = CreatePopupMenu();
        if (!sub || !AppendItems(sub, item.items, extended)) {
            // A submenu that could not be filled is attached to nothing yet, so it is destroyed
            // here rather than left behind.
            if (sub) DestroyMenu(sub);
            return false;
        }
    }
    if (!extended) {
        // A classic item with neither id nor text is the separator.
        UINT flags = item.flags;
        // A popup never becomes a separator, even with an empty text and id 0.
        if (!item.popup && item.id == 0 && item.text.empty()) flags |= MF_SEPARATOR;
        if (item.popup) flags |= MF_POPUP;
        // For a popup the submenu's handle goes in the id argument, as AppendMenuW takes it with
        // MF_POPUP.
        return AppendMenuW(menu, flags, item.popup ? reinterpret_cast<UINT_PTR>(sub) : item.id, item.text.c_str());
    }
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // A separator gets no MIIM_STRING, so its empty text is not set as the item's string.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | (item.popup ? MIIM_SUBMENU : 0) |
                 ((item.flags & MFT_SEPARATOR) ? 0 : MIIM_STRING);
    info.fType = item.flags;
    info.fState = item.state;
    info.wID = item.id;
    info.hSubMenu = sub;
    info.dwTypeData = const_cast<LPWSTR>(item.text.c_str());
    // Inserting by position at the current item count appends, keeping the template's order.
    return InsertMenuItemW(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
}

bool AppendItems(HMENU menu, const std::vector<MenuItemData>& items, bool extended) {
    for (const MenuItemData& item : items)
        if (!AppendItem(menu, item, extended)) return false;
    return true;
}

HMENU MenuFromData(const MenuData& data) {
    HMENU menu = CreateMenu();
    if (menu && !AppendItems(menu, data.items, data.extended)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

// ---- Accelerator tables ----

std::mutex g_tablesLock;
std::map<HACCEL, std::vector<ACCEL>> g_tables;
std::map<std::pair<HINSTANCE, std::u16string>, HACCEL> g_loaded;  // one table per module and name
// Each new table takes the next handle 4 above the last, so the first is 0x50014; handles are
// never reused while the machine runs.
ULONG_PTR g_nextTable = 0x50010;

// Runs when the machine stops, so a later run starts with no tables and LoadAccelerators loads
// afresh.
void ForgetTables() {
    std::lock_guard lk(g_tablesLock);
    g_tables.clear();
    g_loaded.clear();
}

HACCEL NewTable(std::vector<ACCEL> entries) {
    RegisterMachineStopHook(ForgetTables);
    std::lock_guard lk(g_tablesLock);
    auto table = reinterpret_cast<HACCEL>(g_nextTable += 4);
    g_tables[table] = std::move(entries);
    return table;
}

// Copies the entries out under the lock, so the caller can read them without holding it while
// another thread destroys the table.
bool TableOf(HACCEL table, std::vector<ACCEL>* entries) {
    std::lock_guard lk(g_tablesLock);
    auto it = g_tables.find(table);
    if (it == g_tables.end()) return false;
    *entries = it->second;
    return true;
}

// The high bit of GetKeyState is set while the key is down.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Whether a key message is the entry's key with exactly its modifiers.
bool Matches(const ACCEL& entry, const MSG& msg) {
    const bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    // Bit 29 of a key message's lParam is its context code, set when Alt is held.
    const bool alt = (msg.lParam & (1 << 29)) != 0;
    if (entry.fVirt & FVIRTKEY) {
        if (!keyMessage || msg.wParam != entry.key) return false;
        // Shift and Control must each be down exactly when the entry asks for them, so
        // Ctrl+Shift+S does not fire an entry for Ctrl+S.
        return KeyDown(VK_SHIFT) == ((entry.fVirt & FSHIFT) != 0) && KeyDown(VK_CONTROL) == ((entry.fVirt & FCONTROL) != 0) &&
               alt == ((entry.fVirt & FALT) != 0);
    }
    // A character entry compares only Alt; Shift and Control are already part of the character.
    return charMessage && msg.wParam == entry.key && alt == ((entry.fVirt & FALT) != 0);
}

}  // namespace

}  // namespace pf::user

using namespace pf::user;

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    pf::MenuData data;
    if (!name || !pf::LoadMenuData(instance, name, &data)) return nullptr;
    return MenuFromData(data);
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return name ? LoadMenuW(instance, WideResourceName(name).get()) : nullptr; }

HMENU LoadMenuIndirectW(const void* menuTemplate) {
    pf::MenuData data;
    auto parse = [&data](const void* t, std::size_t size) { return pf::ParseMenuTemplate(t, size, &data); };
    return ParseTemplateInMemory(menuTemplate, parse) ? MenuFromData(data) : nullptr;
}

HMENU LoadMenuIndirectA(const void* menuTemplate) { return LoadMenuIndirectW(menuTemplate); }

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
    if (!name) return nullptr;
    const auto key = std::make_pair(instance, ResourceNameKey(name));
    {
        std::lock_guard lk(g_tablesLock);
        // A cached table that was destroyed since is not handed back; the resource is loaded again
        // and the cache entry replaced.
        if (auto it = g_loaded.find(key); it != g_loaded.end() && g_tables.count(it->second)) return it->second;
    }
    std::vector<pf::AcceleratorData> data;
    if (!pf::LoadAcceleratorData(instance, name, &data)) return nullptr;
    std::vector<ACCEL> entries;
    for (const pf::AcceleratorData& d : data) entries.push_back(ACCEL{d.flags, d.key, d.command});
    HACCEL table = NewTable(std::move(entries));
    std::lock_guard lk(g_tablesLock);
    g_loaded[key] = table;
    return table;
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    return name ? LoadAcceleratorsW(instance, WideResourceName(name).get()) : nullptr;
}

HACCEL CreateAcceleratorTableW(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewTable(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard lk(g_tablesLock);
    return g_tables.erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count) {
    std::vector<ACCEL> all;
    if (!TableOf(table, &all)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks only for the number of entries.
    if (!entries) return int(all.size());
    const int n = std::min(count, int(all.size()));
    // A negative count copies nothing and returns 0; a table of 5 with count 3 copies the first 3
    // and returns 3.
    std::copy_n(all.begin(), std::max(n, 0), entries);
    return std::max(n, 0);
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
    std::vector<ACCEL> entries;
    if (!msg || !IsWindow(hwnd) || !TableOf(table, &entries)) {
        // A null message or a dead window reports a bad window even when the table is bad too.
        SetLastError(!msg || !IsWindow(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_HANDLE);
        return 0;
    }
    for (const ACCEL& entry : entries) {
        if (!Matches(entry, *msg)) continue;
        // A high word of 1 marks the command as coming from an accelerator.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        // The first matching entry in table order wins; later duplicates are never reached.
        return 1;
    }
    return 0;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) { return TranslateAcceleratorW(hwnd, table, msg); }
