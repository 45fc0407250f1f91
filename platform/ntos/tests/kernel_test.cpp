// The kernel core on a virtual clock: time jumps, deadlocks are reported, DPCs and timers run on
// the DPC thread, interrupts at device IRQL, and broken kernel rules stop the machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "pf/interrupts.h"
#include "pf/physical_memory.h"
#include "pf/machine.h"
#include "wdm.h"

namespace {

class KernelTest : public testing::Test {
protected:
    // The threadsafe style makes each death test re-run the test binary in the child instead of
    // forking this process. A plain fork keeps only the calling thread, and the machine's other
    // threads, such as "DPC", would be lost.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // A fresh machine is built from an empty brace-initialized argument before every test and
    // destroyed after it, so no test sees another's devices, keys or clock.
    pf::Machine machine{{}};
};

// A negative NT time means an interval relative to now, counted in 100 ns units. So 1 ms is 10,000
// units, and Relative(50) gives -500,000.
LARGE_INTEGER Relative(LONGLONG ms) {
    LARGE_INTEGER t;
    t.QuadPart = -ms * 10'000;
    return t;
}

// Ten seconds of interrupt time (10,000 ms × 10,000 = 100,000,000 units) must pass in under one
// second of wall time. That holds only if the clock jumps to the deadline instead of sleeping.
TEST_F(KernelTest, VirtualClockJumpsToTheNextDeadline) {
    const auto wallStart = std::chrono::steady_clock::now();
    const ULONGLONG start = KeQueryInterruptTime();
    LARGE_INTEGER tenSeconds = Relative(10'000);
    KeDelayExecutionThread(KernelMode, FALSE, &tenSeconds);
    EXPECT_EQ(KeQueryInterruptTime() - start, 10'000ULL * 10'000);
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(1));

    // A wait with a time-out on an event nobody sets ends at exactly the time-out.
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    LARGE_INTEGER fiftyMs = Relative(50);
    const ULONGLONG before = KeQueryInterruptTime();
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &fiftyMs), STATUS_TIMEOUT);
    // 50 ms is 500,000 units, and the clock must land on it exactly, with no drift from real time.
    EXPECT_EQ(KeQueryInterruptTime() - before, 50ULL * 10'000);
}

TEST_F(KernelTest, DeadlockIsReportedWithEveryThreadsWait) {
    // The regex pieces joined by (.|\n)* may sit on different lines. The report must name the
    // deadlock, then the waiting "main" thread with its KeWaitForSingleObject call on the event,
    // then the "DPC" thread.
    EXPECT_DEATH(
        {
            KEVENT never;
            KeInitializeEvent(&never, SynchronizationEvent, FALSE);
            KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, nullptr);
        },
        "SIMULATED_MACHINE_DEADLOCK(.|\n)*\"main\"(.|\n)*KeWaitForSingleObject\\(event(.|\n)*\"DPC\"");
}

// Shared by the test thread, the ISR and the DPC. The fields written on other threads are atomics,
// and -1 marks an IRQL not yet recorded. dpcThread is a plain string and is read only after
// dpcDone is set.
struct IsrRecord {
    KDPC dpc;
    PKINTERRUPT interrupt = nullptr;
    std::atomic<bool> lineAsserted{true};
    std::atomic<int> isrIrql{-1};
    std::atomic<bool> dpcRanBeforeIsrReturned{false};
    std::atomic<bool> isrReturned{false};
    std::atomic<int> dpcIrql{-1};
    std::string dpcThread;
    KEVENT dpcDone;
};

BOOLEAN TestIsr(PKINTERRUPT, PVOID context) {
    auto* r = static_cast<IsrRecord*>(context);
    r->isrIrql = KeGetCurrentIrql();
    // The DPC is only queued here. The test checks that it has not already run by the time
    // isrReturned is set.
    KeInsertQueueDpc(&r->dpc, nullptr, nullptr);
    // Acknowledge the "device": the line drops.
    pf::CurrentKernel().Interrupts().SetLine(7, false);
    // Set just before returning. A DPC that ran inside KeInsertQueueDpc would still read false and
    // record dpcRanBeforeIsrReturned as true.
    r->isrReturned = true;
    return TRUE;
}

