// CWaveStream: the stream's DMA engine registers, its states, position and silence.
#include "wave_stream.h"

#include "card_hardware.h"
#include "card_registers.h"
#include "wave_miniport.h"

using namespace hwregs;

BOOLEAN g_bSilenceHold = TRUE;

namespace {

constexpr ULONG kMt = CARD_BANK_MULTITRACK;

struct EngineRegisters {
    ULONG address, size, period;
    UCHAR bit;
};
// The engine of each slot, and the S/PDIF engine that mirrors the slot-0 stream.
constexpr EngineRegisters kSlotEngines[kWaveSlots] = {
    {0x10, 0x14, 0x1C, 0x01},  // multichannel play
    {0x40, 0x44, 0x46, 0x80},  // second play on the S/PDIF engine
    {0x20, 0x24, 0x26, 0x02},  // record from the ADC
    {0x30, 0x34, 0x36, 0x04},  // record from the digital input
};
constexpr EngineRegisters kMirrorEngine = {0x40, 0x44, 0x46, 0x80};
constexpr EngineRegisters kMultiChannelEngine = kSlotEngines[0];
constexpr ULONG kMtUnknown16 = 0x16;
constexpr ULONG kMtUnknown1E = 0x1E;
constexpr ULONG kFifoError = 0x08;
constexpr ULONG kMtChannelCode = 0x19;  // the multichannel engine's frame: 3, 2, 1, 0 for 1 to 4 pairs

}  // namespace

