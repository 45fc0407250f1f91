// The common controls' shared helpers.
#include "control_common.h"

#include <algorithm>

#include "pf/ansi.h"

namespace pf::comctl {

// Ignores RegisterClassExW's result, so a name that is already registered keeps its first
// definition. CS_GLOBALCLASS is always added, so any module in the process can create the control
// by class name. Each window gets kStateBytes extra bytes, whose slot 0 ControlProc uses for the
// state pointer.
void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kStateBytes;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

// Fills the shared NMHDR fields here, so callers only set the fields after the header. The control
// id goes out both as wParam and in idFrom. Without a parent nothing is sent and 0 comes back,
// which callers that read the answer take as "not refused".
LRESULT Notify(HWND control, UINT code, NMHDR* header) {
    header->hwndFrom = control;
    header->idFrom = UINT_PTR(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT NotifyCode(HWND control, UINT code) {
    NMHDR header{};
    return Notify(control, code, &header);
}

namespace {

// Calls measure(dc) on a memory DC with the font selected.
template <class Measure>
int MeasureWith(HFONT font, Measure&& measure) {
    // A memory DC compatible with the screen is enough for measuring. The previous object is
    // selected back before DeleteDC, so the font, which the caller owns, is never left selected in
    // a deleted DC.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOr(font));
    const int result = measure(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    return result;
}

}  // namespace

int LineHeight(HFONT font) {
    return MeasureWith(font, [](HDC dc) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        return int(tm.tmHeight);
    });
}

int TextWidth(HFONT font, const std::u16string& text) {
    return MeasureWith(font, [&](HDC dc) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        return int(size.cx);
    });
}

std::u16string TextFrom(const void* text, bool ansi) {
    if (!text) return {};
    if (ansi) return AnsiToWide(static_cast<const char*>(text));
    return static_cast<const char16_t*>(text);
}

// The limit counts characters of the text as it goes out: in the 8-bit case, bytes of the
// converted string. Example: "hello" with size 4 gives n = 3, so the buffer holds "hel" plus a
// terminator at index 3, and 3 is returned.
int CopyTextOut(const std::u16string& text, void* buffer, int size, bool ansi) {
    if (!buffer || size <= 0) return 0;
    if (ansi) {
        const std::string narrow = WideToAnsi(text);
        const int n = std::min(int(narrow.size()), size - 1);
        auto* out = static_cast<char*>(buffer);
        std::copy_n(narrow.data(), n, out);
        out[n] = 0;
        return n;
    }
    const int n = std::min(int(text.size()), size - 1);
    auto* out = static_cast<char16_t*>(buffer);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n;
}

// A brush is created and deleted on every call, so nothing is cached between fills.
void FillColor(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace pf::comctl
