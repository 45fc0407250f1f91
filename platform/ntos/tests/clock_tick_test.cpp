// Time as Windows gives it: kernel timers, delays and the time-outs of waits expire on the first
// clock tick at or after their due time, the interrupt and system time move once a tick, the tick
// count in 15.625 ms steps; a finer timer resolution (ExSetTimerResolution, timeBeginPeriod)
// shortens the tick until it is taken back, and moves what already waits for a tick.
#include <gtest/gtest.h>

#include <vector>

#include "mmsystem.h"
#include "pf/machine.h"
#include "wdm.h"
#include "windows.h"

namespace {

constexpr LONGLONG kTick = 156'250;  // 15.625 ms
constexpr LONGLONG kMs = 10'000;

class ClockTickTest : public testing::Test {
protected:
    static pf::MachineOptions OnTheTick() {
        pf::MachineOptions options;
        options.clockTick = true;
        return options;
    }
    pf::Machine machine{OnTheTick()};
    pf::Ticks Now() { return machine.Kern().Sched().Now(); }
    static void Delay(LONGLONG relative) {
        LARGE_INTEGER t;
        t.QuadPart = -relative;
        KeDelayExecutionThread(KernelMode, FALSE, &t);
    }
    // Waits for the next tick: the clock then stands on one.
    void ToTick() {
        Delay(1);
        ASSERT_EQ(Now(), machine.Kern().Sched().TickTime()) << "the clock stands on a tick";
    }
};

struct Recorded {
    KDPC dpc;
    pf::Scheduler* scheduler;
    std::vector<pf::Ticks> runs;
};
void RecordRun(PKDPC, PVOID context, PVOID, PVOID) {
    auto* r = static_cast<Recorded*>(context);
    r->runs.push_back(r->scheduler->Now());
}

TEST_F(ClockTickTest, TimersDelaysAndTimeOutsExpireOnTheFirstTickAtOrAfterTheirDueTime) {
    const struct {
        LONGLONG due;      // relative, 100 ns
        LONGLONG elapsed;  // from a tick to the expiry
    } cases[] = {{1, kTick}, {1 * kMs, kTick}, {kTick, kTick}, {kTick + 1, 2 * kTick}, {50 * kMs, 4 * kTick}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.due);
        ToTick();
        pf::Ticks start = Now();
        Delay(c.due);
        EXPECT_EQ(Now() - start, c.elapsed) << "KeDelayExecutionThread";

        ToTick();
        KEVENT never;
        KeInitializeEvent(&never, NotificationEvent, FALSE);
        LARGE_INTEGER timeout;
        timeout.QuadPart = -c.due;
        start = Now();
        EXPECT_EQ(KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
        EXPECT_EQ(Now() - start, c.elapsed) << "a wait's time-out";

        ToTick();
        KTIMER timer;
        KeInitializeTimer(&timer);
        start = Now();
        KeSetTimer(&timer, timeout, nullptr);
        KeWaitForSingleObject(&timer, Executive, KernelMode, FALSE, nullptr);
        EXPECT_EQ(Now() - start, c.elapsed) << "a timer";
    }

    // An absolute due time, and a periodic timer: each period counts from the last due time, and
    // each expiry waits for its tick (two of them fall on one tick, and the DPC queued once).
    ToTick();
    const pf::Ticks start = Now();
    KTIMER timer;
    KeInitializeTimer(&timer);
    LARGE_INTEGER due;
    KeQuerySystemTime(&due);
    due.QuadPart += 3 * kMs;
    KeSetTimer(&timer, due, nullptr);
    KeWaitForSingleObject(&timer, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(Now() - start, kTick);

    Recorded periodic{{}, &machine.Kern().Sched(), {}};
    KeInitializeDpc(&periodic.dpc, RecordRun, &periodic);
    ToTick();
    const pf::Ticks from = Now();
    LARGE_INTEGER first;
    first.QuadPart = -10 * kMs;
    KeSetTimerEx(&timer, first, 10, &periodic.dpc);
    Delay(4 * kTick);
    KeCancelTimer(&timer);
    KeFlushQueuedDpcs();
    const std::vector<pf::Ticks> expected = {from + kTick, from + 2 * kTick, from + 3 * kTick, from + 4 * kTick};
    EXPECT_EQ(periodic.runs, expected) << "due at 10, 20, 30, 40 ms and 50 ms";
}

TEST_F(ClockTickTest, TheInterruptAndSystemTimeMoveOnceATickAndTheTickCountInSteps) {
    ToTick();
    const ULONGLONG interrupt = KeQueryInterruptTime();
    LARGE_INTEGER system, later, frequency;
    KeQuerySystemTime(&system);
    const LONGLONG counter = KeQueryPerformanceCounter(&frequency).QuadPart;
    KeStallExecutionProcessor(5000);
    KeQuerySystemTime(&later);
    EXPECT_EQ(KeQueryInterruptTime(), interrupt) << "no tick within 5 ms";
    EXPECT_EQ(later.QuadPart, system.QuadPart);
    EXPECT_EQ(KeQueryPerformanceCounter(nullptr).QuadPart - counter, 5 * kMs * frequency.QuadPart / 10'000'000);
    KeStallExecutionProcessor(11000);
    EXPECT_EQ(KeQueryInterruptTime(), interrupt + kTick);
    LARGE_INTEGER ticks;
    KeQueryTickCount(&ticks);
    EXPECT_EQ(ticks.QuadPart, LONGLONG(interrupt) / kTick + 1);
    EXPECT_EQ(KeQueryTimeIncrement(), ULONG(kTick));
}

TEST_F(ClockTickTest, AFinerTimerResolutionShortensTheTickUntilTakenBack) {
    EXPECT_EQ(ExSetTimerResolution(10'000, TRUE), 10'000u);
    ToTick();
    pf::Ticks start = Now();
    Delay(1);
    EXPECT_EQ(Now() - start, kMs);
    const ULONGLONG interrupt = KeQueryInterruptTime();
    LARGE_INTEGER ticks;
    KeQueryTickCount(&ticks);
    KeStallExecutionProcessor(2500);
    EXPECT_EQ(KeQueryInterruptTime(), interrupt + 2 * kMs);
    LARGE_INTEGER ticksLater;
    KeQueryTickCount(&ticksLater);
    EXPECT_EQ(ticksLater.QuadPart, LONGLONG(KeQueryInterruptTime()) / kTick) << "the tick count keeps its steps";
    EXPECT_EQ(ExSetTimerResolution(1, TRUE), 5'000u) << "a second request replaces the first; 0.5 ms at the finest";
    EXPECT_EQ(ExSetTimerResolution(0, FALSE), ULONG(kTick));

    // A timer set on the default tick is moved when a finer one is asked for.
    ToTick();
    start = Now();
    KTIMER timer;
    KeInitializeTimer(&timer);
    LARGE_INTEGER due;
    due.QuadPart = -2 * kMs;
    KeSetTimer(&timer, due, nullptr);
    EXPECT_EQ(ExSetTimerResolution(10'000, TRUE), 10'000u);
    KeWaitForSingleObject(&timer, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(Now() - start, 2 * kMs);
    EXPECT_EQ(ExSetTimerResolution(0, FALSE), ULONG(kTick));
}

TEST_F(ClockTickTest, ProgramsAskForTheResolutionWithTimeBeginPeriod) {
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), UINT(TIMERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 1u);
    Sleep(1);
    pf::Ticks start = Now();
    Sleep(1);
    EXPECT_EQ(Now() - start, kTick) << "Sleep(1) on the default tick";
    EXPECT_EQ(timeBeginPeriod(0), UINT(TIMERR_NOCANDO));
    ASSERT_EQ(timeBeginPeriod(1), UINT(TIMERR_NOERROR));
    Sleep(1);
    start = Now();
    Sleep(1);
    EXPECT_EQ(Now() - start, kMs);
    // timeGetTime moves with the 1 ms tick; GetTickCount keeps its 15.625 ms steps.
    std::vector<DWORD> times, tickCounts;
    for (int i = 0; i < 40; ++i) {
        times.push_back(timeGetTime());
        if (tickCounts.empty() || tickCounts.back() != GetTickCount()) tickCounts.push_back(GetTickCount());
        Sleep(1);
    }
    for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 1u);
    ASSERT_GE(tickCounts.size(), 3u);
    for (size_t i = 2; i < tickCounts.size(); ++i) EXPECT_TRUE(tickCounts[i] - tickCounts[i - 1] == 15 || tickCounts[i] - tickCounts[i - 1] == 16) << tickCounts[i];
    EXPECT_EQ(timeEndPeriod(1), UINT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), UINT(TIMERR_NOCANDO)) << "taken back once only";
    Sleep(1);
    start = Now();
    Sleep(1);
    EXPECT_EQ(Now() - start, kTick);
}

}  // namespace