void TestDpc(PKDPC, PVOID context, PVOID, PVOID) {
    auto* r = static_cast<IsrRecord*>(context);
    r->dpcRanBeforeIsrReturned = !r->isrReturned;
    r->dpcIrql = KeGetCurrentIrql();
    // This cast assumes every current thread is a pf::SimThread. The test expects the name "DPC".
    r->dpcThread = static_cast<pf::SimThread*>(KeGetCurrentThread())->Name();
    // Signalled last, so every field above is written before the waiting test wakes.
    KeSetEvent(&r->dpcDone, IO_NO_INCREMENT, FALSE);
}

TEST_F(KernelTest, DpcQueuedByAnInterruptRunsLaterOnTheDpcThread) {
    IsrRecord record;
    KeInitializeDpc(&record.dpc, TestDpc, &record);
    KeInitializeEvent(&record.dpcDone, NotificationEvent, FALSE);
    // Vector 7 at IRQL 5 (synchronize IRQL 5), level-sensitive (mode 0), shared, processor mask 1,
    // no spin lock. The ISR context points at the stack record.
    ASSERT_EQ(IoConnectInterrupt(&record.interrupt, TestIsr, &record, nullptr, 7, 5, 5, 0, TRUE, 1, FALSE),
              STATUS_SUCCESS);
    pf::CurrentKernel().Interrupts().SetLine(7, true);
    // No time-out is given. If the DPC never runs, the wait becomes the deadlock the machine
    // reports.
    KeWaitForSingleObject(&record.dpcDone, Executive, KernelMode, FALSE, nullptr);
    // Disconnected before record leaves scope, since the interrupt still holds a pointer into it.
    IoDisconnectInterrupt(record.interrupt);

    EXPECT_GT(record.isrIrql.load(), DISPATCH_LEVEL);
    EXPECT_FALSE(record.dpcRanBeforeIsrReturned.load());
    EXPECT_EQ(record.dpcIrql.load(), DISPATCH_LEVEL);
    EXPECT_EQ(record.dpcThread, "DPC");
}

struct TimerRecord {
    KTIMER timer;
    KDPC dpc;
    // Appended only by the DPC. The test reads it only after fiveTimes is set.
    std::vector<ULONGLONG> expiries;
    KEVENT fiveTimes;
};

void CountingTimerDpc(PKDPC, PVOID context, PVOID, PVOID) {
    auto* r = static_cast<TimerRecord*>(context);
    r->expiries.push_back(KeQueryInterruptTime());
    if (r->expiries.size() == 5) {
        // Cancelling on the fifth expiry stops a sixth DPC from appending after the test has
        // started reading.
        KeCancelTimer(&r->timer);
        KeSetEvent(&r->fiveTimes, IO_NO_INCREMENT, FALSE);
    }
}

TEST_F(KernelTest, PeriodicTimerQueuesItsDpcEveryPeriod) {
    TimerRecord r;
    KeInitializeTimerEx(&r.timer, SynchronizationTimer);
    KeInitializeDpc(&r.dpc, CountingTimerDpc, &r);
    KeInitializeEvent(&r.fiveTimes, NotificationEvent, FALSE);
    const ULONGLONG start = KeQueryInterruptTime();
    // Due in 3 ms and then every 2 ms, so the DPC runs at 3, 5, 7, 9 and 11 ms after start.
    KeSetTimerEx(&r.timer, Relative(3), 2, &r.dpc);
    KeWaitForSingleObject(&r.fiveTimes, Executive, KernelMode, FALSE, nullptr);
    ASSERT_EQ(r.expiries.size(), 5u);
    // (3 + 2·i) ms in 100 ns units. For i = 4 that is 11 ms, or 110,000 units.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.expiries[i] - start, (3 + 2 * i) * 10'000ULL) << i;
}

