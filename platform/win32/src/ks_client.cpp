// The kernel-streaming property client: each request a DeviceIoControl with heap copies of the buffers.
#include "ks_client.h"

#include <cstring>

namespace {

// A process-heap block holding a copy of the caller's bytes (the kernel probes user ranges).
class HeapCopy {
public:
    // A size of 0 still allocates 1 byte, so a null Data() always means the allocation failed; a
    // null source leaves the block zeroed.
    HeapCopy(const void* source, ULONG size)
        : m_Size(size), m_Block(static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1))) {
        if (m_Block && source && size) std::memcpy(m_Block, source, size);
    }
    ~HeapCopy() { HeapFree(GetProcessHeap(), 0, m_Block); }
    HeapCopy(const HeapCopy&) = delete;
    HeapCopy& operator=(const HeapCopy&) = delete;
    UCHAR* Data() const { return m_Block; }
    // Size 0 gives a null buffer to DeviceIoControl, while Data() stays non-null for the
    // allocation check.
    PVOID Buffer() const { return m_Size ? m_Block : nullptr; }

private:
    ULONG m_Size;
    UCHAR* m_Block;
};

// Value-initialisation zeroes every field not set below.
KSPROPERTY MakeProperty(REFGUID set, ULONG id, ULONG flags) {
    KSPROPERTY property{};
    property.Set = set;
    property.Id = id;
    property.Flags = flags;
    return property;
}

}  // namespace

// Both buffers are copied to the heap, the output too, so bytes the device does not write come
// back unchanged; the request uses a manual-reset event and is waited for when it pends.
DWORD KsHandleRequest(HANDLE Handle, DWORD Code, const void* In, ULONG InSize, PVOID Out, ULONG OutSize,
                      ULONG* Returned) {
    HeapCopy in(In, InSize), out(Out, OutSize);
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Any one allocation failing gives ERROR_NOT_ENOUGH_MEMORY, and the event, if it was made, is
    // closed.
    if (!in.Data() || !out.Data() || !event) {
        if (event) CloseHandle(event);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD bytes = 0;
    DWORD error = DeviceIoControl(Handle, Code, in.Buffer(), InSize, out.Buffer(), OutSize, &bytes, &overlapped)
                      ? ERROR_SUCCESS
                      : GetLastError();
    // A pending request is waited for here, so the function returns only once the device has
    // finished.
    if (error == ERROR_IO_PENDING)
        error = GetOverlappedResult(Handle, &overlapped, &bytes, TRUE) ? ERROR_SUCCESS : GetLastError();
    CloseHandle(event);
    if (Returned) *Returned = bytes;
    // All OutSize bytes are copied back whatever the result, so on failure the caller gets its own
    // bytes plus whatever the device wrote.
    if (Out && OutSize) std::memcpy(Out, out.Data(), OutSize);
    return error;
}

// Any event already enabled is disabled first, so each CKsEvent tracks at most one. The block is
// the larger position form only when Position is given; otherwise it is a bare KSEVENTDATA.
DWORD CKsEvent::Enable(HANDLE Object, const void* Event, ULONG EventSize, HANDLE Notify, const ULONGLONG* Position) {
    Disable();
    const ULONG dataSize = Position ? sizeof(LOOPEDSTREAMING_POSITION_EVENT_DATA) : sizeof(KSEVENTDATA);
    auto* data = static_cast<LOOPEDSTREAMING_POSITION_EVENT_DATA*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, dataSize));
    if (!data) return ERROR_NOT_ENOUGH_MEMORY;
    // With KSEVENTF_EVENT_HANDLE the device signals Notify when the event fires.
    data->KsEventData.NotificationType = KSEVENTF_EVENT_HANDLE;
    data->KsEventData.EventHandle.Event = Notify;
    // Written only in the larger allocation, which exists only when Position is given.
    if (Position) data->Position = *Position;
    HeapCopy event(Event, EventSize);
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = done;
    DWORD bytes = 0;
    DWORD error = DeviceIoControl(Object, IOCTL_KS_ENABLE_EVENT, event.Buffer(), EventSize, data, dataSize, &bytes,
                                  &overlapped)
                      ? ERROR_SUCCESS
                      : GetLastError();
    if (error == ERROR_IO_PENDING)
        error = GetOverlappedResult(Object, &overlapped, &bytes, TRUE) ? ERROR_SUCCESS : GetLastError();
    if (done) CloseHandle(done);
    // On failure the data is freed and the object stays disabled, because Disable above already
    // cleared m_Data.
    if (error != ERROR_SUCCESS) {
        HeapFree(GetProcessHeap(), 0, data);
        return error;
    }
    // The block must stay allocated while enabled: Disable hands back the same address to name the
    // event.
    m_hObject = Object;
    m_Data = data;
    return ERROR_SUCCESS;
}

