/*
 * Implements events, mutexes and semaphores, and waits on them, over the simulated scheduler. All
 * changes to these objects happen under the scheduler's lock. A wait first tries to finish at
 * once; failing that, it links one wait block per object into each object's wait list and blocks.
 * The thread then unlinks those blocks itself once it resumes. Setting or releasing an object
 * raises its SignalState and calls WakeWaitersLocked, which consumes the object for each waiter it
 * can satisfy and wakes that waiter. A table shared by all threads counts the mutexes each thread
 * owns.
 */
#include "pf/dispatcher.h"

#include <unordered_map>

#include "ntos/seh.h"
#include "pf/bugcheck.h"
#include "pf/kernel.h"

namespace pf {

// A negative value is relative: -10 gives now + 10. A non-negative one is absolute; it is moved to
// the tick scale by subtracting kBootSystemTime, and clamped to now so a past deadline expires at
// once.
Ticks DueTimeToTicks(Scheduler& scheduler, LONGLONG dueTime) {
    const Ticks now = scheduler.NowLocked();
    if (dueTime < 0) return now - dueTime;
    const Ticks absolute = dueTime - Kernel::kBootSystemTime;
    return absolute < now ? now : absolute;
}

namespace {
// The mutexes each thread owns, counted by the dispatcher lock: a thread may not end, nor return
// to user mode, while it owns one.
std::unordered_map<const SimThread*, int>& OwnedMutexes() {
    // Thread to number of mutexes it owns; only touched under the scheduler's lock.
    static std::unordered_map<const SimThread*, int> owned;
    return owned;
}
}  // namespace

int OwnedMutexCountLocked(const SimThread* thread) {
    auto it = OwnedMutexes().find(thread);
    // A thread missing from the table owns none.
    return it == OwnedMutexes().end() ? 0 : it->second;
}

void MutexReleasedLocked(const SimThread* thread) {
    auto it = OwnedMutexes().find(thread);
    // The entry is erased at zero, so the table holds only threads that still own a mutex.
    if (it != OwnedMutexes().end() && --it->second == 0) OwnedMutexes().erase(it);
}

bool IsSignaledFor(const DISPATCHER_HEADER* object, const SimThread* thread) {
    if (object->Type == DispatcherMutant) {
        auto* mutex = reinterpret_cast<const KMUTEX*>(object);
        // The owner sees its mutex as signaled even at SignalState 0 or below, which lets it
        // acquire the mutex again.
        return object->SignalState > 0 || mutex->OwnerThread == thread;
    }
    return object->SignalState > 0;
}

// Synchronization events and timers drop to 0, so one waiter gets each signal; a semaphore loses
// one count; a mutex goes one lower and records its owner.
void ConsumeLocked(DISPATCHER_HEADER* object, SimThread* thread) {
    switch (object->Type) {
    case DispatcherEventSynchronization:
    case DispatcherTimerSynchronization:
        object->SignalState = 0;
        break;
    case DispatcherSemaphore:
        --object->SignalState;
        break;
    case DispatcherMutant: {
        auto* mutex = reinterpret_cast<KMUTEX*>(object);
        // A free mutex going 1 to 0 adds one to the owner's count; the owner taking it again, 0 to
        // -1, does not, so the count is per mutex held.
        if (object->SignalState-- == 1) ++OwnedMutexes()[thread];
        mutex->OwnerThread = thread;
        break;
    }
    default:
        break;  // notification events, notification timers and threads stay signalled
    }
}

void WakeWaitersLocked(Scheduler& scheduler, DISPATCHER_HEADER* object) {
    for (PLIST_ENTRY e = object->WaitListHead.Flink; e != &object->WaitListHead;) {
        auto* block = CONTAINING_RECORD(e, WaitBlock, WaitListEntry);
        // The next entry is taken before this waiter is woken.
        e = e->Flink;
        SimThread* waiter = block->Thread;
        // Skips a thread that is no longer waiting, whose blocks are still linked until it resumes
        // and removes them.
        if (!waiter->waiting) continue;
        // The walk ends at the first waiter the object is not signaled for. A consumed
        // synchronization event therefore wakes one waiter, and a semaphore wakes as many waiters
        // as it has counts.
        if (!IsSignaledFor(object, waiter)) break;
        if (waiter->waitType == WaitAny) {
            ConsumeLocked(object, waiter);
            // The wait key is the object's index in the waiter's array, so the waiter sees
            // STATUS_WAIT_0 plus that index.
            scheduler.Wake(waiter, STATUS_WAIT_0 + block->WaitKey);
        } else {
            bool all = true;
            for (ULONG i = 0; i < waiter->waitCount; ++i)
                if (!IsSignaledFor(waiter->waitBlocks[i].Object, waiter)) all = false;
            // A WaitAll waiter with any object still unsignaled stays blocked, and the walk goes
            // on to later waiters.
            if (!all) continue;
            for (ULONG i = 0; i < waiter->waitCount; ++i) ConsumeLocked(waiter->waitBlocks[i].Object, waiter);
            scheduler.Wake(waiter, STATUS_WAIT_0);
        }
    }
}

NTSTATUS WaitForObjects(ULONG count, DISPATCHER_HEADER* const* objects, WAIT_TYPE type, const LONGLONG* timeout,
                        const std::string& what) {
    // Zero objects or more than MAXIMUM_WAIT_OBJECTS bug-checks; a zero timeout is a poll allowed
    // up to DISPATCH_LEVEL, any other wait must be allowed to block.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "wait on " + std::to_string(count) + " objects");
    if (!timeout || *timeout != 0) RequireMayWait(what.c_str());
    else RequireIrqlAtMost(DISPATCH_LEVEL, what.c_str());

    Scheduler& scheduler = CurrentKernel().Sched();
    SimThread* self = Scheduler::Current();
    std::unique_lock lk(scheduler.Lock());
    if (type == WaitAny) {
        // WaitAny takes the first signaled object in array order.
        for (ULONG i = 0; i < count; ++i) {
            if (IsSignaledFor(objects[i], self)) {
                ConsumeLocked(objects[i], self);
                return STATUS_WAIT_0 + NTSTATUS(i);
            }
        }
    } else {
        bool all = true;
        for (ULONG i = 0; i < count; ++i)
            if (!IsSignaledFor(objects[i], self)) all = false;
        if (all) {
            for (ULONG i = 0; i < count; ++i) ConsumeLocked(objects[i], self);
            return STATUS_WAIT_0;
        }
    }
    // A poll that could not be satisfied returns at once, before any wait block is linked.
    if (timeout && *timeout == 0) return STATUS_TIMEOUT;

    self->waitCount = count;
    self->waitType = type;
    for (ULONG i = 0; i < count; ++i) {
        WaitBlock& block = self->waitBlocks[i];
        block.Thread = self;
        block.Object = objects[i];
        // The wait key is the object's index, later added to STATUS_WAIT_0 by WakeWaitersLocked.
        block.WaitKey = USHORT(i);
        InsertTailList(&objects[i]->WaitListHead, &block.WaitListEntry);
    }
    // With no timeout, -1 is passed as the deadline.
    const Ticks deadline = timeout ? DueTimeToTicks(scheduler, *timeout) : -1;
    NTSTATUS status = scheduler.Block(lk, what, deadline, true);
    // Blocks are unlinked from every object whether the thread was woken or its deadline passed,
    // so no wait list keeps pointing at this thread's blocks.
    for (ULONG i = 0; i < count; ++i) RemoveEntryList(&self->waitBlocks[i].WaitListEntry);
    self->waitCount = 0;
    return status;
}

}  // namespace pf

