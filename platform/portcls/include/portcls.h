// PortCls, the port class driver: what an audio adapter driver compiles against. The adapter driver
// hands its driver object to PortCls, which handles the device's Plug and Play and power requests and
// calls the driver's start-device callback with the card's resources; the driver then creates ports
// (which give the miniports the system's side of a filter) and registers them as subdevices.
#pragma once

#include "pcfilter.h"
#include "unknown.h"
#include "wdm.h"

// --- Identifiers ---
// The layer assigns every PortCls identifier: {7C5D00nn-4B1F-4E0A-9A3C-50434C5300nn}, with nn
// 0x00 IUnknown, from 0x01 port and miniport interfaces, from 0x21 classes, from 0x40 the services
// of portcls_services.h, 0x7F PortCls's own. Drivers use them by name only.
#define PF_PORTCLS_GUID(name, n) \
    DEFINE_GUID_VALUE(name, 0x7C5D0000 + (n), 0x4B1F, 0x4E0A, 0x9A, 0x3C, 0x50, 0x43, 0x4C, 0x53, 0x00, (n))
PF_PORTCLS_GUID(IID_IResourceList, 0x01);
PF_PORTCLS_GUID(IID_IPort, 0x02);
PF_PORTCLS_GUID(IID_IMiniport, 0x03);
PF_PORTCLS_GUID(IID_IPortTopology, 0x04);
PF_PORTCLS_GUID(IID_IMiniportTopology, 0x05);
PF_PORTCLS_GUID(IID_IPortWaveCyclic, 0x06);
PF_PORTCLS_GUID(IID_IMiniportWaveCyclic, 0x07);
PF_PORTCLS_GUID(IID_IPortDMus, 0x08);
PF_PORTCLS_GUID(IID_IMiniportDMus, 0x09);
PF_PORTCLS_GUID(IID_IAdapterPowerManagement, 0x0A);
PF_PORTCLS_GUID(IID_IServiceSink, 0x0B);
PF_PORTCLS_GUID(IID_IServiceGroup, 0x0C);
PF_PORTCLS_GUID(IID_IDmaChannel, 0x0D);
PF_PORTCLS_GUID(IID_IMiniportWaveCyclicStream, 0x0E);
PF_PORTCLS_GUID(IID_IPowerNotify, 0x0F);
PF_PORTCLS_GUID(IID_IPortEvents, 0x10);
PF_PORTCLS_GUID(CLSID_PortWaveCyclic, 0x21);
PF_PORTCLS_GUID(CLSID_PortTopology, 0x22);
PF_PORTCLS_GUID(CLSID_PortDMus, 0x23);
PF_PORTCLS_GUID(CLSID_MiniportDriverDMusUART, 0x24);

// PortCls's part at the start of an adapter device's extension; a driver's own part follows it.
#define PORT_CLASS_DEVICE_EXTENSION_SIZE (64 * sizeof(ULONG_PTR))

// --- Resource lists ---
// The translated and untranslated resources of a device, entry k of one matching entry k of the other.
struct IResourceList : IUnknown {
    virtual ULONG STDMETHODCALLTYPE NumberOfEntries() = 0;
    virtual ULONG STDMETHODCALLTYPE NumberOfEntriesOfType(CM_RESOURCE_TYPE Type) = 0;
    // The Index-th entry of the type (counted from 0 among entries of that type), or null.
    virtual PCM_PARTIAL_RESOURCE_DESCRIPTOR STDMETHODCALLTYPE FindTranslatedEntry(CM_RESOURCE_TYPE Type, ULONG Index) = 0;
    virtual PCM_PARTIAL_RESOURCE_DESCRIPTOR STDMETHODCALLTYPE FindUntranslatedEntry(CM_RESOURCE_TYPE Type, ULONG Index) = 0;
    // Appends a pair; STATUS_INSUFFICIENT_RESOURCES when the list is full.
    virtual NTSTATUS STDMETHODCALLTYPE AddEntry(PCM_PARTIAL_RESOURCE_DESCRIPTOR Translated,
                                                PCM_PARTIAL_RESOURCE_DESCRIPTOR Untranslated) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE AddEntryFromParent(IResourceList* Parent, CM_RESOURCE_TYPE Type, ULONG Index) = 0;
    virtual PCM_RESOURCE_LIST STDMETHODCALLTYPE TranslatedList() = 0;
    virtual PCM_RESOURCE_LIST STDMETHODCALLTYPE UntranslatedList() = 0;

