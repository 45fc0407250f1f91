// The multimedia timer: milliseconds since the machine started, on the machine clock.
#pragma once

#include "ntdef.h"

// The machine's time since start-up in milliseconds, as of the last clock tick; it wraps after
// about 49.7 days.
DWORD timeGetTime();

// The timer resolution: a program asks for the clock to tick every `uPeriod` milliseconds (1 ms
// at the finest) and takes each request back with the same period. TIMERR_NOCANDO for a period
// out of range or not asked for.
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;
UINT timeBeginPeriod(UINT uPeriod);
UINT timeEndPeriod(UINT uPeriod);
UINT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);
