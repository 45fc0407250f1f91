// Time as kernel code reads it: all from the one machine clock.
#include "pf/kernel.h"

namespace {
constexpr ULONG kTimeIncrement = 156'250;  // 15.625 ms clock tick, in 100 ns
constexpr LONGLONG kPerformanceFrequency = 10'000'000;
}

void KeQuerySystemTime(PLARGE_INTEGER currentTime) {
    currentTime->QuadPart = pf::Kernel::kBootSystemTime + pf::CurrentKernel().Sched().Now();
}

ULONGLONG KeQueryInterruptTime() { return ULONGLONG(pf::CurrentKernel().Sched().Now()); }

void KeQueryTickCount(PLARGE_INTEGER tickCount) {
    tickCount->QuadPart = pf::CurrentKernel().Sched().Now() / kTimeIncrement;
}

ULONG KeQueryTimeIncrement() { return kTimeIncrement; }

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER frequency) {
    if (frequency) frequency->QuadPart = kPerformanceFrequency;
    LARGE_INTEGER counter;
    counter.QuadPart = pf::CurrentKernel().Sched().Now();
    return counter;
}

void KeStallExecutionProcessor(ULONG microSeconds) {
    pf::CurrentKernel().Sched().Stall(pf::Ticks(microSeconds) * 10);
}
