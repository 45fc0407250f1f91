// CWaveMiniport: creation, Init with the DMA channels and the edition's render ranges, the format
// rules and the intersection, the stream slots, power forwarding and the speaker-setup property.
#include "wave_miniport.h"

#include "asio_engine.h"
#include "card_hardware.h"
#include "card_registers.h"
#include "ice_api.h"
#include "portcls_services.h"
#include "wave_stream.h"
#include "wave_tables.h"

using namespace hwregs;
using namespace wavetables;

namespace {

// Pool tags for the miniport object (CreateWaveMiniport) and for each stream object (NewStream).
constexpr ULONG kMiniportTag = PoolTag("PcCr");
constexpr ULONG kStreamTag = PoolTag("PcNw");
// WaveOf may read the wave fields only from a format at least this long, so CheckFormat and
// NewStream refuse any shorter FormatSize first.
constexpr ULONG kFormatHeadSize = 82;       // KSDATAFORMAT and WAVEFORMATEX
// Also the length that DataRangeIntersection reports for its size query and writes for every
// result.
constexpr ULONG kExtensibleFormatSize = 104;  // KSDATAFORMAT and WAVEFORMATEXTENSIBLE
// The smallest cbSize an extensible format may carry; each intersection result is given exactly
// this cbSize.
constexpr USHORT kExtensibleExtra = 22;
// While the card copies to S/PDIF, CheckFormat refuses extensible formats below this rate.
constexpr ULONG kSpdifCopyMinRate = 32000;
// Buffer sizes tried for each DMA channel, largest first.
constexpr ULONG kBufferSizes[] = {0xC000, 0x6000, 0x3000, 0x1800, 0xC00};
// NewStream writes 4 minus the pair count here, so six channels (three pairs) write 1 and a stereo
// stream in slot 0 writes 3.
constexpr ULONG kMtChannelCode = 0x19;  // the multichannel engine's frame: 3, 2, 1, 0 for 2, 4, 6, 8 channels

// Reinterprets without checking anything, so callers must have checked FormatSize against
// kFormatHeadSize first.
const WAVEFORMATEX& WaveOf(PKSDATAFORMAT format) { return reinterpret_cast<PKSDATAFORMAT_WAVEFORMATEX>(format)->WaveFormatEx; }

// Linear scan of kRenderRates. CheckFormat applies it to capture formats as well as render
// formats.
bool IsRenderRate(ULONG rate) {
    for (ULONG r : kRenderRates)
        if (r == rate) return true;
    return false;
}

// Runs a step under the interrupt-sync lock, so that the interrupt routine never sees it halfway
// (directly when the adapter has no interrupt connected).
template <typename Step>
void Synchronized(IAdapterCore* adapter, Step step) {
    // The lambda's address is the routine's context; it stays valid because the lambda lives on
    // this frame and CallSynchronizedRoutine returns only after the routine ran.
    IInterruptSync* sync = adapter ? adapter->GetInterruptSync() : nullptr;
    if (!sync) {
        step();
        return;
    }
    sync->CallSynchronizedRoutine([](IInterruptSync*, PVOID context) {
        (*static_cast<Step*>(context))();
        return STATUS_SUCCESS;
    }, &step);
}

}  // namespace

// On success the caller gets the IMiniportWaveCyclic interface holding one added reference; if
// allocation fails, *Unknown stays null.
NTSTATUS CreateWaveMiniport(PUNKNOWN* Unknown, REFCLSID, PUNKNOWN OuterUnknown, POOL_TYPE PoolType) {
    *Unknown = nullptr;
    auto* miniport = new (PoolType, kMiniportTag) CWaveMiniport(OuterUnknown);
    if (!miniport) return STATUS_INSUFFICIENT_RESOURCES;
    *Unknown = static_cast<IMiniportWaveCyclic*>(miniport);
    (*Unknown)->AddRef();
    return STATUS_SUCCESS;
}

