// The card's settings in the "Settings" subkey of the driver's software key: restored at start and
// after power-up, saved by the poll thread after changes and on power-down.
#include <atomic>

#include "adapter.h"
#include "asio_engine.h"
#include "card_hardware.h"
#include "control_ranges.h"

namespace {

constexpr ULONG kReadBufferBytes = 20;
// The GSIF configuration's ranges, as its SetConfig takes them.
constexpr ULONG kGsifChannelMask = 0x3FF;
constexpr ULONG kGsifLargestBufferSizeCode = 2;

// What a stored value stands for.
enum class Kind {
    Ac97Volume,  // index = AC'97 input
    Ac97Mute,    // index = AC'97 input
    DacLevel,    // index = selector
    DacMute,     // index = selector of the restore, saveIndex = selector of the save
    AdcGain,     // index = record slot
    InternalRate,
    DefaultRate,
    RateLocked,
    SpdifSource,
    SpdifConfig,
    DigInSource,
    LineInSource,
    FrontJack,
    AsioBufferSize,
    GsifMulticlient,
    GsifChannelMask,
    GsifBytesPerSample,
    GsifBufferSize,
};

struct Setting {
    PCWSTR name;
    Kind kind;
    ULONG index;
    ULONG saveIndex;
    bool tessalyOnly;
};

constexpr Setting S(PCWSTR name, Kind kind, ULONG index = 0, ULONG saveIndex = 0, bool tessalyOnly = false) {
    return {name, kind, index, saveIndex, tessalyOnly};
}

// AC'97 inputs: 0 CD, 1 aux, 2 line, 3 mic, 4 phono, 5 second line.
constexpr Setting kMicVol = S(u"AC97MicVol", Kind::Ac97Volume, 3);
constexpr Setting kLineVol = S(u"AC97LineVol", Kind::Ac97Volume, 2);
constexpr Setting kAuxVol = S(u"AC97AuxVol", Kind::Ac97Volume, 1);
constexpr Setting kCdVol = S(u"AC97CDVol", Kind::Ac97Volume, 0);
constexpr Setting kPhonoVol = S(u"AC97PhonoVol", Kind::Ac97Volume, 4, 0, true);
constexpr Setting kLine2Vol = S(u"AC97Line2Vol", Kind::Ac97Volume, 5, 0, true);
constexpr Setting kMicMute = S(u"AC97MicMute", Kind::Ac97Mute, 3);
constexpr Setting kLineMute = S(u"AC97LineMute", Kind::Ac97Mute, 2);
constexpr Setting kAuxMute = S(u"AC97AuxMute", Kind::Ac97Mute, 1);
constexpr Setting kCdMute = S(u"AC97CDMute", Kind::Ac97Mute, 0);
constexpr Setting kPhonoMute = S(u"AC97PhonoMute", Kind::Ac97Mute, 4, 0, true);
constexpr Setting kLine2Mute = S(u"AC97Line2Mute", Kind::Ac97Mute, 5, 0, true);

constexpr Setting kDacLevels[] = {
    S(u"WMMasterVol_L", Kind::DacLevel, 0x40001), S(u"WMMasterVol_R", Kind::DacLevel, 0x40002),
    S(u"WMFrontVol_L", Kind::DacLevel, 1),        S(u"WMFrontVol_R", Kind::DacLevel, 2),
    S(u"WMRearVol_L", Kind::DacLevel, 0x10001),   S(u"WMRearVol_R", Kind::DacLevel, 0x10002),
    S(u"WMCenterVol", Kind::DacLevel, 0x20001),   S(u"WMLFEVol", Kind::DacLevel, 0x20002),
    S(u"WMBSVol_L", Kind::DacLevel, 0x30001),     S(u"WMBSVol_R", Kind::DacLevel, 0x30002),
};

constexpr Setting kMasterMute = S(u"WMMasterMute", Kind::DacMute, 0x40003, 0x40001);
constexpr Setting kFrontMute = S(u"WMFrontMute", Kind::DacMute, 3, 1);
constexpr Setting kRearMute = S(u"WMRearMute", Kind::DacMute, 0x10003, 0x10001);
constexpr Setting kCenterMute = S(u"WMCenterMute", Kind::DacMute, 0x20001, 0x20001);
constexpr Setting kLfeMute = S(u"WMLFEMute", Kind::DacMute, 0x20002, 0x20002);
constexpr Setting kBackMute = S(u"WMBSMute", Kind::DacMute, 0x30003, 0x30001);

constexpr Setting kRates[] = {
    S(u"InternalSamplerate", Kind::InternalRate), S(u"DefaultSamplerate", Kind::DefaultRate),
    S(u"SamplerateLocked", Kind::RateLocked),     S(u"SPDIFSource", Kind::SpdifSource),
    S(u"SPDIFConfig", Kind::SpdifConfig),
};
constexpr Setting kDigIn = S(u"DigInConfig", Kind::DigInSource);
constexpr Setting kLineIn = S(u"LineInSource", Kind::LineInSource);
// Not among the values the store first kept: the front jack's mode, which its setter marks as a
// change to save.
constexpr Setting kFrontJack = S(u"FrontJack", Kind::FrontJack);
constexpr Setting kAsio = S(u"ASIOBufferLatency", Kind::AsioBufferSize);
constexpr Setting kGsif[] = {
    S(u"GSIF Multiclient", Kind::GsifMulticlient),
    S(u"GSIF Channel Mask", Kind::GsifChannelMask),
    S(u"GSIF Bytes per Sample", Kind::GsifBytesPerSample),
    S(u"GSIF Buffer size", Kind::GsifBufferSize),
};
constexpr Setting kAdcGains[] = {
    S(u"VirtCDRom", Kind::AdcGain, 0), S(u"VirtAux", Kind::AdcGain, 1),
    S(u"VirtLine", Kind::AdcGain, 2),  S(u"VirtMic", Kind::AdcGain, 3),
};

// The restore order.
constexpr const Setting* kRestoreOrder[] = {
    &kMicVol,  &kLineVol,  &kAuxVol,  &kCdVol,  &kPhonoVol, &kLine2Vol,
    &kCdMute,  &kLineMute, &kAuxMute, &kMicMute, &kPhonoMute, &kLine2Mute,
    &kDacLevels[0], &kDacLevels[1], &kDacLevels[2], &kDacLevels[3], &kDacLevels[4],
    &kDacLevels[5], &kDacLevels[6], &kDacLevels[7], &kDacLevels[8], &kDacLevels[9],
    &kMasterMute, &kFrontMute, &kRearMute, &kCenterMute, &kLfeMute, &kBackMute,
    &kAdcGains[0], &kAdcGains[1], &kAdcGains[2], &kAdcGains[3],
    &kRates[0], &kRates[1], &kRates[2], &kRates[3], &kRates[4],
    &kDigIn, &kLineIn, &kFrontJack, &kAsio, &kGsif[0], &kGsif[1], &kGsif[2], &kGsif[3],
};

// The save order.
constexpr const Setting* kSaveOrder[] = {
    &kMicVol,  &kLineVol,  &kAuxVol,  &kCdVol,
    &kCdMute,  &kLineMute, &kAuxMute, &kMicMute,
    &kPhonoVol, &kLine2Vol, &kPhonoMute, &kLine2Mute,
    &kDacLevels[0], &kDacLevels[1], &kDacLevels[2], &kDacLevels[3], &kDacLevels[4],
    &kDacLevels[5], &kDacLevels[6], &kDacLevels[7], &kDacLevels[8], &kDacLevels[9],
    &kMasterMute, &kFrontMute, &kRearMute, &kLfeMute, &kCenterMute, &kBackMute,
    &kAdcGains[0], &kAdcGains[1], &kAdcGains[2], &kAdcGains[3],
    &kRates[0], &kRates[1], &kRates[2], &kRates[3], &kRates[4],
    &kDigIn, &kLineIn, &kFrontJack, &kAsio, &kGsif[0], &kGsif[1], &kGsif[2], &kGsif[3],
};

// One 4-byte value of the key; false when it is absent, of another length, or of another type than
// REG_DWORD (a REG_BINARY of four bytes counts like one; a 4-byte string is no number).
bool ReadValue(IRegistryKey* key, PCWSTR name, PULONG value) {
    auto* buffer = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(
        ExAllocatePoolWithTag(PagedPool, kReadBufferBytes, PoolTag("Wdm ")));
    if (!buffer) return false;
    UNICODE_STRING valueName;
    RtlInitUnicodeString(&valueName, name);
    ULONG resultLength = 0;
    NTSTATUS status = key->QueryValueKey(&valueName, KeyValuePartialInformation, buffer, kReadBufferBytes, &resultLength);
    bool found = NT_SUCCESS(status) && buffer->DataLength == sizeof(ULONG) &&
                 (buffer->Type == REG_DWORD || buffer->Type == REG_BINARY);
    if (found) RtlCopyMemory(value, buffer->Data, sizeof(ULONG));
    ExFreePoolWithTag(buffer, PoolTag("Wdm "));
    return found;
}

void WriteValue(IRegistryKey* key, PCWSTR name, ULONG value) {
    UNICODE_STRING valueName;
    RtlInitUnicodeString(&valueName, name);
    key->SetValueKey(&valueName, REG_DWORD, &value, sizeof value);
}

// A stored value inside the range of its control; one outside it (a registry edited by hand, a
// size the buffer-size table does not hold) is not restored.
bool InRange(Kind kind, ULONG v) {
    using namespace controlrange;
    switch (kind) {
    case Kind::Ac97Volume:
    case Kind::AdcGain: return Word(v);
    case Kind::DacLevel: return DacLevel(v);
    case Kind::Ac97Mute:
    case Kind::DacMute:
    case Kind::RateLocked:
    case Kind::FrontJack:
    case Kind::GsifMulticlient: return Switch(v);
    case Kind::InternalRate: return true;  // the rate setter refuses what the card cannot run at
    case Kind::DefaultRate: return CCardHardware::IsCardRate(v);
    case Kind::SpdifSource: return SpdifSource(v);
    case Kind::SpdifConfig: return SpdifConfig(v);
    case Kind::DigInSource: return DigInSource(v);
    case Kind::LineInSource: return LineInSource(v);
    case Kind::AsioBufferSize: return CAsioEngine::IsTableSize(v);
    case Kind::GsifChannelMask: return v <= kGsifChannelMask;
    case Kind::GsifBytesPerSample: return v == 0 || v == 2 || v == 4;  // 0: never configured
    case Kind::GsifBufferSize: return v <= kGsifLargestBufferSizeCode;
    }
    return false;
}

}  // namespace

