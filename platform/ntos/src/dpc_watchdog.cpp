#include "pf/dpc_watchdog.h"

#include <cstdio>
#include <string>

#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/spin_wait.h"

namespace pf {
namespace {

std::string Milliseconds(LONGLONG ticks) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", double(ticks) / double(kTicksPerMs));
    return text;
}

// Windows gives the watchdog's figures in clock ticks, begun ones counted.
ULONG_PTR ClockTicks(LONGLONG ticks) {
    return ULONG_PTR((ticks + Scheduler::kMaximumIncrement - 1) / Scheduler::kMaximumIncrement);
}

const char* KindName(ExecutionKind kind) {
    return kind == ExecutionKind::Isr ? "interrupt service routine" : "DPC routine";
}

// The watchdog and the kind of the routine the calling thread runs (none: null).
thread_local DpcWatchdog* t_watchdog = nullptr;
thread_local ExecutionKind t_kind = ExecutionKind::Dpc;
// Its start, and for a DPC the start of the queue's drain, which a spin for a lock moves on.
thread_local std::atomic<LONGLONG>* t_since = nullptr;
thread_local std::atomic<LONGLONG>* t_drain = nullptr;

}  // namespace

// None yet: on the virtual clock another thread's stall moves the clock while a routine runs on
// the host beside it, which the one processor would not let happen, so a routine's time there is
// not yet its own.
WatchdogLimits DefaultWatchdogLimits() { return {0, 0}; }

void DpcWatchdog::Started(ExecutionKind kind, const void* routine) {
    Running& r = kind == ExecutionKind::Isr ? isr_ : dpc_;
    r.routine.store(routine);
    r.since.store(scheduler_.Now());
    t_watchdog = this;
    t_kind = kind;
    t_since = &r.since;
    t_drain = kind == ExecutionKind::Dpc ? &drainSince_ : nullptr;
}

void DpcWatchdog::Ended(ExecutionKind kind) {
    Running& r = kind == ExecutionKind::Isr ? isr_ : dpc_;
    r.since.store(-1);
    t_watchdog = nullptr;
    t_since = t_drain = nullptr;
}

void CreditSpinWaitToRoutine(LONGLONG ticks) {
    if (t_since && t_since->load() >= 0) t_since->fetch_add(ticks);
    if (t_drain && t_drain->load() >= 0) t_drain->fetch_add(ticks);
}

void DpcWatchdog::DrainStarted(Ticks now) { drainSince_.store(now); }

void DpcWatchdog::DrainEnded() { drainSince_.store(-1); }

void DpcWatchdog::Executed(ExecutionKind kind, const void* code, LONGLONG ticks) {
    if (kind == ExecutionKind::Elevated) {
        if (limits_.total > 0 && ticks > limits_.total)
            Total("code of " + DriverOfCode(code) + " at " + KeyOf(code) + " held the IRQL at DISPATCH_LEVEL or above for " +
                      Milliseconds(ticks),
                  ticks);
        return;
    }
    if (limits_.single > 0 && ticks > limits_.single) Single(kind, code, ticks);
    Check();
}

void DpcWatchdog::Check() {
    const LONGLONG now = scheduler_.Now();
    // A machine's thread looks at what it runs itself: another thread's routine did not run on the
    // one processor while this thread's stall moved the clock. The real-time clock's thread, which
    // is none of the machine's, looks at every routine.
    const bool all = Scheduler::Current() == nullptr;
    const bool own = t_watchdog == this;
    for (ExecutionKind kind : {ExecutionKind::Dpc, ExecutionKind::Isr}) {
        if (!all && !(own && t_kind == kind)) continue;
        const Running& r = kind == ExecutionKind::Isr ? isr_ : dpc_;
        const LONGLONG since = r.since.load();
        if (since >= 0 && limits_.single > 0 && now - since > limits_.single) Single(kind, r.routine.load(), now - since);
    }
    const LONGLONG drain = all || (own && t_kind == ExecutionKind::Dpc) ? drainSince_.load() : -1;
    if (drain >= 0 && limits_.total > 0 && now - drain > limits_.total)
        Total("DPCs ran one after another for " + Milliseconds(now - drain) + " without a thread running in between", now - drain);
    const LONGLONG elevated = CurrentElevatedTicks();
    if (limits_.total > 0 && elevated > limits_.total)
        Total("the running thread has been at DISPATCH_LEVEL or above for " + Milliseconds(elevated), elevated);
}

void DpcWatchdog::Single(ExecutionKind kind, const void* routine, LONGLONG ticks) {
    BugCheck(DPC_WATCHDOG_VIOLATION,
             std::string("the ") + KindName(kind) + " at " + KeyOf(routine) + " (" + DriverOfCode(routine) + ") ran for " +
                 Milliseconds(ticks) + ", longer than the machine's limit of " + Milliseconds(limits_.single) +
                 " for one DPC or interrupt service routine",
             0, ClockTicks(ticks), ClockTicks(limits_.single));
}

void DpcWatchdog::Total(const std::string& what, LONGLONG) {
    BugCheck(DPC_WATCHDOG_VIOLATION,
             "the processor stayed at DISPATCH_LEVEL or above longer than the machine's limit of " +
                 Milliseconds(limits_.total) + " in all: " + what,
             1, ClockTicks(limits_.total));
}

}  // namespace pf