CWaveMiniport::~CWaveMiniport() {
    // Neither the interrupt routine nor the poll thread's measurement may find a miniport that is
    // going away, and no engine runs on into the buffers freed here.
    if (m_pAdapter) {
        IAdapterCore* adapter = m_pAdapter;
        // Poll turns stay held until the adapter no longer points at this miniport, so no
        // measurement starts in between.
        adapter->HoldPollTurns();
        // Every engine of the card runs on one of this miniport's channels (the wave streams', the
        // ASIO engine's and GSIF's alike).
        if (CCardHardware* hw = adapter->GetHardware()) {
            hw->AbandonMeasureWindow();
            hw->StopEveryDma();
        }
        // The pointer is cleared only while it still names this object, so a miniport that
        // registered itself later is left in place.
        Synchronized(adapter, [this, adapter] {
            if (adapter->GetWaveMiniport() == this) adapter->SetWaveMiniport(nullptr);
        });
        adapter->ResumePollTurns();
    }
    // The references taken in CreateDmaChannels are dropped only after every engine was stopped
    // above, so no engine still runs into a buffer being freed.
    for (auto*& channel : m_DmaChannels) {
        if (channel) channel->Release();
        channel = nullptr;
    }
    // The port and adapter references from Init go last, because the shutdown above still works
    // through m_pAdapter.
    if (m_pPort) m_pPort->Release();
    if (m_pAdapter) m_pAdapter->Release();
}

NTSTATUS CWaveMiniport::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    // All three identifiers get the same interface pointer. Any identifier other than these and
    // IPowerNotify gets a null pointer and STATUS_INVALID_PARAMETER.
    if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportWaveCyclic) {
        *out = static_cast<IMiniportWaveCyclic*>(this);
    } else if (iid == IID_IPowerNotify) {
        *out = static_cast<IPowerNotify*>(this);
    } else {
        *out = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    // The reference is added through the returned interface, so the caller owns one reference.
    static_cast<IUnknown*>(*out)->AddRef();
    return STATUS_SUCCESS;
}

CCardHardware* CWaveMiniport::Hardware() const { return m_pAdapter ? m_pAdapter->GetHardware() : nullptr; }

NTSTATUS CWaveMiniport::Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTWAVECYCLIC Port) {
    if (!Port || !UnknownAdapter) return STATUS_INVALID_PARAMETER;
    m_pPort = Port;
    m_pPort->AddRef();
    // If the query fails, m_pAdapter is nulled, so the destructor skips the adapter shutdown and
    // Release.
    NTSTATUS status = UnknownAdapter->QueryInterface(IID_IAdapterCore, reinterpret_cast<PVOID*>(&m_pAdapter));
    m_dwPowerState = PowerDeviceD0;
    for (auto& stream : m_StreamBySlot) stream = nullptr;
    if (!NT_SUCCESS(status)) {
        m_pAdapter = nullptr;
        return status;
    }
    CCardHardware* hw = Hardware();
    if (!hw) return STATUS_DEVICE_NOT_READY;
    // The SSID_DRAVO edition takes at most six channels and every other edition eight. This bounds
    // the render ranges built below and the channel count of each intersection.
    m_dwMaxChannels = hw->m_wSubsystemId == SSID_DRAVO ? 6 : 8;

    // A channel failure's status is returned, but the descriptor and the adapter link are still
    // set up. NewStream refuses a slot whose channel or buffer is missing.
    status = CreateDmaChannels(ResourceList);
    BuildDescriptor();
    m_pAdapter->SetWaveMiniport(this);
    // Runs after SetWaveMiniport, once the adapter can reach this miniport.
    if (CAsioEngine* asio = m_pAdapter->GetAsioEngine()) asio->ClipBufferSizes(m_pAdapter);
    return status;
}

NTSTATUS CWaveMiniport::CreateDmaChannels(PRESOURCELIST resources) {
    // The card needs at least one port range and one interrupt in its resources; otherwise no
    // channel is created.
    if (!resources || !resources->NumberOfPorts() || !resources->NumberOfInterrupts())
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    NTSTATUS status = STATUS_SUCCESS;
    for (ULONG i = 0; i < kWaveDmaChannels; ++i) {
        CContigDmaChannel* channel = nullptr;
        status = CContigDmaChannel::Create(&channel);
        if (!NT_SUCCESS(status)) continue;
        // i > 1 marks channels 2 and 3 as capture channels; i is passed on as the channel's index.
        status = channel->Init(this, m_pPort, i > 1, i);
        if (!NT_SUCCESS(status)) {
            channel->Release();
            continue;
        }
        PHYSICAL_ADDRESS highest;
        // The buffer must lie below 4 GB, because the streams write only the low 32 bits of its
        // physical address to a 4-byte engine register.
        highest.QuadPart = 0xFFFFFFFFLL;
        // The first size that allocates wins: 0xC000, then halving down to 0xC00. If every size
        // fails, the channel is still stored and status carries the failure.
        for (ULONG size : kBufferSizes)
            if (NT_SUCCESS(status = channel->AllocateBuffer(size, &highest))) break;
        m_DmaChannels[i] = channel;
    }
    CCardHardware* hw = Hardware();
    // Clears any engine start bits left set. A mask of 0 becomes 0xFF, setting each engine's bit
    // as the stream destructor does for its own.
    if (hw->ReadRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, 1)) hw->WriteRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, 0, 1);
    if (hw->ReadRegister(CARD_BANK_MULTITRACK, mt::kInterruptMask, 1) == 0)
        hw->WriteRegister(CARD_BANK_MULTITRACK, mt::kInterruptMask, 0xFF, 1);
    // Only the controller's multitrack bit is set, with a 1-byte access; the other bits keep their
    // values.
    hw->ModifyRegister(CARD_BANK_CONTROLLER, ctl::kInterruptMask, ctl::kIntMultiTrack, MODIFY_SET | 1);
    return status;
}

