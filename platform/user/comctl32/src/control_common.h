// What every common control shares: its state object kept in the window's extra bytes, WM_NOTIFY
// to the parent, painting into WM_PAINT's DC or through BeginPaint, its font, and text kept in
// UTF-16 and handed out to UTF-16 and 8-bit callers.
#pragma once

#include <string>

#include "commctrl.h"
#include "wingdi.h"

namespace pf::comctl {

// The extra bytes of every control class: one pointer to the control's state.
constexpr int kStateBytes = sizeof(LONG_PTR);

template <class State>
State* StateOf(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
}

// WM_NCCREATE makes the state, WM_NCDESTROY deletes it; other messages find it or (before
// WM_NCCREATE, after WM_NCDESTROY) go to DefWindowProc.
template <class State, LRESULT (*Handle)(HWND, State&, UINT, WPARAM, LPARAM)>
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new State()));
    State* state = StateOf<State>(hwnd);
    if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, 0, 0);
        LRESULT result = Handle(hwnd, *state, msg, wParam, lParam);
        delete state;
        return result;
    }
    return Handle(hwnd, *state, msg, wParam, lParam);
}

// Registers a UTF-16 class with the controls' extra bytes; one that exists already stays.
void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style);

// Sends WM_NOTIFY to the parent with the header filled in (the control, its id, the code).
LRESULT Notify(HWND control, UINT code, NMHDR* header);
LRESULT NotifyCode(HWND control, UINT code);

// Calls paint(dc) with WM_PAINT's wParam DC when one is given, else between BeginPaint and EndPaint.
template <class Paint>
void PaintControl(HWND hwnd, WPARAM wParam, Paint&& paint) {
    if (HDC given = reinterpret_cast<HDC>(wParam)) {
        paint(given);
        return;
    }
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(hwnd, &ps)) paint(dc);
    EndPaint(hwnd, &ps);
}

// A state change shows at the next paint.
inline void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The control's font (WM_SETFONT), or the GUI font.
inline HFONT FontOr(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
// The height of a line of text in that font, and the width of a text.
int LineHeight(HFONT font);
int TextWidth(HFONT font, const std::u16string& text);

// Text the caller gave as UTF-16 or 8-bit; null stays empty.
std::u16string TextFrom(const void* text, bool ansi);
// Copies text into a caller's buffer of `size` characters, cut and terminated; the characters
// copied. Nothing for a null buffer or a size of 0 or less.
int CopyTextOut(const std::u16string& text, void* buffer, int size, bool ansi);

// A filled rectangle in a colour.
void FillColor(HDC dc, const RECT& rect, COLORREF color);

}  // namespace pf::comctl