DWORD CKsEvent::Disable() {
    // Disabling when nothing is enabled succeeds and sends no request.
    if (!m_Data) return ERROR_SUCCESS;
    // The request names the event by the address of its KSEVENTDATA, which is the input buffer.
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = done;
    DWORD bytes = 0;
    DWORD error = DeviceIoControl(m_hObject, IOCTL_KS_DISABLE_EVENT, m_Data, sizeof(KSEVENTDATA), nullptr, 0, &bytes,
                                  &overlapped)
                      ? ERROR_SUCCESS
                      : GetLastError();
    if (error == ERROR_IO_PENDING)
        error = GetOverlappedResult(m_hObject, &overlapped, &bytes, TRUE) ? ERROR_SUCCESS : GetLastError();
    if (done) CloseHandle(done);
    // The block is freed and the state cleared whatever the result, so a failed disable still
    // leaves the object ready for a new Enable.
    HeapFree(GetProcessHeap(), 0, m_Data);
    m_Data = nullptr;
    m_hObject = INVALID_HANDLE_VALUE;
    return error;
}

CKsFilter::~CKsFilter() { Close(); }

// The handle is opened with share mode 0 (exclusive) and without FILE_FLAG_OVERLAPPED, so requests
// on it complete synchronously.
DWORD CKsFilter::Open(const std::u16string& DevicePath, const std::u16string& Subdevice) {
    Close();
    const std::u16string path = DevicePath + u"\\" + Subdevice;
    m_hFilter = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    // On failure the error is whatever CreateFileW left as the last error.
    return IsOpen() ? ERROR_SUCCESS : GetLastError();
}

void CKsFilter::Close() {
    // Close can be called twice; the second call only resets the handle.
    if (IsOpen()) CloseHandle(m_hFilter);
    m_hFilter = INVALID_HANDLE_VALUE;
}

// Same heap copying as KsHandleRequest, but without an OVERLAPPED, since the filter handle is not
// overlapped; Value gets ValueSize bytes back even when the request fails.
DWORD CKsFilter::Request(const void* Property, ULONG PropertySize, PVOID Value, ULONG ValueSize, ULONG* Returned) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    HeapCopy property(Property, PropertySize);
    HeapCopy value(Value, ValueSize);
    if (!property.Data() || !value.Data()) return ERROR_NOT_ENOUGH_MEMORY;
    DWORD bytes = 0;
    const BOOL ok = DeviceIoControl(m_hFilter, IOCTL_KS_PROPERTY, property.Buffer(), PropertySize, value.Buffer(),
                                    ValueSize, &bytes, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (Returned) *Returned = bytes;
    if (Value && ValueSize) std::memcpy(Value, value.Data(), ValueSize);
    return error;
}

DWORD CKsFilter::FilterProperty(REFGUID Set, ULONG Id, PVOID Value, ULONG ValueSize, ULONG* Returned) {
    const KSPROPERTY property = MakeProperty(Set, Id, KSPROPERTY_TYPE_GET);
    return Request(&property, sizeof property, Value, ValueSize, Returned);
}

DWORD CKsFilter::IndexedProperty(REFGUID Set, ULONG Id, ULONG Index, PVOID Value, ULONG ValueSize, ULONG* Returned) {
    // PinId doubles as the node index when this is used for topology properties.
    KSP_PIN property{};  // KSP_NODE has the same layout
    property.Property = MakeProperty(Set, Id, KSPROPERTY_TYPE_GET);
    property.PinId = Index;
    return Request(&property, sizeof property, Value, ValueSize, Returned);
}

