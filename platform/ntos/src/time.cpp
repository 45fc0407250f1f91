// Time as kernel code reads it, all from the one machine clock: the interrupt time and the system
// time move once a clock tick, the tick count counts 15.625 ms steps of it (it does not run faster
// at a finer timer resolution), the performance counter runs at 10 MHz.
#include <map>
#include <mutex>
#include <string>

#include "pf/bugcheck.h"
#include "pf/execution_times.h"
#include "pf/kernel.h"

namespace {
constexpr LONGLONG kPerformanceFrequency = 10'000'000;
using pf::Scheduler;

// The timer resolution each driver asked for, by the driver's module.
std::mutex g_ResolutionLock;
std::map<std::string, pf::Ticks> g_DriverResolutions;
}  // namespace

void KeQuerySystemTime(PLARGE_INTEGER currentTime) {
    currentTime->QuadPart = pf::Kernel::kBootSystemTime + pf::CurrentKernel().Sched().TickTime();
}

ULONGLONG KeQueryInterruptTime() { return ULONGLONG(pf::CurrentKernel().Sched().TickTime()); }

void KeQueryTickCount(PLARGE_INTEGER tickCount) {
    tickCount->QuadPart = pf::CurrentKernel().Sched().TickTime() / Scheduler::kMaximumIncrement;
}

ULONG KeQueryTimeIncrement() { return ULONG(Scheduler::kMaximumIncrement); }

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency) {
    if (frequency) frequency->QuadPart = kPerformanceFrequency;
    LARGE_INTEGER counter;
    counter.QuadPart = pf::CurrentKernel().Sched().Now();
    return counter;
}

void KeStallExecutionProcessor(ULONG microSeconds) {
    pf::CurrentKernel().Sched().Stall(pf::Ticks(microSeconds) * 10);
}

ULONG ExSetTimerResolution(ULONG desiredTime, BOOLEAN setResolution) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "ExSetTimerResolution");
    Scheduler& scheduler = pf::CurrentKernel().Sched();
    const std::string driver = pf::DriverOfCode(__builtin_return_address(0));
    std::lock_guard lk(g_ResolutionLock);
    // One request per driver: a second replaces the first; FALSE takes it back.
    auto it = g_DriverResolutions.find(driver);
    pf::Ticks increment = scheduler.ClockIncrement();
    if (it != g_DriverResolutions.end()) {
        increment = scheduler.RemoveResolutionRequest(it->second);
        g_DriverResolutions.erase(it);
    }
    if (setResolution) {
        increment = scheduler.AddResolutionRequest(desiredTime);
        g_DriverResolutions[driver] = desiredTime;
    }
    return ULONG(increment);
}
