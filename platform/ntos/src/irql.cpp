// IRQL per thread and spin locks. A spin lock is a real lock on its pointer-sized word, taken at
// DISPATCH_LEVEL; the layer counts held locks so that a wait while holding one is caught.
#include <atomic>
#include <thread>

#include "pf/bugcheck.h"
#include "pf/execution_times.h"
#include "pf/host_priority.h"
#include "pf/pool.h"
#include "pf/scheduler.h"
#include "pf/spin_wait.h"
#include "pf/thread.h"

using pf::BugCheck;
using pf::Scheduler;
using pf::SimThread;

namespace {
SimThread& Self(const char* routine) {
    SimThread* t = Scheduler::Current();
    if (!t) BugCheck(MANUALLY_INITIATED_CRASH, std::string(routine) + " called from a host thread");
    return *t;
}
// A held lock's word is its owner's address, with the low bit set when the owner took it at
// DISPATCH_LEVEL (an ordinary spin lock) rather than at a device IRQL (an interrupt's lock): on one
// processor the holder of the first kind can be preempted by an interrupt, the second cannot.
constexpr ULONG_PTR kTakenAtDispatch = 1;
ULONG_PTR OwnerWord(SimThread& t) { return reinterpret_cast<ULONG_PTR>(&t); }
SimThread* Holder(ULONG_PTR word) { return reinterpret_cast<SimThread*>(word & ~ULONG_PTR(7)); }

void SpinUntilTaken(SimThread& t, PKSPIN_LOCK lock, ULONG_PTR value, bool interruptLock) {
    std::atomic_ref<ULONG_PTR> word(*lock);
    const ULONG_PTR seen = word.load(std::memory_order_relaxed);
    if (Holder(seen) == &t)
        BugCheck(SPIN_LOCK_ALREADY_OWNED, "spin lock taken twice by one thread", reinterpret_cast<ULONG_PTR>(lock));
    ULONG_PTR expected = 0;
    if (word.compare_exchange_strong(expected, value, std::memory_order_acquire)) {
        ++t.spinLocksHeld;
        return;
    }
    expected = 0;
    const LONGLONG spinFrom = t.Owner().Now();
    while (!word.compare_exchange_weak(expected, value, std::memory_order_acquire)) {
        // An interrupt whose lock a thread holds at DISPATCH_LEVEL: on one processor the interrupt
        // preempted that thread, and its service routine now spins on a lock that can never be
        // released. Windows hangs there until the DPC watchdog stops it.
        if (interruptLock && (expected & kTakenAtDispatch))
            BugCheck(DPC_WATCHDOG_VIOLATION,
                     "an interrupt service routine waits for its interrupt's spin lock, which thread \"" +
                         Holder(expected)->Name() +
                         "\" holds at DISPATCH_LEVEL: on one processor the interrupt preempted the holder, so the "
                         "lock is never released (a deadlock; take it with KeSynchronizeExecution instead)",
                     0, reinterpret_cast<ULONG_PTR>(lock));
        expected = 0;
        std::this_thread::yield();
    }
    pf::NoteSpinWait(t.Owner().Now() - spinFrom);
    ++t.spinLocksHeld;
}

void ReleaseHeld(SimThread& t, PKSPIN_LOCK lock) {
    std::atomic_ref<ULONG_PTR> word(*lock);
    if (Holder(word.load(std::memory_order_relaxed)) != &t)
        BugCheck(SPIN_LOCK_NOT_OWNED, "spin lock released by a thread that does not hold it",
                 reinterpret_cast<ULONG_PTR>(lock));
    --t.spinLocksHeld;
    word.store(0, std::memory_order_release);
}
}  // namespace

namespace pf {
void AcquireInterruptLock(PKSPIN_LOCK lock) {
    SimThread& t = Self("interrupt spin lock");
    SpinUntilTaken(t, lock, OwnerWord(t), t.irql > DISPATCH_LEVEL);
}
void ReleaseInterruptLock(PKSPIN_LOCK lock) { ReleaseHeld(Self("interrupt spin lock"), lock); }
}  // namespace pf