// First asks for the size with no buffer; ERROR_MORE_DATA and success both report it. Then fetches
// the reply and trims it to the byte count actually returned.
DWORD CKsFilter::MultipleItems(REFGUID Set, ULONG Id, const ULONG* Index, std::vector<UCHAR>* Reply) {
    ULONG size = 0;
    DWORD error = Index ? IndexedProperty(Set, Id, *Index, nullptr, 0, &size) : FilterProperty(Set, Id, nullptr, 0, &size);
    if (error != ERROR_MORE_DATA && error != ERROR_SUCCESS) return error;
    // The reply must hold at least the KSMULTIPLE_ITEM head, which ItemsOf and GetPinDataRanges
    // read without checking.
    if (size < sizeof(KSMULTIPLE_ITEM)) return ERROR_INVALID_DATA;
    Reply->assign(size, 0);
    error = Index ? IndexedProperty(Set, Id, *Index, Reply->data(), size, &size)
                  : FilterProperty(Set, Id, Reply->data(), size, &size);
    if (error != ERROR_SUCCESS) return error;
    Reply->resize(size);
    return ERROR_SUCCESS;
}

DWORD CKsFilter::StringProperty(REFGUID Set, ULONG Id, ULONG Index, std::u16string* Text) {
    ULONG size = 0;
    DWORD error = IndexedProperty(Set, Id, Index, nullptr, 0, &size);
    if (error != ERROR_MORE_DATA && error != ERROR_SUCCESS) return error;
    // One extra zeroed WCHAR makes sure assign() stops. Example: 10 bytes gives 6 WCHARs, and only
    // the first 5 can be written.
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    error = IndexedProperty(Set, Id, Index, text.data(), size, &size);
    if (error != ERROR_SUCCESS) return error;
    Text->assign(text.data());
    return ERROR_SUCCESS;
}

DWORD CKsFilter::GetPinCount(ULONG* Count) {
    return FilterProperty(KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, Count, sizeof *Count, nullptr);
}

DWORD CKsFilter::GetPinDataFlow(ULONG Pin, KSPIN_DATAFLOW* DataFlow) {
    ULONG value = 0;
    // Read as a ULONG and then cast; if the request fails, 0 is stored.
    const DWORD error = IndexedProperty(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAFLOW, Pin, &value, sizeof value, nullptr);
    *DataFlow = KSPIN_DATAFLOW(value);
    return error;
}

DWORD CKsFilter::GetPinCommunication(ULONG Pin, KSPIN_COMMUNICATION* Communication) {
    ULONG value = 0;
    const DWORD error =
        IndexedProperty(KSPROPSETID_Pin, KSPROPERTY_PIN_COMMUNICATION, Pin, &value, sizeof value, nullptr);
    *Communication = KSPIN_COMMUNICATION(value);
    return error;
}

DWORD CKsFilter::GetPinCategory(ULONG Pin, GUID* Category) {
    return IndexedProperty(KSPROPSETID_Pin, KSPROPERTY_PIN_CATEGORY, Pin, Category, sizeof *Category, nullptr);
}

DWORD CKsFilter::GetPinName(ULONG Pin, std::u16string* Name) {
    return StringProperty(KSPROPSETID_Pin, KSPROPERTY_PIN_NAME, Pin, Name);
}

DWORD CKsFilter::GetPinDataRanges(ULONG Pin, std::vector<std::vector<UCHAR>>* Ranges) {
    std::vector<UCHAR> reply;
    const DWORD error = MultipleItems(KSPROPSETID_Pin, KSPROPERTY_PIN_DATARANGES, &Pin, &reply);
    if (error != ERROR_SUCCESS) return error;
    KSMULTIPLE_ITEM head;
    std::memcpy(&head, reply.data(), sizeof head);
    Ranges->clear();
    SIZE_T at = sizeof head;
    for (ULONG i = 0; i < head.Count; ++i) {
        // Each KSDATARANGE starts on an 8-byte boundary. Example: a range at 8 with a FormatSize
        // of 44 ends at 52, so the next one starts at 56.
        at = (at + 7) & ~SIZE_T(7);
        KSDATARANGE range;
        // The header of the range must fit before its FormatSize can be read.
        if (at + sizeof range > reply.size()) return ERROR_INVALID_DATA;
        std::memcpy(&range, reply.data() + at, sizeof range);
        // A FormatSize smaller than the header is rejected, and so is one that would run past the
        // reply.
        if (range.FormatSize < sizeof range || at + range.FormatSize > reply.size()) return ERROR_INVALID_DATA;
        // The range is copied whole, including any format-specific bytes after the KSDATARANGE
        // header.
        Ranges->emplace_back(reply.begin() + at, reply.begin() + at + range.FormatSize);
        at += range.FormatSize;
    }
    return ERROR_SUCCESS;
}

