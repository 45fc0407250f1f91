#include "driver_entry.h"

#include <initializer_list>

#include "card_hardware.h"
#include "card_table.h"
#include "gsif_port.h"
#include "ice_api.h"

DriverFactories g_Factories;

namespace {

constexpr ULONG kMaxSubdevices = 3;

void ReleaseIf(PUNKNOWN& unknown) {
    if (unknown) unknown->Release();
    unknown = nullptr;
}

// "SensauraEnable" is read only at start: with it on the card runs at 48000 Hz with the rate lock
// set. A restored lock would refuse the rate, so it is released for the change and set after it.
void ApplySensauraSwitch(IAdapterCore* adapter) {
    ULONG enable = 0;
    adapter->ReadSetting(u"SensauraEnable", &enable);
    CCardHardware* hardware = adapter->GetHardware();
    if (!hardware) return;
    hardware->m_bSensaura = UCHAR(enable);
    if (!enable) return;
    hardware->m_bRateLocked = 0;
    hardware->SetSampleRate(48000);
    hardware->m_bRateLocked = 1;
}

// Plug and Play: the GSIF query interface is the driver's to answer; everything else is PortCls's.
NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->MinorFunction == IRP_MN_QUERY_INTERFACE && AnswerGsifQueryInterface(device, stack)) {
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_SUCCESS;
    }
    return g_Driver.SavedPnp(device, irp);
}

}  // namespace

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    if (!g_Factories.CreateAdapter) UseDriverFactories();
    NTSTATUS status = PcInitializeAdapterDriver(driver, registryPath, AddDevice);
    if (!NT_SUCCESS(status)) return status;
    InitCardTable();
    g_Driver.SavedDeviceControl = driver->MajorFunction[IRP_MJ_DEVICE_CONTROL];
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    g_Driver.SavedPnp = driver->MajorFunction[IRP_MJ_PNP];
    driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_SHUTDOWN, IRP_MJ_CLEANUP})
        driver->MajorFunction[major] = DispatchControlDeviceIrp;
    driver->DriverUnload = DriverUnload;

    // The control device is open to SYSTEM and administrators, and for reading and writing to
    // interactive users; the descriptor also guards every name below the device.
    UNICODE_STRING name, link, sddl;
    RtlInitUnicodeString(&name, ICEAPI_DEVICE_NAME);
    RtlInitUnicodeString(&link, ICEAPI_LINK_NAME);
    RtlInitUnicodeString(&sddl, u"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;IU)");
    status = IoCreateDeviceSecure(driver, 0, &name, FILE_DEVICE_UNKNOWN, FILE_DEVICE_SECURE_OPEN, FALSE, &sddl,
                                  nullptr, &g_Driver.ControlDevice);
    if (!NT_SUCCESS(status)) return status;
    g_Driver.ControlDevice->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    status = IoCreateUnprotectedSymbolicLink(&link, &name);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(g_Driver.ControlDevice);
        g_Driver.ControlDevice = nullptr;
    }
    return status;
}

void DriverUnload(PDRIVER_OBJECT) {
    // Every card has been removed by now; nothing in the table may outlive its adapter.
    LockCardTable();
    for (auto& card : g_Driver.Cards) card = nullptr;
    g_Driver.CardCount = 0;
    g_Driver.NumbersGiven = 0;
    LockAsio();
    g_Driver.FirstCard = nullptr;
    UnlockAsio();
    UnlockCardTable();
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, ICEAPI_LINK_NAME);
    IoDeleteSymbolicLink(&link);
    if (g_Driver.ControlDevice) IoDeleteDevice(g_Driver.ControlDevice);
    g_Driver.ControlDevice = nullptr;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice) {
    return PcAddAdapterDevice(driver, physicalDevice, StartDevice, kMaxSubdevices, 0);
}

