// Calling window procedures: a message whose text is in the caller's character set reaches an
// 8-bit or a UTF-16 procedure in the procedure's own set (WM_SETTEXT, WM_GETTEXT, WM_CREATE...).
#include <algorithm>
#include <cstring>

#include "window_system.h"

namespace pf::user {

namespace {

// This lock guards g_charsets, which maps each recorded procedure to true for UTF-16 and false for
// 8-bit text.
std::mutex g_charsetLock;
std::map<WNDPROC, bool> g_charsets;

// Other messages pass between charsets unchanged. WM_GETTEXTLENGTH falls through to the
// converters' default call.
bool CarriesText(UINT msg) {
    return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_NCCREATE || msg == WM_CREATE ||
           msg == WM_GETTEXTLENGTH || msg == EM_REPLACESEL || msg == EM_GETLINE;
}

// EM_GETLINE's buffer starts with its size in characters; the line comes back unterminated.
template <typename To, typename From, typename Convert>
LRESULT ConvertedLine(WNDPROC proc, HWND hwnd, WPARAM wParam, LPARAM lParam, Convert convert) {
    auto* out = reinterpret_cast<To*>(lParam);
    if (!out) return proc(hwnd, EM_GETLINE, wParam, lParam);
    // The room is read from the caller's buffer in the caller's own charset. The procedure's
    // buffer has max(room,1)+1 elements, so there are at least two, enough to hold the WORD even
    // for char.
    const WORD room = *reinterpret_cast<const WORD*>(out);
    std::vector<From> buffer(std::max<size_t>(room, 1) + 1, 0);
    *reinterpret_cast<WORD*>(buffer.data()) = room;
    const LRESULT got = proc(hwnd, EM_GETLINE, wParam, reinterpret_cast<LPARAM>(buffer.data()));
    // A negative reply is treated as zero characters. The text is then terminated so it can be
    // converted.
    buffer.resize(size_t(std::max<LRESULT>(got, 0)));
    buffer.push_back(0);
    const auto converted = convert(buffer.data());
    // The converted text is cut to `room` and copied without a terminator, and its copied length
    // is returned. For example, room 10 and 14 converted characters give 10.
    const size_t n = std::min(converted.size(), size_t(room));
    std::copy_n(converted.data(), n, out);
    return LRESULT(n);
}

std::string ToNarrow(LPCWSTR s) { return Narrow(s); }
std::u16string ToWide(LPCSTR s) { return Widen(s); }

// This path is used when the caller passes UTF-16 text and the procedure expects 8-bit text. The
// narrowed copies live in locals until the procedure returns.
LRESULT WideCallerToAnsiProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case EM_GETLINE:
        return ConvertedLine<char16_t, char>(proc, hwnd, wParam, lParam, [](const char* s) { return Widen(s); });
    case EM_REPLACESEL:
    case WM_SETTEXT: {
        // A null text pointer is passed on unchanged.
        if (!lParam) return proc(hwnd, msg, wParam, lParam);
        std::string text = Narrow(reinterpret_cast<LPCWSTR>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return proc(hwnd, msg, wParam, lParam);
        // The buffer is one element longer than wParam and zero-filled, so the text stays
        // terminated even if the procedure fills all of wParam.
        std::vector<char> buffer(wParam + 1, 0);
        proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        std::u16string wide = Widen(buffer.data());
        // At most wParam-1 characters are copied, leaving room for the terminator. For example,
        // wParam 5 gives at most 4 characters plus 0.
        size_t n = std::min(wide.size(), size_t(wParam) - 1);
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy_n(wide.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_NCCREATE:
    case WM_CREATE: {
        const auto& cs = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
        std::string name, cls;
        CREATESTRUCTA a;
        // All fields are copied bytewise, and then only the string pointers that are not integer
        // resources are replaced with converted copies.
        std::memcpy(&a, &cs, sizeof a);
        if (cs.lpszName && !IS_INTRESOURCE(cs.lpszName)) {
            name = ToNarrow(cs.lpszName);
            a.lpszName = name.c_str();
        }
        if (cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass)) {
            cls = ToNarrow(cs.lpszClass);
            a.lpszClass = cls.c_str();
        }
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&a));
    }
    }
    return proc(hwnd, msg, wParam, lParam);
}