TEST_F(KernelTest, MutexIsRecursiveForItsOwnerAndExcludesOthers) {
    KMUTEX mutex;
    KeInitializeMutex(&mutex, 0);
    ASSERT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    // The second wait by the owner succeeds at once, which leaves the mutex held twice by this
    // thread.
    ASSERT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    std::atomic<NTSTATUS> otherResult{-1};
    // This lives on the test's stack. That is valid because the test waits for the thread to end
    // before leaving scope.
    std::pair<PKMUTEX, std::atomic<NTSTATUS>*> context(&mutex, &otherResult);
    HANDLE thread;
    PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, [](PVOID context) {
        auto* mutex = static_cast<std::pair<PKMUTEX, std::atomic<NTSTATUS>*>*>(context);
        LARGE_INTEGER ms = Relative(1);
        *mutex->second = KeWaitForSingleObject(mutex->first, Executive, KernelMode, FALSE, &ms);
    }, &context);
    PVOID threadObject;
    ObReferenceObjectByHandle(thread, 0, PsThreadType, KernelMode, &threadObject, nullptr);
    // A thread object is signalled when its thread ends, so this wait returns only after
    // otherResult is written.
    KeWaitForSingleObject(threadObject, Executive, KernelMode, FALSE, nullptr);
    ZwClose(thread);
    EXPECT_EQ(otherResult.load(), STATUS_TIMEOUT);
    KeReleaseMutex(&mutex, FALSE);
    // Two releases match the two acquisitions. Only after both does the mutex read back as
    // signalled (1).
    KeReleaseMutex(&mutex, FALSE);
    EXPECT_EQ(KeReadStateMutex(&mutex), 1);
}

TEST_F(KernelTest, BrokenKernelRulesStopTheMachine) {
    // KeAcquireSpinLock raises to DISPATCH_LEVEL, so a timed wait while holding the lock must stop
    // the machine. Each EXPECT_DEATH runs in its own child, so the held lock or raised IRQL never
    // reaches the next case.
    EXPECT_DEATH(
        {
            KSPIN_LOCK lock;
            KeInitializeSpinLock(&lock);
            KIRQL irql;
            KeAcquireSpinLock(&lock, &irql);
            KEVENT event;
            KeInitializeEvent(&event, NotificationEvent, FALSE);
            LARGE_INTEGER t = Relative(1);
            KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &t);
        },
        "IRQL_NOT_LESS_OR_EQUAL.*spin lock");
    EXPECT_DEATH(
        {
            void* p = ExAllocatePoolWithTag(NonPagedPool, 16, PoolTag("Test"));
            ExFreePoolWithTag(p, PoolTag("Test"));
            ExFreePoolWithTag(p, PoolTag("Test"));
        },
        "BAD_POOL_CALLER.*freed twice");
    // Freeing under a different tag must fail, and the report names both the wrong tag 'Othr' and
    // the block's own tag 'Test'.
    EXPECT_DEATH(
        {
            void* p = ExAllocatePoolWithTag(NonPagedPool, 16, PoolTag("Test"));
            ExFreePoolWithTag(p, PoolTag("Othr"));
        },
        "BAD_POOL_CALLER.*'Othr'.*'Test'");
    // KeRaiseIrql to DISPATCH_LEVEL alone is allowed. The stop comes from IoCreateDevice, which
    // the report must name.
    EXPECT_DEATH(
        {
            KIRQL old;
            KeRaiseIrql(DISPATCH_LEVEL, &old);
            PDEVICE_OBJECT device;
            IoCreateDevice(nullptr, 0, nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
        },
        "IRQL_NOT_LESS_OR_EQUAL.*IoCreateDevice");
}

// A write one byte past a pool block's end: the sanitizer stops it at the write, the guard bytes
// at the free.
TEST_F(KernelTest, APoolOverrunOfOneByteIsCaught) {
#if defined(__SANITIZE_ADDRESS__)
    // With AddressSanitizer, the bytes past the block are poisoned, so the write itself is caught.
    const char* report = "use-after-poison";
#else
    // Without a sanitizer, the guard bytes after the block are checked when it is freed, and the
    // report gives the tag and the block size.
    const char* report = "SPECIAL_POOL_DETECTED_MEMORY_CORRUPTION.*'Over' of [0-9]+ bytes was written past its end";
#endif
    // 13 ends the block partway through an 8-byte word and 16 ends it on one. The overrun must be
    // caught in both layouts. volatile keeps the store past the end from being dropped.
    for (SIZE_T size : {SIZE_T(13), SIZE_T(16)}) {
        EXPECT_DEATH(
            {
                auto* p = static_cast<volatile UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, size, PoolTag("Over")));
                p[size] = 1;
                ExFreePoolWithTag(const_cast<UCHAR*>(p), PoolTag("Over"));
            },
            report);
    }
}

