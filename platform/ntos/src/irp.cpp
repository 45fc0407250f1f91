// IRPs: allocation, the stack walk through IoCallDriver, completion with its checks, cancellation.
#include <cstring>

#include "pf/bugcheck.h"
#include "pf/io_manager.h"
#include "pf/irp_verifier.h"
#include "pf/kernel.h"

namespace pf {

namespace {
constexpr std::size_t kCompletedIrpsKept = 256;
constexpr NTSTATUS kMoreProcessingRequired = NTSTATUS_VALUE(0xC0000016);
}  // namespace

void HoldIrp(PIRP irp) { std::atomic_ref(irp->PlatformRefs).fetch_add(1); }
void ReleaseIrp(PIRP irp) { std::atomic_ref(irp->PlatformRefs).fetch_sub(1); }
LONG HoldCount(PIRP irp) { return std::atomic_ref(irp->PlatformRefs).load(); }

PIRP IoManager::AllocateIrp(CCHAR stackSize) {
    if (stackSize < 1) stackSize = 1;
    const std::size_t bytes = sizeof(IRP) + std::size_t(stackSize) * sizeof(IO_STACK_LOCATION);
    auto* raw = new UCHAR[bytes];
    std::memset(raw, 0, bytes);
    auto* irp = reinterpret_cast<PIRP>(raw);
    irp->Type = 6;
    irp->Size = USHORT(bytes);
    irp->StackCount = stackSize;
    irp->CurrentLocation = CCHAR(stackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + stackSize;
    irp->RequestorMode = KernelMode;
    InitializeListHead(&irp->ThreadListEntry);
    std::lock_guard lk(lock_);
    ++liveIrps_;
    return irp;
}

void IoManager::FreeIrp(PIRP irp) {
    if (irp->Type != 6) BugCheck(BAD_POOL_CALLER, "IoFreeIrp of something that is not a live IRP");
    std::lock_guard lk(lock_);
    --liveIrps_;
    irp->Type = 0;
    // Keep the block a while: a late completion or cancel of a freed IRP is then caught, not corrupting.
    completedIrps_.push_back(irp);
    while (completedIrps_.size() > kCompletedIrpsKept && HoldCount(completedIrps_.front()) == 0) {
        delete[] reinterpret_cast<UCHAR*>(completedIrps_.front());
        completedIrps_.pop_front();
    }
}

std::size_t IoManager::LiveIrpCount() {
    std::lock_guard lk(lock_);
    return liveIrps_;
}

NTSTATUS IoManager::CallDriver(PDEVICE_OBJECT device, PIRP irp) {
    RequireIrqlAtMost(DISPATCH_LEVEL, "IoCallDriver");
    if (irp->CurrentLocation <= 1)
        BugCheck(0x00000035 /* NO_MORE_IRP_STACK_LOCATIONS */, "IoCallDriver with no stack location left");
    --irp->CurrentLocation;
    PIO_STACK_LOCATION stack = --irp->Tail.Overlay.CurrentStackLocation;
    stack->DeviceObject = device;
    PDRIVER_DISPATCH dispatch = device->DriverObject->MajorFunction[stack->MajorFunction];
    const KIRQL before = KeGetCurrentIrql();
    // A program's request that the I/O manager sent: its issuer checks what the driver left at the
    // return to user mode, with the code Windows stops there with.
    const bool returnsToUserMode = irp->CurrentLocation == irp->StackCount && irp->RequestorMode == UserMode;
    BeginDispatchAnswer(stack);
    // The request may complete (and its issuer free it) before the dispatch routine returns: the
    // hold keeps its memory for the answer's check.
    HoldIrp(irp);
    NTSTATUS status = dispatch(device, irp);
    if (KeGetCurrentIrql() != before && !returnsToUserMode)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, "a dispatch routine returned at another IRQL", before, KeGetCurrentIrql());
    RecordDispatchAnswer(irp, stack, status);
    ReleaseIrp(irp);
    return status;
}

void IoManager::CompleteRequest(PIRP irp, CCHAR) {
    RequireIrqlAtMost(DISPATCH_LEVEL, "IoCompleteRequest");
    if (irp->Type != 6 || irp->Completed)
        BugCheck(MULTIPLE_IRP_COMPLETE_REQUESTS, "IoCompleteRequest of an IRP that was already completed",
                 reinterpret_cast<ULONG_PTR>(irp));
    if (irp->CancelRoutine)
        BugCheck(CANCEL_STATE_IN_COMPLETED_IRP, "IoCompleteRequest of an IRP whose cancel routine is still set",
                 reinterpret_cast<ULONG_PTR>(irp), reinterpret_cast<ULONG_PTR>(irp->CancelRoutine));
    if (irp->IoStatus.Status == STATUS_PENDING)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoCompleteRequest with STATUS_PENDING", reinterpret_cast<ULONG_PTR>(irp));

    // Walk back up the stack, running the completion routines the upper drivers set.
    auto* bottom = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1) + irp->StackCount;
    while (irp->Tail.Overlay.CurrentStackLocation < bottom) {
        PIO_STACK_LOCATION stack = irp->Tail.Overlay.CurrentStackLocation;
        irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
        RecordLocationLeft(irp, stack);
        ++irp->CurrentLocation;
        ++irp->Tail.Overlay.CurrentStackLocation;
        if (!stack->CompletionRoutine) {
            if (irp->PendingReturned && irp->Tail.Overlay.CurrentStackLocation < bottom)
                irp->Tail.Overlay.CurrentStackLocation->Control |= SL_PENDING_RETURNED;
            continue;
        }
        const bool invoke = NT_SUCCESS(irp->IoStatus.Status) ? (stack->Control & SL_INVOKE_ON_SUCCESS)
                            : irp->Cancel                  ? (stack->Control & SL_INVOKE_ON_CANCEL)
                                                           : (stack->Control & SL_INVOKE_ON_ERROR);
        PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
        PVOID context = stack->Context;
        stack->CompletionRoutine = nullptr;
        if (!invoke) continue;
        PDEVICE_OBJECT device = irp->Tail.Overlay.CurrentStackLocation < bottom
                                    ? irp->Tail.Overlay.CurrentStackLocation->DeviceObject
                                    : nullptr;
        if (routine(device, irp, context) == kMoreProcessingRequired) return;
    }
    irp->Completed = TRUE;
    if (irp->IssueContext) FinishIssuedRequest(irp);
}

