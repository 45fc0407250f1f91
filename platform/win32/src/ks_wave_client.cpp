// The user-mode wave client: KsCreatePin with the wave format, the connection state as a property,
// and stream requests on the pin's overlapped handle, each with its own event.
#include "ks_wave_client.h"

#include <cstring>
#include <vector>

#include "ksuser.h"
#include "pf/ntstatus_map.h"
#include "pf/wave_data_format.h"

namespace {

// The KSPIN_CONNECT and the data format after it, in one heap block (the kernel reads them from the
// create request's name, so any memory would do; a program's would be heap).
struct ConnectBlock {
    // KsCreatePin expects the data format to follow the KSPIN_CONNECT directly in memory, as this
    // layout does.
    KSPIN_CONNECT Connect;
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE Format;
};

// A pending request counts as issued; callers then either wait for it or leave it pending.
DWORD Issued(BOOL Ok) {
    if (Ok) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    return error == ERROR_IO_PENDING ? ERROR_SUCCESS : error;
}

}  // namespace

DWORD CKsWavePin::Create(HANDLE Filter, ULONG PinId, const WAVEFORMATEX* Format) {
    // Any pin already open is closed first, and its pending requests are drained.
    Close();
    if (!Format) return ERROR_INVALID_PARAMETER;
    auto* block = static_cast<ConnectBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ConnectBlock)));
    if (!block) return ERROR_NOT_ENOUGH_MEMORY;
    block->Connect.Interface.Set = KSINTERFACESETID_Standard;
    block->Connect.Interface.Id = KSINTERFACE_STANDARD_STREAMING;
    block->Connect.Medium.Set = KSMEDIUMSETID_Standard;
    block->Connect.Medium.Id = KSMEDIUM_TYPE_ANYINSTANCE;
    block->Connect.PinId = PinId;
    block->Connect.Priority.PriorityClass = KSPRIORITY_NORMAL;
    block->Connect.Priority.PrioritySubClass = 1;
    block->Format = pf::WaveDataFormat(*Format);
    const DWORD error = KsCreatePin(Filter, &block->Connect, GENERIC_READ | GENERIC_WRITE, &m_hPin);
    // The block is freed as soon as KsCreatePin returns, because the create request has finished
    // reading it.
    HeapFree(GetProcessHeap(), 0, block);
    // A failed create leaves the handle invalid, so IsOpen() reports false.
    if (error != ERROR_SUCCESS) m_hPin = INVALID_HANDLE_VALUE;
    return error;
}

void CKsWavePin::Close() {
    if (IsOpen()) CloseHandle(m_hPin);  // completes what still pends, cancelled
    m_hPin = INVALID_HANDLE_VALUE;
    DWORD error;
    // Each blocking Collect takes and frees the oldest request; once the handle is closed, each
    // pending one completes, so the loop ends.
    while (Collect(true, &error)) {
    }
}

DWORD CKsWavePin::SetState(KSSTATE State) {
    ULONG value = ULONG(State);
    return StateProperty(KSPROPERTY_TYPE_SET, &value);
}

DWORD CKsWavePin::Property(const void* Property, ULONG PropertySize, PVOID Value, ULONG ValueSize, ULONG* Returned) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    // Goes through KsHandleRequest, which supplies its own event, because the pin handle is
    // overlapped.
    return KsHandleRequest(m_hPin, IOCTL_KS_PROPERTY, Property, PropertySize, Value, ValueSize, Returned);
}

DWORD CKsWavePin::GetPosition(KSAUDIO_POSITION* Position) {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_Audio;
    property.Id = KSPROPERTY_AUDIO_POSITION;
    property.Flags = KSPROPERTY_TYPE_GET;
    return Property(&property, sizeof property, Position, sizeof *Position);
}

DWORD CKsWavePin::GetDataFormat(std::vector<UCHAR>* Format) {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_Connection;
    property.Id = KSPROPERTY_CONNECTION_DATAFORMAT;
    property.Flags = KSPROPERTY_TYPE_GET;
    ULONG size = 0;
    // Two steps, as in MultipleItems: the size first, then the format, trimmed to the bytes
    // returned.
    DWORD error = Property(&property, sizeof property, nullptr, 0, &size);
    if (error != ERROR_MORE_DATA && error != ERROR_SUCCESS) return error;
    Format->assign(size, 0);
    error = Property(&property, sizeof property, Format->data(), size, &size);
    if (error == ERROR_SUCCESS) Format->resize(size);
    return error;
}

