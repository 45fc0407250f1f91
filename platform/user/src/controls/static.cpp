// user32's "Static" class: text in the alignment of its type, icons and bitmaps it is given (and
// never owns), rectangles, frames and etched lines. It repaints at once when its text or its
// enabled state changes, and lets the mouse through (HTTRANSPARENT) unless it is SS_NOTIFY.
#include "static.h"

namespace pf::user::controls {

namespace {

// StaticProc attaches a StaticState to each window at WM_NCCREATE and detaches it at WM_NCDESTROY.
// Every message looks the state up first and goes to DefWindowProcW when there is none. Messages
// HandleCommonMessage does not take are decided by the style's type: Paint sends icons and bitmaps
// to PaintImage, rectangles, frames and etched lines to plain GDI calls, and text types to
// PaintText. STM_SETIMAGE and STM_SETICON go through SetImage, which swaps the handle, resizes the
// window to the image and invalidates it.
struct StaticState {
    CommonState common;
    // SetImage replaces this handle but never destroys it; STM_GETIMAGE and STM_GETICON hand it
    // back as it is.
    HANDLE image = nullptr;  // the caller's icon or bitmap
};

// The masked value is compared whole with ==, never tested bit by bit.
UINT TypeOf(DWORD style) { return style & SS_TYPEMASK; }

// A type that is neither listed in Paint nor one of these five paints nothing.
bool IsTextType(UINT type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

// The client area takes the image's size, unless the image is centred in the control.
void SizeToImage(HWND hwnd, SIZE image) {
    const DWORD style = StyleOf(hwnd);
    // A zero width or height, as for a null image, leaves the window size alone.
    if ((style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) || !image.cx || !image.cy) return;
    RECT window{}, client = ClientOf(hwnd);
    GetWindowRect(hwnd, &window);
    // The frame thickness is the window size minus the client size, taking client.right and
    // client.bottom as the client's extent. For example, a 104-wide window with a 100-wide client
    // gives 4, so a 32×32 image makes the window 36 wide.
    const int frameW = (window.right - window.left) - client.right;
    const int frameH = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, image.cx + frameW, image.cy + frameH,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client is filled with the parent's WM_CTLCOLORSTATIC brush before the text check, so an
// empty text still clears what was drawn before.
void PaintText(HWND hwnd, StaticState& s, HDC dc, RECT client) {
    const DWORD style = StyleOf(hwnd);
    HBRUSH brush = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &client, brush);
    const std::u16string text = TextOf(hwnd);
    if (text.empty()) return;
    UINT format = DT_EXPANDTABS | PrefixFlags(s.common);
    switch (TypeOf(style)) {
    case SS_LEFT: format |= DT_LEFT | DT_WORDBREAK; break;
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // With SS_CENTERIMAGE the text becomes one vertically centred line; word breaking is dropped
    // because DT_VCENTER acts only with DT_SINGLELINE.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // Only the three exact values of the masked bits pick an ellipsis; zero adds none.
    switch (style & SS_WORDELLIPSIS) {
    case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
    }
    // A transparent mode lets the brush fill show behind the glyphs. A disabled control gets grey
    // text; otherwise the colour ParentColor set stays.
    SetBkMode(dc, TRANSPARENT);
    if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), int(text.size()), &client, format);
}

void PaintImage(HWND hwnd, StaticState& s, HDC dc, RECT client) {
    const DWORD style = StyleOf(hwnd);
    const bool bitmap = TypeOf(style) == SS_BITMAP;
    HBRUSH brush = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    const SIZE size = ImageSize(bitmap ? IMAGE_BITMAP : IMAGE_ICON, s.image);
    // No image, or one whose size reads as zero, just clears the client.
    if (!size.cx || !size.cy) {
        FillRect(dc, &client, brush);
        return;
    }
    POINT at{0, 0};
    if (style & SS_CENTERIMAGE) {
        // Centred example: a 100×50 client with a 32×32 image draws at (34, 9), after the whole
        // client is filled.
        at = {(client.right - size.cx) / 2, (client.bottom - size.cy) / 2};
        FillRect(dc, &client, brush);
    }
    if (bitmap) {
        DrawBitmapAt(dc, s.image, at.x, at.y, size);
    } else {
        // An icon is drawn over a freshly filled client; the centred path has already filled it.
        // DrawIconEx with zero sizes and DI_NORMAL draws the icon at its own size.
        if (!(style & SS_CENTERIMAGE)) FillRect(dc, &client, brush);
        DrawIconEx(dc, at.x, at.y, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
    }
}

// WM_PAINT and WM_PRINTCLIENT pass their msg and wParam on to ControlDC. The immediate repaints
// after a text, enable or UI-state change use the zero defaults.
void Paint(HWND hwnd, UINT msg = 0, WPARAM wParam = 0) {
    StaticState* s = StateOf<StaticState>(hwnd);
    ControlDC dc(hwnd, msg, wParam);
    if (!s || !dc) return;
    RECT client = ClientOf(hwnd);
    // An empty client draws nothing and never selects the font.
    if (client.right <= 0 || client.bottom <= 0) return;
    // The font is selected for every type and restored afterwards, so a DC given with
    // WM_PRINTCLIENT gets its own font back.
    HGDIOBJ oldFont = SelectObject(dc.get(), DrawingFont(s->common));
    const UINT type = TypeOf(StyleOf(hwnd));
    switch (type) {
    case SS_ICON:
    case SS_BITMAP: PaintImage(hwnd, *s, dc.get(), client); break;
    case SS_BLACKRECT: FillRect(dc.get(), &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc.get(), &client, GetSysColorBrush(COLOR_BACKGROUND)); break;
    case SS_WHITERECT: FillRect(dc.get(), &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(dc.get(), &client, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc.get(), &client, GetSysColorBrush(COLOR_BACKGROUND)); break;
    case SS_WHITEFRAME: FrameRect(dc.get(), &client, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_ETCHEDHORZ: DrawEdge(dc.get(), &client, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc.get(), &client, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc.get(), &client, EDGE_ETCHED, BF_RECT); break;
    default:
        if (IsTextType(type)) PaintText(hwnd, *s, dc.get(), client);
    }
    SelectObject(dc.get(), oldFont);
}

// STM_SETIMAGE and STM_SETICON: the old image back; a handle that is not an image of the kind the
// control shows is refused.
LRESULT SetImage(HWND hwnd, StaticState& s, UINT kind, HANDLE image) {
    const UINT type = TypeOf(StyleOf(hwnd));
    // The kind must match the style: IMAGE_BITMAP only on SS_BITMAP, IMAGE_ICON only on SS_ICON. A
    // mismatch returns 0 and keeps the current image.
    if ((kind == IMAGE_BITMAP) != (type == SS_BITMAP) || (kind == IMAGE_ICON && type != SS_ICON)) return 0;
    const SIZE size = ImageSize(kind, image);
    // A null handle is accepted and clears the image, and its zero size skips the resize. A
    // non-null handle with zero width is refused.
    if (image && !size.cx) return 0;
    HANDLE old = s.image;
    s.image = image;
    SizeToImage(hwnd, size);
    InvalidateRect(hwnd, nullptr, TRUE);
    // The previous handle goes back to the caller, which still owns it.
    return reinterpret_cast<LRESULT>(old);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        // The state is attached before the lookup below, so WM_NCCREATE itself already finds it.
        AttachState<StaticState>(hwnd);
        // A sunken static has the thin sunken edge of WS_EX_STATICEDGE.
        if (StyleOf(hwnd) & SS_SUNKEN)
            SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
    }
    StaticState* s = StateOf<StaticState>(hwnd);
    // Messages that arrive before the state exists, or after it is detached, get default handling.
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (HandleCommonMessage(hwnd, s->common, msg, wParam, lParam, &result)) {
        // A UI-state change can show or hide the prefix underline, so the control repaints at
        // once.
        if (msg == WM_UPDATEUISTATE) Paint(hwnd);
        return result;
    }
    const DWORD style = StyleOf(hwnd);
    switch (msg) {
    case WM_NCDESTROY:
        DetachState<StaticState>(hwnd);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
        // HTTRANSPARENT hands the mouse to the window underneath, so without SS_NOTIFY the button
        // cases below are never reached by a click.
        if (!(style & SS_NOTIFY)) return HTTRANSPARENT;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Paint fills the client itself, so erasing is reported done without drawing.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(hwnd, msg, wParam); return 0;
    case WM_ENABLE:
        if (style & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        Paint(hwnd);
        return 0;
    case WM_SETTEXT:
        // The text is stored first so that Paint reads the new value.
        result = DefWindowProcW(hwnd, msg, wParam, lParam);
        if (IsTextType(TypeOf(style))) Paint(hwnd);
        return result;
    case WM_LBUTTONDOWN:
    // Non-client clicks count too, so a click on a WS_EX_STATICEDGE border also notifies.
    case WM_NCLBUTTONDOWN:
        if (style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        if (style & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
        return 0;
    case STM_SETIMAGE:
        // IMAGE_CURSOR is handled as an icon; any other kind is refused with 0.
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON && wParam != IMAGE_CURSOR) return 0;
        return SetImage(hwnd, *s, wParam == IMAGE_BITMAP ? IMAGE_BITMAP : IMAGE_ICON, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: {
        const bool bitmap = TypeOf(style) == SS_BITMAP;
        // The requested kind must agree with whether the control is a bitmap static; IMAGE_ICON
        // and IMAGE_CURSOR both match any non-bitmap type.
        if ((wParam == IMAGE_BITMAP) != bitmap) return 0;
        return reinterpret_cast<LRESULT>(s->image);
    }
    case STM_SETICON: return SetImage(hwnd, *s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
    case STM_GETICON: return TypeOf(style) == SS_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    }
    // Private messages from WM_USER upward return 0 instead of reaching DefWindowProcW.
    if (msg >= WM_USER) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace pf::user::controls