// This mirrors WideCallerToAnsiProc for an 8-bit caller and a UTF-16 procedure.
LRESULT AnsiCallerToWideProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case EM_GETLINE:
        return ConvertedLine<char, char16_t>(proc, hwnd, wParam, lParam, [](const char16_t* s) { return Narrow(s); });
    case EM_REPLACESEL:
    case WM_SETTEXT: {
        if (!lParam) return proc(hwnd, msg, wParam, lParam);
        std::u16string text = Widen(reinterpret_cast<LPCSTR>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return proc(hwnd, msg, wParam, lParam);
        std::vector<char16_t> buffer(wParam + 1, 0);
        proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        std::string narrow = Narrow(buffer.data());
        size_t n = std::min(narrow.size(), size_t(wParam) - 1);
        auto* out = reinterpret_cast<LPSTR>(lParam);
        std::copy_n(narrow.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_NCCREATE:
    case WM_CREATE: {
        const auto& cs = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        std::u16string name, cls;
        CREATESTRUCTW w;
        std::memcpy(&w, &cs, sizeof w);
        if (cs.lpszName && !IS_INTRESOURCE(cs.lpszName)) {
            name = ToWide(cs.lpszName);
            w.lpszName = name.c_str();
        }
        if (cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass)) {
            cls = ToWide(cs.lpszClass);
            w.lpszClass = cls.c_str();
        }
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&w));
    }
    }
    return proc(hwnd, msg, wParam, lParam);
}

// The item texts of list boxes and combo boxes: in (adding, inserting, searching), out (an
// item's text, into a buffer as long as the caller's own length message said) or its length.
// Owner-drawn lists without LBS_HASSTRINGS/CBS_HASSTRINGS carry item data instead.
enum class ListText { None, In, Out, Length };

// Combo-box messages are told apart by their number range. The class name is compared upper-cased.
// Owner-drawn lists without the has-strings style return None, so their item data passes
// unconverted.
ListText ListTextOf(HWND hwnd, UINT msg) {
    ListText kind;
    bool combo = msg >= CB_GETEDITSEL && msg <= CB_SETDROPPEDWIDTH;
    switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: kind = ListText::In; break;
    case CB_GETLBTEXT:
    case LB_GETTEXT: kind = ListText::Out; break;
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN: kind = ListText::Length; break;
    default: return ListText::None;
    }
    WCHAR cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    std::u16string name = Upper(cls);
    // Combo-box messages need the COMBOBOX class, while list-box messages accept LISTBOX or
    // COMBOLBOX.
    if (combo ? name != u"COMBOBOX" : name != u"LISTBOX" && name != u"COMBOLBOX") return ListText::None;
    DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    bool ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;  // the same bits as CBS_
    if (ownerDraw && !(style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS))) return ListText::None;
    return kind;
}

// The length message of an out message is the next one (CB_GETLBTEXTLEN, LB_GETTEXTLEN).
template <typename Char>
std::basic_string<Char> ItemTextOf(WNDPROC proc, HWND hwnd, UINT textMsg, WPARAM index, LRESULT* result) {
    *result = proc(hwnd, textMsg + 1, index, 0);
    // The length is asked for first to size the buffer. A negative reply (an error) ends the call
    // with an empty string and leaves the error in `*result`.
    if (*result < 0) return {};
    std::basic_string<Char> text(size_t(*result) + 1, Char(0));
    *result = proc(hwnd, textMsg, index, reinterpret_cast<LPARAM>(text.data()));
    // The text is trimmed to the count that the text message returned. The count is capped at the
    // allocated length, and a negative count trims it to empty.
    text.resize(*result < 0 ? 0 : std::min(size_t(*result), text.size() - 1));
    return text;
}

