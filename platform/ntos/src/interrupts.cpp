/*
 * Simulates an interrupt controller. Devices raise and drop lines by vector, drivers connect
 * service routines, and one dedicated scheduler thread runs the routines of the first asserted,
 * unmasked line that has any. All controller state is guarded by the scheduler's lock: lines,
 * masks, the connected list, the servicing flag and the waiters. The thread drops that lock only
 * while calling routines, so Disconnect waits for servicing_ to clear before its caller may free
 * the interrupt. A line whose routines claim nothing for kStormLimit passes in a row is masked
 * until it is deasserted or a routine is connected to it.
 */
#include "pf/interrupts.h"

#include <algorithm>

#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/execution_times.h"
#include "pf/host_priority.h"
#include "pf/kernel.h"
#include "pf/pool.h"
#include "pf/spin_wait.h"

namespace pf {

namespace {
// After this many passes in a row in which no routine claimed the asserted line, it is masked.
constexpr ULONG kStormLimit = 1000;
}

// The servicing thread starts at once; ThreadMain takes the scheduler lock itself.
InterruptController::InterruptController(Kernel& kernel) : kernel_(kernel) {
    thread_ = kernel_.Sched().StartThread("interrupt", true, [this] { ThreadMain(); });
}

// The thread checks stop_ only at the top of its loop, so a pass already calling routines finishes
// before the thread exits; the wake releases it from the idle Block.
void InterruptController::Stop() {
    std::lock_guard lk(kernel_.Sched().Lock());
    stop_ = true;
    kernel_.Sched().Wake(thread_, STATUS_SUCCESS);
}

// Only a change of state does anything. Deasserting clears a storm mask so a later assertion is
// serviced again. The thread is woken only when idle, because a busy thread rescans every line on
// its next pass anyway.
void InterruptController::SetLine(ULONG vector, bool asserted) {
    std::lock_guard lk(kernel_.Sched().Lock());
    bool& line = lines_[vector];
    if (line == asserted) return;
    line = asserted;
    if (!asserted) masked_[vector] = false;
    if (asserted && idle_) kernel_.Sched().Wake(thread_, STATUS_SUCCESS);
}

bool InterruptController::LineAsserted(ULONG vector) {
    std::lock_guard lk(kernel_.Sched().Lock());
    return lines_[vector];
}

// Unmasking here gives a newly connected routine a chance even on a line that was masked as a
// storm.
void InterruptController::Connect(PKINTERRUPT interrupt) {
    std::lock_guard lk(kernel_.Sched().Lock());
    interrupt->Connected = TRUE;
    connected_.push_back(interrupt);
    masked_[interrupt->Vector] = false;
    if (lines_[interrupt->Vector] && idle_) kernel_.Sched().Wake(thread_, STATUS_SUCCESS);
}

// Taking the interrupt out of connected_ keeps later passes from choosing it, but a running pass
// may already hold it in its local copy. The loop re-checks after each wake because another pass
// can start before this thread runs again.
void InterruptController::Disconnect(PKINTERRUPT interrupt) {
    std::unique_lock lk(kernel_.Sched().Lock());
    interrupt->Connected = FALSE;
    connected_.erase(std::remove(connected_.begin(), connected_.end(), interrupt), connected_.end());
    // A pass of the interrupt thread may still be inside the routine: wait until it has returned.
    while (servicing_) {
        disconnectWaiters_.push_back(Scheduler::Current());
        kernel_.Sched().Block(lk, "an interrupt service routine to return (disconnect)");
    }
}

ULONG InterruptController::UnclaimedCount(ULONG vector) {
    std::lock_guard lk(kernel_.Sched().Lock());
    return unclaimed_[vector];
}

std::size_t InterruptController::ConnectedCount() {
    std::lock_guard lk(kernel_.Sched().Lock());
    return connected_.size();
}

// Each pass services one vector, then returns to the top to rescan, so a line that stays asserted
// is serviced again on the next pass.
void InterruptController::ThreadMain() {
    RaiseCurrentHostThread(kernel_.Sched(), kInterruptThreadFifo);  // interrupts come before DPCs and threads
    SimThread* self = Scheduler::Current();
    std::unique_lock lk(kernel_.Sched().Lock());
    ULONG unclaimedPasses = 0;
    while (!stop_) {
        ULONG vector = 0;
        std::vector<PKINTERRUPT> routines;
        // Vectors are tried in lines_'s iteration order; the first asserted, unmasked one with at
        // least one connected routine is chosen. A vector with no routines leaves the list empty
        // and the scan moves on.
        for (auto& [v, asserted] : lines_) {
            if (!asserted || masked_[v]) continue;
            for (PKINTERRUPT i : connected_)
                if (i->Vector == v) routines.push_back(i);
            if (!routines.empty()) {
                vector = v;
                break;
            }
        }
        // idle_ tells SetLine and Connect that this thread is blocked and needs a wake.
        if (routines.empty()) {
            idle_ = true;
            kernel_.Sched().Block(lk, "an interrupt (idle)");
            idle_ = false;
            continue;
        }
        // servicing_ is set before unlocking so that Disconnect sees this pass. The lock is
        // released so routines can call kernel functions that take it.
        servicing_ = true;
        lk.unlock();
        bool claimed = false;
        for (PKINTERRUPT i : routines) {
            // Each routine runs at its SynchronizeIrql while holding its ActualLock, the same
            // state KeSynchronizeExecution sets up, so the two never overlap on one lock.
            NoteIrqlCrossing(PASSIVE_LEVEL, i->SynchronizeIrql);
            self->irql = i->SynchronizeIrql;
            AcquireInterruptLock(i->ActualLock);
            kernel_.Watchdog().Started(ExecutionKind::Isr, reinterpret_cast<const void*>(i->ServiceRoutine));
            const LONGLONG started = kernel_.Sched().Now(), spunBefore = SpinWaitTicks();
            if (i->ServiceRoutine(i, i->ServiceContext)) claimed = true;
            // Time spent in spin waits is left out: a routine that took 50 ticks, 20 of them
            // spinning, is recorded as 30.
            const LONGLONG ran = kernel_.Sched().Now() - started - (SpinWaitTicks() - spunBefore);
            kernel_.Watchdog().Ended(ExecutionKind::Isr);
            NoteExecution(ExecutionKind::Isr, reinterpret_cast<const void*>(i->ServiceRoutine), ran);
            NoteExecution(ExecutionKind::Elevated, reinterpret_cast<const void*>(i->ServiceRoutine), ran);
            ReleaseInterruptLock(i->ActualLock);
            NoteIrqlCrossing(self->irql, PASSIVE_LEVEL);
            self->irql = PASSIVE_LEVEL;
        }
        // Every thread blocked in Disconnect is woken once servicing_ is false, whichever
        // interrupt it is removing.
        lk.lock();
        servicing_ = false;
        kernel_.InterruptServiceEndedLocked();
        for (SimThread* waiter : disconnectWaiters_) kernel_.Sched().Wake(waiter, STATUS_SUCCESS);
        disconnectWaiters_.clear();
        // unclaimedPasses is one counter for the thread, not one per vector, and any claim resets
        // it. On the 1000th unclaimed pass in a row, the vector of that pass is counted in
        // unclaimed_ and masked.
        if (claimed) {
            unclaimedPasses = 0;
        } else if (++unclaimedPasses >= kStormLimit) {
            ++unclaimed_[vector];
            masked_[vector] = true;
            unclaimedPasses = 0;
        }
    }
}

}  // namespace pf

