/*
 * Runs one simulated machine per process and the DPC queue behind KeInsertQueueDpc and the other
 * Ke routines shown here. The constructor clears process-wide records, builds the pool, memory,
 * port, user-memory, I/O and interrupt parts around one scheduler, and starts a DPC thread last.
 * The queue, the idle and running flags and the flush waiters are all guarded by the scheduler's
 * lock. The DPC thread takes one DPC at a time and runs it at DISPATCH_LEVEL with that lock
 * released. It stops only when Shutdown has set dpcStop_ and the queue is empty.
 */
#include "pf/kernel.h"

#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/execution_times.h"
#include "pf/host_priority.h"
#include "pf/interrupts.h"
#include "pf/io_manager.h"
#include "pf/physical_memory.h"
#include "pf/pool.h"
#include "pf/port_space.h"
#include "pf/service_faults.h"
#include "pf/spin_wait.h"
#include "pf/user_memory.h"

namespace pf {

namespace {
// Points at the running machine and is set and cleared only through SetCurrentKernel.
Kernel* g_kernel = nullptr;
}

Kernel& CurrentKernel() {
    if (!g_kernel) BugCheck(MANUALLY_INITIATED_CRASH, "a kernel routine was called with no machine running");
    return *g_kernel;
}
Kernel* CurrentKernelOrNull() { return g_kernel; }
void SetCurrentKernel(Kernel* kernel) {
    // Clearing to null always succeeds; only installing a kernel while another is live bug-checks.
    if (kernel && g_kernel) BugCheck(MANUALLY_INITIATED_CRASH, "a second machine started in the same process");
    g_kernel = kernel;
}

Kernel::Kernel(const KernelOptions& options) : watchdog_(scheduler_, options.watchdog), scheduler_(options.clock, options.clockTick) {
    ClearServiceFaults();
    ResetExecutionTimes();
    ForgetHoldings();
    InitializeListHead(&dpcQueue_);
    // On each call of the clock hook, the scheduler passes watchdog_ back to it, which runs the
    // watchdog's Check; Shutdown removes the hook first.
    scheduler_.SetClockHook([](void* watchdog) { static_cast<DpcWatchdog*>(watchdog)->Check(); }, &watchdog_);
    pool_ = std::make_unique<PoolTracker>();
    physical_ = std::make_unique<PhysicalMemory>();
    ports_ = std::make_unique<PortSpace>();
    userMemory_ = std::make_unique<UserAddressSpace>();
    io_ = std::make_unique<IoManager>(*this);
    scheduler_.threadStartHook = [this](SimThread* t) {
        userMemory_->ThreadStarted(t);
    };
    scheduler_.threadExitHook = [this](SimThread* t) {
        // At thread exit the I/O manager is told before user memory is released.
        io_->ThreadEnding(t);
        userMemory_->ThreadEnded(t);
    };
    // The creating thread becomes the machine's first thread before any kernel thread starts, so
    // that the clock cannot see every thread idle while the machine is still being built.
    if (!options.attachThreadName.empty()) scheduler_.AttachCurrentThread(options.attachThreadName, false);
    interrupts_ = std::make_unique<InterruptController>(*this);
    // The DPC thread starts only after the attached thread and the interrupt controller exist,
    // since it reads interrupts_ on its first pass.
    dpcThread_ = scheduler_.StartThread("DPC", true, [this] { DpcThreadMain(); });
}

Kernel::~Kernel() { Shutdown(); }

void Kernel::Shutdown() {
    // The destructor calls this again, so a second call must do nothing.
    if (shutDown_) return;
    shutDown_ = true;
    scheduler_.SetClockHook(nullptr, nullptr);
    interrupts_->Stop();
    {
        std::lock_guard lk(scheduler_.Lock());
        // The flag is set under the scheduler lock that the DPC thread checks under; DPCs still
        // queued run before the thread exits.
        dpcStop_ = true;
        scheduler_.Wake(dpcThread_, STATUS_SUCCESS);
    }
}

bool Kernel::InsertDpcLocked(KDPC* dpc, PVOID arg1, PVOID arg2) {
    // A DPC already queued returns false and keeps its earlier arguments.
    if (dpc->Inserted) return false;
    dpc->Inserted = TRUE;
    dpc->SystemArgument1 = arg1;
    dpc->SystemArgument2 = arg2;
    // HighImportance goes to the head, so it runs before every DPC already waiting.
    if (dpc->Importance == HighImportance) InsertHeadList(&dpcQueue_, &dpc->DpcListEntry);
    else InsertTailList(&dpcQueue_, &dpc->DpcListEntry);
    // While an interrupt service routine runs, the wake is deferred; InterruptServiceEndedLocked
    // issues it when servicing ends.
    if (dpcThreadIdle_ && !interrupts_->ServicingLocked()) scheduler_.Wake(dpcThread_, STATUS_SUCCESS);
    return true;
}

void Kernel::InterruptServiceEndedLocked() {
    if (dpcThreadIdle_ && !IsListEmpty(&dpcQueue_)) scheduler_.Wake(dpcThread_, STATUS_SUCCESS);
}

bool Kernel::RemoveDpcLocked(KDPC* dpc) {
    // The DPC thread clears Inserted when it takes a DPC, so removing one that is already running
    // returns false.
    if (!dpc->Inserted) return false;
    RemoveEntryList(&dpc->DpcListEntry);
    dpc->Inserted = FALSE;
    return true;
}

std::vector<const void*> Kernel::QueuedDpcRoutines() {
    std::lock_guard lk(scheduler_.Lock());
    std::vector<const void*> routines;
    // Head to tail, which is the order the DPC thread will run them.
    for (PLIST_ENTRY e = dpcQueue_.Flink; e != &dpcQueue_; e = e->Flink)
        routines.push_back(reinterpret_cast<const void*>(CONTAINING_RECORD(e, KDPC, DpcListEntry)->DeferredRoutine));
    return routines;
}

void Kernel::FlushDpcs() {
    RequireIrqlAtMost(PASSIVE_LEVEL, "KeFlushQueuedDpcs");
    std::unique_lock lk(scheduler_.Lock());
    // Waits until the queue is empty and no DPC is mid-run; the caller re-registers each pass
    // because the DPC thread clears the list when it wakes waiters.
    while (!IsListEmpty(&dpcQueue_) || dpcRunning_) {
        flushWaiters_.push_back(Scheduler::Current());
        scheduler_.Block(lk, "KeFlushQueuedDpcs");
    }
}

void Kernel::DpcThreadMain() {
    RaiseCurrentHostThread(scheduler_, kDpcThreadFifo);  // DPCs come before every thread
    SimThread* self = Scheduler::Current();
    std::unique_lock lk(scheduler_.Lock());
    // From the first DPC taken from a queue until the queue is empty again the processor does not
    // drop below DISPATCH_LEVEL: the watchdog counts that time in all.
    bool draining = false;
    while (true) {
        if (IsListEmpty(&dpcQueue_)) {
            for (SimThread* waiter : flushWaiters_) scheduler_.Wake(waiter, STATUS_SUCCESS);
            flushWaiters_.clear();
            if (dpcStop_) break;
        }
        // Pending DPCs also wait while an interrupt is serviced; draining stays true then, so that
        // time counts towards the same watchdog drain.
        if (IsListEmpty(&dpcQueue_) || interrupts_->ServicingLocked()) {
            if (IsListEmpty(&dpcQueue_) && draining) {
                watchdog_.DrainEnded();
                draining = false;
            }
            dpcThreadIdle_ = true;
            scheduler_.Block(lk, IsListEmpty(&dpcQueue_) ? "the DPC queue (idle)" : "an interrupt service routine to return");
            dpcThreadIdle_ = false;
            continue;
        }
        if (!draining) watchdog_.DrainStarted(scheduler_.NowLocked());
        draining = true;
        KDPC* dpc = CONTAINING_RECORD(RemoveHeadList(&dpcQueue_), KDPC, DpcListEntry);
        // Cleared before the routine runs, so the routine or anyone else may queue it again.
        dpc->Inserted = FALSE;
        // Copied under the lock, because a new insert may overwrite the arguments as soon as
        // Inserted is FALSE.
        PVOID a1 = dpc->SystemArgument1, a2 = dpc->SystemArgument2;
        dpcRunning_ = true;
        // Released so that the routine can call KeInsertQueueDpc and others that take this same
        // lock.
        lk.unlock();
        NoteIrqlCrossing(PASSIVE_LEVEL, DISPATCH_LEVEL);
        self->irql = DISPATCH_LEVEL;
        watchdog_.Started(ExecutionKind::Dpc, reinterpret_cast<const void*>(dpc->DeferredRoutine));
        const LONGLONG started = scheduler_.Now(), spunBefore = SpinWaitTicks();
        dpc->DeferredRoutine(dpc, dpc->DeferredContext, a1, a2);
        // Spin-wait time is taken out of the charge: started at 100, ending at 160 with 10 ticks
        // spun gives 50.
        const LONGLONG ran = scheduler_.Now() - started - (SpinWaitTicks() - spunBefore);
        watchdog_.Ended(ExecutionKind::Dpc);
        NoteExecution(ExecutionKind::Dpc, reinterpret_cast<const void*>(dpc->DeferredRoutine), ran);
        NoteExecution(ExecutionKind::Elevated, reinterpret_cast<const void*>(dpc->DeferredRoutine), ran);
        // A routine must give back DISPATCH_LEVEL with no spin lock held.
        if (self->irql != DISPATCH_LEVEL || self->spinLocksHeld != 0)
            BugCheck(IRQL_NOT_LESS_OR_EQUAL, "a DPC routine returned at another IRQL or holding a spin lock",
                     reinterpret_cast<ULONG_PTR>(dpc->DeferredRoutine), self->irql);
        NoteIrqlCrossing(self->irql, PASSIVE_LEVEL);
        self->irql = PASSIVE_LEVEL;
        lk.lock();
        dpcRunning_ = false;
    }
}

}  // namespace pf

