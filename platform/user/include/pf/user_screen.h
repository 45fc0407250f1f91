// What tests, benchmarks and the user's display see of the desktop's pixels: the screen composed
// from the top-level windows (window regions, colour keys and alpha of layered windows applied),
// a window's own pixels, PNG files of either, and the display depth changing under the programs.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "pf/gdi_surface.h"
#include "windef.h"

namespace pf::user {

// Composes the screen now (desktop background, windows bottom to top, the taskbar) into GDI's
// screen surface and returns it.
std::shared_ptr<gdi::Surface> ComposeScreen();
// Moves whenever what the screen shows may have changed since it was last read: a window DC
// released after drawing, a window shown, hidden, moved, restacked or destroyed, the tray changed.
unsigned long long ScreenChangeStamp();
// The user's display waits for changes instead of looking for them: a host file descriptor that
// becomes readable at the first change after ArmScreenChangeWake (at once when the stamp has
// already moved past `shownStamp`), until ClearScreenChangeWake drains it.
int ScreenChangeWakeDescriptor();
void ArmScreenChangeWake(unsigned long long shownStamp);
void ClearScreenChangeWake();
// The host's steady-clock time (nanoseconds) at which the first change since the last call was
// noted, or 0 when nothing changed since; taking it starts the next measurement.
long long TakeScreenChangeTime();
// A pixel of the last composed screen, as a COLORREF.
COLORREF ScreenPixel(int x, int y);
// A pixel of a window in its client coordinates (or window coordinates with `window`), read from
// its top-level window's surface, as a COLORREF; CLR_INVALID outside.
COLORREF WindowPixel(HWND hwnd, int x, int y, bool window = false);
BOOL SaveScreenPng(const char* hostPath);
BOOL SaveWindowPng(HWND hwnd, const char* hostPath);

// The display's nominal depth changes (a machine call): every top-level window hears
// WM_DISPLAYCHANGE with the new depth and the screen size.
void ChangeDisplayDepth(int bitsPerPixel);

// The LockWindowUpdate calls so far (NULL for unlock).
std::vector<HWND> LockWindowUpdateLog();
// The EnableScrollBar calls so far: the window, the bar (SB_*) and the arrows (ESB_*).
std::vector<std::pair<HWND, std::pair<UINT, UINT>>> ScrollBarEnableLog();

}  // namespace pf::user