NTSTATUS InstallSubdevice(PDEVICE_OBJECT device, PIRP irp, PCWSTR name, REFGUID portClassId, REFGUID miniportClassId,
                          PFNCREATEINSTANCE miniportCreate, PUNKNOWN adapter, PRESOURCELIST resources,
                          PUNKNOWN* outMiniport, PUNKNOWN* outPort) {
    PPORT port = nullptr;
    NTSTATUS status = PcNewPort(&port, portClassId);
    if (!NT_SUCCESS(status)) return status;

    PUNKNOWN miniport = nullptr;
    if (miniportCreate) {
        status = miniportCreate(&miniport, miniportClassId, nullptr, NonPagedPool);
    } else {
        PMINIPORT portClsMiniport = nullptr;
        status = PcNewMiniport(&portClsMiniport, miniportClassId);
        miniport = portClsMiniport;
    }
    if (!NT_SUCCESS(status)) {
        port->Release();
        return status;
    }

    status = port->Init(device, irp, miniport, adapter, resources);
    if (NT_SUCCESS(status)) status = PcRegisterSubdevice(device, name, port);
    if (NT_SUCCESS(status) && outPort) status = port->QueryInterface(IID_IUnknown, reinterpret_cast<PVOID*>(outPort));
    if (NT_SUCCESS(status) && outMiniport)
        status = miniport->QueryInterface(IID_IMiniport, reinterpret_cast<PVOID*>(outMiniport));
    miniport->Release();
    port->Release();
    return status;
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources) {
    // Probe: a WaveCyclic port must be available at all.
    PPORT probe = nullptr;
    NTSTATUS status = PcNewPort(&probe, CLSID_PortWaveCyclic);
    if (!NT_SUCCESS(status)) return status;
    probe->Release();

    if (!g_Factories.CreateAdapter) return STATUS_NOT_SUPPORTED;
    PUNKNOWN unknownAdapter = nullptr;
    status = g_Factories.CreateAdapter(&unknownAdapter, IID_IAdapterCore, nullptr, NonPagedPool);
    if (!NT_SUCCESS(status)) return status;
    IAdapterCore* adapter = nullptr;
    status = unknownAdapter->QueryInterface(IID_IAdapterCore, reinterpret_cast<PVOID*>(&adapter));
    unknownAdapter->Release();
    if (!NT_SUCCESS(status)) return status;
    status = adapter->Init(resources, device);
    if (!NT_SUCCESS(status)) {
        adapter->Release();
        return status;
    }

    status = PcRegisterAdapterPowerManagement(adapter, device);
    PublishAdapterGsif(adapter, device);
    ApplySensauraSwitch(adapter);

    PUNKNOWN topologyPort = nullptr, topologyMiniport = nullptr, wavePort = nullptr, waveMiniport = nullptr;
    PMINIPORTTOPOLOGY topology = nullptr;
    if (NT_SUCCESS(status)) {
        status = InstallSubdevice(device, irp, u"Topology", CLSID_PortTopology, CLSID_PortTopology,
                                  g_Factories.CreateTopologyMiniport, adapter, resources, &topologyMiniport,
                                  &topologyPort);
        if (NT_SUCCESS(status)) {
            status = topologyMiniport->QueryInterface(IID_IMiniportTopology, reinterpret_cast<PVOID*>(&topology));
            ReleaseIf(topologyMiniport);
        }
    }
    if (NT_SUCCESS(status))
        status = InstallSubdevice(device, irp, u"Wave", CLSID_PortWaveCyclic, CLSID_PortWaveCyclic,
                                  g_Factories.CreateWaveMiniport, adapter, resources, &waveMiniport, &wavePort);
    CCardHardware* hardware = adapter->GetHardware();
    if (NT_SUCCESS(status) && hardware && hardware->m_wSubsystemId == SSID_TESSALY) {
        // A board whose MIDI port fails still starts.
        InstallSubdevice(device, irp, u"Uart", CLSID_PortDMus, CLSID_MiniportDriverDMusUART,
                         g_Factories.CreateUartMiniport, adapter, resources, nullptr, nullptr);
    }
    if (topologyPort && wavePort) {
        PcRegisterPhysicalConnection(device, wavePort, 3, topologyPort, 5);
        status = PcRegisterPhysicalConnection(device, topologyPort, 12, wavePort, 1);
    }

    // The card gets its number only when its start succeeded, so no failed start leaves a slot that
    // points at an adapter PortCls is about to release. A fifth card has no slot and fails.
    if (NT_SUCCESS(status) && !EnterCard(adapter)) status = STATUS_INSUFFICIENT_RESOURCES;

    if (topology) topology->Release();
    ReleaseIf(waveMiniport);
    ReleaseIf(wavePort);
    ReleaseIf(topologyPort);
    adapter->Release();
    return status;
}

NTSTATUS DispatchControlDeviceIrp(PDEVICE_OBJECT device, PIRP irp) {
    if (device != g_Driver.ControlDevice) return PcDispatchIrp(device, irp);
    // The end of a handle: its held requests are cancelled and the ASIO engine it holds is released.
    if (IoGetCurrentIrpStackLocation(irp)->MajorFunction == IRP_MJ_CLEANUP)
        CleanupControlHandle(IoGetCurrentIrpStackLocation(irp)->FileObject);
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}
