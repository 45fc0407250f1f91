// Window classes of the desktop.
#pragma once

#include <algorithm>
#include <cstring>

#include "window_system.h"

namespace pf::user {

// Lock held. A name or an atom (MAKEINTATOM); null when none is registered.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name);
ATOM RegisterClassLocked(const WNDCLASSEXW& wc, bool unicode, const std::u16string& menuName);

}  // namespace pf::user
