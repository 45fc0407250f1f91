// The run-time library's time on the machine clock: a program that includes this header reads the
// machine's time with `time`, `_time64`, `_ftime64` and `clock`, as the Windows run-time library
// gives it. The machine's time zone is UTC without daylight saving; `clock` counts milliseconds
// since the process started (CLOCKS_PER_SEC is 1000, as on Windows).
#pragma once

#include <ctime>

#ifndef __time64_t
using __time64_t = long long;
#endif

struct __timeb64 {
    __time64_t time;  // seconds since 1970-01-01 00:00 UTC
    unsigned short millitm;
    short timezone;  // minutes west of UTC
    short dstflag;
};

__time64_t _time64(__time64_t* timer);
void _ftime64(__timeb64* timeptr);
std::time_t pf_time(std::time_t* timer);
std::clock_t pf_clock();
namespace std {
using ::pf_clock;
using ::pf_time;
}  // namespace std
#define time(timer) pf_time(timer)
#define clock() pf_clock()
#undef CLOCKS_PER_SEC
#define CLOCKS_PER_SEC 1000
