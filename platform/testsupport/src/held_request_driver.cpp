/*
 * Builds a small test device whose control requests can park IRPs in a fixed table of 64 atomic
 * slots, to be finished later, along with requests that answer in chosen ways. Hold takes a free
 * slot under the cancel spin lock, marks the IRP pending and sets CancelHeld as its cancel routine
 * before storing it. A parked IRP leaves its slot through CancelHeld, CompleteHeld,
 * CompleteHeldLockless or DispatchCleanup. A completer takes the IRP only when its own exchange
 * empties the slot and IoSetCancelRoutine hands back the routine; otherwise CancelHeld finishes
 * it. The counters record how requests ended, and HeldRequestDriverCounts reads them together with
 * the number still held.
 */
#include "testsupport/held_request_driver.h"

#include <atomic>

#include "wdm.h"

namespace testsupport {

namespace {

constexpr ULONG kMaxHeld = 64;

struct DriverState {
    PDEVICE_OBJECT device = nullptr;
    // A null slot is free; a non-null slot holds a pending IRP whose cancel routine was set before
    // it was stored.
    std::atomic<PIRP> held[kMaxHeld] = {};
    // Requests finished with STATUS_SUCCESS by CompleteTaken.
    std::atomic<ULONG> completed{0};
    // Requests finished with STATUS_CANCELLED: by CancelHeld, by Hold when the IRP was already
    // cancelled, and by DispatchCleanup.
    std::atomic<ULONG> cancelled{0};
};
DriverState g_state;

// Counts the non-null slots. The caller holds the cancel spin lock, so the count does not race
// Hold or CompleteHeld, which change slots under that lock.
ULONG HeldCountLocked() {
    ULONG n = 0;
    for (const auto& irp : g_state.held)
        if (irp.load()) ++n;
    return n;
}

void CancelHeld(PDEVICE_OBJECT, PIRP irp) {
    // Called with the cancel spin lock held.
    for (auto& slot : g_state.held) {
        // Clears whichever slot still holds this IRP; a slot already emptied by a completer fails
        // the exchange and is left as it is.
        PIRP expected = irp;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A cancel routine must release the cancel spin lock, and the IRP's CancelIrql is the level it
    // was taken at; completion follows outside the lock.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    ++g_state.cancelled;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Parks the IRP in the first free slot and returns STATUS_PENDING, or completes it at once. With
// all 64 slots in use it completes with STATUS_INSUFFICIENT_RESOURCES, uncounted; if the IRP was
// already cancelled it completes with STATUS_CANCELLED, counted as cancelled.
NTSTATUS Hold(PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    std::atomic<PIRP>* slot = nullptr;
    for (auto& s : g_state.held)
        if (!s.load()) {
            slot = &s;
            break;
        }
    // Checking Cancel under the lock catches an IoCancelIrp that ran before any cancel routine was
    // set, which would otherwise leave the IRP held with no routine to cancel it.
    if (!slot || irp->Cancel) {
        IoReleaseCancelSpinLock(irql);
        irp->IoStatus.Status = slot ? STATUS_CANCELLED : STATUS_INSUFFICIENT_RESOURCES;
        irp->IoStatus.Information = 0;
        if (slot) ++g_state.cancelled;
        // The status is copied first because the IRP must not be touched once IoCompleteRequest
        // has run.
        NTSTATUS status = irp->IoStatus.Status;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return status;
    }
    // The pending mark goes with the STATUS_PENDING return below.
    IoMarkIrpPending(irp);
    IoSetCancelRoutine(irp, CancelHeld);
    *slot = irp;  // published with its cancel routine set, for the lockless completer
    IoReleaseCancelSpinLock(irql);
    return STATUS_PENDING;
}

ULONG CompleteTaken(PIRP* taken, ULONG n);

// Empties every slot under the cancel spin lock and keeps each IRP whose cancel routine it
// cleared; when IoSetCancelRoutine returns null, CancelHeld owns that IRP. The kept IRPs are
// completed after the lock is released, and their count, at most 64, is returned.
ULONG CompleteHeld() {
    PIRP taken[kMaxHeld];
    ULONG n = 0;
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    for (auto& slot : g_state.held) {
        PIRP irp = slot.exchange(nullptr);
        if (irp && IoSetCancelRoutine(irp, nullptr)) taken[n++] = irp;
        // a request whose cancel routine already ran is the canceller's
    }
    IoReleaseCancelSpinLock(irql);
    return CompleteTaken(taken, n);
}

// Without the cancel lock: whoever takes the cancel routine (this exchange or IoCancelIrp's)
// completes the request.
ULONG CompleteHeldLockless() {
    // Each slot yields at most one IRP, so 64 entries hold everything taken.
    PIRP taken[kMaxHeld];
    ULONG n = 0;
    for (auto& slot : g_state.held) {
        PIRP irp = slot.exchange(nullptr);
        if (irp && IoSetCancelRoutine(irp, nullptr)) taken[n++] = irp;
    }
    return CompleteTaken(taken, n);
}

// Finishes each taken IRP with STATUS_SUCCESS and no data, counting it as completed, and returns
// n.
ULONG CompleteTaken(PIRP* taken, ULONG n) {
    for (ULONG i = 0; i < n; ++i) {
        taken[i]->IoStatus.Status = STATUS_SUCCESS;
        taken[i]->IoStatus.Information = 0;
        ++g_state.completed;
        IoCompleteRequest(taken[i], IO_NO_INCREMENT);
    }
    return n;
}

// Returning the stored status lets a dispatch routine pass back the same value it put in the IRP,
// as it must when it does not pend.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS Misanswer(PIRP irp) {
    const auto& p = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    const ULONG kind = p.InputBufferLength >= sizeof(ULONG) ? *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) : 0;
    if (kind == kMarkedButNotPending) IoMarkIrpPending(irp);
    Complete(irp, STATUS_SUCCESS, 0);
    switch (kind) {
    case kPendingWithoutMark: return STATUS_PENDING;
    case kOtherThanCompleted: return STATUS_UNSUCCESSFUL;
    default: return STATUS_SUCCESS;
    }
}

// Opening and closing the device succeed with no data.
NTSTATUS DispatchCreateClose(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS, 0); }

// The handle's cleanup ends the requests it still holds, as a driver must.
NTSTATUS DispatchCleanup(PDEVICE_OBJECT, PIRP irp) {
    // Held requests belong to this handle when the file object of their own stack location is the
    // one being cleaned up.
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    PIRP taken[kMaxHeld];
    ULONG n = 0;
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    for (auto& slot : g_state.held) {
        PIRP irp = slot.load();
        if (!irp || IoGetCurrentIrpStackLocation(irp)->FileObject != file) continue;
        // The compare-exchange fails if another path emptied the slot since the load; a null
        // return from IoSetCancelRoutine means CancelHeld owns the IRP.
        if (slot.compare_exchange_strong(irp, nullptr) && IoSetCancelRoutine(irp, nullptr)) taken[n++] = irp;
    }
    IoReleaseCancelSpinLock(irql);
    // Completed outside the lock and counted as cancelled.
    for (ULONG i = 0; i < n; ++i) {
        ++g_state.cancelled;
        Complete(taken[i], STATUS_CANCELLED, 0);
    }
    // Here irp names the cleanup request again, since the loop's irp was scoped to the loop.
    return Complete(irp, STATUS_SUCCESS, 0);
}

// Routes each control code; every code but IOCTL_TEST_HOLD completes its request before returning,
// and unknown codes fail with STATUS_INVALID_DEVICE_REQUEST.
NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const auto& p = stack->Parameters.DeviceIoControl;
    switch (p.IoControlCode) {
    case IOCTL_TEST_HOLD:
        return Hold(irp);
    case IOCTL_TEST_COMPLETE_HELD:
    case IOCTL_TEST_COMPLETE_HELD_LOCKLESS: {
        ULONG n = p.IoControlCode == IOCTL_TEST_COMPLETE_HELD ? CompleteHeld() : CompleteHeldLockless();
        // With less than four bytes of output the count is dropped and Information is 0; otherwise
        // the count goes into the system buffer and Information is 4.
        if (p.OutputBufferLength < sizeof(ULONG)) return Complete(irp, STATUS_SUCCESS, 0);
        *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) = n;
        return Complete(irp, STATUS_SUCCESS, sizeof(ULONG));
    }
    case IOCTL_TEST_STATUS: {
        // The input is two ULONGs, the status and then the Information to complete with; for
        // example {STATUS_SUCCESS, 8} completes with success and 8 bytes reported.
        if (p.InputBufferLength < 2 * sizeof(ULONG)) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        auto* in = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
        NTSTATUS status = NTSTATUS(in[0]);
        ULONG information = in[1];
        // in[0] and in[1] are read before this fill, which overwrites the output length of the
        // same system buffer with a fixed byte.
        RtlFillMemory(irp->AssociatedIrp.SystemBuffer, p.OutputBufferLength, 0xAB);
        return Complete(irp, status, information);
    }
    case IOCTL_TEST_PROBE_SUM: {
        NTSTATUS status = STATUS_SUCCESS;
        ULONG sum = 0;
        __try {
            // Only a user-mode caller's buffers are probed; a kernel-mode caller's pointers are
            // used as given. A fault while probing or reading lands in the __except handler and
            // becomes the completion status.
            if (irp->RequestorMode != KernelMode) {
                ProbeForRead(p.Type3InputBuffer, p.InputBufferLength, 1);
                ProbeForWrite(irp->UserBuffer, p.OutputBufferLength, alignof(ULONG));
            }
            auto* bytes = static_cast<const UCHAR*>(p.Type3InputBuffer);
            // Plain byte sum; for example input bytes {1, 2, 3} give 6.
            for (ULONG i = 0; i < p.InputBufferLength; ++i) sum += bytes[i];
            if (p.OutputBufferLength >= sizeof(ULONG)) *static_cast<ULONG*>(irp->UserBuffer) = sum;
        } __except (EXCEPTION_EXECUTE_HANDLER) {
            status = GetExceptionCode();
        }
        return Complete(irp, status, NT_SUCCESS(status) ? sizeof(ULONG) : 0);
    }
    case IOCTL_TEST_WRITE_ACCESS:
        return Complete(irp, STATUS_SUCCESS, 0);
    case IOCTL_TEST_COMPLETE_TWICE:
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_SUCCESS;
    case IOCTL_TEST_MISANSWER:
        return Misanswer(irp);
    case IOCTL_TEST_REPORT_UNWRITTEN:
        return Complete(irp, STATUS_SUCCESS, p.OutputBufferLength);
    case IOCTL_TEST_DIRECT_FILL: {
        // Needs an MDL and at least one input byte, whose value fills the whole MDL buffer: input
        // 0x5A with a 4096-byte MDL writes 4096 bytes of 0x5A and reports Information 4096.
        if (!irp->MdlAddress || p.InputBufferLength < 1) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
        const ULONG count = MmGetMdlByteCount(irp->MdlAddress);
        RtlFillMemory(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority), count,
                      *static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer));
        return Complete(irp, STATUS_SUCCESS, count);
    }
    case IOCTL_TEST_DIRECT_SUM: {
        if (!irp->MdlAddress) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
        auto* bytes = static_cast<const UCHAR*>(MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority));
        ULONG sum = 0;
        // Information carries the byte sum rather than a length; for example bytes {10, 20}
        // complete with 30.
        for (ULONG i = 0; i < MmGetMdlByteCount(irp->MdlAddress); ++i) sum += bytes[i];
        return Complete(irp, STATUS_SUCCESS, sum);
    }
    case IOCTL_TEST_LEAK_POOL:
        ExAllocatePoolWithTag(NonPagedPool, 64, PoolTag("Leak"));
        return Complete(irp, STATUS_SUCCESS, 0);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

