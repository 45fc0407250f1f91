// Driver entry, device add and start: the road from loading the driver to a card with its
// subdevices, and the handler of the control device's open, close, read, write and shutdown.
#pragma once

#include "adapter_core.h"

// The objects StartDevice creates. The driver's own are the defaults (a piece not built yet is null
// and its subdevice is then made by PortCls or fails); tests put their own in.
struct DriverFactories {
    PFNCREATEINSTANCE CreateAdapter;
    PFNCREATEINSTANCE CreateTopologyMiniport;
    PFNCREATEINSTANCE CreateWaveMiniport;
    PFNCREATEINSTANCE CreateUartMiniport;
};
extern DriverFactories g_Factories;
void UseDriverFactories();

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
NTSTATUS AddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject);
NTSTATUS StartDevice(PDEVICE_OBJECT DeviceObject, PIRP Irp, PRESOURCELIST ResourceList);
NTSTATUS InstallSubdevice(PDEVICE_OBJECT DeviceObject, PIRP Irp, PCWSTR Name, REFGUID PortClassId,
                          REFGUID MiniportClassId, PFNCREATEINSTANCE MiniportCreate, PUNKNOWN UnknownAdapter,
                          PRESOURCELIST ResourceList, PUNKNOWN* OutMiniportUnknown, PUNKNOWN* OutPortUnknown);
NTSTATUS DispatchControlDeviceIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT DeviceObject, PIRP Irp);
void DriverUnload(PDRIVER_OBJECT DriverObject);

// The control device's held requests and ASIO engine ownership at the end of a handle.
void CleanupControlHandle(PFILE_OBJECT FileObject);
// Completes the held remote-command wait (the remote-control DPC calls it after reading the byte).
void CompleteRemoteCmdWait();