NTSTATUS CAdapterCore::OpenSettingsKey(PREGISTRYKEY* driverKey, PREGISTRYKEY* settingsKey) {
    *driverKey = *settingsKey = nullptr;
    NTSTATUS status = PcNewRegistryKey(driverKey, nullptr, DriverRegistryKey, KEY_ALL_ACCESS, m_pDeviceObject,
                                       nullptr, nullptr, 0, nullptr);
    if (!NT_SUCCESS(status)) {
        *driverKey = nullptr;
        return status;
    }
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"Settings");
    status = (*driverKey)->NewSubKey(settingsKey, nullptr, KEY_ALL_ACCESS, &name, 0, nullptr);
    if (!NT_SUCCESS(status)) *settingsKey = nullptr;
    return status;
}

namespace {
void ReleaseKeys(PREGISTRYKEY driverKey, PREGISTRYKEY settingsKey) {
    if (settingsKey) settingsKey->Release();
    if (driverKey) driverKey->Release();
}
}  // namespace

void CAdapterCore::ApplyRestoredValues(IRegistryKey* settings) {
    CCardHardware* hw = m_pHardware;
    const bool tessaly = hw->m_wSubsystemId == SSID_TESSALY;
    for (const Setting* s : kRestoreOrder) {
        if (s->tessalyOnly && !tessaly) continue;
        // The second line's stored values are the aux line's on the Tessaly board (one register):
        // they follow the aux line below rather than overwrite its register.
        if ((s->kind == Kind::Ac97Volume || s->kind == Kind::Ac97Mute) && hw->SharesAnotherInputsRegister(s->index)) continue;
        ULONG v;
        bool found = ReadValue(settings, s->name, &v);
        if (found && !InRange(s->kind, v)) {
            // The default stays, and the next save puts it in the place of the stored value.
            found = false;
            SetSettingsDirty();
        }
        if (found) {
            switch (s->kind) {
            case Kind::Ac97Volume:
                // Both bytes as saved; the register gets the word unless the input is muted.
                hw->m_Ac97Volume[s->index] = USHORT(v);
                if (!hw->m_Ac97Mute[s->index]) hw->SetAc97Mute(s->index, 0);
                SetSettingsDirty();
                break;
            case Kind::Ac97Mute: hw->SetAc97Mute(s->index, UCHAR(v)); break;
            case Kind::DacLevel: hw->SetDacLevel(s->index, UCHAR(v)); break;
            case Kind::DacMute: hw->SetDacMute(s->index, UCHAR(v)); break;
            case Kind::AdcGain:
                // The word as saved; the codec takes it when its slot is the record source's.
                hw->m_AdcGain[s->index] = USHORT(v);
                hw->SetAdcGain(s->index, 0, 0xFFFFFFFF);
                break;
            case Kind::InternalRate: hw->SetSampleRate(v); break;
            case Kind::DefaultRate: hw->m_dwDefaultRate = v; break;
            case Kind::RateLocked: hw->m_bRateLocked = UCHAR(v); break;
            case Kind::SpdifSource: hw->SetSpdifSource(v); break;
            case Kind::SpdifConfig: hw->SetSpdifConfig(v); break;
            case Kind::DigInSource: hw->SetDigInSource(v); break;
            case Kind::LineInSource: hw->SetLineInSource(v); break;
            case Kind::FrontJack: hw->SetFrontJack(v); break;
            case Kind::AsioBufferSize:
                if (m_pAsioEngine) m_pAsioEngine->RestoreBufferSize(v);
                break;
            case Kind::GsifMulticlient: hw->m_GsifConfig.Multiclient = UCHAR(v); break;
            case Kind::GsifChannelMask: hw->m_GsifConfig.ChannelMask = USHORT(v); break;
            case Kind::GsifBytesPerSample: hw->m_GsifConfig.BytesPerSample = v; break;
            case Kind::GsifBufferSize: hw->m_GsifConfig.BufferSizeCode = v; break;
            default: break;
            }
        }
        // The routing refresh follows the line-input source whether or not it was stored.
        if (s->kind == Kind::LineInSource) hw->UpdateIoExpander();
    }
    hw->AlignSharedAc97Inputs();
}