// Removes the link before the device, the reverse of the order the entry creates them in.
void Unload(PDRIVER_OBJECT) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u"\\DosDevices\\PfTest");
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(g_state.device);
    g_state.device = nullptr;
}

}  // namespace

NTSTATUS HeldRequestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    // Counters and slots are reset at each entry, so counts start from zero.
    g_state.completed = 0;
    g_state.cancelled = 0;
    for (auto& slot : g_state.held) slot = nullptr;
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driver->DriverUnload = Unload;
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, u"\\Device\\PfTest");
    RtlInitUnicodeString(&link, u"\\DosDevices\\PfTest");
    // No device extension, not exclusive; on failure nothing was created and the status is
    // returned as it is.
    NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &g_state.device);
    if (!NT_SUCCESS(status)) return status;
    status = IoCreateSymbolicLink(&link, &name);
    // A failed link deletes the device again, so a failed entry leaves neither behind.
    if (!NT_SUCCESS(status)) IoDeleteDevice(g_state.device);
    return status;
}

// The held count is taken under the cancel spin lock; the two counters are read after it is
// released, without it.
HeldRequestCounts HeldRequestDriverCounts() {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    ULONG held = HeldCountLocked();
    IoReleaseCancelSpinLock(irql);
    return {g_state.completed.load(), g_state.cancelled.load(), held};
}

}  // namespace testsupport
