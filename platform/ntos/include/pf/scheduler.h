// The machine clock and the scheduler of simulated threads.
//
// Every simulated thread is a host thread registered here. A thread that waits through the layer
// blocks in `Block`; when no registered thread can run, the virtual clock jumps to the next deadline
// and fires what is due (thread time-outs, kernel timers, the card's sample clock). With no deadline
// left, every thread waits for something that can never come: that is a deadlock, reported with each
// thread's wait. In real-time mode a clock thread fires deadlines when the host's monotonic clock
// reaches them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ntdef.h"
#include "ntstatus.h"

namespace pf {

enum class ClockMode { Virtual, RealTime };

class SimThread;
class HostCpuKeeper;

// Time is counted in 100 ns units since the machine booted.
using Ticks = std::int64_t;
inline constexpr Ticks kTicksPerMs = 10'000;
inline constexpr Ticks kTicksPerSecond = 10'000'000;

// Whether a machine's timers and time-outs are on the system clock tick unless its options say.
bool ClockTickByDefault();

class Scheduler {
public:
    // A deadline's action runs with the dispatcher lock held; it may unlock and relock it.
    using Action = std::function<void(std::unique_lock<std::mutex>&)>;

    // `clockTick` false: timers and time-outs expire at their due time and the time code reads is
    // the clock's own (a machine without the tick, for code that needs to be shown without it).
    explicit Scheduler(ClockMode mode, bool clockTick);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    ClockMode Mode() const { return mode_; }
    Ticks Now();
    Ticks NowLocked() const;

    // The dispatcher lock: guards every dispatcher object, wait list, timer and the DPC queue.
    std::mutex& Lock() { return lock_; }

    // Registers the calling host thread as a simulated thread (the test's or program's main thread).
    SimThread* AttachCurrentThread(const std::string& name, bool kernelMode);
    void DetachCurrentThread();

    // Starts a simulated thread; it counts as runnable from this call on, so time cannot jump
    // before it has started.
    SimThread* StartThread(const std::string& name, bool kernelMode, std::function<void()> body);

    // Blocks the current simulated thread until `Wake` or until `deadline` (absolute ticks; -1 for
    // none) passes, in which case it returns STATUS_TIMEOUT. A wait's time-out (`onTick`) ends on
    // the first clock tick at or after the deadline. The lock is held on entry and return.
    NTSTATUS Block(std::unique_lock<std::mutex>& lk, const std::string& what, Ticks deadline = -1,
                   bool onTick = false);
    // Wakes a blocked thread with a status; false when it was not blocked. Lock held.
    bool Wake(SimThread* thread, NTSTATUS status);

    // Deadlines. Ids are never 0. `Cancel` returns false when the entry already fired or is unknown.
    std::uint64_t ScheduleAtLocked(Ticks due, Action action);
    std::uint64_t ScheduleAt(Ticks due, Action action);
    bool CancelLocked(std::uint64_t id);
    bool Cancel(std::uint64_t id);

    // The system clock tick. Kernel timers and the time-outs of waits expire on the first tick at
    // or after their due time, and the interrupt time and system time that code reads move once a
    // tick, as on Windows: every 15.625 ms, unless a finer timer resolution is asked for
    // (ExSetTimerResolution, timeBeginPeriod), down to 0.5 ms; the finest asked for holds until it
    // is taken back. The card's sample clock and the processor stall are not on the tick.
    static constexpr Ticks kMaximumIncrement = 156'250;
    static constexpr Ticks kMinimumIncrement = 5'000;
    Ticks ClockIncrement();
    // The time of the last clock tick: the interrupt time as kernel code reads it.
    Ticks TickTime();
    Ticks TickTimeLocked() const;
    // The first clock tick at or after `due`.
    Ticks NextTickLocked(Ticks due) const;
    // ScheduleAtLocked on the first clock tick at or after `due`, moved when the tick changes.
    std::uint64_t ScheduleOnTickLocked(Ticks due, Action action);
    // A timer resolution asked for (`increment`, in 100 ns, bounded to the clock's range) and one
    // taken back; each returns the increment the clock now runs at.
    Ticks AddResolutionRequest(Ticks increment);
    Ticks RemoveResolutionRequest(Ticks increment);

    // Called whenever the clock moves while the machine runs (after a stall in the stalling
    // thread, and on the real-time clock at least every 2 ms in the clock's thread), without the
    // lock: the DPC watchdog's look at what runs at raised IRQL. Null: none.
    using ClockHook = void (*)(void* context);
    void SetClockHook(ClockHook hook, void* context);

    // Busy-waits the current thread for `ticks` (the processor stall): the clock moves on by that
    // much in virtual mode and what falls due meanwhile fires.
    void Stall(Ticks ticks);

    // Waits until every simulated thread but the caller has ended (machine shutdown).
    void WaitForOtherThreads();

    // A description of every thread and its wait, as the deadlock report prints it.
    std::string DescribeThreadsLocked() const;
    std::size_t ThreadCount();

    static SimThread* Current();

    // Called in a thread that starts or ends (outside the lock): the I/O manager cancels the ending
    // thread's requests, the user address space registers and drops its stack.
    std::function<void(SimThread*)> threadStartHook;
    std::function<void(SimThread*)> threadExitHook;

private:
    friend class SimThread;
    void RunIdleLocked(std::unique_lock<std::mutex>& lk);
    void FireDueLocked(std::unique_lock<std::mutex>& lk);
    void ThreadExitedLocked(std::unique_lock<std::mutex>& lk, SimThread* thread);
    void ClockThreadMain();
    [[noreturn]] void DeadlockLocked();
    Ticks HostNow() const;
    void SetIncrementLocked(Ticks increment);

    const ClockMode mode_;
    mutable std::mutex lock_;
    Ticks virtualNow_ = 0;
    std::int64_t hostBase_ = 0;
    int running_ = 0;
    bool advancing_ = false;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSequence_ = 0;
    struct Entry {
        std::uint64_t id;
        Action action;
    };
    // Ordered by due time, then by insertion, so equal deadlines fire in the order they were set.
    std::map<std::pair<Ticks, std::uint64_t>, Entry> deadlines_;
    std::map<std::uint64_t, std::pair<Ticks, std::uint64_t>> deadlineIndex_;
    // The deadlines on the clock tick, with the due time each was asked for.
    std::unordered_map<std::uint64_t, Ticks> onTick_;
    Ticks increment_ = kMaximumIncrement;
    const bool clockTick_;
    Ticks tickBase_ = 0;  // a tick of the current increment: ticks fall at tickBase_ + n * increment_
    std::multiset<Ticks> resolutionRequests_;
    ClockHook clockHook_ = nullptr;
    void* clockHookContext_ = nullptr;
    std::vector<SimThread*> threads_;      // registered and alive
    std::vector<SimThread*> allThreads_;   // owned; freed with the scheduler
    int liveHostThreads_ = 0;
    std::condition_variable hostExit_;
    std::condition_variable clockWake_;
    bool stopping_ = false;
    std::thread* clockThread_ = nullptr;
    std::unique_ptr<HostCpuKeeper> cpuKeeper_;  // real-time mode: see host_cpu_keeper.h
};

}  // namespace pf

namespace pf {
// Thrown by PsTerminateSystemThread and ExitThread to leave the thread's routine; caught at the
// thread's start.
struct ThreadExit {
    NTSTATUS status;
};
}  // namespace pf