using pf::CurrentKernel;

namespace {
std::string ObjectWaitName(const DISPATCHER_HEADER* h) {
    switch (h->Type) {
    case DispatcherEventNotification:
    case DispatcherEventSynchronization: return "event";
    case DispatcherMutant: return "mutex";
    case DispatcherSemaphore: return "semaphore";
    // A thread's dispatcher header is its KTHREAD, which is read as a SimThread to get the name.
    case DispatcherThread: return "thread " + static_cast<const pf::SimThread*>(reinterpret_cast<const KTHREAD*>(h))->Name();
    default: return "timer";
    }
}
char HexDigit(unsigned v) { return "0123456789abcdef"[v & 15]; }
std::string Address(const void* p) {
    std::string s = "0x";
    auto v = reinterpret_cast<ULONG_PTR>(p);
    // Shifts from 44 down to 0 give 12 hex digits, the low 48 bits of the address.
    for (int shift = 44; shift >= 0; shift -= 4) s += HexDigit(unsigned(v >> shift));
    return s;
}
}  // namespace

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state) {
    // Any type other than NotificationEvent makes a synchronization event.
    event->Header.Type = type == NotificationEvent ? DispatcherEventNotification : DispatcherEventSynchronization;
    event->Header.SignalState = state ? 1 : 0;
    InitializeListHead(&event->Header.WaitListHead);
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY, BOOLEAN) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeSetEvent");
    auto& scheduler = CurrentKernel().Sched();
    std::lock_guard lk(scheduler.Lock());
    // Returns the earlier state; waiters are woken while the lock is still held.
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 1;
    pf::WakeWaitersLocked(scheduler, &event->Header);
    return previous;
}

LONG KeResetEvent(PRKEVENT event) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeResetEvent");
    auto& scheduler = CurrentKernel().Sched();
    std::lock_guard lk(scheduler.Lock());
    LONG previous = event->Header.SignalState;
    // Resetting signals nobody, so no waiter is looked at.
    event->Header.SignalState = 0;
    return previous;
}

