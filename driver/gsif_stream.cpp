// CGsifPort's stream: the open with its checks, start and stop on the multichannel play DMA, and
// the copy of the host's buffer into the DMA buffer at each period.
#include "gsif_port.h"

#include <atomic>

#include "card_hardware.h"
#include "wave_miniport.h"

namespace {

constexpr ULONG kMt = CARD_BANK_MULTITRACK;
constexpr ULONG kPlayDmaBit = 0x01;
constexpr ULONG kPlayChannel = 0;  // the wave miniport's multichannel play DMA channel
constexpr ULONG kPairs = 4;        // only pairs 0 to 3 are played

CContigDmaChannel* PlayChannel(IAdapterCore* adapter) {
    CWaveMiniport* wave = adapter ? adapter->GetWaveMiniport() : nullptr;
    CContigDmaChannel* channel = wave ? wave->GetDmaChannel(kPlayChannel) : nullptr;
    return channel && channel->SystemAddress() ? channel : nullptr;
}

// The open record's rate bit as a rate; 0 for an unknown bit.
ULONG RateOf(ULONG format) {
    switch (format & 0xFF) {
    case GSIF_RATE_32000: return 32000;
    case GSIF_RATE_44100: return 44100;
    case GSIF_RATE_48000: return 48000;
    case GSIF_RATE_88200: return 88200;
    case GSIF_RATE_96000: return 96000;
    default: return 0;
    }
}

// The flags the interrupt routine and the period DPC read while requests change them.
void SetFlag(UCHAR& flag, UCHAR value) { std::atomic_ref<UCHAR>(flag).store(value); }

}  // namespace

ULONG CGsifPort::OpenGsifStream(const GSIF_OPEN* open) {
    CCardHardware* hw = Hw();
    if (hw->m_bGsifOpen == 1) return 0;
    // The multichannel play engine is the stream's from its open to its close: not while a wave
    // stream or the ASIO engine holds it.
    if (!NT_SUCCESS(hw->ClaimEngines(CARD_ENGINE_PLAY, this))) return GSIF_REFUSED;
    const ULONG result = OpenOnEngine(open);
    if (result != 0) hw->ReleaseEngines(CARD_ENGINE_PLAY, this);
    return result;
}

ULONG CGsifPort::OpenOnEngine(const GSIF_OPEN* open) {
    CCardHardware* hw = Hw();
    const ULONG rate = RateOf(open->Format);
    if (!rate) return GSIF_REFUSED;
    if (rate != hw->m_dwCurrentRate) {
        if (hw->m_bRateLocked || hw->m_dwClockSource != 0) return GSIF_REFUSED;
        if (!NT_SUCCESS(hw->SetSampleRate(rate))) return GSIF_REFUSED;
    }

    switch ((open->Format >> 8) & 0xFF) {
    case 0x01: hw->m_dwGsifBytesPerSample = 2; break;
    case 0x02:
    case 0x04:
    case 0x08: hw->m_dwGsifBytesPerSample = 4; break;
    default: break;
    }
    // A changed sample size: the object takes it and the host opens again with the same record.
    if (hw->m_dwGsifBytesPerSample != m_dwBytesPerSample) {
        m_dwBytesPerSample = hw->m_dwGsifBytesPerSample;
        return GSIF_REFUSED;
    }
    const ULONG bps = m_dwBytesPerSample;
    if (bps != 2 && bps != 4) return GSIF_REFUSED;

    // The play DMA holds the whole buffer in its eight-channel 32-bit layout. The buffer holds whole
    // frames in each half, or the DMA's period would not fall on a frame.
    const ULONG bytes = open->BufferBytes;
    CContigDmaChannel* play = PlayChannel(m_pContext->Adapter);
    if (!play || bytes == 0 || bytes % (4 * bps) != 0 || ULONGLONG(bytes / bps) * 16 > play->AllocatedBufferSize())
        return GSIF_REFUSED;

    // Each copied pair's samples must lie wholly in memory the host allocated for them: the
    // driver reads them through its own mapping of their bus address, in the period DPC.
    PVOID samples[kPairs] = {};
    for (ULONG i = 0; i < kPairs; ++i) {
        if (!open->PairEnable[i] || !open->SampleAddress[i]) continue;
        PHYSICAL_ADDRESS address;
        address.QuadPart = LONGLONG(open->SampleAddress[i]);
        samples[i] = MmMapIoSpace(address, bytes, MmCached);
        if (!samples[i]) {
            for (ULONG k = 0; k < i; ++k)
                if (samples[k]) MmUnmapIoSpace(samples[k], bytes);
            return GSIF_REFUSED;
        }
    }
    UnmapSamples();
    for (ULONG i = 0; i < kPairs; ++i) m_PairSamples[i] = samples[i];
    m_dwMappedBytes = bytes;

    hw->m_dwGsifBufferBytes = bytes;
    for (ULONG i = 0; i < 8; ++i) {
        hw->m_GsifPairEnable[i] = open->PairEnable[i];
        hw->m_GsifSampleAddress[i] = open->SampleAddress[i];
    }
    SetFlag(hw->m_bGsifOpen, 1);
    return 0;
}

