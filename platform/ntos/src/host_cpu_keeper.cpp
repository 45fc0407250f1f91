#include "pf/host_cpu_keeper.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

#include "pf/host_priority.h"

namespace pf {

namespace {

// The keepers spinning on the machine's CPU at SCHED_IDLE, by their threads' CPU clocks, and the
// CPU time of those that ended.
std::mutex g_keepersLock;
std::vector<clockid_t> g_keepers;
double g_keptSeconds = 0;

double ThreadCpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

HostCpuKeeper::HostCpuKeeper() {
    std::promise<void> settled;  // pinned and at SCHED_IDLE, or given up
    std::future<void> ready = settled.get_future();
    thread_ = std::thread([this, settled = std::move(settled)]() mutable {
        PinCurrentHostThreadToMachineCpu();
        sched_param param{};
        if (MachineHostCpu() < 0 || sched_setscheduler(0, SCHED_IDLE, &param) != 0) {
            settled.set_value();  // spinning beside the machine's threads at their own level would slow them
            return;
        }
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        {
            std::lock_guard lk(g_keepersLock);
            g_keepers.push_back(clock);
        }
        settled.set_value();
        while (!stop_.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();  // kinder to a sibling hardware thread
#endif
        }
        std::lock_guard lk(g_keepersLock);
        g_keptSeconds += ThreadCpuSeconds(clock);
        g_keepers.erase(std::find(g_keepers.begin(), g_keepers.end(), clock));
    });
    ready.wait();
}

HostCpuKeeper::~HostCpuKeeper() {
    stop_ = true;
    thread_.join();
}

bool HostCpuKept() {
    std::lock_guard lk(g_keepersLock);
    return !g_keepers.empty();
}

double HostCpuKeeperSeconds() {
    std::lock_guard lk(g_keepersLock);
    double seconds = g_keptSeconds;
    for (clockid_t clock : g_keepers) seconds += ThreadCpuSeconds(clock);
    return seconds;
}

}  // namespace pf
