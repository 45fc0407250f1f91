// The kernel of one simulated PC: the scheduler, the DPC queue and its thread, pool, contiguous
// memory, the user address space, the interrupt lines, the I/O port space and the I/O manager's
// object namespace.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pf/dpc_watchdog.h"
#include "pf/scheduler.h"
#include "pf/thread.h"

namespace pf {

class IoManager;
class UserAddressSpace;
class PoolTracker;
class PhysicalMemory;
class InterruptController;
class PortSpace;

struct KernelOptions {
    ClockMode clock = ClockMode::Virtual;
    // The calling thread joins the machine as its first user thread under this name (empty: no).
    std::string attachThreadName = "main";
    // The DPC watchdog's limits (pf/dpc_watchdog.h).
    WatchdogLimits watchdog = DefaultWatchdogLimits();
    // Timers and time-outs on the system clock tick (pf/scheduler.h).
    bool clockTick = ClockTickByDefault();
};

class Kernel {
public:
    explicit Kernel(const KernelOptions& options);
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    Scheduler& Sched() { return scheduler_; }
    IoManager& Io() { return *io_; }
    UserAddressSpace& UserMemory() { return *userMemory_; }
    PoolTracker& Pool() { return *pool_; }
    PhysicalMemory& Physical() { return *physical_; }
    InterruptController& Interrupts() { return *interrupts_; }
    PortSpace& Ports() { return *ports_; }
    DpcWatchdog& Watchdog() { return watchdog_; }

    // DPC queue (guarded by the dispatcher lock); the DPC thread drains it at DISPATCH_LEVEL.
    bool InsertDpcLocked(KDPC* dpc, PVOID arg1, PVOID arg2);
    bool RemoveDpcLocked(KDPC* dpc);
    void FlushDpcs();
    // The routines of the DPCs now queued, in queue order.
    std::vector<const void*> QueuedDpcRoutines();
    // On one processor a DPC never starts while an interrupt service routine runs: the interrupt
    // thread calls this when its pass ends.
    void InterruptServiceEndedLocked();

    // System time of boot, in Windows FILETIME units (100 ns since 1601).
    static constexpr std::int64_t kBootSystemTime = 134'124'768'000'000'000LL;  // 2026-01-01

    // Stops the DPC and interrupt threads; called by the machine at shutdown.
    void Shutdown();

private:
    void DpcThreadMain();

    // Before the scheduler, so that it outlives the clock's thread, which looks through it.
    DpcWatchdog watchdog_;
    Scheduler scheduler_;
    std::unique_ptr<PoolTracker> pool_;
    std::unique_ptr<PhysicalMemory> physical_;
    std::unique_ptr<UserAddressSpace> userMemory_;
    std::unique_ptr<IoManager> io_;
    std::unique_ptr<InterruptController> interrupts_;
    std::unique_ptr<PortSpace> ports_;

    LIST_ENTRY dpcQueue_;
    bool dpcRunning_ = false;
    bool dpcStop_ = false;
    SimThread* dpcThread_ = nullptr;
    bool dpcThreadIdle_ = false;
    std::vector<SimThread*> flushWaiters_;
    bool shutDown_ = false;
};

// The kernel of the machine that is running in this process (one PC per process at a time).
Kernel& CurrentKernel();
Kernel* CurrentKernelOrNull();
void SetCurrentKernel(Kernel* kernel);

}  // namespace pf
