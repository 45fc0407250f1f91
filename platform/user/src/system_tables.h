// The system metrics of a new desktop (Windows XP's classic look at 96 dpi), and the
// desktop's own windows.
#pragma once

#include "window_system.h"

namespace pf::user {

void LoadDefaultMetrics(int* metrics);
// The desktop window, the message-only root and the shell's taskbar with its notification area.
void CreateDesktopWindowsLocked(WindowSystem& sys);
// The screen's size, from the metrics.
SIZE ScreenSizeLocked();

inline constexpr int kTaskbarHeight = 30;

}  // namespace pf::user
