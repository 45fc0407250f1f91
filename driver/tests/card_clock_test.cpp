// The card's time source on the machine clock: callbacks fire when the virtual clock reaches them,
// without the dispatcher lock, and a clock that goes away takes its pending callbacks with it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pf/card_clock.h"
#include "pf/machine.h"
#include "wdm.h"

namespace {

void DelayMs(LONGLONG ms) {
    LARGE_INTEGER interval;
    interval.QuadPart = -ms * 10'000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

TEST(CardClockTest, CallbacksFireAtTheirTimeInOrder) {
    pf::Machine machine{{}};
    pf::CardClock clock(machine.Kern().Sched());
    const pf::card::Clock::Ticks start = clock.Now();
    std::vector<std::pair<int, pf::card::Clock::Ticks>> fired;
    clock.Schedule(start + 20 * pf::kTicksPerMs, [&] { fired.emplace_back(2, LONGLONG(KeQueryInterruptTime())); });
    clock.Schedule(start + 10 * pf::kTicksPerMs, [&] {
        // Kernel time services take the dispatcher lock: the callback runs without it.
        fired.emplace_back(1, LONGLONG(KeQueryInterruptTime()));
    });
    DelayMs(5);
    EXPECT_TRUE(fired.empty());
    DelayMs(30);
    const std::vector<std::pair<int, pf::card::Clock::Ticks>> expected = {{1, start + 10 * pf::kTicksPerMs},
                                                                          {2, start + 20 * pf::kTicksPerMs}};
    EXPECT_EQ(fired, expected);
}

TEST(CardClockTest, PendingCallbacksDieWithTheClock) {
    pf::Machine machine{{}};
    int fired = 0;
    {
        pf::CardClock clock(machine.Kern().Sched());
        clock.Schedule(clock.Now() + pf::kTicksPerMs, [&] { ++fired; });
    }
    DelayMs(10);
    EXPECT_EQ(fired, 0);
}

}  // namespace
