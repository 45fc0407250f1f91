// Kernel timers: armed as deadlines of the machine clock, expiring on the first clock tick at or
// after their due time; on expiry the timer is signalled, its waiters wake and its DPC is queued
// with the tick's system time; a periodic timer re-arms itself a period after its last due time.
#include "pf/bugcheck.h"
#include "pf/dispatcher.h"
#include "pf/driver_leftovers.h"
#include "pf/kernel.h"

namespace {

// Declared ahead so that ExpireLocked can re-arm a periodic timer while ArmLocked's callback calls
// ExpireLocked; both run with the scheduler lock held.
void ArmLocked(pf::Kernel& kernel, PKTIMER timer, pf::Ticks due);

// Runs from the tick callback under the scheduler lock. ScheduledEntry is cleared first because
// that entry has just fired. The timer is signalled before its waiters are woken so that they see
// it set. Re-arming comes last, so a periodic timer's new entry replaces the cleared one.
void ExpireLocked(pf::Kernel& kernel, PKTIMER timer, pf::Ticks due) {
    timer->ScheduledEntry = 0;
    // Only a one-shot timer is recorded as let go here; a periodic timer stays held until
    // KeCancelTimer.
    if (timer->Period <= 0) pf::NoteGiven(pf::Holding::Timer, pf::KeyOf(timer));
    timer->Header.Inserted = FALSE;
    timer->Header.SignalState = 1;
    pf::WakeWaitersLocked(kernel.Sched(), &timer->Header);
    if (timer->Dpc) {
        LARGE_INTEGER systemTime;
        // The tick's system time is split into two pointer-sized values: the low 32 bits become
        // the DPC's first system argument and the high 32 bits its second.
        systemTime.QuadPart = pf::Kernel::kBootSystemTime + kernel.Sched().NextTickLocked(due);
        kernel.InsertDpcLocked(timer->Dpc, reinterpret_cast<PVOID>(ULONG_PTR(systemTime.LowPart)),
                               reinterpret_cast<PVOID>(ULONG_PTR(ULONG(systemTime.HighPart))));
    }
    // Period is in milliseconds and counts from the previous due time, not from the tick that
    // fired. With a 10 ms period on a 15.625 ms tick, the due times run 10, 20, 30 ms and do not
    // drift.
    if (timer->Period > 0) ArmLocked(kernel, timer, due + pf::Ticks(timer->Period) * pf::kTicksPerMs);
}

// The scheduler's handle is kept in ScheduledEntry so that SetTimer and KeCancelTimer can cancel
// it. The lambda captures due by value, so each expiry re-arms from its own deadline.
void ArmLocked(pf::Kernel& kernel, PKTIMER timer, pf::Ticks due) {
    timer->DueTime.QuadPart = ULONGLONG(due);
    timer->Header.Inserted = TRUE;
    timer->ScheduledEntry = kernel.Sched().ScheduleOnTickLocked(
        due, [&kernel, timer, due](std::unique_lock<std::mutex>&) { ExpireLocked(kernel, timer, due); });
}

}  // namespace

// Every field is reset; any type other than NotificationTimer gets the synchronization dispatcher
// type.
void KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type) {
    timer->Header.Type = type == NotificationTimer ? DispatcherTimerNotification : DispatcherTimerSynchronization;
    timer->Header.SignalState = 0;
    timer->Header.Inserted = FALSE;
    InitializeListHead(&timer->Header.WaitListHead);
    timer->DueTime.QuadPart = 0;
    timer->Dpc = nullptr;
    timer->Period = 0;
    timer->ScheduledEntry = 0;
}

void KeInitializeTimer(PKTIMER timer) { KeInitializeTimerEx(timer, NotificationTimer); }

namespace {
// Shared by KeSetTimer and KeSetTimerEx; caller is the return address of the public entry point.
// Any pending entry is cancelled before re-arming, so a timer has at most one scheduled expiry.
// SignalState is cleared, so a timer that already fired reads as unsignalled again.
BOOLEAN SetTimer(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc, const void* caller) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeSetTimerEx");
    auto& kernel = pf::CurrentKernel();
    std::lock_guard lk(kernel.Sched().Lock());
    BOOLEAN wasArmed = timer->Header.Inserted;
    if (timer->ScheduledEntry) kernel.Sched().CancelLocked(timer->ScheduledEntry);
    timer->ScheduledEntry = 0;
    timer->Header.SignalState = 0;
    timer->Dpc = dpc;
    timer->Period = period;
    ArmLocked(kernel, timer, pf::DueTimeToTicks(kernel.Sched(), dueTime.QuadPart));
    // The timer belongs to the code its DPC runs, or else to the code that set it.
    pf::NoteHeld(pf::Holding::Timer, pf::KeyOf(timer),
                 dpc ? reinterpret_cast<const void*>(dpc->DeferredRoutine) : caller,
                 std::string(period > 0 ? "a periodic timer" : "a timer") + " still set" +
                     (dpc ? " (its DPC routine at " + pf::KeyOf(reinterpret_cast<const void*>(dpc->DeferredRoutine)) + ")"
                          : std::string()));
    // TRUE when the timer was still pending before this call, not whether it had fired.
    return wasArmed;
}
}  // namespace

BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc) {
    return SetTimer(timer, dueTime, period, dpc, __builtin_return_address(0));
}

// A period of 0 makes the timer one-shot.
BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc) {
    return SetTimer(timer, dueTime, 0, dpc, __builtin_return_address(0));
}

// Cancelling leaves SignalState as it is and notes the timer as let go even if it was not pending.
BOOLEAN KeCancelTimer(PKTIMER timer) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeCancelTimer");
    auto& kernel = pf::CurrentKernel();
    std::lock_guard lk(kernel.Sched().Lock());
    BOOLEAN wasArmed = timer->Header.Inserted;
    if (timer->ScheduledEntry) kernel.Sched().CancelLocked(timer->ScheduledEntry);
    timer->ScheduledEntry = 0;
    timer->Header.Inserted = FALSE;
    pf::NoteGiven(pf::Holding::Timer, pf::KeyOf(timer));
    return wasArmed;
}

BOOLEAN KeReadStateTimer(PKTIMER timer) {
    std::lock_guard lk(pf::CurrentKernel().Sched().Lock());
    // Read under the scheduler lock so that the read cannot interleave with ExpireLocked.
    return timer->Header.SignalState > 0;
}
