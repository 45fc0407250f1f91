// A window's own scroll bars in its non-client area: their painting and DefWindowProc's tracking
// of a button down on them.
#pragma once

#include "../window_system.h"

namespace pf::user {

void PaintWindowScrollBars(HWND hwnd, HDC windowDC, DWORD style);
// WM_NCLBUTTONDOWN on HTVSCROLL (SB_VERT) or HTHSCROLL (SB_HORZ) at a screen point.
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen);

}  // namespace pf::user
