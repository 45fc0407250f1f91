// What the resource calls of user32 share: 8-bit names in the wide form the lookup takes, names as
// cache keys, and templates read from memory.
#pragma once

#include <string>

#include "window_system.h"

namespace pf::user {

// An 8-bit resource name as the wide form the lookup takes (ordinals pass through).
struct WideResourceName {
    explicit WideResourceName(LPCSTR name) {
        if (IS_INTRESOURCE(name)) ordinal = reinterpret_cast<LPCWSTR>(name);
        else text = Widen(name);
    }
    LPCWSTR get() const { return ordinal ? ordinal : text.c_str(); }
    std::u16string text;
    LPCWSTR ordinal = nullptr;
};

// A name as a key: "#" and the number for an ordinal, the name without case otherwise.
inline std::u16string ResourceNameKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return u"#" + Widen(std::to_string(reinterpret_cast<ULONG_PTR>(name)).c_str());
    return Upper(name);
}

// Reads a template (a dialog's or a menu's) that a program hands over in memory: a GlobalAlloc
// block (its handle, fixed or moveable) within its size, other memory as far as the template's
// own fields take it, as Windows reads it. `parse(bytes, size)` reads it.
template <typename Parse>
bool ParseTemplateInMemory(const void* bytes, Parse parse) {
    if (!bytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    auto block = const_cast<void*>(bytes);
    bool ok;
    if (SIZE_T size = GlobalSize(block)) {
        ok = parse(GlobalLock(block), size);
        GlobalUnlock(block);
    } else {
        ok = parse(bytes, std::size_t(0x7FFFFFFF));
    }
    if (!ok) SetLastError(ERROR_INVALID_DATA);
    return ok;
}

}  // namespace pf::user
