// Kernel rules that Windows enforces (some only under Driver Verifier) and the layer now checks:
// one processor with interrupts that preempt, IRQL limits of routines, paged pool at raised IRQL,
// program buffers outside their process, mutexes and locks at the return to user mode and at a
// thread's end, and what a driver leaves behind at its unload. Each rule is broken by a probe and
// must stop the machine with Windows' code and a message that names the fault.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pf/interrupts.h"
#include "pf/kernel.h"
#include "pf/machine.h"
#include "pf/user_memory.h"
#include "wdm.h"
#include "windows.h"

namespace {

class VerifierRulesTest : public testing::Test {
protected:
    // As in the kernel tests, death-test children re-run the binary, because the machine runs
    // threads of its own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    pf::Machine machine{{}};
};

// Relative time in 100 ns units: 1 ms is -10,000.
LARGE_INTEGER Relative(LONGLONG ms) {
    LARGE_INTEGER t;
    t.QuadPart = -ms * 10'000;
    return t;
}

// Returns only after the thread has ended: it waits on the thread object, then drops the reference
// and closes the handle. If creation fails, ASSERT_EQ returns from this function early.
void RunInSystemThread(PKSTART_ROUTINE routine, PVOID context) {
    HANDLE thread;
    ASSERT_EQ(PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, routine, context),
              STATUS_SUCCESS);
    PVOID object;
    ObReferenceObjectByHandle(thread, 0, PsThreadType, KernelMode, &object, nullptr);
    KeWaitForSingleObject(object, Executive, KernelMode, FALSE, nullptr);
    ObDereferenceObject(object);
    ZwClose(thread);
}

// --- An interrupt whose lock a DPC holds: the DPC takes the interrupt's spin lock itself (instead
// of KeSynchronizeExecution) and the device interrupts meanwhile.
constexpr ULONG kVector = 9;
// The spin lock is handed to IoConnectInterrupt as the interrupt's own lock, and the DPC takes it
// directly.
struct SharedLock {
    KSPIN_LOCK lock;
    KDPC dpc;
    PKINTERRUPT interrupt = nullptr;
};

BOOLEAN AcknowledgingIsr(PKINTERRUPT, PVOID) {
    // Dropping the line acknowledges the interrupt on vector 9.
    pf::CurrentKernel().Interrupts().SetLine(kVector, false);
    return TRUE;
}

void DpcTakingTheInterruptLock(PKDPC, PVOID context, PVOID, PVOID) {
    auto* shared = static_cast<SharedLock*>(context);
    // The lock is taken at DISPATCH_LEVEL. The interrupt raised next needs the same lock at IRQL 5
    // while this thread holds it, and the machine must report that with DPC_WATCHDOG_VIOLATION.
    KeAcquireSpinLockAtDpcLevel(&shared->lock);
    pf::CurrentKernel().Interrupts().SetLine(kVector, true);
    // The interrupt thread comes at once; this bound only ends the probe if it never did.
    for (int i = 0; i < 5000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KeReleaseSpinLockFromDpcLevel(&shared->lock);
}

void InterruptPreemptsTheLockHolder() {
    // Static, because the DPC and the interrupt object keep pointers into it after this function
    // returns.
    static SharedLock shared;
    KeInitializeSpinLock(&shared.lock);
    KeInitializeDpc(&shared.dpc, DpcTakingTheInterruptLock, &shared);
    IoConnectInterrupt(&shared.interrupt, AcknowledgingIsr, nullptr, &shared.lock, kVector, 5, 5, 0, TRUE, 1, FALSE);
    KeInsertQueueDpc(&shared.dpc, nullptr, nullptr);
    // Waits until the queued DPC has run, which is where the stop is expected.
    KeFlushQueuedDpcs();
}

void AtDeviceIrql(void (*body)()) {
    KIRQL old;
    // DISPATCH_LEVEL + 3 is IRQL 5, the level the reports name. KeLowerIrql is reached only if the
    // body returns.
    KeRaiseIrql(DISPATCH_LEVEL + 3, &old);
    body();
    KeLowerIrql(old);
}

void PagedPoolTouchedAtDispatch() {
    // The block is allocated at PASSIVE_LEVEL, where paged pool is allowed. volatile keeps the
    // later store.
    auto* p = static_cast<volatile UCHAR*>(ExAllocatePoolWithTag(PagedPool, 64, PoolTag("Page")));
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    // The first touch happens at DISPATCH_LEVEL, and the report must name IRQL 2.
    p[10] = 1;
    KeLowerIrql(old);
}

void PagedPoolFreedAtDispatch() {
    void* p = ExAllocatePoolWithTag(PagedPool, 64, PoolTag("Page"));
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    // The free itself at DISPATCH_LEVEL is the violation. IRQL is never lowered, because the
    // machine should stop here.
    ExFreePoolWithTag(p, PoolTag("Page"));
}

void SystemThreadEndsOwningAMutex() {
    // Static, so the captureless lambda can reach it without a context.
    static KMUTEX mutex;
    KeInitializeMutex(&mutex, 0);
    // The thread acquires the mutex and ends without releasing it. The report counts 1 owned
    // mutex.
    RunInSystemThread([](PVOID) { KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr); }, nullptr);
}

