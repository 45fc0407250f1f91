// The driver's clock for switch times: the multimedia timer's milliseconds since start-up, and
// their conversion to the hosts' nanosecond stamps.
#pragma once

#include "iasio.h"
#include "mmsystem.h"

inline double DriverClockMs() { return double(timeGetTime()); }

// ns = ms * 1 000 000, truncated toward zero, split into high and low words.
inline ASIOTimeStamp NanosecondStamp(double ms) {
    auto ns = ULONGLONG(LONGLONG(ms * 1000000.0));
    return {ULONG(ns >> 32), ULONG(ns & 0xFFFFFFFFu)};
}
