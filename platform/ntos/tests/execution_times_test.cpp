// The per-driver execution times: a stretch at DISPATCH_LEVEL or above from the raise to the return
// below (a spin lock's too), and a DPC's run, in machine time, charged to the module of the code.
#include <gtest/gtest.h>

#include "pf/execution_times.h"
#include "pf/machine.h"
#include "wdm.h"

namespace {

void StallingDpc(PKDPC, PVOID, PVOID, PVOID) { KeStallExecutionProcessor(120); }

TEST(ExecutionTimesTest, TheLongestStretchAndDpcOfTheirDriver) {
    pf::Machine machine{{}};
    const std::string self = pf::DriverOfCode(reinterpret_cast<const void*>(&StallingDpc));
    EXPECT_EQ(pf::ExecutionTimesOf(self).longestElevated, 0);

    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    KeStallExecutionProcessor(300);
    EXPECT_EQ(pf::CurrentElevatedTicks(), 3000);
    KeLowerIrql(old);
    EXPECT_EQ(pf::CurrentElevatedTicks(), 0);
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    KeAcquireSpinLock(&lock, &old);
    KeStallExecutionProcessor(200);  // shorter: the longest stays
    KeReleaseSpinLock(&lock, old);
    EXPECT_EQ(pf::ExecutionTimesOf(self).longestElevated, 3000);

    KDPC dpc;
    KeInitializeDpc(&dpc, StallingDpc, nullptr);
    KeInsertQueueDpc(&dpc, nullptr, nullptr);
    KeFlushQueuedDpcs();
    EXPECT_EQ(pf::ExecutionTimesOf(self).longestDpc, 1200);
    EXPECT_EQ(pf::ExecutionTimesOf(self).longestIsr, 0);

    std::vector<LONGLONG> seen;
    pf::SetExecutionObserver([&](pf::ExecutionKind kind, const std::string& driver, LONGLONG ticks) {
        if (kind == pf::ExecutionKind::Elevated && driver == self) seen.push_back(ticks);
    });
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    KeStallExecutionProcessor(5);
    KeLowerIrql(old);
    pf::SetExecutionObserver(nullptr);
    EXPECT_EQ(seen, std::vector<LONGLONG>{50});
}

}  // namespace
