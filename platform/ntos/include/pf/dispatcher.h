// Dispatcher objects under the dispatcher lock: signal state, satisfying waits, waking waiters.
#pragma once

#include <string>

#include "pf/scheduler.h"
#include "pf/thread.h"

namespace pf {

bool IsSignaledFor(const DISPATCHER_HEADER* object, const SimThread* thread);
// Takes what a satisfied wait takes: a synchronization event or timer resets, a semaphore counts
// down, a mutex becomes owned by the thread.
void ConsumeLocked(DISPATCHER_HEADER* object, SimThread* thread);
// The number of mutexes `thread` owns (lock held); the release of the last recursion of one.
int OwnedMutexCountLocked(const SimThread* thread);
void MutexReleasedLocked(const SimThread* thread);
// After an object became signalled: wakes the waiters it satisfies, in wait-list order.
void WakeWaitersLocked(Scheduler& scheduler, DISPATCHER_HEADER* object);

// Waits on `count` dispatcher objects (wait-any or wait-all) with an optional relative or absolute
// time-out in Windows form (negative relative, positive absolute system time, null forever).
// Returns STATUS_WAIT_0 + index, STATUS_TIMEOUT, or STATUS_ABANDONED_WAIT_0 + index.
NTSTATUS WaitForObjects(ULONG count, DISPATCHER_HEADER* const* objects, WAIT_TYPE type, const LONGLONG* timeout,
                        const std::string& what);

// Converts a Windows due time (negative relative, positive absolute system time) to machine ticks.
Ticks DueTimeToTicks(Scheduler& scheduler, LONGLONG dueTime);

}  // namespace pf