void CWaveMiniport::BuildDescriptor() {
    // One range per render rate, with equal minimum and maximum frequency, so each range names a
    // single rate. SampleSize is two bytes per channel: 16 on an eight-channel card, 12 on the
    // six-channel edition.
    for (ULONG r = 0; r < kWaveRenderRates; ++r) {
        KSDATARANGE_AUDIO& range = m_RenderRanges[r];
        range.DataRange.FormatSize = sizeof(KSDATARANGE_AUDIO);
        range.DataRange.Flags = 0;
        range.DataRange.SampleSize = 2 * m_dwMaxChannels;
        range.DataRange.Reserved = 0;
        range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
        range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
        range.MaximumChannels = m_dwMaxChannels;
        range.MinimumBitsPerSample = kRenderMinBits;
        range.MaximumBitsPerSample = kRenderMaxBits;
        range.MinimumSampleFrequency = range.MaximumSampleFrequency = kRenderRates[r];
        m_RenderRangeList[r] = &range.DataRange;
    }
    // The pins are copied from the shared table, and only the render pin is pointed at this card's
    // range list.
    for (ULONG pin = 0; pin < kWavePins; ++pin) m_Pins[pin] = kPins[pin];
    m_Pins[PIN_RENDER].KsPinDescriptor.DataRangesCount = kWaveRenderRates;
    m_Pins[PIN_RENDER].KsPinDescriptor.DataRanges = m_RenderRangeList;
    // Zeroing first leaves every field not set below null.
    m_Filter = {};
    m_Filter.Version = 0;
    m_Filter.PinSize = sizeof(PCPIN_DESCRIPTOR);
    m_Filter.PinCount = kWavePins;
    m_Filter.Pins = m_Pins;
    m_Filter.NodeSize = sizeof(PCNODE_DESCRIPTOR);
    m_Filter.NodeCount = kWaveNodes;
    m_Filter.Nodes = kNodes;
    m_Filter.ConnectionCount = ULONG(RTL_NUMBER_OF(kConnections));
    m_Filter.Connections = kConnections;
}

NTSTATUS CWaveMiniport::GetDescription(PPCFILTER_DESCRIPTOR* Description) {
    *Description = &m_Filter;
    return STATUS_SUCCESS;
}

