#include "pf/host_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "pf/thread.h"

namespace pf {

namespace {

constexpr KPRIORITY kTimeCritical = 15;
constexpr int kHighestNice = -20;

// The latest raise of a simulated thread and of one of the platform's own threads.
std::atomic<int> g_lastPolicy{int(HostPolicy::Unchanged)};
std::atomic<int> g_lastValue{0};
std::atomic<int> g_platformPolicy{int(HostPolicy::Unchanged)};
std::atomic<int> g_platformValue{0};

// The machine's host CPU: the CPU of the first thread that asks, for every machine of the process.
std::atomic<int> g_machineCpu{-1};
std::atomic<bool> g_pinRefused{false};

void PinToMachineCpu(pid_t tid) {
    int cpu = g_machineCpu.load();
    if (cpu < 0) {
        const int mine = sched_getcpu();
        if (mine < 0) return;
        cpu = g_machineCpu.compare_exchange_strong(cpu, mine) ? mine : cpu;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(tid, sizeof set, &set) != 0) g_pinRefused = true;
}

// FIFO where permitted, else nice -20, else nothing. `tid` 0 is the calling thread.
HostScheduling Raise(pid_t tid, int fifo) {
    sched_param param{};
    param.sched_priority = fifo;
    if (sched_setscheduler(tid, SCHED_FIFO, &param) == 0) return {HostPolicy::Fifo, fifo};
    if (setpriority(PRIO_PROCESS, id_t(tid), kHighestNice) == 0) return {HostPolicy::Nice, kHighestNice};
    return {};
}

// The virtual clock's scheduling: a woken thread waits for its waker to wait (see the header).
void Batch() {
    sched_param param{};
    sched_setscheduler(0, SCHED_BATCH, &param);
}

HostScheduling Lower(pid_t tid) {
    sched_param param{};
    sched_setscheduler(tid, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, id_t(tid), 0);
    return {HostPolicy::Normal, 0};
}

// Dispatcher lock held: while the thread has not ended its host thread is alive, so its id is its own.
HostScheduling ApplyLocked(SimThread* thread) {
    if (thread->Owner().Mode() != ClockMode::RealTime || thread->ended || thread->hostTid == 0)
        return thread->hostScheduling;
    HostScheduling result;
    if (thread->priority >= kTimeCritical) {
        result = Raise(thread->hostTid, 1 + int(thread->priority - kTimeCritical));
        g_lastPolicy = int(result.policy);
        g_lastValue = result.value;
    } else if (thread->hostScheduling.policy == HostPolicy::Fifo || thread->hostScheduling.policy == HostPolicy::Nice) {
        result = Lower(thread->hostTid);
    } else {
        return thread->hostScheduling;
    }
    thread->hostScheduling = result;
    return result;
}

}  // namespace

std::string Describe(const HostScheduling& s) {
    switch (s.policy) {
    case HostPolicy::Fifo: return "SCHED_FIFO " + std::to_string(s.value);
    case HostPolicy::Nice: return "nice " + std::to_string(s.value);
    case HostPolicy::Normal: return "normal";
    case HostPolicy::Unchanged: break;
    }
    return "unchanged";
}

HostScheduling ApplyHostPriority(SimThread* thread) {
    std::lock_guard lk(thread->Owner().Lock());
    return ApplyLocked(thread);
}

void HostThreadStarted(SimThread* thread) {
    std::lock_guard lk(thread->Owner().Lock());
    thread->hostTid = gettid();
    if (thread->Owner().Mode() == ClockMode::RealTime) PinToMachineCpu(0);
    else Batch();
    ApplyLocked(thread);
}

HostScheduling RaiseCurrentHostThread(const Scheduler& scheduler, int fifo) {
    if (scheduler.Mode() != ClockMode::RealTime) {
        Batch();
        return {};
    }
    PinToMachineCpu(0);
    const HostScheduling result = Raise(0, fifo);
    g_platformPolicy = int(result.policy);
    g_platformValue = result.value;
    return result;
}

void NoteHostIrql(SimThread& thread, KIRQL newIrql) {
    if (thread.Owner().Mode() != ClockMode::RealTime) return;
    const int wanted = newIrql > DISPATCH_LEVEL ? kInterruptThreadFifo : newIrql == DISPATCH_LEVEL ? kDpcThreadFifo : 0;
    if (wanted == 0) {
        if (!thread.irqlBoosted) return;
        sched_param param{};
        param.sched_priority = thread.boostBasePriority;
        sched_setscheduler(0, thread.boostBasePolicy, &param);
        thread.irqlBoosted = false;
        thread.boostFifo = 0;
        return;
    }
    if (!thread.irqlBoosted) {
        sched_param param{};
        thread.boostBasePolicy = sched_getscheduler(0);
        sched_getparam(0, &param);
        thread.boostBasePriority = param.sched_priority;
        thread.irqlBoosted = true;
        thread.boostFifo = thread.boostBasePolicy == SCHED_FIFO ? thread.boostBasePriority : 0;
    }
    const int own = thread.boostBasePolicy == SCHED_FIFO ? thread.boostBasePriority : 0;
    const int fifo = std::max(wanted, own);
    if (fifo == thread.boostFifo) return;
    sched_param param{};
    param.sched_priority = fifo;
    // Refused where the host does not permit FIFO: the thread then keeps what it has.
    if (sched_setscheduler(0, SCHED_FIFO, &param) == 0) thread.boostFifo = fifo;
}

HostScheduling HostSchedulingOf(const SimThread* thread) {
    std::lock_guard lk(thread->Owner().Lock());
    return thread->hostScheduling;
}

HostScheduling TimeCriticalHostScheduling() { return {HostPolicy(g_lastPolicy.load()), g_lastValue.load()}; }

void PinCurrentHostThreadToMachineCpu() { PinToMachineCpu(0); }

int MachineHostCpu() { return g_pinRefused ? -1 : g_machineCpu.load(); }

HostScheduling PlatformHostScheduling() { return {HostPolicy(g_platformPolicy.load()), g_platformValue.load()}; }

}  // namespace pf
