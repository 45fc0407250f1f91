// A rich edit window's state, kept in its first window word from WM_NCCREATE to WM_NCDESTROY.
#pragma once

#include "rich_layout.h"

namespace pf::user::rich {

struct Control {
    HWND hwnd = nullptr;
    Document doc;
    Fonts fonts;
    Layout layout;
    unsigned layoutVersion = ~0u;
    int layoutWidth = -1;
    bool layoutWrap = false;
    LONG selMin = 0, selMax = 0;
    int insertFormat = -1;  // the format an empty selection was given, for what is typed there
    bool systemBackground = true;
    COLORREF background = 0;
    HFONT font = nullptr;  // WM_SETFONT's, for WM_GETFONT
    bool verticalBar = false;  // the style asked for a vertical scroll bar, shown when the text is taller
    bool updatingBars = false;
    // What the vertical bar was last given (range end, page, position): painting sets it again
    // only when one of them moved, since setting it redraws the window.
    int barMax = -1, barPage = -1, barPos = -1;
    int scrollY = 0;
};

// The control of a rich edit window, or null.
Control* ControlOf(HWND hwnd);
// Lays the text out again when it or the width changed, and shows or hides the scroll bar.
void EnsureLayout(Control& c);
void Paint(Control& c, HDC dc, const RECT& clip);
void ScrollTo(Control& c, int y);

}  // namespace pf::user::rich

namespace pf::user::rich {

// Registers the window classes, now and on every desktop made later ("riched20.dll" loading).
void LoadRichEditClasses();

}  // namespace pf::user::rich
