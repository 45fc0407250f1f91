#include "testsupport/held_request_driver.h"

#include <atomic>

#include "wdm.h"

namespace testsupport {

namespace {

constexpr ULONG kMaxHeld = 64;

struct DriverState {
    PDEVICE_OBJECT device = nullptr;
    PIRP held[kMaxHeld] = {};
    std::atomic<ULONG> completed{0};
    std::atomic<ULONG> cancelled{0};
};
DriverState g_state;

ULONG HeldCountLocked() {
    ULONG n = 0;
    for (PIRP irp : g_state.held)
        if (irp) ++n;
    return n;
}

void CancelHeld(PDEVICE_OBJECT, PIRP irp) {
    // Called with the cancel spin lock held.
    for (PIRP& slot : g_state.held)
        if (slot == irp) slot = nullptr;
    IoReleaseCancelSpinLock(irp->CancelIrql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    ++g_state.cancelled;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

NTSTATUS Hold(PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP* slot = nullptr;
    for (PIRP& s : g_state.held)
        if (!s) {
            slot = &s;
            break;
        }
    if (!slot || irp->Cancel) {
        IoReleaseCancelSpinLock(irql);
        irp->IoStatus.Status = slot ? STATUS_CANCELLED : STATUS_INSUFFICIENT_RESOURCES;
        irp->IoStatus.Information = 0;
        if (slot) ++g_state.cancelled;
        NTSTATUS status = irp->IoStatus.Status;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return status;
    }
    *slot = irp;
    IoMarkIrpPending(irp);
    IoSetCancelRoutine(irp, CancelHeld);
    IoReleaseCancelSpinLock(irql);
    return STATUS_PENDING;
}

ULONG CompleteHeld() {
    PIRP taken[kMaxHeld];
    ULONG n = 0;
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    for (PIRP& slot : g_state.held) {
        if (slot && IoSetCancelRoutine(slot, nullptr)) taken[n++] = slot;
        slot = nullptr;  // a request whose cancel routine already ran is the canceller's
    }
    IoReleaseCancelSpinLock(irql);
    for (ULONG i = 0; i < n; ++i) {
        taken[i]->IoStatus.Status = STATUS_SUCCESS;
        taken[i]->IoStatus.Information = 0;
        ++g_state.completed;
        IoCompleteRequest(taken[i], IO_NO_INCREMENT);
    }
    return n;
}

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchCreateClose(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS, 0); }

// The handle's cleanup ends the requests it still holds, as a driver must.
NTSTATUS DispatchCleanup(PDEVICE_OBJECT, PIRP irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    PIRP taken[kMaxHeld];
    ULONG n = 0;
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    for (PIRP& slot : g_state.held) {
        if (!slot || IoGetCurrentIrpStackLocation(slot)->FileObject != file) continue;
        if (IoSetCancelRoutine(slot, nullptr)) taken[n++] = slot;
        slot = nullptr;
    }
    IoReleaseCancelSpinLock(irql);
    for (ULONG i = 0; i < n; ++i) {
        ++g_state.cancelled;
        Complete(taken[i], STATUS_CANCELLED, 0);
    }
    return Complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const auto& p = stack->Parameters.DeviceIoControl;
    switch (p.IoControlCode) {
    case IOCTL_TEST_HOLD:
        return Hold(irp);
    case IOCTL_TEST_COMPLETE_HELD: {
        ULONG n = CompleteHeld();
        if (p.OutputBufferLength < sizeof(ULONG)) return Complete(irp, STATUS_SUCCESS, 0);
        *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) = n;
        return Complete(irp, STATUS_SUCCESS, sizeof(ULONG));
    }
    case IOCTL_TEST_STATUS: {
        if (p.InputBufferLength < 2 * sizeof(ULONG)) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        auto* in = static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer);
        NTSTATUS status = NTSTATUS(in[0]);
        ULONG information = in[1];
        RtlFillMemory(irp->AssociatedIrp.SystemBuffer, p.OutputBufferLength, 0xAB);
        return Complete(irp, status, information);
    }
    case IOCTL_TEST_PROBE_SUM: {
        NTSTATUS status = STATUS_SUCCESS;
        ULONG sum = 0;
        __try {
            if (irp->RequestorMode != KernelMode) {
                ProbeForRead(p.Type3InputBuffer, p.InputBufferLength, 1);
                ProbeForWrite(irp->UserBuffer, p.OutputBufferLength, alignof(ULONG));
            }
            auto* bytes = static_cast<const UCHAR*>(p.Type3InputBuffer);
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
    case IOCTL_TEST_LEAK_POOL:
        ExAllocatePoolWithTag(NonPagedPool, 64, PoolTag("Leak"));
        return Complete(irp, STATUS_SUCCESS, 0);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

void Unload(PDRIVER_OBJECT) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u"\\DosDevices\\PfTest");
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(g_state.device);
    g_state.device = nullptr;
}

}  // namespace

NTSTATUS HeldRequestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    g_state.completed = 0;
    g_state.cancelled = 0;
    for (PIRP& slot : g_state.held) slot = nullptr;
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driver->DriverUnload = Unload;
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, u"\\Device\\PfTest");
    RtlInitUnicodeString(&link, u"\\DosDevices\\PfTest");
    NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &g_state.device);
    if (!NT_SUCCESS(status)) return status;
    status = IoCreateSymbolicLink(&link, &name);
    if (!NT_SUCCESS(status)) IoDeleteDevice(g_state.device);
    return status;
}

HeldRequestCounts HeldRequestDriverCounts() {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    ULONG held = HeldCountLocked();
    IoReleaseCancelSpinLock(irql);
    return {g_state.completed.load(), g_state.cancelled.load(), held};
}

}  // namespace testsupport
