// PortCls's dispatch routine: Plug and Play and power for adapter devices, opening subdevices'
// filters by name and their property requests; requests PortCls does not serve fail, and those for
// the bus go down the device stack.
#include <vector>

#include "adapter_device.h"
#include "ks_filter.h"
#include "ks_pin.h"
#include "pf/bugcheck.h"
#include "pf/io_manager.h"

namespace pf::portcls {

namespace {

NTSTATUS Complete(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS PassDown(AdapterDevice& adapter, PIRP irp) {
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(adapter.lowerDevice, irp);
}

NTSTATUS SignalLowerDone(PDEVICE_OBJECT, PIRP, PVOID context) {
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends the request down and waits until the lower drivers completed it; the request is then this
// driver's again, to be completed.
NTSTATUS ForwardAndWait(AdapterDevice& adapter, PIRP irp) {
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, SignalLowerDone, &done, TRUE, TRUE, TRUE);
    if (IoCallDriver(adapter.lowerDevice, irp) == STATUS_PENDING)
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return irp->IoStatus.Status;
}

NTSTATUS StartAdapter(AdapterDevice& adapter, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    PRESOURCELIST resources = nullptr;
    NTSTATUS status = PcNewResourceList(&resources, nullptr, NonPagedPool,
                                        stack->Parameters.StartDevice.AllocatedResourcesTranslated,
                                        stack->Parameters.StartDevice.AllocatedResources);
    if (!NT_SUCCESS(status)) return status;
    status = adapter.startDevice(adapter.functionalDevice, irp, resources);
    resources->Release();
    adapter.started = NT_SUCCESS(status);
    return status;
}

NTSTATUS DispatchPnp(AdapterDevice& adapter, PIRP irp) {
    switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE: {
        // The bus starts the card first; then the driver's start callback gets its resources.
        NTSTATUS status = ForwardAndWait(adapter, irp);
        if (NT_SUCCESS(status)) status = StartAdapter(adapter, irp);
        return Complete(irp, status);
    }
    case IRP_MN_REMOVE_DEVICE: {
        adapter.started = false;
        adapter.ReleaseAll();
        irp->IoStatus.Status = STATUS_SUCCESS;
        NTSTATUS status = PassDown(adapter, irp);
        DeleteAdapterDevice(&adapter);
        return status;
    }
    case IRP_MN_STOP_DEVICE:
        adapter.started = false;
        irp->IoStatus.Status = STATUS_SUCCESS;
        return PassDown(adapter, irp);
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        irp->IoStatus.Status = STATUS_SUCCESS;
        return PassDown(adapter, irp);
    default:
        return PassDown(adapter, irp);  // the bus's to answer; the status stays as it came
    }
}

namespace {
// Each subdevice's port with a reference, for the power path (which calls into the ports and
// their miniports without holding anything of the adapter device).
std::vector<PortBase*> PortsOf(AdapterDevice& adapter) {
    std::vector<PortBase*> ports;
    for (const Subdevice& subdevice : adapter.subdevices)
        if (PortBase* port = QueryPort(subdevice.unknown)) ports.push_back(port);
    return ports;
}
void ReleasePorts(std::vector<PortBase*>& ports) {
    for (PortBase* port : ports) port->NonDelegatingRelease();
    ports.clear();
}
}  // namespace

// Device power, in PortCls's order. On the way down the running streams pause, the miniports (and
// streams) that expose IPowerNotify hear of the change, and only then the adapter's
// PowerChangeState, before the bus takes the power away. On the way up the bus powers the device
// first, then the adapter, then the miniports and streams, and the paused streams run again.
NTSTATUS DispatchPower(AdapterDevice& adapter, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->Parameters.Power.Type != DevicePowerState) return PassDown(adapter, irp);
    POWER_STATE state;
    state.DeviceState = DEVICE_POWER_STATE(stack->Parameters.Power.State);
    if (state.DeviceState < PowerDeviceD0 || state.DeviceState > PowerDeviceD3)
        return Complete(irp, STATUS_INVALID_PARAMETER);
    if (stack->MinorFunction == IRP_MN_QUERY_POWER) {
        NTSTATUS status = adapter.powerManagement ? adapter.powerManagement->QueryPowerChangeState(state) : STATUS_SUCCESS;
        if (!NT_SUCCESS(status)) return Complete(irp, status);
        irp->IoStatus.Status = STATUS_SUCCESS;
        return PassDown(adapter, irp);
    }
    if (stack->MinorFunction != IRP_MN_SET_POWER) return PassDown(adapter, irp);
    const bool changes = state.DeviceState != adapter.powerState;
    std::vector<PortBase*> ports = changes ? PortsOf(adapter) : std::vector<PortBase*>();
    if (state.DeviceState < adapter.powerState) {
        NTSTATUS status = ForwardAndWait(adapter, irp);
        if (NT_SUCCESS(status)) {
            adapter.powerState = state.DeviceState;
            if (changes && adapter.powerManagement) adapter.powerManagement->PowerChangeState(state);
            for (PortBase* port : ports) port->NotifyPowerChange(state);
            if (state.DeviceState == PowerDeviceD0)
                for (PortBase* port : ports) port->ResumePausedStreams();
        }
        ReleasePorts(ports);
        return Complete(irp, status);
    }
    if (changes && adapter.powerState == PowerDeviceD0)
        for (PortBase* port : ports) port->PauseRunningStreams();
    for (PortBase* port : ports) port->NotifyPowerChange(state);
    ReleasePorts(ports);
    if (changes && adapter.powerManagement) adapter.powerManagement->PowerChangeState(state);
    adapter.powerState = state.DeviceState;
    irp->IoStatus.Status = STATUS_SUCCESS;
    return PassDown(adapter, irp);
}

// Opening "<device>\<subdevice>": the name must be a registered subdevice; the file object is then
// the subdevice's filter. A create relative to a filter's file object makes a pin on it.
NTSTATUS DispatchCreate(AdapterDevice& adapter, PIRP irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    if (file && file->RelatedFileObject) return CreatePin(irp);
    std::u16string name = file ? FromUnicodeString(&file->FileName) : std::u16string();
    if (!name.empty() && name[0] == u'\\') name.erase(0, 1);
    for (const auto& subdevice : adapter.subdevices)
        if (!name.empty() && wcsicmp16(subdevice.name.c_str(), name.c_str()) == 0)
            return Complete(irp, OpenFilter(subdevice, file));
    return Complete(irp, STATUS_OBJECT_NAME_NOT_FOUND);
}

// A device of the driver that is not an adapter device (a control device): handles open and close
// only.
NTSTATUS DispatchOtherDevice(PIRP irp) {
    switch (IoGetCurrentIrpStackLocation(irp)->MajorFunction) {
    case IRP_MJ_CREATE:
    case IRP_MJ_CLOSE:
    case IRP_MJ_CLEANUP:
        return Complete(irp, STATUS_SUCCESS);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
}

// A device that is no adapter device (any more): the driver's other devices, and an adapter device
// removed while filter or pin handles stay open on it. Those handles' cleanup and close still end
// their pins and filters, which hold the port, the miniport and so the adapter object; anything
// else they send fails, as the card is gone.
NTSTATUS DispatchWithoutAdapter(PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    PFILE_OBJECT file = stack->FileObject;
    switch (stack->MajorFunction) {
    case IRP_MJ_CLEANUP:
        CleanupPin(file);
        return Complete(irp, STATUS_SUCCESS);
    case IRP_MJ_CLOSE:
        if (IsPinFile(file)) ClosePin(file);
        else CloseFilter(file);
        return Complete(irp, STATUS_SUCCESS);
    case IRP_MJ_DEVICE_CONTROL:
        if (IsPinFile(file) || FilterPortOf(file)) return Complete(irp, STATUS_NO_SUCH_DEVICE);
        return DispatchOtherDevice(irp);
    default:
        return DispatchOtherDevice(irp);
    }
}

void PortClsUnload(PDRIVER_OBJECT) {
    // Adapter devices go away at IRP_MN_REMOVE_DEVICE; nothing is left to release here.
}

}  // namespace

}  // namespace pf::portcls