// Taking the max means the IRQL is only ever raised here, never lowered below the caller's.
// Holding the interrupt's lock keeps the routine from running alongside that interrupt's service
// routine.
BOOLEAN KeSynchronizeExecution(PKINTERRUPT interrupt, PKSYNCHRONIZE_ROUTINE routine, PVOID context) {
    KIRQL old;
    KeRaiseIrql(std::max(KeGetCurrentIrql(), interrupt->SynchronizeIrql), &old);
    pf::AcquireInterruptLock(interrupt->ActualLock);
    BOOLEAN result = routine(context);
    pf::ReleaseInterruptLock(interrupt->ActualLock);
    KeLowerIrql(old);
    return result;
}

// The caller's spin lock is used when one is given; otherwise the interrupt's own embedded lock is
// used. The unnamed parameters are ignored. share is stored, but Connect does not check it. The
// interrupt is recorded as held, so unloading its driver while it is still connected is reported.
NTSTATUS IoConnectInterrupt(PKINTERRUPT* out, PKSERVICE_ROUTINE routine, PVOID context, PKSPIN_LOCK spinLock,
                            ULONG vector, KIRQL irql, KIRQL synchronizeIrql, ULONG, BOOLEAN share, ULONG_PTR,
                            BOOLEAN) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoConnectInterrupt");
    auto* interrupt = new KINTERRUPT{};
    interrupt->ServiceRoutine = routine;
    interrupt->ServiceContext = context;
    interrupt->ActualLock = spinLock ? spinLock : &interrupt->SpinLock;
    interrupt->Vector = vector;
    interrupt->Irql = irql;
    // A synchronize IRQL of DISPATCH_LEVEL or lower becomes DISPATCH_LEVEL + 3; a higher one is
    // kept as given.
    interrupt->SynchronizeIrql = synchronizeIrql > DISPATCH_LEVEL ? synchronizeIrql : KIRQL(DISPATCH_LEVEL + 3);
    interrupt->ShareVector = share;
    pf::CurrentKernel().Interrupts().Connect(interrupt);
    pf::NoteHeld(pf::Holding::Interrupt, pf::KeyOf(interrupt), reinterpret_cast<const void*>(routine),
                 "an interrupt still connected (vector " + std::to_string(vector) + ", its service routine at " +
                     pf::KeyOf(reinterpret_cast<const void*>(routine)) + ")");
    *out = interrupt;
    return STATUS_SUCCESS;
}

// Disconnect returns only after no pass is inside the routine, so the delete that follows cannot
// free an interrupt that is still being serviced.
void IoDisconnectInterrupt(PKINTERRUPT interrupt) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoDisconnectInterrupt");
    pf::CurrentKernel().Interrupts().Disconnect(interrupt);
    pf::NoteGiven(pf::Holding::Interrupt, pf::KeyOf(interrupt));
    delete interrupt;
}
