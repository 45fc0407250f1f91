// Where the taskbar, its buttons and the notification area's icons are on the screen.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "system_tables.h"

namespace pf::user {

inline RECT TaskbarRect(SIZE screen) { return {0, screen.cy - kTaskbarHeight, screen.cx, screen.cy}; }

// The notification area at the right end: 20 pixels per icon and a margin of 4 on each side.
inline RECT TrayAreaRect(SIZE screen, size_t icons) {
    RECT bar = TaskbarRect(screen);
    int width = 8 + 20 * int(icons);
    return {bar.right - 2 - width, bar.top + 4, bar.right - 2, bar.bottom - 2};
}

inline RECT TrayIconRect(SIZE screen, size_t icons, size_t index) {
    RECT area = TrayAreaRect(screen, icons);
    int left = area.left + 4 + 20 * int(index) + 2;
    int top = area.top + (area.bottom - area.top - 16) / 2;
    return {left, top, left + 16, top + 16};
}

// Buttons from the left, 160 pixels wide at most, sharing what the notification area leaves.
inline RECT TaskbarButtonRect(SIZE screen, size_t icons, size_t buttons, size_t index) {
    RECT bar = TaskbarRect(screen);
    RECT tray = TrayAreaRect(screen, icons);
    int room = tray.left - 4 - 4;
    int width = buttons ? std::min(160, room / int(buttons)) : 160;
    int left = 4 + width * int(index);
    return {left, bar.top + 4, left + width - 3, bar.bottom - 4};
}

// Lock held: the application windows that have a button, with the button's place.
std::vector<std::pair<HWND, RECT>> TaskbarButtonsLocked();

}  // namespace pf::user
