// The driver's clock for switch times: the machine's millisecond clock (the multimedia timer's
// time since start-up), and its conversion to the hosts' nanosecond stamps.
#pragma once

#include "iasio.h"
#include "windows.h"

inline double DriverClockMs() { return double(GetTickCount()); }

// ns = ms * 1 000 000, truncated toward zero, split into high and low words.
inline ASIOTimeStamp NanosecondStamp(double ms) {
    auto ns = ULONGLONG(LONGLONG(ms * 1000000.0));
    return {ULONG(ns >> 32), ULONG(ns & 0xFFFFFFFFu)};
}