// This copies the text and a terminator into the caller's buffer and returns the length without
// the terminator. A null buffer gives -1.
template <typename Char>
LRESULT CopyOut(const std::basic_string<Char>& text, LPARAM out) {
    if (!out) return LRESULT(-1);
    std::copy(text.begin(), text.end(), reinterpret_cast<Char*>(out));
    reinterpret_cast<Char*>(out)[text.size()] = 0;
    return LRESULT(text.size());
}

// This serves an 8-bit caller and a UTF-16 procedure. Length passes msg-1 so that it fetches the
// text itself. It returns the length after conversion, which matches what Out copies, rather than
// the procedure's own count.
LRESULT ListTextToWide(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ListText kind) {
    LRESULT r;
    switch (kind) {
    case ListText::In: {
        if (!lParam) return proc(hwnd, msg, wParam, lParam);
        std::u16string text = Widen(reinterpret_cast<LPCSTR>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case ListText::Out: {
        std::string text = Narrow(ItemTextOf<char16_t>(proc, hwnd, msg, wParam, &r));
        return r < 0 ? r : CopyOut(text, lParam);
    }
    case ListText::Length: {
        std::string text = Narrow(ItemTextOf<char16_t>(proc, hwnd, msg - 1, wParam, &r));
        return r < 0 ? r : LRESULT(text.size());
    }
    case ListText::None: break;
    }
    return proc(hwnd, msg, wParam, lParam);
}

// This mirrors ListTextToWide for a UTF-16 caller and an 8-bit procedure.
LRESULT ListTextToAnsi(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, ListText kind) {
    LRESULT r;
    switch (kind) {
    case ListText::In: {
        if (!lParam) return proc(hwnd, msg, wParam, lParam);
        std::string text = Narrow(reinterpret_cast<LPCWSTR>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case ListText::Out: {
        std::u16string text = Widen(ItemTextOf<char>(proc, hwnd, msg, wParam, &r).c_str());
        return r < 0 ? r : CopyOut(text, lParam);
    }
    case ListText::Length: {
        std::u16string text = Widen(ItemTextOf<char>(proc, hwnd, msg - 1, wParam, &r).c_str());
        return r < 0 ? r : LRESULT(text.size());
    }
    case ListText::None: break;
    }
    return proc(hwnd, msg, wParam, lParam);
}

}  // namespace

// A null procedure is not recorded. A later call for the same procedure replaces its flag.
void NoteProcCharset(WNDPROC proc, bool unicode) {
    if (!proc) return;
    std::lock_guard lk(g_charsetLock);
    g_charsets[proc] = unicode;
}

// A procedure that was never recorded gets `fallback`.
bool ProcIsUnicode(WNDPROC proc, bool fallback) {
    std::lock_guard lk(g_charsetLock);
    auto it = g_charsets.find(proc);
    return it == g_charsets.end() ? fallback : it->second;
}

LRESULT CallProc(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool callerAnsi) {
    if (!proc) return 0;
    // The charsets already agree when a UTF-16 procedure meets a UTF-16 caller, or an 8-bit
    // procedure meets an 8-bit caller. The call then passes straight through.
    if (procUnicode == !callerAnsi) return proc(hwnd, msg, wParam, lParam);
    // List and combo item texts are checked before the general text messages, because none of them
    // is in CarriesText.
    if (ListText kind = ListTextOf(hwnd, msg); kind != ListText::None)
        return procUnicode ? ListTextToWide(proc, hwnd, msg, wParam, lParam, kind)
                           : ListTextToAnsi(proc, hwnd, msg, wParam, lParam, kind);
    if (!CarriesText(msg)) return proc(hwnd, msg, wParam, lParam);
    if (procUnicode) return AnsiCallerToWideProc(proc, hwnd, msg, wParam, lParam);
    return WideCallerToAnsiProc(proc, hwnd, msg, wParam, lParam);
}

}  // namespace pf::user

using namespace pf::user;

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // An unrecorded procedure is taken to match the caller's charset (UTF-16 here, 8-bit in
    // CallWindowProcA), so it is called without conversion.
    return CallProc(proc, ProcIsUnicode(proc, true), hwnd, msg, wParam, lParam, false);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallProc(proc, ProcIsUnicode(proc, false), hwnd, msg, wParam, lParam, true);
}
