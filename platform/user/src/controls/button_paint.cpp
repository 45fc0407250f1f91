// The classic look of the button types: the raised push button (black frame when default, shadow
// frame when pressed), the sunken check box with its mark, the round radio button, the etched
// group frame, the focus rectangle and the label (text or BM_SETIMAGE's image) in the alignment
// the styles ask for. Colours come from the parent's WM_CTLCOLORBTN (push buttons) or
// WM_CTLCOLORSTATIC (the others).
#include <cmath>

#include "button.h"

namespace pf::user::controls {

namespace {

// Side of the square check box in pixels; the radio button is drawn 12 pixels wide inside the same
// square.
constexpr int kBoxSize = 13;

// Push and default push buttons always qualify; any other type qualifies only with BS_PUSHLIKE, so
// a BS_PUSHLIKE check box or radio button is painted as a push button, but a group box or
// owner-drawn button never is.
bool IsPushLike(DWORD style) {
    const UINT type = style & BS_TYPEMASK;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) return true;
    return (style & BS_PUSHLIKE) && type != BS_GROUPBOX && type != BS_OWNERDRAW;
}

// Where content of `size` goes inside `area` by the alignment bits (`defaultH` without any).
POINT Align(DWORD style, RECT area, SIZE size, DWORD defaultH) {
    // The alignment fields are multi-bit, so they are compared whole: BS_CENTER is
    // BS_LEFT|BS_RIGHT and BS_VCENTER is BS_TOP|BS_BOTTOM. A value of BS_LEFT leaves x at
    // area.left.
    DWORD h = style & BS_CENTER;
    if (!h) h = defaultH;
    DWORD v = style & BS_VCENTER;
    POINT p{area.left, area.top};
    // Example: area from 0 to 100 wide with content 20 wide and BS_CENTER puts x at (0+100-20)/2 =
    // 40.
    if (h == BS_CENTER) p.x = (area.left + area.right - size.cx) / 2;
    else if (h == BS_RIGHT) p.x = area.right - size.cx;
    // Without a vertical bit, or with both (BS_VCENTER), the content is centred vertically.
    if (v == BS_TOP) p.y = area.top;
    else if (v == BS_BOTTOM) p.y = area.bottom - size.cy;
    else p.y = (area.top + area.bottom - size.cy) / 2;
    return p;
}

// The button's label in `area`; returns the rectangle it took, for the focus frame.
RECT DrawLabel(HWND hwnd, const ButtonState& s, HDC dc, RECT area, DWORD defaultH) {
    const DWORD style = StyleOf(hwnd);
    // An image style draws only when the stored image is of the matching kind. Otherwise the size
    // is zero and an empty rectangle comes back.
    if (style & (BS_BITMAP | BS_ICON)) {
        const UINT wanted = (style & BS_BITMAP) ? IMAGE_BITMAP : IMAGE_ICON;
        const SIZE size = s.imageType == wanted ? ImageSize(s.imageType, s.image) : SIZE{0, 0};
        // The empty rectangle at the area's corner has right equal to left, which PaintCheck reads
        // as "no label" and then skips the focus frame.
        if (!size.cx || !size.cy) return RECT{area.left, area.top, area.left, area.top};
        POINT at = Align(style, area, size, defaultH);
        if (wanted == IMAGE_BITMAP) {
            DrawBitmapAt(dc, s.image, at.x, at.y, size);
        } else {
            DrawIconEx(dc, at.x, at.y, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
        }
        return RECT{at.x, at.y, at.x + size.cx, at.y + size.cy};
    }
    const std::u16string text = TextOf(hwnd);
    if (text.empty()) return RECT{area.left, area.top, area.left, area.top};
    UINT format = PrefixFlags(s.common) | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
    RECT measured = area;
    // DT_CALCRECT only measures: with DT_WORDBREAK the width is held to the area and the height
    // grows, and single-line text just gets its extent.
    DrawTextW(dc, text.c_str(), int(text.size()), &measured, format | DT_CALCRECT);
    SIZE size{measured.right - measured.left, measured.bottom - measured.top};
    POINT at = Align(style, area, size, defaultH);
    RECT box{at.x, at.y, at.x + size.cx, at.y + size.cy};
    // The horizontal flag is added after measuring so that each wrapped line lines up inside the
    // aligned box, not only the box as a whole.
    const DWORD h = (style & BS_CENTER) ? (style & BS_CENTER) : defaultH;
    format |= h == BS_CENTER ? DT_CENTER : h == BS_RIGHT ? DT_RIGHT : DT_LEFT;
    SetBkMode(dc, TRANSPARENT);
    if (style & WS_DISABLED) DrawDisabledText(dc, text, box, format);
    else DrawTextW(dc, text.c_str(), int(text.size()), &box, format);
    return box;
}

void DrawFocus(const ButtonState& s, HDC dc, RECT r) {
    // The focus rectangle needs BST_FOCUS in the button's state and a UI state that does not hide
    // focus cues.
    if ((s.state & BST_FOCUS) && !(s.common.uiState & UISF_HIDEFOCUS)) DrawFocusRect(dc, &r);
}

void PaintPush(HWND hwnd, const ButtonState& s, HDC dc, RECT r) {
    const DWORD style = StyleOf(hwnd);
    const UINT type = style & BS_TYPEMASK;
    HBRUSH face = ParentColor(hwnd, dc, WM_CTLCOLORBTN);
    const bool pressed = (s.state & BST_PUSHED) != 0;
    // For push-like check boxes and radio buttons, a check or indeterminate mark (the low two
    // state bits) makes the face look sunken; true push buttons never show checked.
    const bool checked = type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && (s.state & 3);
    const bool isDefault = type == BS_DEFPUSHBUTTON;
    // Default and flat buttons get a one-pixel window-frame border, and the rest is drawn one
    // pixel further in.
    if (isDefault || (style & BS_FLAT)) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    FillRect(dc, &r, face);
    if (style & BS_FLAT) {
        // A flat button is its frame and its face.
    } else if (pressed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else if (checked) {
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    RECT content = r;
    InflateRect(&content, -2, -2);
    // The label shifts one pixel right and down while pressed or checked, so it appears to sink
    // with the face.
    if (pressed || checked) OffsetRect(&content, 1, 1);
    DrawLabel(hwnd, s, dc, content, BS_CENTER);
    RECT focus = r;
    // The focus frame sits 3 pixels inside the face rectangle, which is itself already 1 pixel in
    // for a default button.
    InflateRect(&focus, -3, -3);
    DrawFocus(s, dc, focus);
}

void FillBox(HDC dc, int x, int y, int w, int h, int colorIndex) {
    RECT r{x, y, x + w, y + h};
    FillRect(dc, &r, GetSysColorBrush(colorIndex));
}

void DrawCheckBox(HDC dc, RECT box, UINT check, bool pushed, bool disabled, bool flat) {
    // A pressed, disabled or indeterminate box is filled with the face colour instead of the
    // window colour.
    const int interior = (pushed || disabled || check == BST_INDETERMINATE) ? COLOR_BTNFACE : COLOR_WINDOW;
    RECT inner = box;
    if (flat) {
        FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&inner, -1, -1);
    } else {
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        InflateRect(&inner, -2, -2);
    }
    FillRect(dc, &inner, GetSysColorBrush(interior));
    if (!check) return;
    // The mark: seven columns three pixels tall, down to the fifth row and up again.
    const int mark = (disabled || check == BST_INDETERMINATE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
    static const int kTops[7] = {2, 3, 4, 3, 2, 1, 0};
    // Each of the seven one-pixel columns starts kTops[x] rows below a point one pixel in from the
    // inner corner.
    for (int x = 0; x < 7; ++x) FillBox(dc, inner.left + 1 + x, inner.top + 1 + kTops[x], 1, 3, mark);
}

// A 12-pixel round button: the outer ring shadow above highlight, the inner ring dark shadow above
// light, the window colour inside and a dot when checked.
void DrawRadio(HDC dc, RECT box, bool checked, bool pushed, bool disabled) {
    const int interior = (pushed || disabled) ? COLOR_BTNFACE : COLOR_WINDOW;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Distance from the pixel's centre to the circle centre (6,6). Example: pixel (0,5)
            // gives hypot(-5.5,-0.5) ≈ 5.52, which falls in the outer ring, and 0+5 < 11 makes it
            // shadow.
            const double d = std::hypot(x + 0.5 - 6.0, y + 0.5 - 6.0);
            // Pixels above the anti-diagonal x+y = 11 take the darker colour of each ring, giving
            // the sunken look.
            const bool upper = x + y < 11;
            int color;
            // Pixels beyond radius 6 (the square's corners) are left as they are, so the
            // background filled earlier shows through.
            if (d > 6.0) continue;
            if (d > 5.0) color = upper ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
            else if (d > 4.0) color = upper ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
            else if (checked && d <= 2.0) color = disabled ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
            else color = interior;
            SetPixelV(dc, box.left + x, box.top + y, GetSysColor(color));
        }
    }
}

void PaintCheck(HWND hwnd, const ButtonState& s, HDC dc, RECT client) {
    const DWORD style = StyleOf(hwnd);
    const UINT type = style & BS_TYPEMASK;
    FillRect(dc, &client, ParentColor(hwnd, dc, WM_CTLCOLORSTATIC));
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    RECT area = client;
    SIZE boxSize{kBoxSize, kBoxSize};
    // The box always sits at the left edge and follows only the vertical alignment bits;
    // BS_LEFTTEXT then moves it to the right edge.
    POINT at = Align((style & BS_VCENTER) | BS_LEFT, client, boxSize, BS_LEFT);
    if (leftText) at.x = client.right - kBoxSize;
    RECT box{at.x, at.y, at.x + kBoxSize, at.y + kBoxSize};
    const bool pushed = (s.state & BST_PUSHED) != 0, disabled = (style & WS_DISABLED) != 0;
    // Radio buttons use only BST_CHECKED. Check boxes get both mark bits, so a 3-state box can
    // draw its indeterminate mark.
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) DrawRadio(dc, box, s.state & BST_CHECKED, pushed, disabled);
    else DrawCheckBox(dc, box, s.state & 3, pushed, disabled, style & BS_FLAT);
    // A 4-pixel gap separates the label from the box, on whichever side the label is.
    if (leftText) area.right = box.left - 4;
    else area.left = box.right + 4;
    RECT label = DrawLabel(hwnd, s, dc, area, BS_LEFT);
    if (label.right > label.left) {
        // The focus frame is one pixel larger than the label on every side, clipped to the client
        // area.
        InflateRect(&label, 1, 1);
        IntersectRect(&label, &label, &client);
        DrawFocus(s, dc, label);
    }
}

void PaintGroup(HWND hwnd, const ButtonState& s, HDC dc, RECT client) {
    const DWORD style = StyleOf(hwnd);
    HBRUSH brush = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT frame = client;
    // The frame's top edge runs through the middle of the caption's line height.
    frame.top += tm.tmHeight / 2;
    if (style & BS_FLAT) FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    else DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::u16string text = TextOf(hwnd);
    if (text.empty()) return;
    const UINT format = DT_SINGLELINE | PrefixFlags(s.common);
    RECT measured{0, 0, client.right, tm.tmHeight};
    DrawTextW(dc, text.c_str(), int(text.size()), &measured, format | DT_CALCRECT);
    const int width = measured.right - measured.left;
    const DWORD h = style & BS_CENTER;
    // The caption is 8 pixels in from the left or right edge, or centred. Example: client width
    // 200 and text width 50 with BS_CENTER give x = 75.
    int x = 8;
    if (h == BS_CENTER) x = (client.right - width) / 2;
    else if (h == BS_RIGHT) x = client.right - 8 - width;
    // This strip, 2 pixels wider than the text on each side, is filled to hide the frame line
    // behind the caption.
    RECT caption{x - 2, client.top, x + width + 2, client.top + tm.tmHeight};
    FillRect(dc, &caption, brush);
    RECT textRect{x, client.top, x + width, client.top + tm.tmHeight};
    SetBkMode(dc, TRANSPARENT);
    if (style & WS_DISABLED) DrawDisabledText(dc, text, textRect, format);
    else DrawTextW(dc, text.c_str(), int(text.size()), &textRect, format);
}

}  // namespace

void PaintButton(HWND hwnd, const ButtonState& s, HDC dc) {
    const DWORD style = StyleOf(hwnd);
    const UINT type = style & BS_TYPEMASK;
    const RECT client = ClientOf(hwnd);
    // An empty or zero-sized client area paints nothing and leaves the font untouched.
    if (client.right <= 0 || client.bottom <= 0) return;
    HGDIOBJ oldFont = SelectObject(dc, DrawingFont(s.common));
    // Types not matched here, such as owner-drawn buttons, get only the font selected and
    // restored.
    if (type == BS_GROUPBOX) PaintGroup(hwnd, s, dc, client);
    else if (IsPushLike(style)) PaintPush(hwnd, s, dc, client);
    else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
             type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
        PaintCheck(hwnd, s, dc, client);
    // The previous font goes back into the DC, so the caller's DC ends up as it was given.
    SelectObject(dc, oldFont);
}

}  // namespace pf::user::controls