TEST_F(KernelTest, ContiguousMemoryHasBusAddressesTheCardCanReach) {
    PHYSICAL_ADDRESS highest;
    // The block must lie wholly below 4 GiB.
    highest.QuadPart = 0xFFFFFFFF;
    auto* block = static_cast<UCHAR*>(MmAllocateContiguousMemory(8192, highest));
    ASSERT_NE(block, nullptr);
    // This is the bus address of byte 100, not of the block's start.
    const PHYSICAL_ADDRESS bus = MmGetPhysicalAddress(block + 100);
    EXPECT_GT(bus.QuadPart, 0);
    // bus is 100 bytes into the block, so bus + 8092 is the address just past its 8192 bytes. The
    // whole block must end at or below 0xFFFFFFFF.
    EXPECT_LE(bus.QuadPart + 8092, 0xFFFFFFFFLL);
    block[100] = 0x5A;
    // A write through the virtual pointer must be visible through the physical map of the same bus
    // address, so both views share one storage.
    EXPECT_EQ(*pf::CurrentKernel().Physical().Map(ULONGLONG(bus.QuadPart), 1), 0x5A);
    // Starting 100 bytes in, 8192 bytes would end at byte 8292 of an 8192-byte block.
    EXPECT_EQ(pf::CurrentKernel().Physical().Map(ULONGLONG(bus.QuadPart), 8192), nullptr);  // runs past the block
    MmFreeContiguousMemory(block);
}

}  // namespace

namespace {

TEST_F(KernelTest, KernelRegistryCallsReadWhatTheyWrite) {
    UNICODE_STRING path;
    RtlInitUnicodeString(&path, u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Test");
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE service;
    ULONG disposition = 0;
    // The key is reported as newly created because each test starts on a fresh machine.
    ASSERT_EQ(ZwCreateKey(&service, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, &disposition), STATUS_SUCCESS);
    EXPECT_EQ(disposition, ULONG(REG_CREATED_NEW_KEY));

    UNICODE_STRING relative;
    RtlInitUnicodeString(&relative, u"Settings");
    // Opened relative to the service handle given as the root directory. The name is only
    // "Settings".
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, service, nullptr);
    HANDLE settings;
    ASSERT_EQ(ZwCreateKey(&settings, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), STATUS_SUCCESS);
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"SampleRate");
    ULONG rate = 48000;
    ASSERT_EQ(ZwSetValueKey(settings, &name, 0, REG_DWORD, &rate, sizeof rate), STATUS_SUCCESS);

    // The buffer is the partial-information structure plus 8 spare bytes, enough for the 4-byte
    // DWORD.
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 8];
    ULONG needed = 0;
    // 8 bytes do not even hold the three ULONG fields before Data, so the call returns
    // STATUS_BUFFER_TOO_SMALL.
    EXPECT_EQ(ZwQueryValueKey(settings, &name, KeyValuePartialInformation, buffer, 8, &needed), STATUS_BUFFER_TOO_SMALL);
    // 13 bytes hold the 12-byte header but not all 4 bytes of the value. The call returns
    // STATUS_BUFFER_OVERFLOW and reports the 16 bytes needed.
    EXPECT_EQ(ZwQueryValueKey(settings, &name, KeyValuePartialInformation, buffer, 13, &needed), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(needed, offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data) + 4);
    ASSERT_EQ(ZwQueryValueKey(settings, &name, KeyValuePartialInformation, buffer, sizeof buffer, &needed), STATUS_SUCCESS);
    auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
    EXPECT_EQ(info->Type, ULONG(REG_DWORD));
    EXPECT_EQ(info->DataLength, 4u);
    EXPECT_EQ(*reinterpret_cast<ULONG*>(info->Data), 48000u);

    UNICODE_STRING missing;
    RtlInitUnicodeString(&missing, u"Missing");
    EXPECT_EQ(ZwQueryValueKey(settings, &missing, KeyValuePartialInformation, buffer, sizeof buffer, &needed),
              STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(ZwClose(settings), STATUS_SUCCESS);
    // A second close of the same handle must be rejected, so a closed handle is not silently
    // accepted again.
    EXPECT_EQ(ZwClose(settings), STATUS_INVALID_HANDLE);
    // Closed last, after the key opened relative to it.
    ZwClose(service);
}

}  // namespace