ULONG CGsifPort::Start() {
    CCardHardware* hw = Hw();
    // Only an open stream starts, on the length it was opened with, which its open checked against
    // the play DMA's allocation (checked again: the channel is the wave miniport's).
    CContigDmaChannel* play = PlayChannel(m_pContext->Adapter);
    const ULONG bps = hw->m_dwGsifBytesPerSample;
    if (!hw->m_bGsifOpen || !hw->HoldsEngines(CARD_ENGINE_PLAY, this) || !play || (bps != 2 && bps != 4))
        return GSIF_REFUSED;
    const ULONG dmaBytes = hw->m_dwGsifBufferBytes * (bps == 2 ? 8 : 4);
    if (dmaBytes == 0 || dmaBytes > play->AllocatedBufferSize()) return GSIF_REFUSED;

    m_bHalf = 1;
    m_dwDmaBytes = dmaBytes;
    // The play DMA: eight-channel frames, the whole buffer, a period interrupt at each half.
    IAdapterCore* adapter = m_pContext->Adapter;
    adapter->Lock();
    hw->WriteRegister(kMt, 0x19, 0, 1);
    hw->WriteRegister(kMt, 0x10, play->PhysicalAddress().LowPart, 4);
    hw->WriteRegister(kMt, 0x14, dmaBytes / 4 - 1, 2);
    hw->WriteRegister(kMt, 0x1C, dmaBytes / 8 - 1, 2);
    adapter->Unlock();
    RtlZeroMemory(play->SystemAddress(), dmaBytes);
    hw->StartDma(kPlayDmaBit, DMA_NO_MIRROR, 0, 0);
    SetFlag(hw->m_bGsifRunning, 1);
    return 0;
}

void CGsifPort::Stop() {
    CCardHardware* hw = Hw();
    if (hw->HoldsEngines(CARD_ENGINE_PLAY, this)) hw->StopDma(kPlayDmaBit, DMA_NO_MIRROR, 0);
    SetFlag(hw->m_bGsifRunning, 0);
}

void CGsifPort::Close() {
    CCardHardware* hw = Hw();
    // A stream closed while running stops first: otherwise the DMA would loop its last buffer.
    if (hw->m_bGsifRunning) Stop();
    SetFlag(hw->m_bGsifOpen, 0);
    // A period DPC that saw the stream open has finished with the samples before they go.
    KeFlushQueuedDpcs();
    UnmapSamples();
    hw->ReleaseEngines(CARD_ENGINE_PLAY, this);
}

void CGsifPort::Shutdown() {
    CCardHardware* hw = Hw();
    if (hw && hw->m_bGsifOpen) Close();
    else if (hw && hw->m_bGsifRunning) Stop();
    KeFlushQueuedDpcs();
}

void CGsifPort::UnmapSamples() {
    for (auto& samples : m_PairSamples) {
        if (samples) MmUnmapIoSpace(samples, m_dwMappedBytes);
        samples = nullptr;
    }
    m_dwMappedBytes = 0;
}

void CGsifPort::OnBufferSwitch() {
    CCardHardware* hw = Hw();
    if (!hw || !hw->m_bGsifRunning) return;
    m_bHalf ^= 1;

    CContigDmaChannel* play = PlayChannel(m_pContext->Adapter);
    const ULONG bps = hw->m_dwGsifBytesPerSample;
    const ULONG frames = bps ? hw->m_dwGsifBufferBytes / (2 * bps) : 0;
    // The opened length fits the DMA buffer (open and start checked it); the mapping covers it.
    if (play && frames && hw->m_dwGsifBufferBytes <= m_dwMappedBytes &&
        ULONGLONG(frames) * 32 <= play->AllocatedBufferSize()) {
        const GSIF_CONFIG& config = hw->m_GsifConfig;
        for (ULONG i = 0; i < kPairs; ++i) {
            if (!hw->m_GsifPairEnable[i] || !hw->m_GsifSampleAddress[i] || !m_PairSamples[i]) continue;
            if (config.Multiclient && !(config.ChannelMask & (1u << (2 * i)))) continue;
            PULONG target = play->Words() + 2 * i;
            if (bps == 2) {
                const auto* source = static_cast<const USHORT*>(m_PairSamples[i]);
                for (ULONG f = 0; f < frames; ++f) {
                    target[8 * f] = ULONG(source[2 * f]) << 16;
                    target[8 * f + 1] = ULONG(source[2 * f + 1]) << 16;
                }
            } else {
                const auto* source = static_cast<const ULONG*>(m_PairSamples[i]);
                for (ULONG f = 0; f < frames; ++f) {
                    target[8 * f] = source[2 * f];
                    target[8 * f + 1] = source[2 * f + 1];
                }
            }
        }
    }
    // A host that set no callback is simply not called.
    if (m_pContext->Callback) m_pContext->Callback(m_bHalf ? 0 : hw->m_dwGsifBufferBytes / 2, m_pContext->CallbackContext);
}
