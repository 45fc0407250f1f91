#include "pf/plug_and_play.h"

#include "pf/bugcheck.h"

namespace pf {

namespace {

NTSTATUS SignalDone(PDEVICE_OBJECT, PIRP, PVOID context) {
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;  // the request is the sender's again, to free
}

// A request to the top of the stack, its first stack location for the caller to fill.
PIRP NewRequest(PDEVICE_OBJECT top, UCHAR major, UCHAR minor) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "a Plug and Play request");
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    // Requests no driver answers keep this status, as the Plug and Play manager sends them.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->MinorFunction = minor;
    return irp;
}

NTSTATUS SendAndWait(PDEVICE_OBJECT top, PIRP irp) {
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp, SignalDone, &done, TRUE, TRUE, TRUE);
    IoCallDriver(top, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = irp->IoStatus.Status;
    IoFreeIrp(irp);
    return status;
}

}  // namespace

PDEVICE_OBJECT TopOfDeviceStack(PDEVICE_OBJECT device) {
    while (device->AttachedDevice) device = device->AttachedDevice;
    return device;
}

NTSTATUS SendPnpRequest(PDEVICE_OBJECT device, UCHAR minor, PCM_RESOURCE_LIST raw, PCM_RESOURCE_LIST translated) {
    PDEVICE_OBJECT top = TopOfDeviceStack(device);
    PIRP irp = NewRequest(top, IRP_MJ_PNP, minor);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    if (minor == IRP_MN_START_DEVICE) {
        stack->Parameters.StartDevice.AllocatedResources = raw;
        stack->Parameters.StartDevice.AllocatedResourcesTranslated = translated;
    }
    return SendAndWait(top, irp);
}

NTSTATUS SendDevicePowerRequest(PDEVICE_OBJECT device, UCHAR minor, DEVICE_POWER_STATE state) {
    PDEVICE_OBJECT top = TopOfDeviceStack(device);
    PIRP irp = NewRequest(top, IRP_MJ_POWER, minor);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->Parameters.Power.Type = DevicePowerState;
    stack->Parameters.Power.State = ULONG(state);
    return SendAndWait(top, irp);
}

}  // namespace pf
