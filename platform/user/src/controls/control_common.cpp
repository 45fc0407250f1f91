// Helpers of the stock controls.
#include "control_common.h"

namespace pf::user::controls {

// Handles the messages every control shares and writes the answer to *result. True means the
// message was consumed; false sends the caller on to its own switch.
bool HandleCommonMessage(HWND hwnd, CommonState& common, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_SETFONT:
        common.font = reinterpret_cast<HFONT>(wParam);
        // A non-zero low word of lParam asks for a redraw, so the whole client area is invalidated
        // and erased and the next paint uses the new font.
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        *result = 0;
        return true;
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(common.font); return true;
    case WM_QUERYUISTATE: *result = common.uiState; return true;
    case WM_UPDATEUISTATE: {
        // Only the focus and accelerator cue bits are kept; any other bit in the high word is
        // dropped before it reaches uiState.
        const WORD flags = HIWORD(wParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
        // UIS_SET adds the bits, UIS_CLEAR removes them and UIS_INITIALIZE replaces the whole
        // state. Any other action leaves the state as it is but still counts as handled.
        switch (LOWORD(wParam)) {
        case UIS_SET: common.uiState |= flags; break;
        case UIS_CLEAR: common.uiState &= WORD(~flags); break;
        case UIS_INITIALIZE: common.uiState = flags; break;
        }
        *result = 0;
        return true;
    }
    }
    return false;
}

HFONT DrawingFont(const CommonState& common) {
    return common.font ? common.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HBRUSH ParentColor(HWND hwnd, HDC dc, UINT msg) {
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    // The parent's answer comes first. A null answer, or no parent at all, falls back to the
    // default window procedure of the parent, or of the control itself when it has no parent.
    if (parent) brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(hwnd)));
    if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(parent ? parent : hwnd, msg,
                                                                reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    return brush;
}

void NotifyParent(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Only ASCII letters of the class name are upper-cased, so upperName must already be upper case.
// "Edit" against u"EDIT" matches all four characters and both end together, so it is true; "EditX"
// fails the final length check.
bool IsClass(HWND hwnd, const char16_t* upperName) {
    WCHAR name[64];
    int n = GetClassNameW(hwnd, name, 64);
    int i = 0;
    for (; i < n && upperName[i]; ++i)
        if ((name[i] >= u'a' && name[i] <= u'z' ? name[i] - 32 : name[i]) != upperName[i]) return false;
    return i == n && !upperName[i];
}

std::u16string TextOf(HWND hwnd) {
    // The string is sized to the reported length, and GetWindowTextW is allowed one more unit,
    // which is the string's own terminator slot. The resize trims to the count actually copied, in
    // case the text shrank in between.
    std::u16string text(size_t(GetWindowTextLengthW(hwnd)), u'\0');
    if (!text.empty()) text.resize(size_t(GetWindowTextW(hwnd, text.data(), int(text.size() + 1))));
    return text;
}

RECT ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

ControlDC::ControlDC(HWND hwnd, UINT msg, WPARAM wParam) : hwnd_(hwnd) {
    // A DC handed in with WM_PAINT or WM_PRINTCLIENT belongs to the caller. Its state is saved
    // here and restored in the destructor instead of being released.
    if ((msg == WM_PAINT || msg == WM_PRINTCLIENT) && wParam) {
        dc_ = reinterpret_cast<HDC>(wParam);
        saved_ = SaveDC(dc_);
        released_ = true;
    } else if (msg == WM_PAINT) {
        dc_ = BeginPaint(hwnd, &ps_);
        painting_ = true;
    } else {
        // Any other message paints through GetDC, which the destructor releases.
        dc_ = GetDC(hwnd);
    }
}

ControlDC::~ControlDC() {
    // Exactly one of the three acquisitions is undone, matching the branch the constructor took.
    if (painting_) EndPaint(hwnd_, &ps_);
    else if (released_) RestoreDC(dc_, saved_);
    else if (dc_) ReleaseDC(hwnd_, dc_);
}

UINT PrefixFlags(const CommonState& common) { return (common.uiState & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0; }

SIZE ImageSize(UINT type, HANDLE image) {
    if (!image) return {0, 0};
    BITMAP bm{};
    if (type == IMAGE_BITMAP) {
        if (GetObjectType(image) != OBJ_BITMAP || !GetObjectW(image, sizeof bm, &bm)) return {0, 0};
        return {bm.bmWidth, bm.bmHeight};
    }
    ICONINFO info{};
    // GetIconInfo hands back the icon's bitmaps, which this function then owns and deletes before
    // returning.
    if (!GetIconInfo(static_cast<HICON>(image), &info)) return {0, 0};
    // A colour icon is measured by its colour bitmap; an icon with no colour bitmap is measured by
    // its mask.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    // A monochrome icon keeps its AND and XOR masks one above the other.
    SIZE size{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}

void DrawBitmapAt(HDC dc, HANDLE bitmap, int x, int y, SIZE size) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Copies from the bitmap's top-left corner; size is not checked against the bitmap's real
    // dimensions.
    BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void DrawDisabledText(HDC dc, const std::u16string& text, RECT rect, UINT format) {
    // Two passes: the highlight copy is drawn one pixel down and right, then the shadow copy is
    // drawn at the rect itself on top. The background mode and text colour are restored
    // afterwards.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = rect;
    OffsetRect(&shifted, 1, 1);
    DrawTextW(dc, text.c_str(), int(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

}  // namespace pf::user::controls
