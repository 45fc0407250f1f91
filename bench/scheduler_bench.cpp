// The cost of the virtual clock: ten seconds of 2 ms periods, 5,000 timer expiries each waking one
// thread, as the card's period interrupts will.
#include <benchmark/benchmark.h>

#include "pf/machine.h"
#include "wdm.h"

namespace {

// Shared between the benchmark thread and the waiting thread, which lives on its stack.
struct PeriodWaiter {
    KTIMER timer;
    KEVENT done;
    int periods;
};

void WaitPeriods(PVOID context) {
    auto* w = static_cast<PeriodWaiter*>(context);
    // A synchronization timer resets after releasing one waiter, so each 2 ms expiry ends exactly
    // one of these waits.
    for (int i = 0; i < w->periods; ++i) KeWaitForSingleObject(&w->timer, Executive, KernelMode, FALSE, nullptr);
    KeSetEvent(&w->done, IO_NO_INCREMENT, FALSE);
}

// A new Machine for each iteration restarts the virtual clock. The due time of -20,000 in 100 ns
// units is relative 2 ms, and with a 2 ms period, 5,000 expiries make 10 simulated seconds.
void BM_TenSecondsOfTwoMillisecondPeriods(benchmark::State& state) {
    for (auto _ : state) {
        pf::Machine machine{{}};
        PeriodWaiter w;
        w.periods = 5000;
        KeInitializeTimerEx(&w.timer, SynchronizationTimer);
        KeInitializeEvent(&w.done, NotificationEvent, FALSE);
        LARGE_INTEGER due;
        due.QuadPart = -2 * 10'000;
        KeSetTimerEx(&w.timer, due, 2, nullptr);
        HANDLE thread;
        PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, WaitPeriods, &w);
        KeWaitForSingleObject(&w.done, Executive, KernelMode, FALSE, nullptr);
        KeCancelTimer(&w.timer);
        ZwClose(thread);
        // Interrupt time counts in 100 ns units, so dividing by 1e7 gives seconds, about 10 here.
        state.counters["simulated_s"] = double(KeQueryInterruptTime()) / 1e7;
        machine.Stop();
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_TenSecondsOfTwoMillisecondPeriods)->Unit(benchmark::kMillisecond);

}  // namespace