void ProbeAtDispatch() {
    static ULONG buffer[4];
    // Registers the static buffer as program memory, which is what makes ProbeForRead on it
    // meaningful.
    pf::CurrentKernel().UserMemory().AddRange(buffer, sizeof buffer, true);
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    // ProbeForRead must be called below DISPATCH_LEVEL, and the report gives IRQL 2.
    ProbeForRead(buffer, sizeof buffer, 4);
}

void ProbeInASystemThread() {
    static ULONG buffer[4];
    pf::CurrentKernel().UserMemory().AddRange(buffer, sizeof buffer, true);
    // The buffer is the thread's context. sizeof buffer is evaluated at compile time, so the
    // lambda needs no capture.
    RunInSystemThread([](PVOID p) { ProbeForWrite(p, sizeof buffer, 4); }, buffer);
}

void DereferenceWithoutAReference() {
    static KEVENT event;
    // The event was never referenced through the object manager, so there is no reference to drop.
    ObDereferenceObject(&event);
}

// rule labels a failure, breakIt runs only in the death-test child, and report is the regex its
// output must match.
struct BrokenRule {
    const char* rule;
    void (*breakIt)();
    const char* report;
};

TEST_F(VerifierRulesTest, EachBrokenKernelRuleStopsTheMachineWithWindowsCode) {
    const BrokenRule cases[] = {
        {"interrupt preempts the holder of its lock", InterruptPreemptsTheLockHolder,
         "DPC_WATCHDOG_VIOLATION.*interrupt's spin lock, which thread \"DPC\" holds at DISPATCH_LEVEL"},
        {"KeAcquireSpinLockAtDpcLevel above DISPATCH_LEVEL",
         [] {
             AtDeviceIrql([] {
                 // Zero is a released spin lock, so this acquire would succeed if only the IRQL
                 // were allowed.
                 static KSPIN_LOCK lock = 0;
                 KeAcquireSpinLockAtDpcLevel(&lock);
             });
         },
         "IRQL_NOT_LESS_OR_EQUAL.*KeAcquireSpinLockAtDpcLevel called at IRQL 5"},
        {"KeReleaseSemaphore above DISPATCH_LEVEL",
         [] {
             static KSEMAPHORE semaphore;
             // Created at PASSIVE_LEVEL, so only the release runs at IRQL 5.
             KeInitializeSemaphore(&semaphore, 0, 1);
             AtDeviceIrql([] { KeReleaseSemaphore(&semaphore, IO_NO_INCREMENT, 1, FALSE); });
         },
         "IRQL_NOT_LESS_OR_EQUAL.*KeReleaseSemaphore called at IRQL 5"},
        {"KeResetEvent above DISPATCH_LEVEL",
         [] {
             static KEVENT event;
             // Created signalled at PASSIVE_LEVEL; only the reset runs at IRQL 5.
             KeInitializeEvent(&event, NotificationEvent, TRUE);
             AtDeviceIrql([] { KeResetEvent(&event); });
         },
         "IRQL_NOT_LESS_OR_EQUAL.*KeResetEvent called at IRQL 5"},
        {"paged pool touched at DISPATCH_LEVEL", PagedPoolTouchedAtDispatch,
         "DRIVER_IRQL_NOT_LESS_OR_EQUAL.*paged pool touched at IRQL 2"},
        {"paged pool freed at DISPATCH_LEVEL", PagedPoolFreedAtDispatch,
         "DRIVER_VERIFIER_DETECTED_VIOLATION.*paged pool 'Page' freed at IRQL 2"},
        {"a system thread ends owning a mutex", SystemThreadEndsOwningAMutex,
         "SYSTEM_EXIT_OWNED_MUTEX.*system thread ended while it owns 1 mutex"},
        {"ProbeForRead at DISPATCH_LEVEL", ProbeAtDispatch, "IRQL_NOT_LESS_OR_EQUAL.*ProbeForRead called at IRQL 2"},
        {"a program's buffer probed in a system thread", ProbeInASystemThread,
         "PAGE_FAULT_IN_NONPAGED_AREA.*ProbeForWrite of a program's buffer in system thread"},
        {"ObDereferenceObject without a reference", DereferenceWithoutAReference,
         "REFERENCE_BY_POINTER.*holds no reference"},
    };
    // Each case runs in its own child process, so the state one probe breaks never reaches the
    // next. The rule text labels a failing case.
    for (const BrokenRule& c : cases) EXPECT_DEATH(c.breakIt(), c.report) << c.rule;
}