    // Shorthands by resource type.
    ULONG NumberOfPorts() { return NumberOfEntriesOfType(CmResourceTypePort); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedPort(ULONG n) { return FindTranslatedEntry(CmResourceTypePort, n); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindUntranslatedPort(ULONG n) { return FindUntranslatedEntry(CmResourceTypePort, n); }
    NTSTATUS AddPortFromParent(IResourceList* p, ULONG n) { return AddEntryFromParent(p, CmResourceTypePort, n); }
    ULONG NumberOfInterrupts() { return NumberOfEntriesOfType(CmResourceTypeInterrupt); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedInterrupt(ULONG n) { return FindTranslatedEntry(CmResourceTypeInterrupt, n); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindUntranslatedInterrupt(ULONG n) { return FindUntranslatedEntry(CmResourceTypeInterrupt, n); }
    NTSTATUS AddInterruptFromParent(IResourceList* p, ULONG n) { return AddEntryFromParent(p, CmResourceTypeInterrupt, n); }
    ULONG NumberOfMemories() { return NumberOfEntriesOfType(CmResourceTypeMemory); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedMemory(ULONG n) { return FindTranslatedEntry(CmResourceTypeMemory, n); }
    ULONG NumberOfDmas() { return NumberOfEntriesOfType(CmResourceTypeDma); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedDma(ULONG n) { return FindTranslatedEntry(CmResourceTypeDma, n); }
};
using PRESOURCELIST = IResourceList*;

// A list holding copies of the first full descriptor of each resource list (null: empty).
NTSTATUS PcNewResourceList(PRESOURCELIST* OutResourceList, PUNKNOWN OuterUnknown, POOL_TYPE PoolType,
                           PCM_RESOURCE_LIST TranslatedResources, PCM_RESOURCE_LIST UntranslatedResources);
// An empty list of room for MaximumEntries pairs, to be filled from ParentList.
NTSTATUS PcNewResourceSublist(PRESOURCELIST* OutResourceList, PUNKNOWN OuterUnknown, POOL_TYPE PoolType,
                              PRESOURCELIST ParentList, ULONG MaximumEntries);

// --- Ports and miniports ---
using PPCFILTER_DESCRIPTOR = PCFILTER_DESCRIPTOR*;

struct IPort : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE Init(PDEVICE_OBJECT DeviceObject, PIRP Irp, PUNKNOWN UnknownMiniport,
                                            PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList) = 0;
};
using PPORT = IPort*;

struct IMiniport : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* Description) = 0;
};
using PMINIPORT = IMiniport*;

struct IServiceSink : IUnknown {
    virtual void STDMETHODCALLTYPE RequestService() = 0;
};
using PSERVICESINK = IServiceSink*;

struct IServiceGroup : IServiceSink {
    virtual NTSTATUS STDMETHODCALLTYPE AddMember(PSERVICESINK ServiceSink) = 0;
    virtual void STDMETHODCALLTYPE RemoveMember(PSERVICESINK ServiceSink) = 0;
    virtual void STDMETHODCALLTYPE SupportDelayedService() = 0;
    virtual void STDMETHODCALLTYPE RequestDelayedService(ULONGLONG TimeoutIn100ns) = 0;
    virtual void STDMETHODCALLTYPE CancelDelayedService() = 0;
};
using PSERVICEGROUP = IServiceGroup*;

struct IPortTopology : IPort {};
using PPORTTOPOLOGY = IPortTopology*;
struct IMiniportTopology : IMiniport {
    virtual NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTTOPOLOGY Port) = 0;
};
using PMINIPORTTOPOLOGY = IMiniportTopology*;

// A service group that calls its members' RequestService from a DPC: RequestService on the group
// queues the DPC, so members never run inline in the caller (an interrupt routine).
NTSTATUS PcNewServiceGroup(PSERVICEGROUP* OutServiceGroup, PUNKNOWN OuterUnknown);

// --- Wave streams ---
// A bus-master adapter of the HAL; the wave port never needs one from a driver's own DMA channel.
struct ADAPTER_OBJECT;
using PADAPTER_OBJECT = ADAPTER_OBJECT*;

// A stream's cyclic buffer as the port sees it. Sizes and positions are in the client's bytes; the
// channel converts on CopyTo (client data into the buffer) and CopyFrom (buffer to client data).
struct IDmaChannel : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE AllocateBuffer(ULONG BufferSize, PPHYSICAL_ADDRESS PhysicalAddressConstraint) = 0;
    virtual void STDMETHODCALLTYPE FreeBuffer() = 0;
    virtual ULONG STDMETHODCALLTYPE TransferCount() = 0;
    virtual ULONG STDMETHODCALLTYPE MaximumBufferSize() = 0;
    virtual ULONG STDMETHODCALLTYPE AllocatedBufferSize() = 0;
    virtual ULONG STDMETHODCALLTYPE BufferSize() = 0;
    virtual void STDMETHODCALLTYPE SetBufferSize(ULONG BufferSize) = 0;
    virtual PVOID STDMETHODCALLTYPE SystemAddress() = 0;
    virtual PHYSICAL_ADDRESS STDMETHODCALLTYPE PhysicalAddress() = 0;
    virtual PADAPTER_OBJECT STDMETHODCALLTYPE GetAdapterObject() = 0;
    // Destination (CopyTo) or Source (CopyFrom) is SystemAddress() plus a client offset.
    virtual void STDMETHODCALLTYPE CopyTo(PVOID Destination, PVOID Source, ULONG ByteCount) = 0;
    virtual void STDMETHODCALLTYPE CopyFrom(PVOID Destination, PVOID Source, ULONG ByteCount) = 0;
};
using PDMACHANNEL = IDmaChannel*;

struct IMiniportWaveCyclicStream : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE SetFormat(PKSDATAFORMAT DataFormat) = 0;
    // Interval in ms between notifications; FrameSize gets the client bytes per interval. Returns the
    // interval the stream keeps.
    virtual ULONG STDMETHODCALLTYPE SetNotificationFreq(ULONG Interval, PULONG FrameSize) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE State) = 0;
    // The hardware's offset in the cyclic buffer, in client bytes.
    virtual NTSTATUS STDMETHODCALLTYPE GetPosition(PULONG Position) = 0;
    // A byte count into 100 ns units.
    virtual NTSTATUS STDMETHODCALLTYPE NormalizePhysicalPosition(LONGLONG* PhysicalPosition) = 0;
    // Fills ByteCount client bytes of the buffer at Buffer with silence.
    virtual void STDMETHODCALLTYPE Silence(PVOID Buffer, ULONG ByteCount) = 0;
};
using PMINIPORTWAVECYCLICSTREAM = IMiniportWaveCyclicStream*;