NTSTATUS CWaveMiniport::CheckFormat(PKSDATAFORMAT format, BOOLEAN capture) {
    CCardHardware* hw = Hardware();
    if (!format || !hw || format->FormatSize < kFormatHeadSize) return STATUS_INVALID_PARAMETER;
    const bool pcm = format->SubFormat == KSDATAFORMAT_SUBTYPE_PCM;
    if (format->MajorFormat != KSDATAFORMAT_TYPE_AUDIO || format->Specifier != KSDATAFORMAT_SPECIFIER_WAVEFORMATEX ||
        !(pcm || format->SubFormat == KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF))
        return STATUS_INVALID_PARAMETER;
    const WAVEFORMATEX& wave = WaveOf(format);
    // For PCM render, the count must match m_wChannels. NewStream sets that just before calling,
    // and the speaker-setup property sets it too; mono counts as two here.
    if (pcm && !capture && (wave.nChannels == 1 ? 2 : wave.nChannels) != m_wChannels) return STATUS_INVALID_PARAMETER;
    // The record engines write stereo frames: a mono or stereo client only.
    if (capture && (wave.nChannels == 0 || wave.nChannels > 2)) return STATUS_INVALID_PARAMETER;
    const ULONG rate = wave.nSamplesPerSec;
    if (!IsRenderRate(rate)) return STATUS_INVALID_PARAMETER;
    const USHORT bits = wave.wBitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return STATUS_INVALID_PARAMETER;
    // A nonzero clock source means an external clock, and then only the external rate is accepted.
    if (hw->m_dwClockSource != 0 && rate != hw->m_dwExternalRate) return STATUS_INVALID_PARAMETER;
    // While the rate is locked or either direction is busy, the card cannot change rate, so only
    // the current rate passes.
    if ((hw->m_bRateLocked || hw->m_bPlayBusy || hw->m_bRecordBusy) && rate != hw->m_dwCurrentRate)
        return STATUS_INVALID_PARAMETER;
    const USHORT tag = wave.wFormatTag;
    if (tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_EXTENSIBLE && tag != WAVE_FORMAT_DOLBY_AC3_SPDIF)
        return STATUS_INVALID_PARAMETER;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        if (format->FormatSize < kExtensibleFormatSize) return STATUS_INVALID_PARAMETER;
        const auto& ext = reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEXTENSIBLE*>(format)->WaveFormatExt;
        if (ext.SubFormat != KSDATAFORMAT_SUBTYPE_PCM || wave.cbSize < kExtensibleExtra) return STATUS_INVALID_PARAMETER;
        // Only extensible formats are held to the S/PDIF copy's minimum rate; plain PCM tags are
        // not checked against it.
        if (hw->m_bSpdifCopy && rate < kSpdifCopyMinRate) return STATUS_INVALID_PARAMETER;
    }
    // An AC-3 passthrough format also leaves m_wChannels at two, which affects later checks.
    if (tag == WAVE_FORMAT_DOLBY_AC3_SPDIF) m_wChannels = 2;
    return STATUS_SUCCESS;
}

