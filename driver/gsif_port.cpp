// CGsifPort: the object, its requests, the capabilities and the settings record.
#include "gsif_port.h"

#include <initializer_list>
#include <new>

#include "card_hardware.h"
#include "ice_api.h"

namespace {
// The buffer length reported whenever there is no hardware or the stored settings are not
// multiclient.
constexpr ULONG kFixedBufferBytes = 4096;
}  // namespace

// The out pointer is cleared first, so a failed allocation leaves it null; the AddRef gives the
// caller the port's one reference.
NTSTATUS CreateGsifPort(IGsifInterface** out) {
    *out = nullptr;
    auto* port = new (NonPagedPool, PoolTag("HWnp")) CGsifPort(nullptr);
    if (!port) return STATUS_INSUFFICIENT_RESOURCES;
    *out = port;
    port->AddRef();
    return STATUS_SUCCESS;
}

// Releases any mappings of the host's sample buffers that are still held.
CGsifPort::~CGsifPort() { UnmapSamples(); }

// Only IUnknown and IGsifInterface are answered; any other ID gets null and
// STATUS_INVALID_PARAMETER.
NTSTATUS CGsifPort::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IGsifInterface)) {
        *out = static_cast<IGsifInterface*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *out = nullptr;
    return STATUS_INVALID_PARAMETER;
}

// Null until PublishGsifInterface sets m_pContext, or while the context has no adapter.
CCardHardware* CGsifPort::Hw() const {
    return m_pContext && m_pContext->Adapter ? m_pContext->Adapter->GetHardware() : nullptr;
}

// The length follows the stored config. For example, code 1 with 2-byte samples gives 1024 frames
// × 4 × 2 = 8192 bytes. With 4-byte samples it gives 512 × 4 × 4, which is the same 8192.
ULONG CGsifPort::GsifBufferLength() {
    CCardHardware* hw = Hw();
    if (!hw || !hw->m_GsifConfig.Multiclient) return kFixedBufferBytes;
    return GetBufferFrames(&hw->m_GsifConfig) * 4 * hw->m_GsifConfig.BytesPerSample;
}

// With no hardware every code returns 0 and does nothing. Otherwise only OPEN and START can
// refuse. GETCAPS and GETBUFFERSIZE also refresh m_dwBufferBytes.
ULONG CGsifPort::Request(ULONG code, ULONGLONG, PVOID record) {
    CCardHardware* hw = Hw();
    if (!hw) return 0;
    switch (code) {
    case GSIF_REQ_GETINFO:
        if (record) GetInfo(record);
        return 0;
    case GSIF_REQ_GETCAPS:
        if (record) GetCaps(record);
        m_dwBufferBytes = GsifBufferLength();
        return 0;
    case GSIF_REQ_OPEN:
        return record ? OpenGsifStream(static_cast<const GSIF_OPEN*>(record)) : GSIF_REFUSED;
    case GSIF_REQ_CLOSE:
        if (hw->m_bGsifOpen) Close();
        return 0;
    case GSIF_REQ_START:
        // A stream that is already running is left as it is and reports success.
        return hw->m_bGsifRunning == 1 ? 0 : Start();
    case GSIF_REQ_STOP:
        if (hw->m_bGsifRunning) Stop();
        return 0;
    case GSIF_REQ_GETBUFFERSIZE:
        m_dwBufferBytes = GsifBufferLength();
        // Before any open the size is taken as 2 bytes, so the division below never divides by
        // zero. For example, 8192 / (4 × 2) gives 1024 frames.
        if (m_dwBytesPerSample == 0) m_dwBytesPerSample = 2;
        if (record) static_cast<GSIF_BUFFER_SIZE*>(record)->Frames = m_dwBufferBytes / (4 * m_dwBytesPerSample);
        return 0;
    default:  // GSIF_REQ_RESET and the codes up to 0x1009 do nothing, nor does any other code
        return 0;
    }
}

void CGsifPort::GetInfo(PVOID record) {
    auto* info = static_cast<GSIF_INFO*>(record);
    info->Version = 1;
    info->Reserved1 = 0;
    info->Reserved3 = 0;
}

