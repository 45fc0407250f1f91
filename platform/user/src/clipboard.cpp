// The machine's clipboard. A thread opens it, empties it to become its owner and sets data; the
// clipboard takes each handle it is given (GlobalAlloc memory, or a bitmap for CF_BITMAP) and keeps
// the bytes, so the data outlives the process that set it. Text set in one of CF_TEXT and
// CF_UNICODETEXT is given out in the other too.
#include <cstring>

#include "window_system.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser_controls.h"

namespace pf::user {

namespace {

// Compares the thread that opened the clipboard with the calling thread. Emptying, setting,
// getting and closing all require this match.
bool OpenedByCallerLocked(const Clipboard& c) { return c.openThread == CurrentThread(); }

void FreeHandedOutLocked(Clipboard& c) {
    // Handles given out by GetClipboardData are freed here, so they stop being valid once the
    // clipboard is emptied or destroyed.
    for (auto& [format, handle] : c.handedOut) GlobalFree(handle);
    c.handedOut.clear();
}

// The bytes of a format, made from the other text format when only that one was set.
bool BytesOfLocked(const Clipboard& c, UINT format, std::vector<BYTE>* out) {
    // A stored format is always preferred; conversion is tried only when the format is absent.
    if (auto it = c.data.find(format); it != c.data.end()) {
        *out = it->second;
        return true;
    }
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        auto it = c.data.find(CF_UNICODETEXT);
        if (it == c.data.end()) return false;
        // The stored bytes are read as char16_t units, the count being the byte size halved.
        // Narrow stops at the first terminator and one zero is appended, so the 6 bytes of "Hi"
        // plus terminator become 'H', 'i', 0.
        std::u16string wide(reinterpret_cast<const char16_t*>(it->second.data()), it->second.size() / 2);
        std::string narrow = Narrow(wide.c_str());
        out->assign(narrow.begin(), narrow.end());
        out->push_back(0);
        return true;
    }
    if (format == CF_UNICODETEXT) {
        auto it = c.data.find(CF_TEXT);
        // CF_TEXT is tried before CF_OEMTEXT as the source, and both are widened the same way.
        if (it == c.data.end()) it = c.data.find(CF_OEMTEXT);
        if (it == c.data.end()) return false;
        std::string narrow(reinterpret_cast<const char*>(it->second.data()), it->second.size());
        std::u16string wide = Widen(narrow.c_str());
        // The size is characters plus the terminator, times 2 bytes: "Hi" needs 6 bytes.
        out->resize((wide.size() + 1) * 2);
        std::memcpy(out->data(), wide.c_str(), out->size());
        return true;
    }
    return false;
}

}  // namespace

Clipboard::~Clipboard() {
    FreeHandedOutLocked(*this);
    if (bitmap) DeleteObject(bitmap);
}

}  // namespace pf::user

using namespace pf::user;

BOOL OpenClipboard(HWND owner) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Clipboard& c = sys.clipboard;
    // The same thread may open the clipboard again; that only replaces the window recorded.
    if (c.openThread && !OpenedByCallerLocked(c)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openThread = CurrentThread();
    c.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Clipboard& c = sys.clipboard;
    if (!OpenedByCallerLocked(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    c.openThread = 0;
    c.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Clipboard& c = sys.clipboard;
    if (!OpenedByCallerLocked(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    FreeHandedOutLocked(c);
    c.data.clear();
    if (c.bitmap) DeleteObject(c.bitmap);
    c.bitmap = nullptr;
    // Ownership goes to the window given to OpenClipboard, which may be null.
    c.owner = c.openWindow;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Clipboard& c = sys.clipboard;
    if (!OpenedByCallerLocked(c) || !data) {
        // Delayed rendering (a null handle) is not offered.
        SetLastError(OpenedByCallerLocked(c) ? ERROR_INVALID_PARAMETER : ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Data for this format is being replaced, so any handle given out earlier for it is freed.
    if (auto it = c.handedOut.find(format); it != c.handedOut.end()) {
        GlobalFree(it->second);
        c.handedOut.erase(it);
    }
    if (format == CF_BITMAP) {
        if (c.bitmap) DeleteObject(c.bitmap);
        // The bitmap handle itself is kept rather than copied. The empty entry in data makes
        // CountClipboardFormats count the bitmap.
        c.bitmap = static_cast<HBITMAP>(data);
        c.data[format].clear();
        return data;
    }
    const void* bytes = GlobalLock(data);
    if (!bytes) return nullptr;
    SIZE_T size = GlobalSize(data);
    auto& kept = c.data[format];
    kept.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    GlobalUnlock(data);
    // Only the copy is kept: the block the caller gave is freed here.
    GlobalFree(data);
    // Text ends at its first terminator; what follows in the block is not part of it.
    if (format == CF_UNICODETEXT) {
        size_t n = 0;
        while (n + 1 < kept.size() && (kept[n] || kept[n + 1])) n += 2;
        kept.resize(std::min(kept.size(), n + 2));
        if (kept.size() < n + 2) kept.resize(n + 2, 0);
    } else if (format == CF_TEXT || format == CF_OEMTEXT) {
        // Narrow text is cut at its first zero byte and exactly one zero is appended; a block
        // without any zero keeps all of its bytes.
        auto end = std::find(kept.begin(), kept.end(), BYTE(0));
        kept.erase(end, kept.end());
        kept.push_back(0);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Clipboard& c = sys.clipboard;
    if (!OpenedByCallerLocked(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == CF_BITMAP) return c.bitmap;
    // A repeat request for the same format returns the same cached handle, which stays the
    // clipboard's until it is freed in FreeHandedOutLocked.
    if (auto it = c.handedOut.find(format); it != c.handedOut.end()) return it->second;
    std::vector<BYTE> bytes;
    if (!BytesOfLocked(c, format, &bytes)) return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!handle) return nullptr;
    std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
    GlobalUnlock(handle);
    c.handedOut[format] = handle;
    return handle;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Clipboard& c = sys.clipboard;
    // A text format also counts as available when it can be made from the other text format.
    if (format == CF_BITMAP) return c.bitmap != nullptr;
    std::vector<BYTE> bytes;
    return BytesOfLocked(c, format, &bytes);
}

HWND GetClipboardOwner() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.clipboard.owner;
}

HWND GetOpenClipboardWindow() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // The window is reported only while some thread holds the clipboard open.
    return sys.clipboard.openThread ? sys.clipboard.openWindow : nullptr;
}

int CountClipboardFormats() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // Only the formats stored are counted, so a clipboard holding only CF_UNICODETEXT counts 1
    // even though CF_TEXT can be had.
    return int(sys.clipboard.data.size());
}