DWORD CKsWavePin::SetDataFormat(const WAVEFORMATEX* Format) {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_Connection;
    property.Id = KSPROPERTY_CONNECTION_DATAFORMAT;
    property.Flags = KSPROPERTY_TYPE_SET;
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE format = pf::WaveDataFormat(*Format);
    // The number of bytes sent is the FormatSize that WaveDataFormat records in its result.
    return Property(&property, sizeof property, &format, format.DataFormat.FormatSize);
}

DWORD CKsWavePin::GetState(KSSTATE* State) {
    ULONG value = 0;
    const DWORD error = StateProperty(KSPROPERTY_TYPE_GET, &value);
    if (error == ERROR_SUCCESS) *State = KSSTATE(value);
    return error;
}

// KSPROPERTY_CONNECTION_STATE, waited for: the property and its ULONG value in one heap block.
DWORD CKsWavePin::StateProperty(ULONG Flags, ULONG* Value) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    struct Block {
        KSPROPERTY Property;
        ULONG Value;
    };
    auto* block = static_cast<Block*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Block)));
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A failed allocation of either resource skips the request, and only what was allocated is
    // released.
    DWORD error = block && event ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
    if (error == ERROR_SUCCESS) {
        block->Property.Set = KSPROPSETID_Connection;
        block->Property.Id = KSPROPERTY_CONNECTION_STATE;
        block->Property.Flags = Flags;
        block->Value = *Value;
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        DWORD returned = 0;
        error = Issued(DeviceIoControl(m_hPin, IOCTL_KS_PROPERTY, &block->Property, sizeof block->Property, &block->Value,
                                       sizeof block->Value, &returned, &overlapped));
        // Issued maps both an immediate completion and a pending one to success; this blocking
        // wait then collects the final result.
        if (error == ERROR_SUCCESS && !GetOverlappedResult(m_hPin, &overlapped, &returned, TRUE)) error = GetLastError();
        *Value = block->Value;
    }
    if (event) CloseHandle(event);
    if (block) HeapFree(GetProcessHeap(), 0, block);
    return error;
}

// A stream request of Bytes, left pending: Data holds the bytes to write, or is null to read.
DWORD CKsWavePin::SendStream(DWORD Code, ULONG Bytes, const void* Data) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    auto* header =
        static_cast<KSSTREAM_HEADER*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(KSSTREAM_HEADER) + Bytes));
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!header || !event) {
        if (event) CloseHandle(event);
        if (header) HeapFree(GetProcessHeap(), 0, header);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    header->Size = sizeof(KSSTREAM_HEADER);
    // Zero bytes means no data pointer at all.
    header->Data = Bytes ? header + 1 : nullptr;
    header->FrameExtent = Bytes;
    if (Data) {
        header->DataUsed = Bytes;
        std::memcpy(header + 1, Data, Bytes);
    }
    // The OVERLAPPED the kernel completes is the one in the list's element: a deque keeps its
    // elements in place while others are added and taken at the ends.
    m_Requests.push_back(Request{OVERLAPPED{}, header});
    // The element is referenced after push_back, so its OVERLAPPED is the one passed to the
    // device.
    Request& sent = m_Requests.back();
    sent.Overlapped.hEvent = event;
    DWORD returned = 0;
    const DWORD error =
        Issued(DeviceIoControl(m_hPin, Code, nullptr, 0, header, sizeof(KSSTREAM_HEADER), &returned, &sent.Overlapped));
    // A request that failed to issue is freed and removed at once; one that was issued stays
    // queued until Collect takes it.
    if (error != ERROR_SUCCESS) {
        Free(sent);
        m_Requests.pop_back();
    }
    return error;
}

