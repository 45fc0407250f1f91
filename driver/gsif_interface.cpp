// Publishing the card's GSIF interface. The interface's registry key is readable by anyone, so its
// two values carry numbers, not addresses: "GetInterfaceCallback" is the version of the interface
// the card's device stack hands out for IRP_MN_QUERY_INTERFACE, "DeviceExtension" the card's entry
// in the driver's own table of GSIF cards. A host asks the stack for the interface and passes the
// card's number to its GetInterface; the resolver answers only numbers in its table, so no value
// a reader writes or makes up turns into a call to an address of its choosing, and a withdrawn
// card's number finds nothing.
#include <initializer_list>

#include "gsif_port.h"

namespace {

constexpr ULONG kGsifCards = 8;
constexpr char kDriverName[] = "QV1724ht.sys";

struct GsifCard {
    ULONG Cookie;
    GsifContext* Context;
};

// Guarded by g_GsifCardsLock; filled at publishing, emptied at withdrawal (PASSIVE_LEVEL), read by
// hosts' lookups.
GsifCard g_GsifCards[kGsifCards];
KSPIN_LOCK g_GsifCardsLock = 0;
ULONG g_NextDeviceCookie = 0x47530001;

ULONG EnterGsifCard(GsifContext* context) {
    KIRQL irql;
    KeAcquireSpinLock(&g_GsifCardsLock, &irql);
    ULONG cookie = 0;
    for (GsifCard& card : g_GsifCards) {
        if (card.Context) continue;
        cookie = g_NextDeviceCookie++;
        if (g_NextDeviceCookie == 0) g_NextDeviceCookie = 1;
        card = {cookie, context};
        break;
    }
    KeReleaseSpinLock(&g_GsifCardsLock, irql);
    return cookie;
}

void RemoveGsifCard(GsifContext* context) {
    KIRQL irql;
    KeAcquireSpinLock(&g_GsifCardsLock, &irql);
    for (GsifCard& card : g_GsifCards)
        if (card.Context == context) card = {0, nullptr};
    KeReleaseSpinLock(&g_GsifCardsLock, irql);
}

void WriteValues(PUNICODE_STRING link, ULONG routine, ULONG device) {
    HANDLE key;
    if (!NT_SUCCESS(IoOpenDeviceInterfaceRegistryKey(link, KEY_ALL_ACCESS, &key))) return;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, GSIF_VALUE_GET_INTERFACE);
    ZwSetValueKey(key, &name, 0, REG_DWORD, &routine, sizeof routine);
    RtlInitUnicodeString(&name, GSIF_VALUE_DEVICE);
    ZwSetValueKey(key, &name, 0, REG_DWORD, &device, sizeof device);
    ZwClose(key);
}

}  // namespace

ULONG PublishGsifInterface(PDEVICE_OBJECT physicalDevice, GsifContext* context) {
    NTSTATUS status = IoRegisterDeviceInterface(physicalDevice, &GUID_DEVINTERFACE_GSIF, nullptr, &context->LinkName);
    if (status == STATUS_SUCCESS) {
        IoSetDeviceInterfaceState(&context->LinkName, TRUE);
        context->DeviceCookie = EnterGsifCard(context);
        // With no room in the table there is nothing a host could be led to.
        if (context->DeviceCookie) WriteValues(&context->LinkName, GSIF_QUERY_INTERFACE_VERSION, context->DeviceCookie);
    }
    IGsifInterface* port = nullptr;
    if (NT_SUCCESS(CreateGsifPort(&port))) {
        context->Interface = port;
        static_cast<CGsifPort*>(port)->m_pContext = context;
    }
    return 1;
}

void WithdrawGsifInterface(GsifContext* context) {
    // A running stream stops and its period DPC is done before anything it uses goes.
    if (context->Interface) static_cast<CGsifPort*>(context->Interface)->Shutdown();
    RemoveGsifCard(context);
    context->DeviceCookie = 0;
    if (context->LinkName.Buffer) {
        IoSetDeviceInterfaceState(&context->LinkName, FALSE);
        WriteValues(&context->LinkName, 0, 0);
    }
    if (context->Interface) context->Interface->Release();
    context->Interface = nullptr;
    RtlFreeUnicodeString(&context->LinkName);
}

ULONG GsifGetInterface(GSIF_INTERFACE_INFO* info, GsifContext* context) {
    RtlCopyMemory(info->DriverName, kDriverName, sizeof kDriverName);
    info->Interface = context->Interface;
    info->Version = 1;
    return 0;
}

ULONG GsifResolveInterface(GSIF_INTERFACE_INFO* info, ULONG device) {
    if (!info || device == 0) return ULONG(STATUS_INVALID_PARAMETER);
    ULONG result = ULONG(STATUS_INVALID_PARAMETER);
    KIRQL irql;
    // Answered under the lock, so a withdrawal cannot take the card away half-way.
    KeAcquireSpinLock(&g_GsifCardsLock, &irql);
    for (const GsifCard& card : g_GsifCards)
        if (card.Context && card.Cookie == device) result = GsifGetInterface(info, card.Context);
    KeReleaseSpinLock(&g_GsifCardsLock, irql);
    return result;
}

namespace {
// The interface's reference holds the card's adapter object, which owns the GSIF part.
void GsifInterfaceReference(PVOID context) { static_cast<GsifContext*>(context)->Adapter->AddRef(); }
void GsifInterfaceDereference(PVOID context) { static_cast<GsifContext*>(context)->Adapter->Release(); }
}  // namespace

bool AnswerGsifQueryInterface(PDEVICE_OBJECT functionalDevice, PIO_STACK_LOCATION stack) {
    const auto& query = stack->Parameters.QueryInterface;
    if (!query.InterfaceType || !IsEqualGUID(*query.InterfaceType, GUID_DEVINTERFACE_GSIF)) return false;
    if (query.Version != GSIF_QUERY_INTERFACE_VERSION || query.Size < sizeof(GSIF_QUERY_INTERFACE) || !query.Interface)
        return false;
    GsifContext* found = nullptr;
    KIRQL irql;
    KeAcquireSpinLock(&g_GsifCardsLock, &irql);
    for (const GsifCard& card : g_GsifCards)
        if (card.Context && card.Context->FunctionalDevice == functionalDevice) found = card.Context;
    if (found) GsifInterfaceReference(found);
    KeReleaseSpinLock(&g_GsifCardsLock, irql);
    if (!found) return false;
    auto* answer = reinterpret_cast<GSIF_QUERY_INTERFACE*>(query.Interface);
    answer->Header.Size = sizeof(GSIF_QUERY_INTERFACE);
    answer->Header.Version = GSIF_QUERY_INTERFACE_VERSION;
    answer->Header.Context = found;
    answer->Header.InterfaceReference = GsifInterfaceReference;
    answer->Header.InterfaceDereference = GsifInterfaceDereference;
    answer->GetInterface = GsifResolveInterface;
    return true;
}

void PublishAdapterGsif(IAdapterCore* adapter, PDEVICE_OBJECT functionalDevice) {
    GsifContext* context = adapter->GetGsifContext();
    if (!context) return;
    context->Adapter = adapter;
    context->FunctionalDevice = functionalDevice;
    PDEVICE_OBJECT physicalDevice = IoGetDeviceAttachmentBaseRef(functionalDevice);
    if (!physicalDevice) return;
    PublishGsifInterface(physicalDevice, context);
    ObDereferenceObject(physicalDevice);
}