// Paged pool is paged out only while some thread runs at raised IRQL; a thread at PASSIVE_LEVEL
// that the host runs alongside a DPC keeps using it.
struct BusyDpc {
    KDPC dpc;
    // Set by the DPC once it starts. The other side waits for it so that its own work overlaps the
    // running DPC.
    std::atomic<bool> running{false};
    // Set by the other side to let the DPC return. Until then, the DPC thread stays busy at
    // DISPATCH_LEVEL.
    std::atomic<bool> release{false};
};

void DpcThatWaitsForRelease(PKDPC, PVOID context, PVOID, PVOID) {
    auto* busy = static_cast<BusyDpc*>(context);
    busy->running = true;
    while (!busy->release) std::this_thread::yield();
}

TEST_F(VerifierRulesTest, PagedPoolStaysUsableBelowDispatchWhileADpcRuns) {
    auto* block = static_cast<volatile ULONG*>(ExAllocatePoolWithTag(PagedPool, 4096, PoolTag("Page")));
    BusyDpc busy;
    KeInitializeDpc(&busy.dpc, DpcThatWaitsForRelease, &busy);
    KeInsertQueueDpc(&busy.dpc, nullptr, nullptr);
    while (!busy.running) std::this_thread::yield();
    ULONG sum = 0;
    for (ULONG i = 0; i < 1024; ++i) block[i] = i;
    // The values 0 through 1023 sum to 1023 × 1024 / 2 = 523,776.
    for (ULONG i = 0; i < 1024; ++i) sum += block[i];
    busy.release = true;
    // Lets the DPC return and waits for it, before busy goes out of scope.
    KeFlushQueuedDpcs();
    EXPECT_EQ(sum, 1023u * 1024 / 2);
    ExFreePoolWithTag(const_cast<ULONG*>(block), PoolTag("Page"));
}

// --- A probe driver: each request breaks one rule of a driver, for the checks at the return to
// user mode and at the driver's unload.
enum ProbeBreak : ULONG {
    // Numbering starts at 1, so rule 0 matches no case and breaks nothing.
    kReturnAtDispatch = 1,
    kReturnHoldingCancelLock,
    kReturnOwningMutex,
    kLeaveTimerSet,
    kLeaveDpcQueued,
    kLeaveInterruptConnected,
    kLeaveHandleOpen,
    kLeaveLink,
    kLeaveReference,
    kLeaveMapping,
};
// METHOD_BUFFERED, so the caller's ULONG arrives in the IRP's SystemBuffer.
constexpr ULONG IOCTL_PROBE_BREAK = CTL_CODE(0x8124, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);

// The probe driver's state. It is global, so it survives across loads and is reset by
// ProbeDriverEntry.
struct ProbeState {
    PDEVICE_OBJECT device = nullptr;
    KMUTEX mutex;
    KTIMER timer;
    KDPC dpc;
    BusyDpc busy;
    // Set by a request but acted on only in ProbeUnload.
    bool queueDpcAtUnload = false;
    // Freed at unload when set. The I/O mapping made of it is not undone.
    PVOID contiguous = nullptr;
};
ProbeState g_probe;