namespace {
// The items of a KSMULTIPLE_ITEM reply.
template <typename T>
DWORD ItemsOf(const std::vector<UCHAR>& reply, std::vector<T>* items) {
    // MultipleItems has already checked that the reply holds the head.
    KSMULTIPLE_ITEM head;
    std::memcpy(&head, reply.data(), sizeof head);
    // The product is taken in SIZE_T, and a Count claiming more items than the reply holds is
    // rejected.
    if (sizeof head + SIZE_T(head.Count) * sizeof(T) > reply.size()) return ERROR_INVALID_DATA;
    items->resize(head.Count);
    if (head.Count) std::memcpy(items->data(), reply.data() + sizeof head, head.Count * sizeof(T));
    return ERROR_SUCCESS;
}
}  // namespace

DWORD CKsFilter::GetCategories(std::vector<GUID>* Categories) {
    std::vector<UCHAR> reply;
    const DWORD error = MultipleItems(KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CATEGORIES, nullptr, &reply);
    return error == ERROR_SUCCESS ? ItemsOf(reply, Categories) : error;
}

DWORD CKsFilter::GetNodeTypes(std::vector<GUID>* Types) {
    std::vector<UCHAR> reply;
    const DWORD error = MultipleItems(KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NODES, nullptr, &reply);
    return error == ERROR_SUCCESS ? ItemsOf(reply, Types) : error;
}

DWORD CKsFilter::GetNodeName(ULONG Node, std::u16string* Name) {
    return StringProperty(KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NAME, Node, Name);
}

DWORD CKsFilter::GetConnections(std::vector<KSTOPOLOGY_CONNECTION>* Connections) {
    std::vector<UCHAR> reply;
    const DWORD error = MultipleItems(KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CONNECTIONS, nullptr, &reply);
    return error == ERROR_SUCCESS ? ItemsOf(reply, Connections) : error;
}

DWORD CKsFilter::NodeRequest(ULONG Flags, REFGUID Set, ULONG Id, ULONG Node, LONG Channel, PVOID Value,
                             ULONG ValueSize, ULONG* Returned) {
    KSNODEPROPERTY_AUDIO_CHANNEL property{};
    // KSPROPERTY_TYPE_TOPOLOGY is added to every flag, so the device reads the node id from the
    // larger request.
    property.NodeProperty.Property = MakeProperty(Set, Id, Flags | KSPROPERTY_TYPE_TOPOLOGY);
    property.NodeProperty.NodeId = Node;
    property.Channel = Channel;
    // With kNoChannel only the KSNODEPROPERTY part is sent, and the device never sees the Channel
    // field.
    const ULONG size = Channel == kNoChannel ? ULONG(sizeof(KSNODEPROPERTY)) : ULONG(sizeof property);
    return Request(&property, size, Value, ValueSize, Returned);
}

DWORD CKsFilter::GetNodeProperty(REFGUID Set, ULONG Id, ULONG Node, LONG Channel, PVOID Value, ULONG ValueSize,
                                 ULONG* Returned) {
    return NodeRequest(KSPROPERTY_TYPE_GET, Set, Id, Node, Channel, Value, ValueSize, Returned);
}

DWORD CKsFilter::SetNodeProperty(REFGUID Set, ULONG Id, ULONG Node, LONG Channel, const void* Value, ULONG ValueSize) {
    return NodeRequest(KSPROPERTY_TYPE_SET, Set, Id, Node, Channel, const_cast<void*>(Value), ValueSize, nullptr);
}

DWORD CKsFilter::BasicSupportNodeProperty(REFGUID Set, ULONG Id, ULONG Node, LONG Channel, PVOID Value,
                                          ULONG ValueSize, ULONG* Returned) {
    return NodeRequest(KSPROPERTY_TYPE_BASICSUPPORT, Set, Id, Node, Channel, Value, ValueSize, Returned);
}