BOOLEAN IoManager::CancelIrp(PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    irp->Cancel = TRUE;
    // One exchange, as Windows takes it: a driver that clears the routine with IoSetCancelRoutine
    // (without the cancel lock) either gets it back and completes the request itself, or finds it
    // gone and leaves the request to the cancel routine; never both.
    PDRIVER_CANCEL routine = std::atomic_ref(irp->CancelRoutine).exchange(nullptr);
    if (!routine) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    irp->CancelIrql = irql;
    // The cancel routine releases the cancel spin lock.
    routine(IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);
    return TRUE;
}

}  // namespace pf

using pf::CurrentKernel;

void IoMarkIrpPending(PIRP irp) { IoGetCurrentIrpStackLocation(irp)->Control |= SL_PENDING_RETURNED; }

PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL routine) {
    std::atomic_ref<PDRIVER_CANCEL> slot(irp->CancelRoutine);
    return slot.exchange(routine);
}

void IoCompleteRequest(PIRP irp, CCHAR boost) { CurrentKernel().Io().CompleteRequest(irp, boost); }
BOOLEAN IoCancelIrp(PIRP irp) { return CurrentKernel().Io().CancelIrp(irp); }
NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp) { return CurrentKernel().Io().CallDriver(device, irp); }
PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN) { return CurrentKernel().Io().AllocateIrp(stackSize); }
void IoFreeIrp(PIRP irp) { CurrentKernel().Io().FreeIrp(irp); }

void IoAcquireCancelSpinLock(PKIRQL irql) { KeAcquireSpinLock(&CurrentKernel().Io().CancelSpinLock(), irql); }
void IoReleaseCancelSpinLock(KIRQL irql) { KeReleaseSpinLock(&CurrentKernel().Io().CancelSpinLock(), irql); }

void IoSkipCurrentIrpStackLocation(PIRP irp) {
    ++irp->CurrentLocation;
    ++irp->Tail.Overlay.CurrentStackLocation;
}

void IoCopyCurrentIrpStackLocationToNext(PIRP irp) {
    PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(irp);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    std::memcpy(next, current, offsetof(IO_STACK_LOCATION, CompletionRoutine));
    next->Control = 0;
}

void IoSetCompletionRoutine(PIRP irp, PIO_COMPLETION_ROUTINE routine, PVOID context, BOOLEAN onSuccess,
                            BOOLEAN onError, BOOLEAN onCancel) {
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->CompletionRoutine = routine;
    next->Context = context;
    next->Control = 0;
    if (onSuccess) next->Control |= SL_INVOKE_ON_SUCCESS;
    if (onError) next->Control |= SL_INVOKE_ON_ERROR;
    if (onCancel) next->Control |= SL_INVOKE_ON_CANCEL;
}
