// What the list box, combo box and scroll-bar controls share: their state object kept in the
// window's extra bytes, notifications to the parent, colours asked of the parent, painting into
// a given DC or a paint DC, synchronous repaints while visible, and the classic arrow buttons.
#pragma once

#include "winuser.h"
#include "wingdi.h"

#ifndef DLGC_WANTARROWS
#define DLGC_WANTARROWS 0x0001
#endif
#ifndef DLGC_WANTMESSAGE
#define DLGC_WANTMESSAGE 0x0004
#endif
#ifndef DLGC_WANTCHARS
#define DLGC_WANTCHARS 0x0080
#endif

namespace pf::user {

// Lock held: registers "ListBox", "ComboLBox", "ComboBox" and "ScrollBar".
void RegisterListControlClassesLocked();
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "ListBox" and "ComboLBox"
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The C++ object behind a control window, kept in its first extra word.
template <typename State>
State* StateOf(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
}

// The first messages a control sees: WM_NCCREATE makes its state, WM_NCDESTROY deletes it.
template <typename State>
State* AttachState(HWND hwnd, UINT msg, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* state = new State(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
        return state;
    }
    State* state = StateOf<State>(hwnd);
    if (msg == WM_NCDESTROY && state) {
        SetWindowLongPtrW(hwnd, 0, 0);
        delete state;
        return nullptr;
    }
    return state;
}

// WM_COMMAND with the control's id and `code` to `target` (its parent when null).
void NotifyParent(HWND control, int code, HWND target = nullptr);

// Sends WM_CTLCOLOR* for `control` to `target` and returns the brush it answered (the system's
// default colours and brush when it answered none); the DC keeps the colours the answer set.
HBRUSH AskControlColors(HWND target, UINT msg, HDC dc, HWND control);

// WM_PAINT: into the HDC of wParam when one is given, else between BeginPaint and EndPaint.
template <typename Paint>
void PaintMessage(HWND hwnd, WPARAM wParam, Paint paint) {
    if (HDC given = reinterpret_cast<HDC>(wParam)) {
        paint(given);
        return;
    }
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(hwnd, &ps)) {
        paint(dc);
        EndPaint(hwnd, &ps);
    }
}

// A state change paints at once, through GetDC, while the window is visible.
template <typename Paint>
void PaintNow(HWND hwnd, Paint paint) {
    if (!IsWindowVisible(hwnd)) return;
    if (HDC dc = GetDC(hwnd)) {
        paint(dc);
        ReleaseDC(hwnd, dc);
    }
}

// The font a control draws with: the one it was given (WM_SETFONT), else the system font.
HGDIOBJ SelectControlFont(HDC dc, HFONT font);
int FontHeight(HFONT font);

enum class Arrow { Up, Down, Left, Right };
// A classic arrow button: raised, or flat with a shadow frame and the glyph one pixel down and
// right while pressed; the glyph grey when disabled.
void DrawArrowButton(HDC dc, RECT r, Arrow arrow, bool pressed, bool enabled);

}  // namespace pf::user