KIRQL KeGetCurrentIrql() {
    SimThread* t = Scheduler::Current();
    return t ? t->irql : PASSIVE_LEVEL;
}

namespace {
// `caller`: the code that asked for the raise, which the execution times charge with the stretch.
void RaiseIrql(KIRQL newIrql, PKIRQL oldIrql, const void* caller) {
    SimThread& t = Self("KeRaiseIrql");
    if (newIrql < t.irql)
        BugCheck(IRQL_NOT_GREATER_OR_EQUAL, "KeRaiseIrql to a lower IRQL", t.irql, newIrql);
    *oldIrql = t.irql;
    pf::NoteIrqlChange(t.irql, newIrql, caller);
    pf::NoteHostIrql(t, newIrql);
    pf::NoteIrqlCrossing(t.irql, newIrql);
    t.irql = newIrql;
}
}  // namespace

void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql) { RaiseIrql(newIrql, oldIrql, __builtin_return_address(0)); }

void KeLowerIrql(KIRQL newIrql) {
    SimThread& t = Self("KeLowerIrql");
    if (newIrql > t.irql) BugCheck(IRQL_NOT_LESS_OR_EQUAL, "KeLowerIrql to a higher IRQL", t.irql, newIrql);
    pf::NoteIrqlChange(t.irql, newIrql, nullptr);
    pf::NoteIrqlCrossing(t.irql, newIrql);
    t.irql = newIrql;
    pf::NoteHostIrql(t, newIrql);
}

KIRQL KeRaiseIrqlToDpcLevel() {
    KIRQL old;
    RaiseIrql(DISPATCH_LEVEL, &old, __builtin_return_address(0));
    return old;
}

void KeInitializeSpinLock(PKSPIN_LOCK lock) { *lock = 0; }

void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock) {
    SimThread& t = Self("KeAcquireSpinLockAtDpcLevel");
    if (t.irql < DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_GREATER_OR_EQUAL, "spin lock taken below DISPATCH_LEVEL", t.irql);
    // Above DISPATCH_LEVEL only an interrupt's own lock may be taken (by the kernel, for its service
    // routine or KeSynchronizeExecution): an ordinary spin lock there deadlocks against a holder
    // at DISPATCH_LEVEL that the interrupt preempted.
    if (t.irql > DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL,
                 "KeAcquireSpinLockAtDpcLevel called at IRQL " + std::to_string(t.irql) +
                     ", above DISPATCH_LEVEL (an interrupt service routine synchronises through its interrupt's lock)",
                 t.irql, reinterpret_cast<ULONG_PTR>(lock));
    SpinUntilTaken(t, lock, OwnerWord(t) | kTakenAtDispatch, false);
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock) { ReleaseHeld(Self("KeReleaseSpinLockFromDpcLevel"), lock); }

namespace {
void AcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql, const void* caller) {
    SimThread& t = Self("KeAcquireSpinLock");
    if (t.irql > DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "KeAcquireSpinLock above DISPATCH_LEVEL", t.irql);
    RaiseIrql(DISPATCH_LEVEL, oldIrql, caller);
    KeAcquireSpinLockAtDpcLevel(lock);
}
}  // namespace

void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql) { AcquireSpinLock(lock, oldIrql, __builtin_return_address(0)); }

void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql) {
    KeReleaseSpinLockFromDpcLevel(lock);
    KeLowerIrql(newIrql);
}

void KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK lock, PKLOCK_QUEUE_HANDLE handle) {
    handle->Lock = lock;
    AcquireSpinLock(lock, &handle->OldIrql, __builtin_return_address(0));
}

void KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE handle) { KeReleaseSpinLock(handle->Lock, handle->OldIrql); }