// Only the oldest request is examined, so a later one that has finished waits until everything
// before it has been collected.
bool CKsWavePin::Collect(bool Block, DWORD* Error, Request* Done) {
    if (m_Requests.empty()) return false;
    Request& oldest = m_Requests.front();
    // A non-blocking call returns false when the oldest request is still pending.
    if (WaitForSingleObject(oldest.Overlapped.hEvent, Block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
    *Error = pf::NtStatusToWin32Error(NTSTATUS(oldest.Overlapped.Internal));
    // With Done, the caller takes over the event and header and must Free them.
    if (Done) *Done = oldest;
    else Free(oldest);
    m_Requests.pop_front();
    return true;
}

void CKsWavePin::Free(Request& Request) {
    CloseHandle(Request.Overlapped.hEvent);
    HeapFree(GetProcessHeap(), 0, Request.Header);
}

// Finished requests are reaped without waiting, the first of their errors wins over the result of
// the new send, and the new data is queued in any case.
DWORD CKsWavePin::Write(const void* Data, ULONG Bytes) {
    DWORD error, first = ERROR_SUCCESS;
    while (Collect(false, &error))
        if (first == ERROR_SUCCESS) first = error;
    const DWORD sent = SendStream(IOCTL_KS_WRITE_STREAM, Bytes, Data);
    return first != ERROR_SUCCESS ? first : sent;
}

// Blocks until every queued request completes, and returns the first error among them.
DWORD CKsWavePin::Wait() {
    DWORD error, first = ERROR_SUCCESS;
    while (Collect(true, &error))
        if (first == ERROR_SUCCESS) first = error;
    return first;
}

// With nothing queued, Collect does nothing, and the result is ERROR_SUCCESS.
DWORD CKsWavePin::WaitForOldest() {
    DWORD error = ERROR_SUCCESS;
    Collect(true, &error);
    return error;
}

DWORD CKsWavePin::Read(void* Data, ULONG Bytes, ULONG* Read) {
    *Read = 0;
    // Draining first leaves the read as the only queued request, so the blocking Collect below
    // returns that read.
    DWORD error = Wait();
    if (error != ERROR_SUCCESS) return error;
    error = SendStream(IOCTL_KS_READ_STREAM, Bytes, nullptr);
    if (error != ERROR_SUCCESS) return error;
    Request done{};
    Collect(true, &error, &done);
    *Read = done.Header->DataUsed <= Bytes ? done.Header->DataUsed : 0;
    if (*Read) std::memcpy(Data, done.Header + 1, *Read);
    Free(done);
    return error;
}

DWORD CKsWaveClient::Open(const std::u16string& DevicePath, const std::u16string& Subdevice) {
    return m_Filter.Open(DevicePath, Subdevice);
}

DWORD CKsWaveClient::FindPin(bool Capture, ULONG* PinId) {
    ULONG count = 0;
    DWORD error = m_Filter.GetPinCount(&count);
    if (error != ERROR_SUCCESS) return error;
    // Capture needs a pin whose data flows out of the filter; playback needs one it flows into.
    const KSPIN_DATAFLOW wanted = Capture ? KSPIN_DATAFLOW_OUT : KSPIN_DATAFLOW_IN;
    for (ULONG pin = 0; pin < count; ++pin) {
        KSPIN_DATAFLOW flow;
        KSPIN_COMMUNICATION communication;
        if ((error = m_Filter.GetPinDataFlow(pin, &flow)) != ERROR_SUCCESS) return error;
        if ((error = m_Filter.GetPinCommunication(pin, &communication)) != ERROR_SUCCESS) return error;
        // The first pin with the right data flow and with sink or both communication is taken.
        if (flow == wanted && (communication == KSPIN_COMMUNICATION_SINK || communication == KSPIN_COMMUNICATION_BOTH)) {
            *PinId = pin;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_NOT_FOUND;
}

DWORD CKsWaveClient::CreatePin(bool Capture, const WAVEFORMATEX* Format, CKsWavePin* Pin) {
    ULONG pinId = 0;
    const DWORD error = FindPin(Capture, &pinId);
    // The handle comes from the already opened filter, so Open must have succeeded before pins are
    // created.
    return error == ERROR_SUCCESS ? Pin->Create(m_Filter.Handle(), pinId, Format) : error;
}