// Hw() is not checked here, since Request only calls this after finding hardware. Only the first
// Channels entries of ChannelWords are cleared: six for Dravo, eight otherwise.
void CGsifPort::GetCaps(PVOID record) {
    CCardHardware* hw = Hw();
    const GSIF_CONFIG& config = hw->m_GsifConfig;
    auto* caps = static_cast<GSIF_CAPS*>(record);
    BuildGsifDeviceName(hw->m_wSubsystemId, caps->DeviceName);
    caps->Channels = hw->m_wSubsystemId == SSID_DRAVO ? 6 : 8;
    if (config.Multiclient) caps->MulticlientWord = 0;
    caps->Rates = 0x1F;
    caps->Formats = !config.Multiclient ? 0x700 : config.BytesPerSample == 2 ? 0x100 : 0x600;
    caps->Flags = config.Multiclient ? 7 : 6;
    for (ULONG c = 0; c < caps->Channels; ++c) caps->ChannelWords[c] = 0;
    caps->BufferBytes = caps->BufferBytes2 = GsifBufferLength();
}

// The edition and suffix are copied up to 63 characters, so the closing zero always lands inside
// the array.
void BuildGsifDeviceName(USHORT subsystemId, char (&name)[64]) {
    const char* edition = subsystemId == SSID_LUMO      ? "Kestrune Lumo"
                          : subsystemId == SSID_DRAVO   ? "Kestrune Dravo"
                          : subsystemId == SSID_TESSALY ? "Kestrune Tessaly"
                                                        : "Unknown";
    ULONG n = 0;
    for (const char* part : {edition, " GSIF (1)"})
        for (const char* p = part; *p && n < sizeof name - 1; ++p) name[n++] = *p;
    name[n] = 0;
}

// The callback and its context are what OnBufferSwitch calls at each period. Without a context
// nothing is stored, yet the method still returns 0.
ULONG CGsifPort::SetCallback(ULONGLONG value, PGSIF_BUFFER_SWITCH callback, PVOID context) {
    if (!m_pContext) return 0;
    m_pContext->CallbackValue = value;
    m_pContext->Callback = callback;
    m_pContext->CallbackContext = context;
    return 0;
}

// While a GSIF stream is open or ASIO is active, a record that changes the mode, the sample size
// or the buffer code is refused; an identical record passes. Only a multiclient record is checked
// and stored: the code must be 0 to 2, the size 2 or 4, and the mask is cut to its low 10 bits. A
// non-multiclient record changes only the flag.
NTSTATUS CGsifPort::SetConfig(GSIF_CONFIG* config) {
    CCardHardware* hw = Hw();
    if (!hw || !config) return STATUS_INVALID_PARAMETER;
    GSIF_CONFIG& stored = hw->m_GsifConfig;
    if ((hw->m_bGsifOpen || hw->m_bAsioActive) &&
        (config->Multiclient != stored.Multiclient || config->BytesPerSample != stored.BytesPerSample ||
         config->BufferSizeCode != stored.BufferSizeCode))
        return STATUS_INVALID_DEVICE_REQUEST;
    if (config->Multiclient) {
        if (config->BufferSizeCode > 2 || (config->BytesPerSample != 2 && config->BytesPerSample != 4))
            return GSIF_STATUS_BAD_CONFIG;
        stored.ChannelMask = USHORT(config->ChannelMask & 0x3FF);
        stored.BufferSizeCode = config->BufferSizeCode;
        stored.BytesPerSample = config->BytesPerSample;
    }
    stored.Multiclient = config->Multiclient;
    return STATUS_SUCCESS;
}

// 256 shifted left by the code gives 256, 512 or 1024 frames, doubled for 2-byte samples; any code
// above 2 gives 0.
ULONG CGsifPort::GetBufferFrames(GSIF_CONFIG* config) {
    if (!config || config->BufferSizeCode > 2) return 0;
    const ULONG frames = 256u << config->BufferSizeCode;
    return config->BytesPerSample == 2 ? 2 * frames : frames;
}
