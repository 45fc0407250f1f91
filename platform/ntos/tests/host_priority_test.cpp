// Host scheduling of simulated threads: time-critical and real-time priorities get SCHED_FIFO (or
// the nearest the host permits) on the real-time clock, the machine's threads share one host CPU
// there and a spinning thread at SCHED_IDLE keeps that CPU from idling; the virtual clock raises
// nothing and runs its threads SCHED_BATCH.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "pf/host_cpu_keeper.h"
#include "pf/host_priority.h"
#include "pf/machine.h"
#include "pf/thread.h"
#include "windows.h"

namespace {

// What the host says the thread runs with, in the platform's terms.
pf::HostScheduling HostSays(pid_t tid) {
    const int policy = sched_getscheduler(tid);
    if (policy == SCHED_FIFO) {
        sched_param param{};
        sched_getparam(tid, &param);
        return {pf::HostPolicy::Fifo, param.sched_priority};
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(tid));
    return {nice == -20 ? pf::HostPolicy::Nice : pf::HostPolicy::Normal, nice};
}

// A user thread of the machine that tells who it is and waits until the Waiter goes.
struct Waiter {
    Waiter() {
        thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
        if (thread) WaitForSingleObject(started, INFINITE);
    }
    ~Waiter() {
        SetEvent(go);
        if (thread) WaitForSingleObject(thread, INFINITE);
        for (HANDLE h : {thread, started, go})
            if (h) CloseHandle(h);
    }
    static DWORD WINAPI Main(LPVOID context) {
        auto* self = static_cast<Waiter*>(context);
        self->sim = static_cast<pf::SimThread*>(KeGetCurrentThread());
        self->tid = gettid();
        SetEvent(self->started);
        return WaitForSingleObject(self->go, INFINITE);
    }
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    pf::SimThread* sim = nullptr;
    pid_t tid = 0;
};

// Whether the host lets a thread of this process take `policy` (tried on a thread of its own).
bool HostPermits(int policy) {
    bool permitted = false;
    std::thread([&] {
        sched_param param{};
        permitted = sched_setscheduler(0, policy, &param) == 0;
    }).join();
    return permitted;
}

TEST(HostPriorityTest, OnTheRealTimeClockATimeCriticalThreadGetsWhatTheHostPermits) {
    pf::MachineOptions options;
    options.clock = pf::ClockMode::RealTime;
    pf::Machine machine(options);
    Waiter waiter;
    ASSERT_NE(waiter.thread, nullptr);
    ASSERT_TRUE(SetThreadPriority(waiter.thread, THREAD_PRIORITY_TIME_CRITICAL));
    const pf::HostScheduling used = pf::HostSchedulingOf(waiter.sim);
    EXPECT_EQ(pf::TimeCriticalHostScheduling().policy, used.policy);
    if (used.policy != pf::HostPolicy::Unchanged) {  // the host permitted something: it is in force
        const pf::HostScheduling seen = HostSays(waiter.tid);
        EXPECT_EQ(seen.policy, used.policy);
        EXPECT_EQ(seen.value, used.policy == pf::HostPolicy::Fifo ? 1 : -20);  // priority 15: the lowest FIFO level
    }
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);  // the caller keeps its own
    // The machine's threads share one host CPU, as the simulated PC has one processor.
    if (const int cpu = pf::MachineHostCpu(); cpu >= 0) {
        cpu_set_t set;
        ASSERT_EQ(sched_getaffinity(waiter.tid, sizeof set, &set), 0);
        EXPECT_EQ(CPU_COUNT(&set), 1);
        EXPECT_TRUE(CPU_ISSET(cpu, &set));
    }
}

TEST(HostPriorityTest, RaisedAndLoweredAgainTheHostSchedulingFollows) {
    pf::MachineOptions options;
    options.clock = pf::ClockMode::RealTime;
    pf::Machine machine(options);
    auto* self = static_cast<pf::SimThread*>(KeGetCurrentThread());
    KeSetPriorityThread(self, 20);
    const pf::HostScheduling raised = pf::HostSchedulingOf(self);
    const pf::HostScheduling seen = HostSays(0);
    if (raised.policy != pf::HostPolicy::Unchanged) {
        EXPECT_EQ(seen.policy, raised.policy);
        EXPECT_EQ(seen.value, raised.policy == pf::HostPolicy::Fifo ? 6 : -20);  // 1 + 20 - 15
    }
    KeSetPriorityThread(self, 8);
    EXPECT_EQ(HostSays(0).policy, pf::HostPolicy::Normal);
    EXPECT_EQ(HostSays(0).value, 0);
    machine.Stop();
}