struct IPortWaveCyclic : IPort {
    // From the interrupt routine: queues the service group's DPC, in which the port moves the data
    // of the group's streams.
    virtual void STDMETHODCALLTYPE Notify(PSERVICEGROUP ServiceGroup) = 0;
};
using PPORTWAVECYCLIC = IPortWaveCyclic*;
struct IMiniportWaveCyclic : IMiniport {
    virtual NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTWAVECYCLIC Port) = 0;
    // A stream on a pin in the format: the miniport's stream, the DMA channel that holds its buffer
    // and the service group the port joins (each with a reference for the port).
    virtual NTSTATUS STDMETHODCALLTYPE NewStream(PMINIPORTWAVECYCLICSTREAM* Stream, PUNKNOWN OuterUnknown,
                                                 POOL_TYPE PoolType, ULONG Pin, BOOLEAN Capture,
                                                 PKSDATAFORMAT DataFormat, PDMACHANNEL* DmaChannel,
                                                 PSERVICEGROUP* ServiceGroup) = 0;
    // The format the pin proposes for a client's range within one of its own ranges;
    // STATUS_NOT_IMPLEMENTED leaves it to the port's default intersection.
    virtual NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG PinId, PKSDATARANGE DataRange,
                                                             PKSDATARANGE MatchingDataRange, ULONG OutputBufferLength,
                                                             PVOID ResultantFormat, PULONG ResultantFormatLength) = 0;
};
using PMINIPORTWAVECYCLIC = IMiniportWaveCyclic*;