void CAdapterCore::WriteSavedValues(IRegistryKey* settings) {
    CCardHardware* hw = m_pHardware;
    const bool tessaly = hw->m_wSubsystemId == SSID_TESSALY;
    for (const Setting* s : kSaveOrder) {
        if (s->tessalyOnly && !tessaly) continue;
        ULONG v = 0;
        switch (s->kind) {
        case Kind::Ac97Volume: v = hw->m_Ac97Volume[s->index]; break;
        case Kind::Ac97Mute: v = hw->m_Ac97Mute[s->index]; break;
        case Kind::DacLevel: v = hw->GetDacLevel(s->index); break;
        case Kind::DacMute: v = hw->GetDacMute(s->saveIndex); break;
        case Kind::AdcGain: v = hw->m_AdcGain[s->index]; break;
        case Kind::InternalRate: v = hw->m_dwCurrentRate; break;
        case Kind::DefaultRate: v = hw->m_dwDefaultRate; break;
        case Kind::RateLocked: v = hw->m_bRateLocked; break;
        case Kind::SpdifSource: v = hw->m_dwSpdifSource; break;
        case Kind::SpdifConfig: v = hw->m_dwSpdifConfig; break;
        case Kind::DigInSource: v = hw->m_dwDigInSource; break;
        case Kind::LineInSource: v = hw->m_dwLineInSource; break;
        case Kind::FrontJack: v = hw->m_dwFrontJack; break;
        case Kind::AsioBufferSize:
            if (m_pAsioEngine) m_pAsioEngine->GetAsioBufferSize(&v);
            break;
        case Kind::GsifMulticlient: v = hw->m_GsifConfig.Multiclient; break;
        case Kind::GsifChannelMask: v = hw->m_GsifConfig.ChannelMask; break;
        case Kind::GsifBytesPerSample: v = hw->m_GsifConfig.BytesPerSample; break;
        case Kind::GsifBufferSize: v = hw->m_GsifConfig.BufferSizeCode; break;
        }
        WriteValue(settings, s->name, v);
    }
}

