// Menu templates (MENU and MENUEX) and accelerator tables as their resources hold them.
#include "byte_cursor.h"
#include "pf/resource_data.h"
#include "resources_lookup.h"
#include "winbase.h"

namespace pf {

namespace {

// Resource type ordinals for menus and accelerator tables.
constexpr WORD kMenu = 4, kAccelerator = 9;
// In a classic option word, kPopup means the item has no id WORD and has a child list after its
// text, and kEnd marks the last item of its level. Both bits are removed from the stored flags.
constexpr WORD kPopup = 0x0010, kEnd = 0x0080;        // classic item options
constexpr WORD kExPopup = 0x01, kExLast = 0x80;       // extended items' resource flags
// Bounds the recursion, so deeply nested popups fail instead of exhausting the stack.
constexpr int kDeepestMenu = 32;                      // nesting beyond this is not a menu anyone made

// Reads one level until an item carries kEnd. A popup's children follow its text and come before
// its next sibling, so the walk is depth first.
bool ReadClassicItems(ByteCursor& in, int depth, std::vector<MenuItemData>* items) {
    if (depth > kDeepestMenu) return false;
    for (;;) {
        MenuItemData item;
        WORD option = in.Word();
        item.popup = (option & kPopup) != 0;
        item.flags = option & ~(kPopup | kEnd);
        if (!item.popup) item.id = in.Word();
        item.text = in.Text();
        if (!in.Ok()) return false;
        if (item.popup && !ReadClassicItems(in, depth + 1, &item.items)) return false;
        items->push_back(std::move(item));
        if (option & kEnd) return true;
    }
}

// Each extended item starts 4-aligned with flags, state and id DWORDs, then a resource-flags WORD
// and text. A popup then has a 4-aligned help id before its children.
bool ReadExtendedItems(ByteCursor& in, int depth, std::vector<MenuItemData>* items) {
    if (depth > kDeepestMenu) return false;
    for (;;) {
        in.Align(4);
        MenuItemData item;
        item.flags = in.Dword();
        item.state = in.Dword();
        item.id = in.Dword();
        WORD resourceFlags = in.Word();
        item.text = in.Text();
        item.popup = (resourceFlags & kExPopup) != 0;
        if (item.popup) {
            in.Align(4);
            item.helpId = in.Dword();
        }
        if (!in.Ok()) return false;
        if (item.popup && !ReadExtendedItems(in, depth + 1, &item.items)) return false;
        items->push_back(std::move(item));
        if (resourceFlags & kExLast) return true;
    }
}

// Lets `Parse(...) || Invalid()` report ERROR_INVALID_DATA for a bad template, while a failed
// lookup keeps its own error.
bool Invalid() {
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

}  // namespace

// Version 0 with offset 0 is classic and version 1 is extended; any other header fails. `menu` is
// written only after a full read.
bool ParseMenuTemplate(const void* data, std::size_t size, MenuData* menu) {
    if (!data) return false;
    ByteCursor in(data, size);
    WORD version = in.Word();
    WORD offset = in.Word();
    MenuData result;
    bool read = false;
    if (version == 0 && offset == 0) {
        read = ReadClassicItems(in, 0, &result.items);
    } else if (version == 1) {
        result.extended = true;
        result.helpId = in.Dword();
        // With offset 4, the items begin at byte 8, right after the help id.
        in.Seek(4 + std::size_t(offset));  // the items start `offset` bytes after the offset field
        read = ReadExtendedItems(in, 0, &result.items);
    }
    if (!read || !in.Ok()) return false;
    *menu = std::move(result);
    return true;
}

bool LoadMenuData(HINSTANCE module, LPCWSTR name, MenuData* menu) {
    const BYTE* data;
    DWORD size;
    if (!FindResourceData(module, kMenu, name, &data, &size)) return false;
    return ParseMenuTemplate(data, size, menu) || Invalid();
}

// Each entry is four WORDs: flags, key, command and padding. The low 7 flag bits are kept and bit
// 0x80 ends the table, so any later bytes are ignored.
bool ParseAcceleratorTable(const BYTE* data, DWORD size, std::vector<AcceleratorData>* table) {
    if (!data) return false;
    ByteCursor in(data, size);
    std::vector<AcceleratorData> entries;
    for (;;) {
        WORD flags = in.Word();
        AcceleratorData entry;
        entry.flags = BYTE(flags & 0x7F);
        entry.key = in.Word();
        entry.command = in.Word();
        in.Word();
        if (!in.Ok()) return false;
        entries.push_back(entry);
        if (flags & 0x80) break;  // the last entry
    }
    *table = std::move(entries);
    return true;
}

bool LoadAcceleratorData(HINSTANCE module, LPCWSTR name, std::vector<AcceleratorData>* table) {
    const BYTE* data;
    DWORD size;
    if (!FindResourceData(module, kAccelerator, name, &data, &size)) return false;
    return ParseAcceleratorTable(data, size, table) || Invalid();
}

}  // namespace pf