// A port's enabled events, for miniports whose event handlers keep them: every port answers
// IID_IPortEvents. GenerateEventList signals each listed event that fits: Set null and EventId
// 0xFFFFFFFF fit any; with PinEvent (NodeEvent) only those enabled for that pin (node). Callable at
// DISPATCH_LEVEL and below (a miniport's DPC).
struct IPortEvents : IUnknown {
    virtual void STDMETHODCALLTYPE AddEventToEventList(PKSEVENT_ENTRY EventEntry) = 0;
    virtual void STDMETHODCALLTYPE GenerateEventList(GUID* Set, ULONG EventId, BOOL PinEvent, ULONG PinId,
                                                     BOOL NodeEvent, ULONG NodeId) = 0;
};
using PPORTEVENTS = IPortEvents*;

// Device power changes, for miniports that want them.
struct IPowerNotify : IUnknown {
    virtual void STDMETHODCALLTYPE PowerChangeNotify(POWER_STATE PowerState) = 0;
};
using PPOWERNOTIFY = IPowerNotify*;

// A port of the class (CLSID_PortWaveCyclic, CLSID_PortTopology, CLSID_PortDMus), one reference;
// STATUS_INVALID_PARAMETER for another class.
NTSTATUS PcNewPort(PPORT* OutPort, REFCLSID ClassId);
// One of PortCls's own miniports; STATUS_INVALID_PARAMETER for a class PortCls does not provide.
NTSTATUS PcNewMiniport(PMINIPORT* OutMiniport, REFCLSID ClassId);

// --- Power ---
struct IAdapterPowerManagement : IUnknown {
    virtual void STDMETHODCALLTYPE PowerChangeState(POWER_STATE NewState) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE QueryPowerChangeState(POWER_STATE NewStateQuery) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE QueryDeviceCapabilities(PDEVICE_CAPABILITIES PowerDeviceCaps) = 0;
};
using PADAPTERPOWERMANAGEMENT = IAdapterPowerManagement*;

// --- The adapter driver ---
using PCPFNSTARTDEVICE = NTSTATUS (*)(PDEVICE_OBJECT DeviceObject, PIRP Irp, PRESOURCELIST ResourceList);

// From DriverEntry: keeps AddDevice and puts PortCls's dispatch routine in the driver's entries.
NTSTATUS PcInitializeAdapterDriver(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPathName,
                                   PDRIVER_ADD_DEVICE AddDevice);
// PortCls's handling of a request, for drivers that take over a dispatch entry and pass on the rest.
NTSTATUS PcDispatchIrp(PDEVICE_OBJECT DeviceObject, PIRP Irp);
// From AddDevice: creates the adapter's functional device on the physical device. MaxObjects bounds
// the subdevices; DeviceExtensionSize 0 gives PortCls's part only, otherwise it is at least that.
NTSTATUS PcAddAdapterDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT PhysicalDeviceObject,
                            PCPFNSTARTDEVICE StartDevice, ULONG MaxObjects, ULONG DeviceExtensionSize);
// Makes an initialised port a subdevice of the adapter under a name ("Wave"); PortCls keeps a
// reference until the device is removed.
NTSTATUS PcRegisterSubdevice(PDEVICE_OBJECT DeviceObject, PCWSTR Name, PUNKNOWN Unknown);
// Records that pin FromPin of one subdevice is wired to pin ToPin of another on the card.
NTSTATUS PcRegisterPhysicalConnection(PDEVICE_OBJECT DeviceObject, PUNKNOWN FromUnknown, ULONG FromPin,
                                      PUNKNOWN ToUnknown, ULONG ToPin);
// Hands the adapter's power callbacks to PortCls, which keeps a reference until the device is removed.
NTSTATUS PcRegisterAdapterPowerManagement(PUNKNOWN Unknown, PDEVICE_OBJECT DeviceObject);

// The services an adapter object uses: interrupt synchronisation and registry keys.
#include "portcls_services.h"
// DirectMusic ports, miniports and their MIDI streams.
#include "dmusicks.h"
