// user32's "Static" class.
#pragma once

#include "control_common.h"

namespace pf::user::controls {

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace pf::user::controls