// An empty routine, since only whether its timer is set or its DPC is queued is checked.
void ProbeDpc(PKDPC, PVOID, PVOID, PVOID) {}

// Completes every request with success and zero bytes returned.
NTSTATUS ProbeComplete(PDEVICE_OBJECT, PIRP irp) {
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

NTSTATUS ProbeDeviceControl(PDEVICE_OBJECT device, PIRP irp) {
    // The rule number sent by Break. Zero or an unknown value falls through the switch untouched.
    const ULONG rule = *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
    KIRQL irql;
    switch (rule) {
    // irql receives old IRQLs that are never restored, so the request goes back to user mode still
    // raised or holding the lock.
    case kReturnAtDispatch: KeRaiseIrql(DISPATCH_LEVEL, &irql); break;
    case kReturnHoldingCancelLock: IoAcquireCancelSpinLock(&irql); break;
    case kReturnOwningMutex: KeWaitForSingleObject(&g_probe.mutex, Executive, KernelMode, FALSE, nullptr); break;
    case kLeaveTimerSet: {
        // One hour, so the timer is certainly still set when the driver unloads.
        LARGE_INTEGER hour = Relative(3'600'000);
        KeSetTimer(&g_probe.timer, hour, &g_probe.dpc);
        break;
    }
    case kLeaveDpcQueued: g_probe.queueDpcAtUnload = true; break;
    case kLeaveInterruptConnected: {
        PKINTERRUPT interrupt;
        // The interrupt object is a local that is never disconnected.
        IoConnectInterrupt(&interrupt, AcknowledgingIsr, nullptr, nullptr, kVector, 5, 5, 0, TRUE, 1, FALSE);
        break;
    }
    case kLeaveHandleOpen: {
        UNICODE_STRING path;
        RtlInitUnicodeString(&path, u"\\Registry\\Machine\\Software\\PfProbe");
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &path, OBJ_KERNEL_HANDLE, nullptr, nullptr);
        HANDLE key;
        // The handle is dropped without ZwClose, so the key stays open.
        ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr);
        break;
    }
    case kLeaveLink: {
        UNICODE_STRING link, target;
        // A second link. ProbeUnload deletes only \DosDevices\PfProbe.
        RtlInitUnicodeString(&link, u"\\DosDevices\\PfProbeSecond");
        RtlInitUnicodeString(&target, u"\\Device\\PfProbe");
        IoCreateSymbolicLink(&link, &target);
        break;
    }
    // An extra reference on the device that is never released.
    case kLeaveReference: ObReferenceObject(device); break;
    case kLeaveMapping: {
        PHYSICAL_ADDRESS highest;
        highest.QuadPart = 0xFFFFFFFF;
        g_probe.contiguous = MmAllocateContiguousMemory(4096, highest);
        // The mapping's return value is discarded, so it is never unmapped, even though
        // ProbeUnload frees the memory behind it.
        MmMapIoSpace(MmGetPhysicalAddress(g_probe.contiguous), 4096, MmNonCached);
        break;
    }
    }
    // Every rule still completes the request, so the check happens on the return to user mode or
    // at unload.
    return ProbeComplete(device, irp);
}

void ProbeUnload(PDRIVER_OBJECT) {
    if (g_probe.queueDpcAtUnload) {
        // The DPC thread is kept busy, so the driver's own DPC is still queued when unload returns.
        KeInsertQueueDpc(&g_probe.busy.dpc, nullptr, nullptr);
        while (!g_probe.busy.running) std::this_thread::yield();
        KeInsertQueueDpc(&g_probe.dpc, nullptr, nullptr);
    }
    if (g_probe.contiguous) MmFreeContiguousMemory(g_probe.contiguous);
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u"\\DosDevices\\PfProbe");
    // Removes only the link that ProbeDriverEntry created.
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(g_probe.device);
}