NTSTATUS CWaveStream::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMiniportWaveCyclicStream) {
        *out = static_cast<IMiniportWaveCyclicStream*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

CCardHardware* CWaveStream::Hw() const { return m_pMiniport ? m_pMiniport->Hardware() : nullptr; }

bool CWaveStream::HoldsEngine() const {
    CCardHardware* hw = Hw();
    return hw && hw->HoldsEngines(CardEngineOfSlot(m_dwSlot), const_cast<CWaveStream*>(this));
}

// The S/PDIF engine copies the front pair only while no slot-1 stream owns it.
bool CWaveStream::MirrorApplies() const { return m_bMirrorBit && m_pMirrorDma && Hw() && !Hw()->m_bSpdifNonAudio; }

ULONG CWaveStream::PeriodWords() const { return (m_dwNotifyBytes / 4) & ~ULONG(7); }

NTSTATUS CWaveStream::Init(CWaveMiniport* miniport, ULONG pin, BOOLEAN capture, ULONG slot, PKSDATAFORMAT format,
                           CContigDmaChannel* dma, CContigDmaChannel* mirrorDma, PSERVICEGROUP* serviceGroup) {
    if (serviceGroup) *serviceGroup = nullptr;
    if (!miniport || !dma || slot >= kWaveSlots) return STATUS_INVALID_PARAMETER;
    m_pMiniport = miniport;
    miniport->AddRef();
    m_pDmaChannel = dma;
    dma->AddRef();
    m_dwPin = pin;
    m_bCapture = capture ? 1 : 0;
    m_dwSlot = slot;
    m_State = KSSTATE_STOP;
    CCardHardware* hw = Hw();
    if (slot == 1) hw->m_bSpdifNonAudio = 1;

    const EngineRegisters& engine = kSlotEngines[slot];
    m_dwAddrReg = engine.address;
    m_dwSizeReg = engine.size;
    m_dwPeriodReg = engine.period;
    m_bDmaBit = engine.bit;
    if (slot == 0 && !capture) {
        m_pMirrorDma = mirrorDma;
        m_dwMirrorAddrReg = kMirrorEngine.address;
        m_dwMirrorSizeReg = kMirrorEngine.size;
        m_dwMirrorPeriodReg = kMirrorEngine.period;
        m_bMirrorBit = kMirrorEngine.bit;
    }

    m_dwPowerState = PowerDeviceD0;
    // From the first stream on, Silence clears what the buffer held: the hold kept the first
    // stream's underruns (until any stream stopped) replaying its own stale periods.
    g_bSilenceHold = FALSE;
    NTSTATUS status = SetFormat(format);
    if (NT_SUCCESS(status)) status = PcNewServiceGroup(&m_pServiceGroup, nullptr);
    if (!NT_SUCCESS(status)) {
        Undo(serviceGroup);
        return status;
    }
    m_pServiceGroup->AddRef();
    if (serviceGroup) *serviceGroup = m_pServiceGroup;

    m_dwPhysAddr = dma->PhysicalAddress().LowPart;
    m_dwWords = m_wBytesPerSample ? dma->AllocatedBufferSize() / m_wBytesPerSample : 0;
    if (m_bCapture) {
        m_dwWords = m_dwWords / m_wChannels * 2;
        hw->m_Measure.BufferBytes = 4 * m_dwWords;
    }
    hw->WriteRegister(kMt, m_dwAddrReg, m_dwPhysAddr, 4);
    hw->WriteRegister(kMt, m_dwSizeReg, m_dwWords - 1, 2);
    hw->WriteRegister(kMt, m_dwPeriodReg, m_dwWords / 2 - 1, 2);
    if (MirrorApplies()) {
        const ULONG pairs = hw->m_bPlayPairs ? hw->m_bPlayPairs : 1;
        m_dwMirrorPhysAddr = m_pMirrorDma->PhysicalAddress().LowPart;
        m_dwMirrorWords = m_pMirrorDma->AllocatedBufferSize() / m_pMirrorDma->BytesPerSample();
        hw->WriteRegister(kMt, m_dwMirrorAddrReg, m_dwMirrorPhysAddr, 4);
        hw->WriteRegister(kMt, m_dwMirrorSizeReg, m_dwWords / pairs - 1, 2);
        hw->WriteRegister(kMt, m_dwMirrorPeriodReg, m_dwWords / 2 - 1, 2);
    }
    hw->WriteRegister(kMt, kMtUnknown16, 0, 1);
    hw->WriteRegister(kMt, kMtUnknown1E, 0, 1);
    ProgramDma();
    return STATUS_SUCCESS;
}

void CWaveStream::Undo(PSERVICEGROUP* serviceGroup) {
    if (m_pServiceGroup) {
        m_pServiceGroup->Release();
        m_pServiceGroup = nullptr;
    }
    if (serviceGroup) *serviceGroup = nullptr;
    if (m_dwSlot == 1 && Hw()) Hw()->m_bSpdifNonAudio = 0;
    if (Hw()) Hw()->ReleaseEngines(CardEngineOfSlot(m_dwSlot), this);
    if (m_pDmaChannel) m_pDmaChannel->Release();
    m_pDmaChannel = nullptr;
    if (m_pMiniport) m_pMiniport->Release();
    m_pMiniport = nullptr;
    m_dwSlot = m_dwPin = 0;
}

CWaveStream::~CWaveStream() {
    // Only the stream's own engine is stopped and masked: another client may run the card's others.
    if (CCardHardware* hw = Hw(); hw && HoldsEngine()) {
        hw->WriteRegister(kMt, mt::kInterruptMask, hw->ReadRegister(kMt, mt::kInterruptMask, 1) | m_bDmaBit, 1);
        hw->WriteRegister(kMt, mt::kDmaStart, hw->ReadRegister(kMt, mt::kDmaStart, 1) & ~ULONG(m_bDmaBit), 1);
        hw->WriteRegister(kMt, mt::kDmaFifo, 0xF7, 1);
        if (m_dwSlot == 1) hw->m_bSpdifNonAudio = 0;
        hw->ReleaseEngines(CardEngineOfSlot(m_dwSlot), this);
    }
    // Out of the slot table first, so that the interrupt routine no longer finds the stream.
    if (m_pMiniport) m_pMiniport->ClearSlot(m_dwSlot, this);
    if (m_pServiceGroup) m_pServiceGroup->Release();
    m_pServiceGroup = nullptr;
    if (m_pMiniport) m_pMiniport->Release();
    m_pMiniport = nullptr;
    m_dwSlot = m_dwPin = 0;
    m_State = KSSTATE_STOP;
}

NTSTATUS CWaveStream::SetFormat(PKSDATAFORMAT format) {
    // A running stream keeps its format: the engine is not reprogrammed here.
    if (m_State == KSSTATE_RUN) return STATUS_INVALID_DEVICE_STATE;
    const NTSTATUS status = m_pMiniport->CheckFormat(format, m_bCapture);
    if (!NT_SUCCESS(status)) return status;
    const WAVEFORMATEX& wave = reinterpret_cast<PKSDATAFORMAT_WAVEFORMATEX>(format)->WaveFormatEx;
    // Once the engine is set up, a new sample layout needs the DMA channel's and the engine's too:
    // only a stopped stream takes one; a paused one keeps its layout.
    const bool layoutChanges = m_pDmaChannel && (wave.wBitsPerSample != m_wBits || wave.nChannels != m_wChannels);
    if (layoutChanges && m_State != KSSTATE_STOP) return STATUS_INVALID_DEVICE_STATE;
    const bool channelsChange = m_pDmaChannel && !m_bCapture && wave.nChannels != m_wChannels;
    if (channelsChange && !EngineTakesChannels(wave.nChannels)) return STATUS_INVALID_PARAMETER;
    m_wBits = wave.wBitsPerSample;
    m_wBytesPerSample = USHORT(m_wBits / 8);
    m_wChannels = wave.nChannels;
    m_dwRate = wave.nSamplesPerSec;
    m_pMiniport->m_dwStreamRate = m_dwRate;
    if (!m_bCapture && (m_wChannels == 4 || m_wChannels == 6 || m_wChannels == 8)) {
        m_dwAddrReg = kMultiChannelEngine.address;
        m_dwSizeReg = kMultiChannelEngine.size;
        m_dwPeriodReg = kMultiChannelEngine.period;
    }
    // The multichannel engine plays the new frame in place: its pair count and frame code follow.
    if (channelsChange && m_dwSlot == 0) SetPlayPairs(m_wChannels / 2);
    if (layoutChanges && m_dwPhysAddr) {
        m_pDmaChannel->SetFormat(m_bCapture, format);
        m_dwWords = m_pDmaChannel->AllocatedBufferSize() / m_wBytesPerSample;
        if (m_bCapture) m_dwWords = m_dwWords / m_wChannels * 2;
        ProgramDma();
    }
    return STATUS_SUCCESS;
}

bool CWaveStream::EngineTakesChannels(USHORT channels) const {
    // Mono render streams are not taken at all (the engines play pairs); the S/PDIF engine plays
    // one pair; the multichannel engine one to four, but only one while a stream plays beside it
    // on the S/PDIF engine, whose frames it mirrors the layout of.
    if (channels != 2 && channels != 4 && channels != 6 && channels != 8) return false;
    if (m_dwSlot == 1) return channels == 2;
    return channels == 2 || !m_pMiniport->SlotOpen(1);
}

void CWaveStream::SetPlayPairs(ULONG pairs) {
    m_pMiniport->m_dwPlayPairs = pairs;
    Hw()->WriteRegister(kMt, kMtChannelCode, 4 - pairs, 1);
    Hw()->m_bPlayPairs = UCHAR(pairs);
}

ULONG CWaveStream::SetNotificationFreq(ULONG interval, PULONG framingSize) {
    CCardHardware* hw = Hw();
    m_pMiniport->m_dwNotifyMs = hw->m_bSensaura ? interval / 2 : interval;
    const ULONG framing = m_pMiniport->m_dwStreamRate * m_pMiniport->m_dwNotifyMs / 1000 * m_wBytesPerSample * m_wChannels;
    if (framingSize) *framingSize = framing;
    m_dwNotifyBytes = framing;
    hw->WriteRegister(kMt, m_dwPeriodReg, PeriodWords() - 1, 2);
    if (MirrorApplies()) hw->WriteRegister(kMt, m_dwMirrorPeriodReg, PeriodWords() - 1, 2);
    if (m_bCapture) hw->m_Measure.BufferBytes = 4 * m_dwWords;
    return m_pMiniport->m_dwNotifyMs;
}

NTSTATUS CWaveStream::SetState(KSSTATE state) {
    if (!HoldsEngine()) return STATUS_UNSUCCESSFUL;
    if (state == m_State) return STATUS_SUCCESS;
    CCardHardware* hw = Hw();
    switch (state) {
    case KSSTATE_STOP:
        StopStreamDma();
        // The card's rate is also the ASIO host's or the GSIF host's while they hold an engine.
        if (!hw->m_bAsioActive && !hw->m_bGsifOpen) hw->SetSampleRate(hw->m_dwDefaultRate);
        break;
    case KSSTATE_ACQUIRE:
    case KSSTATE_PAUSE:
        PauseStreamDma();
        break;
    case KSSTATE_RUN:
        hw->SetSampleRate(m_dwRate);  // a busy card keeps its rate; the stream plays on it
        StartStreamDma();
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    m_State = state;
    return STATUS_SUCCESS;
}

NTSTATUS CWaveStream::GetPosition(PULONG position) {
    if (!HoldsEngine()) return STATUS_UNSUCCESSFUL;
    CCardHardware* hw = Hw();
    const ULONG address = hw->ReadRegister(kMt, m_dwAddrReg, 4);
    ULONG at = (hw->ReadRegister(kMt, mt::kDmaStart, 1) & m_bDmaBit) ? address - m_dwPhysAddr : 0;
    at = at * m_wBytesPerSample / 4;
    if (m_bCapture) at = at * m_wChannels / 2;
    *position = at;
    return STATUS_SUCCESS;
}

NTSTATUS CWaveStream::NormalizePhysicalPosition(LONGLONG* position) {
    const ULONG frameBytes = ULONG(m_wBytesPerSample) * m_wChannels;
    if (!frameBytes || !m_dwRate) return STATUS_INVALID_DEVICE_STATE;
    const ULONG perByte = 10000000u / frameBytes;
    *position = LONGLONG(perByte) * *position / LONGLONG(m_dwRate);
    return STATUS_SUCCESS;
}

void CWaveStream::Silence(PVOID buffer, ULONG bytes) {
    if (g_bSilenceHold || !m_wBytesPerSample || !m_pDmaChannel) return;
    const ULONG b = m_wBytesPerSample;
    PUCHAR base = static_cast<PUCHAR>(m_pDmaChannel->SystemAddress());
    if (!base) return;
    // The client range's words, found as CopyTo finds them.
    const ULONG clientOffset = ULONG(static_cast<PUCHAR>(buffer) - base);
    ULONG first = clientOffset / b;
    ULONG words = bytes / b;
    if (m_bCapture && m_wChannels) {
        first = first / m_wChannels * 2;
        words = words / m_wChannels * 2;
    }
    const ULONG limit = m_pDmaChannel->BufferBytes() / 4;
    PULONG target = m_pDmaChannel->Words();
    for (ULONG w = first; w < first + words && w < limit; ++w) target[w] = 0;
    if (MirrorApplies() && m_pMirrorDma->Words()) {
        const ULONG pairs = Hw()->m_bPlayPairs ? Hw()->m_bPlayPairs : 1;
        const ULONG mirrorLimit = m_pMirrorDma->AllocatedBytes() / 4;
        PULONG mirror = m_pMirrorDma->Words();
        for (ULONG w = first / pairs; w < (first + words) / pairs && w < mirrorLimit; ++w) mirror[w] = 0;
    }
}

NTSTATUS CWaveStream::PowerChangeNotify(POWER_STATE state) {
    if (state.DeviceState == PowerDeviceD0 && (m_dwPowerState == PowerDeviceD2 || m_dwPowerState == PowerDeviceD3)) {
        ProgramDma();
        if (m_State == KSSTATE_RUN) StartStreamDma();
    }
    m_dwPowerState = state.DeviceState;
    return STATUS_SUCCESS;
}

void CWaveStream::ProgramDma() {
    CCardHardware* hw = Hw();
    hw->WriteRegister(kMt, m_dwAddrReg, m_dwPhysAddr, 4);
    hw->WriteRegister(kMt, m_dwSizeReg, m_dwWords - 1, 2);
    hw->WriteRegister(kMt, m_dwPeriodReg, PeriodWords() - 1, 2);
    if (m_bCapture && PeriodWords()) hw->m_Measure.BufferBytes = 4 * m_dwWords;
    if (MirrorApplies()) {
        const ULONG pairs = hw->m_bPlayPairs ? hw->m_bPlayPairs : 1;
        hw->WriteRegister(kMt, m_dwMirrorAddrReg, m_dwMirrorPhysAddr, 4);
        hw->WriteRegister(kMt, m_dwMirrorSizeReg, USHORT(m_dwWords) / pairs - 1, 2);
        hw->WriteRegister(kMt, m_dwMirrorPeriodReg, PeriodWords() - 1, 2);
    }
    hw->WriteRegister(kMt, kMtUnknown16, 0, 1);
    hw->WriteRegister(kMt, kMtUnknown1E, 0, 1);
    if (hw->ReadRegister(kMt, mt::kInterruptStatus, 1) == kFifoError) {
        hw->WriteRegister(kMt, mt::kDmaFifo, 0xF7, 1);
        hw->WriteRegister(kMt, mt::kInterruptStatus, kFifoError, 1);
    }
    hw->WriteRegister(kMt, mt::kDmaStart, hw->ReadRegister(kMt, mt::kDmaStart, 1) & ~ULONG(m_bDmaBit), 1);
    hw->ReadRegister(kMt, mt::kDmaStart, 1);
    m_pDmaChannel->Reset();
    m_bDmaState = 0;
}

NTSTATUS CWaveStream::StartStreamDma() {
    const NTSTATUS status = Hw()->StartDma(m_bDmaBit, m_bMirrorBit, m_dwSlot, 0);
    if (NT_SUCCESS(status)) m_bDmaState = 2;
    return status;
}

void CWaveStream::StopStreamDma() {
    Hw()->StopDma(m_bDmaBit, m_bMirrorBit, m_dwSlot);
    m_pDmaChannel->Reset();
    m_bDmaState = 0;
    g_bSilenceHold = FALSE;
}

void CWaveStream::PauseStreamDma() {
    CCardHardware* hw = Hw();
    const ULONG started = hw->ReadRegister(kMt, mt::kDmaStart, 1);
    if (m_bDmaState != 2 || !(started & m_bDmaBit)) return;
    ULONG pause = hw->ReadRegister(kMt, mt::kDmaPause, 1) | m_bDmaBit;
    if (m_dwSlot == 0 && !hw->m_bSpdifNonAudio && (started & m_bMirrorBit)) pause |= m_bMirrorBit;
    hw->WriteRegister(kMt, mt::kDmaPause, pause, 1);
    hw->ReadRegister(kMt, mt::kDmaPause, 1);
    m_bDmaState = 1;
}