void KeClearEvent(PRKEVENT event) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeClearEvent");
    std::lock_guard lk(CurrentKernel().Sched().Lock());
    event->Header.SignalState = 0;
}

LONG KeReadStateEvent(PRKEVENT event) {
    std::lock_guard lk(CurrentKernel().Sched().Lock());
    return event->Header.SignalState;
}

void KeInitializeMutex(PKMUTEX mutex, ULONG) {
    mutex->Header.Type = DispatcherMutant;
    mutex->Header.SignalState = 1;
    InitializeListHead(&mutex->Header.WaitListHead);
    mutex->OwnerThread = nullptr;
    mutex->Abandoned = FALSE;
}

LONG KeReleaseMutex(PKMUTEX mutex, BOOLEAN) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeReleaseMutex");
    auto& scheduler = CurrentKernel().Sched();
    std::lock_guard lk(scheduler.Lock());
    // Only the owner may release; any other thread bug-checks the machine.
    if (mutex->OwnerThread != pf::Scheduler::Current())
        pf::BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                     "KeReleaseMutex by a thread that does not own the mutex " + Address(mutex));
    LONG previous = mutex->Header.SignalState;
    // Ownership ends only when the count climbs back to 1: a mutex taken twice sits at -1, the
    // first release leaves it at 0 and still owned, and the second frees it and wakes waiters.
    if (++mutex->Header.SignalState == 1) {
        pf::MutexReleasedLocked(static_cast<pf::SimThread*>(mutex->OwnerThread));
        mutex->OwnerThread = nullptr;
        pf::WakeWaitersLocked(scheduler, &mutex->Header);
    }
    return previous;
}

LONG KeReadStateMutex(PKMUTEX mutex) {
    std::lock_guard lk(CurrentKernel().Sched().Lock());
    return mutex->Header.SignalState;
}

void KeInitializeSemaphore(PKSEMAPHORE semaphore, LONG count, LONG limit) {
    semaphore->Header.Type = DispatcherSemaphore;
    semaphore->Header.SignalState = count;
    semaphore->Limit = limit;
    InitializeListHead(&semaphore->Header.WaitListHead);
}

LONG KeReleaseSemaphore(PKSEMAPHORE semaphore, KPRIORITY, LONG adjustment, BOOLEAN) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "KeReleaseSemaphore");
    auto& scheduler = CurrentKernel().Sched();
    std::lock_guard lk(scheduler.Lock());
    LONG previous = semaphore->Header.SignalState;
    // A non-positive adjustment, or one that takes the count past Limit, raises before anything
    // changes: limit 2, count 1, adjustment 2 gives 3 and raises.
    if (adjustment <= 0 || previous + adjustment > semaphore->Limit) pf::RaiseStatus(STATUS_SEMAPHORE_LIMIT_EXCEEDED);
    semaphore->Header.SignalState += adjustment;
    pf::WakeWaitersLocked(scheduler, &semaphore->Header);
    return previous;
}

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER timeout) {
    auto* header = static_cast<DISPATCHER_HEADER*>(object);
    // A null timeout means wait with no deadline; the value is copied because WaitForObjects takes
    // a LONGLONG pointer.
    LONGLONG t = timeout ? timeout->QuadPart : 0;
    return pf::WaitForObjects(1, &header, WaitAny, timeout ? &t : nullptr,
                              "KeWaitForSingleObject(" + ObjectWaitName(header) + " " + Address(object) + ")");
}

NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID objects[], WAIT_TYPE type, KWAIT_REASON, KPROCESSOR_MODE,
                                  BOOLEAN, PLARGE_INTEGER timeout, PVOID) {
    DISPATCHER_HEADER* headers[MAXIMUM_WAIT_OBJECTS];
    // A count above the maximum becomes maximum + 1, so WaitForObjects still bug-checks it while
    // the copy loop stays inside headers.
    if (count > MAXIMUM_WAIT_OBJECTS) count = MAXIMUM_WAIT_OBJECTS + 1;
    for (ULONG i = 0; i < count && i < MAXIMUM_WAIT_OBJECTS; ++i) headers[i] = static_cast<DISPATCHER_HEADER*>(objects[i]);
    LONGLONG t = timeout ? timeout->QuadPart : 0;
    return pf::WaitForObjects(count, headers, type, timeout ? &t : nullptr,
                              "KeWaitForMultipleObjects(" + std::to_string(count) + " objects)");
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER interval) {
    pf::RequireMayWait("KeDelayExecutionThread");
    auto& scheduler = CurrentKernel().Sched();
    std::unique_lock lk(scheduler.Lock());
    // interval must not be null; the thread blocks on no object until the deadline, and the result
    // is always STATUS_SUCCESS.
    const pf::Ticks deadline = pf::DueTimeToTicks(scheduler, interval->QuadPart);
    scheduler.Block(lk, "KeDelayExecutionThread", deadline, true);
    return STATUS_SUCCESS;
}
