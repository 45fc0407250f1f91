// The DPC watchdog: a DPC or an interrupt service routine that runs longer than the machine's
// limit for one (10 ms), also one that never returns, and a processor kept at DISPATCH_LEVEL or
// above for longer than the machine's limit in all (100 ms: DPCs one after another, or a thread
// holding a spin lock) stop the machine as DPC_WATCHDOG_VIOLATION with a message naming the fault.
#include <gtest/gtest.h>

#include <thread>

#include "pf/interrupts.h"
#include "pf/machine.h"
#include "wdm.h"

namespace {

constexpr ULONG kVector = 11;
// An audio machine's limits: one routine 10 ms, DISPATCH_LEVEL 100 ms in all.
constexpr pf::WatchdogLimits kAudioMachine{10 * pf::kTicksPerMs, 100 * pf::kTicksPerMs};

void RunDpc(PKDEFERRED_ROUTINE routine) {
    static KDPC dpc;
    KeInitializeDpc(&dpc, routine, &dpc);
    KeInsertQueueDpc(&dpc, nullptr, nullptr);
    KeFlushQueuedDpcs();
}

void DpcOf11Ms(PKDPC, PVOID, PVOID, PVOID) { KeStallExecutionProcessor(11'000); }

void DpcThatNeverReturns(PKDPC, PVOID, PVOID, PVOID) {
    for (;;) KeStallExecutionProcessor(100);
}

// 5 ms a run, queued again at each run: the queue never empties.
void DpcThatRequeuesItself(PKDPC dpc, PVOID, PVOID, PVOID) {
    KeStallExecutionProcessor(5'000);
    KeInsertQueueDpc(dpc, nullptr, nullptr);
}

BOOLEAN IsrOf11Ms(PKINTERRUPT, PVOID) {
    pf::CurrentKernel().Interrupts().SetLine(kVector, false);
    KeStallExecutionProcessor(11'000);
    return TRUE;
}

void InterruptOf11Ms() {
    PKINTERRUPT interrupt = nullptr;
    IoConnectInterrupt(&interrupt, IsrOf11Ms, nullptr, nullptr, kVector, 5, 5, 0, TRUE, 1, FALSE);
    pf::CurrentKernel().Interrupts().SetLine(kVector, true);
    LARGE_INTEGER second;
    second.QuadPart = -10'000'000;
    KeDelayExecutionThread(KernelMode, FALSE, &second);
}

void SpinLockHeld101Ms() {
    static KSPIN_LOCK lock = 0;
    KIRQL old;
    KeAcquireSpinLock(&lock, &old);
    for (int i = 0; i < 101; ++i) KeStallExecutionProcessor(1'000);
    KeReleaseSpinLock(&lock, old);
}

// On the real-time clock a routine stops even when nothing it calls moves the clock.
void DpcSpinningOnWallTime(PKDPC, PVOID, PVOID, PVOID) {
    for (;;) std::this_thread::yield();
}

struct Probe {
    const char* what;
    pf::ClockMode clock;
    void (*breakIt)();
    const char* report;
};

TEST(DpcWatchdogTest, EachRoutineOverItsLimitStopsTheMachineWithTheWatchdogsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Probe probes[] = {
        {"a DPC of 11 ms", pf::ClockMode::Virtual, [] { RunDpc(DpcOf11Ms); },
         "STOP: 0x00000133 \\(0x0, 0x1, 0x1, 0x0\\).*DPC_WATCHDOG_VIOLATION in thread \"DPC\": the DPC routine at "
         "0x[0-9a-f]+ \\(pf_clock_test\\) ran for 11.000 ms, longer than the machine's limit of 10.000 ms for one DPC"},
        {"an interrupt service routine of 11 ms", pf::ClockMode::Virtual, InterruptOf11Ms,
         "DPC_WATCHDOG_VIOLATION.*the interrupt service routine at 0x[0-9a-f]+ \\(pf_clock_test\\) ran for 11.000 ms"},
        {"a DPC that never returns", pf::ClockMode::Virtual, [] { RunDpc(DpcThatNeverReturns); },
         "DPC_WATCHDOG_VIOLATION.*the DPC routine at 0x[0-9a-f]+ \\(pf_clock_test\\) ran for 10.100 ms"},
        {"DPCs one after another", pf::ClockMode::Virtual, [] { RunDpc(DpcThatRequeuesItself); },
         "STOP: 0x00000133 \\(0x1, 0x7, 0x0, 0x0\\).*limit of 100.000 ms in all: DPCs ran one after another for "
         "105.000 ms"},
        {"a spin lock held 101 ms", pf::ClockMode::Virtual, SpinLockHeld101Ms,
         "DPC_WATCHDOG_VIOLATION in thread \"main\".*in all: the running thread has been at DISPATCH_LEVEL or above "
         "for 101.000 ms"},
        {"a DPC spinning on the real-time clock", pf::ClockMode::RealTime, [] { RunDpc(DpcSpinningOnWallTime); },
         "DPC_WATCHDOG_VIOLATION in thread \"\\(host\\)\": the DPC routine at 0x[0-9a-f]+ \\(pf_clock_test\\) ran for "
         "[0-9]+\\.[0-9]+ ms"},
    };
    for (const Probe& p : probes) {
        EXPECT_DEATH(
            {
                pf::MachineOptions options;
                options.clock = p.clock;
                options.watchdog = kAudioMachine;
                pf::Machine machine(options);
                p.breakIt();
            },
            p.report)
            << p.what;
    }
}

TEST(DpcWatchdogTest, TheLimitsAreTheMachinesOwn) {
    pf::MachineOptions options;
    options.watchdog = {20 * pf::kTicksPerMs, 0};
    pf::Machine machine(options);
    RunDpc(DpcOf11Ms);
    SpinLockHeld101Ms();
    EXPECT_EQ(machine.Kern().Watchdog().Limits().single, 20 * pf::kTicksPerMs);
}

}  // namespace