NTSTATUS ProbeDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    // Reset on every load, because g_probe outlives one test's machine.
    g_probe.queueDpcAtUnload = false;
    g_probe.contiguous = nullptr;
    KeInitializeMutex(&g_probe.mutex, 0);
    KeInitializeTimer(&g_probe.timer);
    KeInitializeDpc(&g_probe.dpc, ProbeDpc, nullptr);
    KeInitializeDpc(&g_probe.busy.dpc, DpcThatWaitsForRelease, &g_probe.busy);
    driver->MajorFunction[IRP_MJ_CREATE] = ProbeComplete;
    driver->MajorFunction[IRP_MJ_CLOSE] = ProbeComplete;
    driver->MajorFunction[IRP_MJ_CLEANUP] = ProbeComplete;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = ProbeDeviceControl;
    driver->DriverUnload = ProbeUnload;
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, u"\\Device\\PfProbe");
    RtlInitUnicodeString(&link, u"\\DosDevices\\PfProbe");
    NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &g_probe.device);
    // The link is created only if the device was. Either failure status is returned to LoadDriver.
    if (NT_SUCCESS(status)) status = IoCreateSymbolicLink(&link, &name);
    return status;
}

class ProbeDriverTest : public VerifierRulesTest {
protected:
    void SetUp() override {
        VerifierRulesTest::SetUp();
        // Each test starts with the probe driver loaded on its fresh machine.
        ASSERT_EQ(machine.LoadDriver(ProbeDriverEntry, u"PfProbe"), STATUS_SUCCESS);
    }
    void Break(ULONG rule) {
        // \\.\PfProbe resolves through the \DosDevices\PfProbe link. Return values are not
        // checked, since the expected stop or success is what the tests check.
        HANDLE h = CreateFileA("\\\\.\\PfProbe", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD bytes;
        // Sends the rule as the 4-byte input buffer, with no output buffer.
        DeviceIoControl(h, IOCTL_PROBE_BREAK, &rule, sizeof rule, nullptr, 0, &bytes, nullptr);
        CloseHandle(h);
    }
};

TEST_F(ProbeDriverTest, ARequestMustReturnToUserModeAtPassiveLevelHoldingNothing) {
    const std::pair<ULONG, const char*> cases[] = {
        {kReturnAtDispatch, "IRQL_GT_ZERO_AT_SYSTEM_SERVICE.*returns to user mode at IRQL 2"},
        {kReturnHoldingCancelLock, "IRQL_GT_ZERO_AT_SYSTEM_SERVICE.*returns to user mode holding the cancel spin lock"},
        {kReturnOwningMutex, "APC_INDEX_MISMATCH.*returns to user mode while the thread owns 1 mutex"},
    };
    // The machine must stop on the request's return to user mode, before Break closes the handle.
    for (const auto& [rule, report] : cases) EXPECT_DEATH(Break(rule), report) << rule;
}

TEST_F(ProbeDriverTest, WhatADriverLeavesBehindIsReportedAtItsUnload) {
    const std::pair<ULONG, const char*> cases[] = {
        {kLeaveTimerSet, "a timer still set \\(its DPC routine at"},
        {kLeaveDpcQueued, "a DPC still queued \\(its routine at"},
        {kLeaveInterruptConnected, "an interrupt still connected \\(vector 9"},
        {kLeaveHandleOpen, "a kernel handle open \\(registry key \"\\\\Registry\\\\Machine\\\\Software\\\\PfProbe\"\\)"},
        {kLeaveLink, "the symbolic link \"\\\\DosDevices\\\\PfProbeSecond\""},
        {kLeaveReference, "a reference on the object at 0x[0-9a-f]+ not released"},
        {kLeaveMapping, "an I/O space mapping of 4096 bytes not unmapped"},
    };
    // Each case breaks one rule and then unloads. The report must list exactly one leftover, after
    // a fixed header and a two-space indent.
    for (const auto& [rule, report] : cases)
        EXPECT_DEATH(
            {
                Break(rule);
                machine.UnloadDrivers();
            },
            std::string("DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS.*driver PfProbe unloaded and left 1 "
                        "thing\\(s\\) behind:\n  ") +
                report)
            << rule;
}

TEST_F(ProbeDriverTest, ADriverThatGivesEverythingBackUnloadsCleanly) {
    // Rule 0 breaks nothing, so only open, device control and close happen.
    Break(0);
    machine.UnloadDrivers();
    // No link names remain, because ProbeUnload removed the one link the entry created.
    EXPECT_TRUE(machine.Io().LinkNames().empty());
}

}  // namespace