NTSTATUS CAdapterCore::RestoreSettings() {
    PREGISTRYKEY driverKey, settings;
    NTSTATUS status = OpenSettingsKey(&driverKey, &settings);
    if (NT_SUCCESS(status) && m_pHardware) ApplyRestoredValues(settings);
    ReleaseKeys(driverKey, settings);
    return status;
}

NTSTATUS CAdapterCore::SaveSettings() {
    // The flag is taken before the values are read, so a change made during the save marks the
    // settings again and the next pass saves it.
    std::atomic_ref<UCHAR>(m_bSettingsChanged).store(0);
    PREGISTRYKEY driverKey, settings;
    NTSTATUS status = OpenSettingsKey(&driverKey, &settings);
    if (NT_SUCCESS(status) && m_pHardware) {
        WriteSavedValues(settings);
        ++m_SaveCount;
    }
    ReleaseKeys(driverKey, settings);
    return status;
}

// One value of "Settings": the failure when the driver's key does not open, otherwise success
// (also when "Settings" does not open and nothing was done).
template <typename Use>
NTSTATUS CAdapterCore::WithSettingsKey(Use use) {
    PREGISTRYKEY driverKey, settings;
    NTSTATUS status = OpenSettingsKey(&driverKey, &settings);
    if (!driverKey) return status;
    if (settings) use(settings);
    ReleaseKeys(driverKey, settings);
    return STATUS_SUCCESS;
}

NTSTATUS CAdapterCore::ReadSetting(PCWSTR name, PULONG value) {
    return WithSettingsKey([&](IRegistryKey* settings) { ReadValue(settings, name, value); });
}

NTSTATUS CAdapterCore::WriteSetting(PCWSTR name, ULONG value) {
    return WithSettingsKey([&](IRegistryKey* settings) { WriteValue(settings, name, value); });
}

NTSTATUS CAdapterCore::GetChannelConfig(PULONG speakerMask, PUSHORT channelCount) {
    *speakerMask = 3;
    *channelCount = 2;
    ULONG stored = 0;  // no value: keeps the preset
    NTSTATUS status = ReadSetting(u"ChannelConfig", &stored);
    switch (stored) {
    case 51:
    case 263:
        *speakerMask = stored;
        *channelCount = 4;
        break;
    case 63:
        *speakerMask = 63;
        *channelCount = 6;
        break;
    case 255:
        *speakerMask = 255;
        *channelCount = 8;
        break;
    default:
        break;
    }
    return status;
}

NTSTATUS CAdapterCore::SetChannelConfig(ULONG speakerMask) { return WriteSetting(u"ChannelConfig", speakerMask); }