// A thread holding a spin lock, or an interrupt's lock through KeSynchronizeExecution, must not be
// preempted on the shared host CPU by the DPC or interrupt thread that would then spin on that lock
// forever: raised IRQL takes their FIFO priority, and lowering it gives the thread its own back.
TEST(HostPriorityTest, RaisedIrqlOutranksTheThreadsThatCouldSpinOnItsLock) {
    bool fifoPermitted = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = 1;
        fifoPermitted = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }).join();
    if (!fifoPermitted) GTEST_SKIP() << "the host permits no SCHED_FIFO here";
    pf::MachineOptions options;
    options.clock = pf::ClockMode::RealTime;
    pf::Machine machine(options);
    const pf::HostScheduling own = HostSays(0);
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    KIRQL old;
    KeAcquireSpinLock(&lock, &old);
    EXPECT_EQ(HostSays(0).policy, pf::HostPolicy::Fifo);
    EXPECT_EQ(HostSays(0).value, pf::kDpcThreadFifo);
    KIRQL dispatch;
    KeRaiseIrql(DISPATCH_LEVEL + 3, &dispatch);  // a device IRQL, as KeSynchronizeExecution raises it
    EXPECT_EQ(HostSays(0).value, pf::kInterruptThreadFifo);
    KeLowerIrql(dispatch);
    EXPECT_EQ(HostSays(0).value, pf::kDpcThreadFifo);
    KeReleaseSpinLock(&lock, old);
    EXPECT_EQ(HostSays(0).policy, own.policy);
    EXPECT_EQ(HostSays(0).value, own.value);
    // A time-critical thread keeps its own FIFO level below DISPATCH_LEVEL and is never lowered by it.
    auto* self = static_cast<pf::SimThread*>(KeGetCurrentThread());
    KeSetPriorityThread(self, 31);
    const int high = HostSays(0).value;
    KeAcquireSpinLock(&lock, &old);
    EXPECT_EQ(HostSays(0).value, std::max(high, pf::kDpcThreadFifo));
    KeReleaseSpinLock(&lock, old);
    EXPECT_EQ(HostSays(0).value, high);
    KeSetPriorityThread(self, 8);
    machine.Stop();
}

TEST(HostPriorityTest, TheVirtualClockRaisesNothingAndItsThreadsDoNotPreemptTheirWakers) {
    pf::Machine machine{{}};
    auto* self = static_cast<pf::SimThread*>(KeGetCurrentThread());
    KeSetPriorityThread(self, 31);
    EXPECT_EQ(pf::HostSchedulingOf(self).policy, pf::HostPolicy::Unchanged);
    EXPECT_EQ(HostSays(0).policy, pf::HostPolicy::Normal);
    KeSetPriorityThread(self, 8);
    {
        Waiter waiter;
        ASSERT_NE(waiter.thread, nullptr);
        if (HostPermits(SCHED_BATCH)) {
            EXPECT_EQ(sched_getscheduler(waiter.tid), SCHED_BATCH);
        }
    }
    EXPECT_FALSE(pf::HostCpuKept());
    machine.Stop();
}

TEST(HostPriorityTest, ARealTimeMachineKeepsItsCpuFromIdlingWhileItRuns) {
    {
        pf::MachineOptions options;
        options.clock = pf::ClockMode::RealTime;
        pf::Machine machine(options);
        // The keeper spins wherever the host permits pinning and SCHED_IDLE.
        EXPECT_EQ(pf::HostCpuKept(), pf::MachineHostCpu() >= 0 && HostPermits(SCHED_IDLE));
        machine.Stop();
    }
    EXPECT_FALSE(pf::HostCpuKept());
}

}  // namespace
