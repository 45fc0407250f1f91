// The DPC watchdog of one processor, as Windows has it: a DPC or an interrupt service routine that
// runs longer than the machine's limit for one, or a processor kept at DISPATCH_LEVEL or above for
// longer than the machine's limit in all (DPCs that follow each other without a thread running in
// between, or a thread that holds its raised IRQL), stops the machine with DPC_WATCHDOG_VIOLATION:
// the first parameter 0 and the time and the limit in clock ticks for one routine, 1 and the limit
// for the time in all. It looks when a routine ends, at each processor stall, and on the real-time
// clock every few milliseconds, so a routine that never returns is stopped too.
#pragma once

#include <atomic>

#include "ntos/ke.h"
#include "pf/execution_times.h"
#include "pf/scheduler.h"

namespace pf {

// A machine's limits (0: none).
struct WatchdogLimits {
    Ticks single;  // one DPC or interrupt service routine
    Ticks total;   // at DISPATCH_LEVEL or above without a break
};
// The limits of a machine whose options give none.
WatchdogLimits DefaultWatchdogLimits();

class DpcWatchdog {
public:
    DpcWatchdog(Scheduler& scheduler, WatchdogLimits limits) : scheduler_(scheduler), limits_(limits) {}

    const WatchdogLimits& Limits() const { return limits_; }

    // A DPC or service routine starts and ends (in the thread that runs it).
    void Started(ExecutionKind kind, const void* routine);
    void Ended(ExecutionKind kind);
    // The DPC queue starts to be drained at `now`, and is empty again (under the dispatcher lock).
    void DrainStarted(Ticks now);
    void DrainEnded();
    // A finished stretch, ISR or DPC of `ticks` (execution_times' note).
    void Executed(ExecutionKind kind, const void* code, LONGLONG ticks);
    // The look at what runs now (the clock's hook).
    void Check();

private:
    struct Running {
        std::atomic<LONGLONG> since{-1};
        std::atomic<const void*> routine{nullptr};
    };
    [[noreturn]] void Single(ExecutionKind kind, const void* routine, LONGLONG ticks);
    [[noreturn]] void Total(const std::string& what, LONGLONG ticks);

    Scheduler& scheduler_;
    const WatchdogLimits limits_;
    Running dpc_, isr_;
    std::atomic<LONGLONG> drainSince_{-1};
};

}  // namespace pf
