// One simulated thread: the KTHREAD that kernel code sees, plus the scheduler's and I/O manager's
// per-thread state.
#pragma once

#include <condition_variable>
#include <string>

#include <sys/types.h>

#include "ntos/ke.h"
#include "pf/host_priority.h"

struct KTHREAD {
    DISPATCHER_HEADER Header;  // signalled when the thread has ended
};

namespace pf {

class Scheduler;

// A wait block links a waiting thread into one dispatcher object's wait list.
struct WaitBlock {
    LIST_ENTRY WaitListEntry;
    SimThread* Thread;
    DISPATCHER_HEADER* Object;
    USHORT WaitKey;
};

class SimThread : public KTHREAD {
public:
    SimThread(Scheduler& scheduler, std::string name, bool kernelMode);

    const std::string& Name() const { return name_; }
    bool IsKernelMode() const { return kernelMode_; }
    Scheduler& Owner() const { return scheduler_; }

    // Scheduler state, guarded by the dispatcher lock.
    bool waiting = false;
    bool ended = false;
    NTSTATUS wakeStatus = STATUS_SUCCESS;
    std::string waitDescription;
    std::uint64_t timeoutEntry = 0;
    std::condition_variable wakeup;

    // Kernel state of the running thread (touched only by the thread itself).
    KIRQL irql = PASSIVE_LEVEL;
    int spinLocksHeld = 0;
    KPRIORITY priority = 8;
    // The host thread's id (0 until it runs) and the host scheduling its priority got, guarded by
    // the dispatcher lock (pf/host_priority.h).
    pid_t hostTid = 0;
    HostScheduling hostScheduling;
    // Raised IRQL on the real-time clock (touched only by the thread itself): the host scheduling
    // the thread had before it first went to DISPATCH_LEVEL or above, and the FIFO priority it runs
    // at meanwhile (pf/host_priority.h, NoteHostIrql).
    bool irqlBoosted = false;
    int boostBasePolicy = 0;
    int boostBasePriority = 0;
    int boostFifo = 0;
    KPROCESSOR_MODE previousMode;

    // Wait blocks of the current multi-object wait.
    WaitBlock waitBlocks[MAXIMUM_WAIT_OBJECTS];
    ULONG waitCount = 0;
    WAIT_TYPE waitType = WaitAny;

    // IRPs this thread issued that have not completed yet (linked through Irp->ThreadListEntry).
    LIST_ENTRY irpList;
    bool ioWaiting = false;  // waits for some of its requests to complete (cancel, rundown)

    // The host thread's stack, a user-mode range for threads of user programs.
    ULONG_PTR stackLow = 0;
    ULONG_PTR stackHigh = 0;

private:
    Scheduler& scheduler_;
    std::string name_;
    bool kernelMode_;
};

}  // namespace pf