NTSTATUS CWaveMiniport::DataRangeIntersection(ULONG PinId, PKSDATARANGE DataRange, PKSDATARANGE MatchingDataRange,
                                              ULONG OutputBufferLength, PVOID ResultantFormat,
                                              PULONG ResultantFormatLength) {
    // DirectSound ranges are refused. On the capture pin, STATUS_NOT_IMPLEMENTED leaves the
    // intersection to the port's default handler.
    if (DataRange->Specifier == KSDATAFORMAT_SPECIFIER_DSOUND) return STATUS_NOT_SUPPORTED;
    if (PinId == PIN_CAPTURE) return STATUS_NOT_IMPLEMENTED;
    // Both ranges are audio ranges: the port matched their formats before asking.
    if (DataRange->FormatSize < sizeof(KSDATARANGE_AUDIO) || MatchingDataRange->FormatSize < sizeof(KSDATARANGE_AUDIO))
        return STATUS_NO_MATCH;
    const auto* client = reinterpret_cast<const KSDATARANGE_AUDIO*>(DataRange);
    const auto* own = reinterpret_cast<const KSDATARANGE_AUDIO*>(MatchingDataRange);
    if (client->MaximumChannels < 2) return STATUS_NO_MATCH;
    // A zero-length buffer is a size query: the caller gets the needed length with
    // STATUS_BUFFER_OVERFLOW.
    if (OutputBufferLength == 0) {
        *ResultantFormatLength = kExtensibleFormatSize;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (OutputBufferLength < kExtensibleFormatSize) return STATUS_BUFFER_TOO_SMALL;

    CCardHardware* hw = Hardware();
    // Takes the smaller of the client's and the card's maximum, rounded down to even. For example,
    // a client maximum of 7 on an eight-channel card gives 6.
    ULONG channels = client->MaximumChannels < m_dwMaxChannels ? client->MaximumChannels : m_dwMaxChannels;
    channels &= ~ULONG(1);
    // Record busy, an external clock or a locked rate pins the current rate. Otherwise the matched
    // range's single rate is used. A busy render direction does not pin the rate here.
    const bool fixedRate = hw->m_bRecordBusy || hw->m_dwClockSource != 0 || hw->m_bRateLocked;
    const ULONG rate = fixedRate ? hw->m_dwCurrentRate : own->MaximumSampleFrequency;
    const USHORT bits = USHORT(own->MaximumBitsPerSample);

    auto* result = static_cast<KSDATAFORMAT_WAVEFORMATEXTENSIBLE*>(ResultantFormat);
    result->DataFormat = own->DataRange;
    result->DataFormat.FormatSize = kExtensibleFormatSize;
    WAVEFORMATEXTENSIBLE& ext = result->WaveFormatExt;
    ext.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    ext.Format.nChannels = USHORT(channels);
    ext.Format.nSamplesPerSec = rate;
    ext.Format.wBitsPerSample = bits;
    // For example, 24 bits and 6 channels give an 18-byte block; at 48000 Hz that is 864000 bytes
    // per second.
    ext.Format.nBlockAlign = USHORT(bits * channels / 8);
    ext.Format.nAvgBytesPerSec = ext.Format.nBlockAlign * rate;
    ext.Format.cbSize = kExtensibleExtra;
    ext.Samples.wValidBitsPerSample = bits;
    // With Sensaura on, no channel mask is reported. Otherwise the table is indexed by the even
    // count, which here is always between 2 and 8.
    ext.dwChannelMask = hw->m_bSensaura ? 0 : kIntersectionMasks[channels];
    ext.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    result->DataFormat.SampleSize = ext.Format.nBlockAlign;
    *ResultantFormatLength = kExtensibleFormatSize;
    return STATUS_SUCCESS;
}

NTSTATUS CWaveMiniport::NewStream(PMINIPORTWAVECYCLICSTREAM* Stream, PUNKNOWN OuterUnknown, POOL_TYPE PoolType,
                                  ULONG Pin, BOOLEAN Capture, PKSDATAFORMAT DataFormat, PDMACHANNEL* DmaChannel,
                                  PSERVICEGROUP* ServiceGroup) {
    *Stream = nullptr;
    *DmaChannel = nullptr;
    *ServiceGroup = nullptr;
    CCardHardware* hw = Hardware();
    if (!hw) return STATUS_DEVICE_NOT_READY;
    if (Pin != PIN_CAPTURE && Pin != PIN_RENDER) return STATUS_INVALID_PARAMETER;
    if (!DataFormat || DataFormat->FormatSize < kFormatHeadSize) return STATUS_INVALID_PARAMETER;
    const USHORT channels = WaveOf(DataFormat).nChannels;

    // The slot first, without touching the card: the engine may be another client's.
    ULONG slot;
    // Starts from the current pair count, so a stereo stream in slot 1 leaves slot 0's pair count
    // as it is.
    ULONG pairs = m_dwPlayPairs;
    if (Pin == PIN_RENDER) {
        // Stereo or mono takes slot 0 when it is free. Otherwise it takes slot 1, but only while
        // slot 0 plays a single pair.
        if (channels == 1 || channels == 2) {
            if (!m_StreamBySlot[0]) {
                slot = 0;
                pairs = 1;
            } else if (m_dwPlayPairs == 1 && !m_StreamBySlot[1]) {
                slot = 1;
            } else {
                return STATUS_INSUFFICIENT_RESOURCES;
            }
        } else if (channels == 4 || channels == 6 || channels == 8) {
            if (m_StreamBySlot[0]) return STATUS_INSUFFICIENT_RESOURCES;
            slot = 0;
            pairs = channels / 2;
        } else {
            return STATUS_INVALID_PARAMETER;
        }
    } else {
        // Capture uses slot 3 when the card records from the digital input and slot 2 otherwise;
        // each slot holds one stream.
        slot = hw->m_bDigitalRecord ? 3 : 2;
        if (m_StreamBySlot[slot]) return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The ASIO engine or a GSIF host holds the slot's engine.
    const ULONG engine = CardEngineOfSlot(slot);
    if (hw->EnginesTaken(engine)) return STATUS_UNSUCCESSFUL;
    // A channel whose set-up failed carries no stream.
    CContigDmaChannel* dma = m_DmaChannels[slot];
    if (!dma || !dma->SystemAddress()) return STATUS_INSUFFICIENT_RESOURCES;

    // CheckFormat compares against m_wChannels, so the requested count is put there first and
    // restored on every failure below.
    const USHORT previousChannels = m_wChannels;
    m_wChannels = channels;
    NTSTATUS status = CheckFormat(DataFormat, Capture);
    auto* stream = NT_SUCCESS(status) ? new (PoolType, kStreamTag) CWaveStream(OuterUnknown) : nullptr;
    if (NT_SUCCESS(status) && !stream) status = STATUS_INSUFFICIENT_RESOURCES;
    // The engine becomes the stream's in one step; a client that took it meanwhile keeps it.
    if (NT_SUCCESS(status) && !NT_SUCCESS(hw->ClaimEngines(engine, stream))) {
        delete stream;
        stream = nullptr;
        status = STATUS_UNSUCCESSFUL;
    }
    if (!NT_SUCCESS(status)) {
        m_wChannels = previousChannels;
        return status;
    }
    // Only a slot-0 stream sets the pair count and the frame code. For example, eight channels
    // give 4 pairs and code 0.
    if (slot == 0) {
        m_dwPlayPairs = pairs;
        hw->WriteRegister(CARD_BANK_MULTITRACK, kMtChannelCode, 4 - m_dwPlayPairs, 1);
        hw->m_bPlayPairs = UCHAR(m_dwPlayPairs);
    }
    // The stream's own reference. If Init fails, Init undoes its steps, including the engine
    // claim, and this Release frees the stream.
    stream->NonDelegatingAddRef();
    // The channel takes the format before the stream's Init programs the engine.
    dma->SetFormat(Capture, DataFormat);
    // Channel 1 is passed as the mirror source; Init uses it only for a slot-0 render stream.
    status = stream->Init(this, Pin, Capture, slot, DataFormat, dma, m_DmaChannels[1], ServiceGroup);
    if (!NT_SUCCESS(status)) {
        stream->NonDelegatingRelease();
        return status;
    }
    // The stream is published under the interrupt lock only after Init succeeded, so NotifySlot
    // never finds a half-built stream.
    Synchronized(m_pAdapter, [this, slot, stream] { m_StreamBySlot[slot] = stream; });
    *Stream = stream;
    *DmaChannel = dma;  // with the reference the stream's Init took
    return STATUS_SUCCESS;
}

void CWaveMiniport::ClearSlot(ULONG slot, CWaveStream* stream) {
    // Removes the entry only while the slot still names this stream, so a late destructor cannot
    // clear a successor's entry.
    if (slot >= kWaveSlots) return;
    Synchronized(m_pAdapter, [this, slot, stream] {
        if (m_StreamBySlot[slot] == stream) m_StreamBySlot[slot] = nullptr;
    });
}

void CWaveMiniport::NotifySlot(ULONG slot) {
    // Reads the slot without the lock; it runs from the interrupt routine, and writers change the
    // slot under the interrupt-sync lock.
    CWaveStream* stream = slot < kWaveSlots ? m_StreamBySlot[slot] : nullptr;
    if (stream && m_pPort && stream->ServiceGroup()) m_pPort->Notify(stream->ServiceGroup());
}

void CWaveMiniport::PowerChangeNotify(POWER_STATE state) {
    const ULONG next = state.DeviceState;
    // Repeats of the current state and values outside D0 to D3 are ignored. Each open stream is
    // told before the miniport records the new state.
    if (next == m_dwPowerState || next < PowerDeviceD0 || next > PowerDeviceD3) return;
    for (CWaveStream* stream : m_StreamBySlot)
        if (stream) stream->PowerChangeNotify(state);
    m_dwPowerState = next;
}

NTSTATUS CWaveMiniport::PropertyHandlerChannelConfig(PPCPROPERTY_REQUEST Request) {
    if (Request->ValueSize < sizeof(ULONG) || !Request->Value) return STATUS_INVALID_PARAMETER;
    // MajorTarget carries the miniport's IMiniportWaveCyclic interface, cast back to the object.
    auto* miniport = static_cast<CWaveMiniport*>(reinterpret_cast<IMiniportWaveCyclic*>(Request->MajorTarget));
    const ULONG mask = *static_cast<PULONG>(Request->Value);
    // Only masks listed in kSpeakerSetups are taken. The match sets the PCM render channel count
    // that CheckFormat demands and is passed to the adapter. An unknown mask gets
    // STATUS_INVALID_PARAMETER.
    for (const SpeakerSetup& setup : kSpeakerSetups) {
        if (setup.mask != mask) continue;
        miniport->m_wChannels = setup.channels;
        if (miniport->m_pAdapter) miniport->m_pAdapter->SetChannelConfig(mask);
        return STATUS_SUCCESS;
    }
    return STATUS_INVALID_PARAMETER;
}
