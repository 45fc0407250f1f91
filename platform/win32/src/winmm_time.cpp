/*
 * Serves the multimedia timer calls from the current kernel's scheduler. timeGetTime divides the
 * scheduler's tick time into whole milliseconds. timeBeginPeriod and timeEndPeriod keep a count
 * per period under one lock and pass each request to the scheduler in ticks. Every timeEndPeriod
 * needs an earlier matching timeBeginPeriod.
 */
#include "mmsystem.h"

#include <map>
#include <mutex>

#include "pf/kernel.h"

namespace {
constexpr UINT kPeriodMin = 1, kPeriodMax = 1'000'000;
// The periods programs asked for and have not taken back, with their counts.
std::mutex g_PeriodLock;
std::map<UINT, UINT> g_Periods;
}  // namespace

// The DWORD cast keeps only the low 32 bits of the millisecond count, so the value wraps.
DWORD timeGetTime() { return DWORD(pf::CurrentKernel().Sched().TickTime() / pf::kTicksPerMs); }

UINT timeBeginPeriod(UINT period) {
    if (period < kPeriodMin || period > kPeriodMax) return TIMERR_NOCANDO;
    std::lock_guard lk(g_PeriodLock);
    ++g_Periods[period];
    pf::CurrentKernel().Sched().AddResolutionRequest(pf::Ticks(period) * pf::kTicksPerMs);
    return TIMERR_NOERROR;
}

UINT timeEndPeriod(UINT period) {
    std::lock_guard lk(g_PeriodLock);
    auto it = g_Periods.find(period);
    if (it == g_Periods.end()) return TIMERR_NOCANDO;
    // The entry is dropped once its last begin is matched, so a further end for that period fails.
    if (--it->second == 0) g_Periods.erase(it);
    pf::CurrentKernel().Sched().RemoveResolutionRequest(pf::Ticks(period) * pf::kTicksPerMs);
    return TIMERR_NOERROR;
}

UINT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = kPeriodMin;
    caps->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}