using pf::CurrentKernel;

void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context) {
    dpc->Type = 0x13;
    // MediumImportance queues at the tail, and both system arguments start null.
    dpc->Importance = MediumImportance;
    dpc->Inserted = FALSE;
    dpc->Initialized = TRUE;
    dpc->DeferredRoutine = routine;
    dpc->DeferredContext = context;
    dpc->SystemArgument1 = dpc->SystemArgument2 = nullptr;
}

BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID arg1, PVOID arg2) {
    // Only insertion checks Initialized; removal and importance changes do not.
    if (!dpc->Initialized) pf::BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "KeInsertQueueDpc on an uninitialised DPC");
    auto& kernel = CurrentKernel();
    std::lock_guard lk(kernel.Sched().Lock());
    return kernel.InsertDpcLocked(dpc, arg1, arg2);
}

BOOLEAN KeRemoveQueueDpc(PRKDPC dpc) {
    auto& kernel = CurrentKernel();
    std::lock_guard lk(kernel.Sched().Lock());
    return kernel.RemoveDpcLocked(dpc);
}

void KeFlushQueuedDpcs() { CurrentKernel().FlushDpcs(); }

// Only decides where the next insert puts it, so a DPC already queued keeps its place.
void KeSetImportanceDpc(PRKDPC dpc, KDPC_IMPORTANCE importance) { dpc->Importance = UCHAR(importance); }
