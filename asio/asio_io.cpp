/*
 * Every engine request goes through m_hDevice, so Open comes before Acquire, QueryCard or any
 * value request. Each request sends one ICEAPI_REQUEST and reads back one reply word. The two
 * channel tables are heap arrays owned here: QueryCard replaces them and Close frees them. Close
 * also gives the engine back and closes the handle.
 */
#include "asio_io.h"

#include <cstring>

#include "ice_api.h"

namespace {

// An edition's output channel count, with the name table those outputs read from.
struct ChannelNames {
    int outputs;
    const char* const* outputNames;  // null: nameless
};

// Every edition gets these input names, since QueryCard always builds ICEAPI_ASIO_INPUTS inputs.
constexpr const char* kInputNames[ICEAPI_ASIO_INPUTS] = {"In Left", "In Right"};
// Both channels of a pair carry the pair's name.
constexpr const char* kOutputNames[ICEAPI_ASIO_OUTPUTS] = {"Front", "Front", "Rear", "Rear",
                                                           "Center", "LFE", "BS", "BS"};

// Worked case: SSID_DRAVO gives 6 outputs named Front, Front, Rear, Rear, Center, LFE. An edition
// not listed, including the 0 left by a failed card query, gets 6 outputs with empty names.
ChannelNames NamesOf(USHORT edition) {
    switch (edition) {
    case SSID_LUMO:
    case SSID_TESSALY:
        return {8, kOutputNames};
    case SSID_DRAVO:
        return {6, kOutputNames};
    default:
        return {6, nullptr};
    }
}

// The memset zeroes every name first, so copying at most sizeof name - 1 characters always leaves
// a terminator. A null names pointer leaves the names empty. hwIndex is simply the table position.
void Fill(AsioChannel* table, int count, const char* const* names) {
    std::memset(table, 0, sizeof(AsioChannel) * count);
    for (int i = 0; i < count; ++i) {
        table[i].hwIndex = ULONG(i);
        table[i].channelGroup = 0;
        if (names) std::strncpy(table[i].name, names[i], sizeof table[i].name - 1);
    }
}

}  // namespace

AsioIO::AsioIO() { m_hHeap = GetProcessHeap(); }

AsioIO::~AsioIO() = default;

void AsioIO::SetDevicePath(const char* path) {
    // Copies at most 259 characters; the next line terminates even a path that was cut short.
    std::strncpy(m_DevicePath, path, sizeof m_DevicePath - 1);
    m_DevicePath[sizeof m_DevicePath - 1] = 0;
}

int AsioIO::Open() {
    m_hDevice = CreateFileA(m_DevicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hDevice == INVALID_HANDLE_VALUE) {
        // Storing null instead of INVALID_HANDLE_VALUE lets Close's null test treat a failed open
        // as "no device".
        m_hDevice = nullptr;
        m_LastError = kAsioErrNotInitialized;
        return 1;
    }
    return 0;
}

// The reply word is returned as the driver wrote it. Only a failed DeviceIoControl becomes
// kAsioRequestFailed.
ULONG AsioIO::Request(ULONG code, ULONG value) {
    ICEAPI_REQUEST request{};
    request.Value = value;
    ULONG reply = 0;
    DWORD bytes = 0;
    if (!DeviceIoControl(m_hDevice, code, &request, sizeof request, &reply, sizeof reply, &bytes, nullptr))
        return kAsioRequestFailed;
    return reply;
}

ULONG AsioIO::GetValue(ULONG code) { return Request(code, 0); }

ULONG AsioIO::SendValue(ULONG code, ULONG value) { return Request(code, value); }

ULONG AsioIO::QuerySampleRate(ULONG rate) { return SendValue(ICEAPI_ASIO_CANSAMPLERATE, rate); }

bool AsioIO::IsEngineBufferSize(ULONG frames) {
    ULONG sizes[16] = {};
    DWORD bytes = 0;
    // A zero size is refused without asking the driver.
    if (frames == 0 || !DeviceIoControl(m_hDevice, ICEAPI_ASIO_GETLATENCYLIST, nullptr, 0, sizes, sizeof sizes, &bytes, nullptr))
        return false;
    // Only the entries the driver wrote are searched: 12 bytes returned means 3 sizes, even though
    // the buffer holds 16.
    for (DWORD i = 0; i < bytes / sizeof(ULONG); ++i)
        if (sizes[i] == frames) return true;
    return false;
}

int AsioIO::Acquire() {
    // Any reply other than ICEAPI_ASIO_OK counts as a refusal, including kAsioRequestFailed.
    if (SendValue(ICEAPI_ASIO_ACQUIRE, 1) != ICEAPI_ASIO_OK) {
        SendValue(ICEAPI_ASIO_RELEASE, 0);
        m_LastError = kAsioErrKernel;
        return -1;
    }
    m_MaxBufSize = GetValue(ICEAPI_ASIO_GETMAXBLOCKSIZE);
    // A failed read leaves 0, and createBuffers then refuses every buffer size, because any
    // positive size exceeds m_MaxBufSize.
    if (m_MaxBufSize == kAsioRequestFailed) m_MaxBufSize = 0;
    return 0;
}

int AsioIO::QueryCard() {
    ICEAPI_REQUEST card{};
    DWORD bytes = 0;
    USHORT edition = 0;  // a failed request counts as an unknown edition
    if (DeviceIoControl(m_hDevice, ICEAPI_GETCARDINFO, &card, sizeof card, &card, sizeof card, &bytes, nullptr))
        edition = USHORT(card.Value & 0xFFFF);
    ChannelNames names = NamesOf(edition);
    // The old tables are freed first, so repeated queries rebuild them instead of stacking
    // allocations.
    FreeTables();
    m_NumOutputChannels = names.outputs;
    m_NumInputChannels = ICEAPI_ASIO_INPUTS;
    m_pInputChannels = new AsioChannel[m_NumInputChannels];
    m_pOutputChannels = new AsioChannel[m_NumOutputChannels];
    Fill(m_pInputChannels, m_NumInputChannels, kInputNames);
    Fill(m_pOutputChannels, m_NumOutputChannels, names.outputNames);
    return 0;
}

void AsioIO::FreeTables() {
    delete[] m_pInputChannels;
    m_pInputChannels = nullptr;
    delete[] m_pOutputChannels;
    m_pOutputChannels = nullptr;
}

void AsioIO::Close() {
    if (m_hDevice) {
        ULONG reply = 0;
        DWORD bytes = 0;
        // The release is sent only while a device is open. The tables are freed either way.
        DeviceIoControl(m_hDevice, ICEAPI_ASIO_RELEASE, nullptr, 0, &reply, sizeof reply, &bytes, nullptr);
    }
    FreeTables();
    if (m_hDevice) {
        CloseHandle(m_hDevice);
        m_hDevice = nullptr;
    }
}