using namespace pf::portcls;

NTSTATUS PcInitializeAdapterDriver(PDRIVER_OBJECT driver, PUNICODE_STRING, PDRIVER_ADD_DEVICE addDevice) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "PcInitializeAdapterDriver");
    if (!driver || !addDevice) return STATUS_INVALID_PARAMETER;
    driver->DriverExtension->AddDevice = addDevice;
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_CLEANUP,
                        IRP_MJ_FLUSH_BUFFERS, IRP_MJ_POWER, IRP_MJ_PNP, IRP_MJ_SYSTEM_CONTROL,
                        IRP_MJ_INTERNAL_DEVICE_CONTROL, IRP_MJ_SHUTDOWN})
        driver->MajorFunction[major] = PcDispatchIrp;
    driver->DriverUnload = PortClsUnload;
    return STATUS_SUCCESS;
}

NTSTATUS PcDispatchIrp(PDEVICE_OBJECT device, PIRP irp) {
    AdapterDevice* adapter = FindAdapterDevice(device);
    if (!adapter) return DispatchWithoutAdapter(irp);
    switch (IoGetCurrentIrpStackLocation(irp)->MajorFunction) {
    case IRP_MJ_PNP:
        return DispatchPnp(*adapter, irp);
    case IRP_MJ_POWER:
        return DispatchPower(*adapter, irp);
    case IRP_MJ_SYSTEM_CONTROL:
        return PassDown(*adapter, irp);
    case IRP_MJ_CREATE:
        return DispatchCreate(*adapter, irp);
    case IRP_MJ_CLOSE: {
        PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
        if (IsPinFile(file)) ClosePin(file);
        else CloseFilter(file);
        return Complete(irp, STATUS_SUCCESS);
    }
    case IRP_MJ_DEVICE_CONTROL:
        if (IsPinFile(IoGetCurrentIrpStackLocation(irp)->FileObject)) return DispatchPinControl(irp);
        return DispatchFilterControl(irp);
    case IRP_MJ_CLEANUP:
        CleanupPin(IoGetCurrentIrpStackLocation(irp)->FileObject);
        return Complete(irp, STATUS_SUCCESS);
    case IRP_MJ_SHUTDOWN:
        return Complete(irp, STATUS_SUCCESS);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
}
