// The painting parts the window manager's other parts use.
#pragma once

#include "window_system.h"

namespace pf::user {

// Lock held. The region a window's DC may draw in, in its top-level window's surface coordinates.
HRGN VisibleRegionLocked(const Window* w, bool client, bool clipChildren);
// A DC on the window's surface (client or whole window), clipped to its visible region and to
// `extraClip` (surface coordinates) when given.
HDC MakeDCLocked(Window* w, bool windowDC, bool clipChildren, HRGN extraClip);
// Lock not held. Sends WM_NCPAINT when the frame waits to be drawn.
void SendPendingNcPaint(HWND hwnd);

}  // namespace pf::user
