// What tests and the user's display see of the desktop's shell: the notification area's icons and
// the taskbar's buttons, where they are on the screen.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace pf::user {

struct TrayIconInfo {
    HWND hwnd;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    HICON icon;
    std::u16string tip;
};

std::vector<TrayIconInfo> TrayIcons();
// Screen rectangles; false when there is no such icon or button.
bool TrayIconScreenRect(HWND hwnd, UINT id, RECT* rect);
bool TaskbarButtonScreenRect(HWND hwnd, RECT* rect);

// The programs' windows alive now (the desktop's own are not counted), for leak checks.
size_t LiveWindowCount();

}  // namespace pf::user
