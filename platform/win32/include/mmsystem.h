// The multimedia timer: milliseconds since the machine started, on the machine clock.
#pragma once

#include "ntdef.h"

// The machine's time since start-up in milliseconds; it wraps after about 49.7 days.
DWORD timeGetTime();
