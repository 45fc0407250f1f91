#include "asio_engine.h"

#include <initializer_list>

#include "card_hardware.h"
#include "card_registers.h"
#include "sample_convert.h"
#include "wave_miniport.h"

ULONG AsioBufferSizes[kAsioBufferSizeCount] = {192, 256, 336, 512, 800, 1024, 1344, 1450, 1600, 1800, 2048, 2688};

namespace {
constexpr ULONG kDefaultBufferSize = 1024;
constexpr CCHAR kBufferSwitchBoost = 8;
constexpr ULONG kPlayDmaBit = 0x01;
constexpr ULONG kRecordDmaBit = 0x02;
constexpr ULONG kNoMirror = 0xFFFFFFFF;
constexpr ULONG kPlayChannel = 0;    // the wave miniport's multichannel play DMA channel
constexpr ULONG kRecordChannel = 2;  // ... and its record DMA channel from the ADC
constexpr ULONG kMt = CARD_BANK_MULTITRACK;
constexpr ULONG kStartReadLimit = 5001;
constexpr ULONG kStartLead = 2 * ICEAPI_ASIO_RECORD_LEAD;  // record words the record DMA runs ahead before play starts
// The card's engines a client takes with the ASIO engine: multichannel play and record.
constexpr ULONG kAsioEngines = CARD_ENGINE_PLAY | CARD_ENGINE_RECORD;

// Words a DMA engine has left in its buffer, from its remaining-count register.
ULONG RemainingWords(CCardHardware* hw, ULONG reg) {
    const ULONG n = hw->ReadRegister(kMt, reg, 2);
    return n == 0xFFFF ? 0 : n + 1;
}

// The allocated bytes of a wave DMA channel, or 0 without one.
ULONG AllocatedBytes(CWaveMiniport* wave, ULONG index) {
    CContigDmaChannel* channel = wave ? wave->GetDmaChannel(index) : nullptr;
    return channel && channel->SystemAddress() ? channel->AllocatedBytes() : 0;
}
}  // namespace

void* CAsioEngine::operator new(size_t size, POOL_TYPE pool, ULONG tag) noexcept {
    void* block = ExAllocatePoolWithTag(pool, size, tag);
    if (block) RtlZeroMemory(block, size);
    return block;
}

void CAsioEngine::operator delete(void* block, POOL_TYPE, ULONG) { operator delete(block); }

void CAsioEngine::operator delete(void* block) {
    if (block) ExFreePool(block);
}

CAsioEngine::CAsioEngine(IAdapterCore* adapter) : m_pAdapter(adapter) {}

CAsioEngine::~CAsioEngine() {
    // A client still waiting for the next period learns that there is none.
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP held = m_HeldWait;
    m_HeldWait = nullptr;
    if (held && !IoSetCancelRoutine(held, nullptr)) held = nullptr;  // its cancel routine runs
    IoReleaseCancelSpinLock(irql);
    if (held) {
        held->IoStatus.Status = STATUS_CANCELLED;
        held->IoStatus.Information = 0;
        IoCompleteRequest(held, kBufferSwitchBoost);
    }
}

void CAsioEngine::ClipBufferSizes(IAdapterCore* adapter) {
    m_pAdapter = adapter;
    m_pWaveMiniport = adapter->GetWaveMiniport();
    if (m_BufferSize == 0) m_BufferSize = kDefaultBufferSize;
    // Two halves of eight play words and two record words a frame.
    const ULONG play = AllocatedBytes(m_pWaveMiniport, kPlayChannel) / 32 & ~3u;
    const ULONG record = AllocatedBytes(m_pWaveMiniport, kRecordChannel) / 8 & ~3u;
    m_MaxBlockSize = (play < record ? play : record) / 2;
    m_BlockSize = m_MaxBlockSize;
    // The table is the driver's: an entry an earlier clip cleared (another card, a restart) stays
    // cleared and is passed over like one too large.
    LONG i = LONG(kAsioBufferSizeCount) - 1;
    while (i >= 0 && (AsioBufferSizes[i] == 0 || AsioBufferSizes[i] > m_MaxBlockSize)) AsioBufferSizes[i--] = 0;
    // Not even the smallest size fits: buffer and block keep the largest block size.
    const ULONG fits = i >= 0 ? AsioBufferSizes[i] : m_MaxBlockSize;
    if (m_BufferSize > fits) m_BufferSize = m_BlockSize = fits;
    LayOutHalves();
}

bool CAsioEngine::LayOutHalves() {
    const ULONG bs = m_BlockSize;
    m_PlayDmaSize = 16 * bs;
    m_RecordDmaSize = 4 * bs;
    m_PlayHalf[0] = m_PlayHalf[1] = nullptr;
    m_RecordHalf[0] = m_RecordHalf[1] = nullptr;
    CContigDmaChannel* play = m_pWaveMiniport ? m_pWaveMiniport->GetDmaChannel(kPlayChannel) : nullptr;
    CContigDmaChannel* record = m_pWaveMiniport ? m_pWaveMiniport->GetDmaChannel(kRecordChannel) : nullptr;
    // Both halves of both buffers must lie inside what the channels allocated.
    if (!bs || !play || !record || !play->SystemAddress() || !record->SystemAddress() ||
        play->AllocatedBytes() < 64 * bs || record->AllocatedBytes() < 16 * bs)
        return false;
    m_PlayHalf[0] = play->Words();
    m_PlayHalf[1] = m_PlayHalf[0] + 8 * bs;
    m_RecordHalf[0] = record->Words();
    m_RecordHalf[1] = m_RecordHalf[0] + 2 * bs;
    return true;
}

NTSTATUS CAsioEngine::AcquireAsio(UCHAR value, PFILE_OBJECT owner) {
    // Another handle may neither take nor drop an engine that a client holds.
    if (m_bAcquired && m_pOwner != owner) return STATUS_DEVICE_BUSY;
    CCardHardware* hardware = m_pAdapter->GetHardware();
    // The card's play and record engines become this engine's, unless a wave stream or a GSIF host
    // holds one of them.
    if (value && hardware && !NT_SUCCESS(hardware->ClaimEngines(kAsioEngines, this))) return STATUS_DEVICE_BUSY;
    // The owner dropping (or taking anew) a running engine: its DMA stops first, so that no DMA
    // runs on for nobody and no busy flag stays behind.
    if (m_bRunning) StopAsio();
    m_bAcquired = value;
    m_pOwner = value ? owner : nullptr;
    if (hardware) {
        hardware->m_bAsioActive = value;
        if (!value) hardware->ReleaseEngines(kAsioEngines, this);
    }
    m_bRunning = 0;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::PrepareAsio() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    m_HalfFlag = 0;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::AsioOutputReady(ULONG clientHalf) {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    m_HalfFlag = clientHalf == 0 ? 1 : 0;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::StartAsio() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    CCardHardware* hw = m_pAdapter->GetHardware();
    CContigDmaChannel* play = m_pWaveMiniport ? m_pWaveMiniport->GetDmaChannel(kPlayChannel) : nullptr;
    CContigDmaChannel* record = m_pWaveMiniport ? m_pWaveMiniport->GetDmaChannel(kRecordChannel) : nullptr;
    if (!hw || !play || !record || !m_PlayHalf[0] || !m_RecordHalf[0]) return STATUS_UNSUCCESSFUL;
    const ULONG bs = m_BlockSize;
    m_pAdapter->Lock();
    hw->WriteRegister(kMt, 0x19, 0, 1);  // eight-channel frames
    hw->WriteRegister(kMt, 0x10, play->PhysicalAddress().LowPart, 4);
    hw->WriteRegister(kMt, 0x14, 16 * bs - 1, 2);
    hw->WriteRegister(kMt, 0x1C, 8 * bs - 1, 2);
    m_pAdapter->Unlock();
    m_pAdapter->Lock();
    hw->WriteRegister(kMt, hwregs::mt::kRecordAddress, record->PhysicalAddress().LowPart, 4);
    hw->WriteRegister(kMt, hwregs::mt::kRecordSize, 4 * bs - 1, 2);
    hw->WriteRegister(kMt, hwregs::mt::kRecordPeriod, 2 * bs - 1, 2);
    hw->m_Measure.BufferBytes = (4 * bs - 1) * 4;
    m_pAdapter->Unlock();
    // Whatever the record buffer holds is another recording's (a wave stream's, the rate
    // measurement's, the last session's): the first exchange, which comes before the engine has
    // filled a half, gives the client silence instead.
    RtlZeroMemory(m_RecordHalf[0], 16 * SIZE_T(bs));
    hw->WriteRegister(kMt, hwregs::mt::kInterruptMask, 0x01, 1);
    hw->StartDma(kRecordDmaBit, kNoMirror, 2, 1);
    // The record DMA runs a little ahead, so that each exchange finds a whole record half. Its
    // count register reads the words left, from 4 * bs - 1 down: wait until it has moved the lead,
    // a microsecond (about one bus read) between reads, or give up after the read limit.
    for (ULONG n = 0; n < kStartReadLimit; ++n) {
        const ULONG left = hw->ReadRegister(kMt, hwregs::mt::kRecordSize, 2);
        if (left != 0xFFFF && left + kStartLead <= 4 * bs - 1) break;
        KeStallExecutionProcessor(1);
    }
    hw->StartDma(kPlayDmaBit, kNoMirror, 0, 1);
    m_bRunning = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::StopAsio() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    // Only DMA the engine started is stopped, and only the busy flags its start set are cleared:
    // a stop or release of an engine that never started leaves the card's wave streams alone.
    CCardHardware* hardware = m_pAdapter->GetHardware();
    if (m_bRunning && hardware) {
        hardware->StopDma(kPlayDmaBit, kNoMirror, 0);
        hardware->StopDma(kRecordDmaBit, kNoMirror, 2);
    }
    m_bRunning = 0;
    CompleteBufferSwitch();
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::CheckAsioRate(ULONG hz) {
    CCardHardware* hardware = m_pAdapter->GetHardware();
    if (!hardware) return STATUS_UNSUCCESSFUL;
    if (hardware->m_dwClockSource == 0) return hardware->IsSupportedRate(hz);
    return hz == hardware->m_dwExternalRate ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

NTSTATUS CAsioEngine::GetAsioRate(PULONG hz) {
    CCardHardware* hardware = m_pAdapter->GetHardware();
    *hz = hardware ? hardware->m_dwCurrentRate : 0;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::SetAsioRate(ULONG hz) {
    CCardHardware* hardware = m_pAdapter->GetHardware();
    if (!hardware || hardware->m_dwClockSource != 0) return STATUS_UNSUCCESSFUL;
    return hardware->SetSampleRate(hz);
}

NTSTATUS CAsioEngine::SetBlockSize(ULONG frames) {
    if (m_bRunning) return STATUS_DEVICE_BUSY;
    // Only the sizes of the table as it stands: each fits the largest block, and the layout below
    // checks both halves against what the DMA channels allocated.
    if (!IsTableSize(frames) || frames > m_MaxBlockSize) return STATUS_INVALID_PARAMETER;
    m_BlockSize = frames;
    // The halves follow every change of the block size, so that no start or exchange uses the
    // layout of another size.
    const bool laidOut = LayOutHalves();
    if (!m_bAcquired) return STATUS_SUCCESS;
    RtlZeroMemory(m_OutputEnable, sizeof m_OutputEnable);
    RtlZeroMemory(m_InputEnable, sizeof m_InputEnable);
    if (!laidOut) return STATUS_UNSUCCESSFUL;
    RtlZeroMemory(m_PlayHalf[0], 64 * SIZE_T(frames));
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::EnableOutput(ULONG channel) {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    if (channel >= ICEAPI_ASIO_OUTPUTS) return STATUS_INVALID_PARAMETER;
    m_OutputEnable[channel] = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::EnableInput(ULONG channel) {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    if (channel >= ICEAPI_ASIO_INPUTS) return STATUS_INVALID_PARAMETER;
    m_InputEnable[channel] = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::ClearChannels() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    RtlZeroMemory(m_OutputEnable, sizeof m_OutputEnable);
    RtlZeroMemory(m_InputEnable, sizeof m_InputEnable);
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::SetInternalClock(PULONG reply) {
    // The card itself goes back to its own clock, at the rate the driver reports.
    if (CCardHardware* hardware = m_pAdapter->GetHardware()) hardware->SetClockSource(0);
    *reply = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::GetAsioBufferSize(PULONG frames) {
    if (m_BufferSize == 0) m_BufferSize = kDefaultBufferSize;
    *frames = m_BufferSize;
    return STATUS_SUCCESS;
}

bool CAsioEngine::IsTableSize(ULONG frames) {
    // Only a nonzero entry of the table as it stands is a size the DMA buffers can hold.
    for (ULONG size : AsioBufferSizes)
        if (size != 0 && size == frames) return true;
    return false;
}

NTSTATUS CAsioEngine::SetAsioBufferSize(ULONG frames) {
    if (!IsTableSize(frames)) return STATUS_UNSUCCESSFUL;
    m_BufferSize = frames;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::ReleaseAsio() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    StopAsio();
    m_bRunning = 0;
    RtlZeroMemory(m_OutputEnable, sizeof m_OutputEnable);
    RtlZeroMemory(m_InputEnable, sizeof m_InputEnable);
    m_bAcquired = 0;
    m_pOwner = nullptr;
    if (CCardHardware* hardware = m_pAdapter->GetHardware()) {
        hardware->m_bAsioActive = 0;
        hardware->ReleaseEngines(kAsioEngines, this);
    }
    return STATUS_SUCCESS;
}

void CAsioEngine::ReleaseIfOwnedBy(PFILE_OBJECT file) {
    if (!m_bAcquired || m_pOwner != file) return;
    if (m_bAcquired == 1) {
        ReleaseAsio();
        return;
    }
    // Taken with another value than 1: no operation ran, so it is only dropped.
    AcquireAsio(0, file);
}

NTSTATUS CAsioEngine::ExchangeAsioBuffers(PUCHAR block, ULONG inputLength) {
    if (m_bAcquired != 1) return STATUS_SUCCESS;
    CCardHardware* hw = m_pAdapter->GetHardware();
    const ULONG bs = m_BlockSize;
    if (!hw || !bs || !m_PlayHalf[0] || !m_RecordHalf[0]) return STATUS_SUCCESS;  // nothing laid out
    const ULONG half = m_HalfFlag & 1;
    const SIZE_T outputs = SIZE_T(inputLength & ~3u) + 64 * SIZE_T(bs);
    // The play half the DMA is not playing gets the outputs.
    const ULONG playLeft = RemainingWords(hw, 0x14) & ~7u;
    PULONG free = playLeft < m_PlayDmaSize / 2 ? m_PlayHalf[0] : m_PlayHalf[1];
    // Channel k's half at 8 * bs * k bytes from channel 0's: runs 2 * bs words apart.
    const auto* outputRuns = reinterpret_cast<const ULONG*>(block + outputs + 4 * SIZE_T(bs) * half);
    wave::InterleaveRuns(free, ICEAPI_ASIO_OUTPUTS, outputRuns, 2 * SIZE_T(bs), m_OutputEnable, bs);
    // The record half the DMA has finished gives the inputs.
    const ULONG recordLeft = RemainingWords(hw, hwregs::mt::kRecordSize) & ~1u;
    const ULONG* filled = recordLeft < m_RecordDmaSize / 2 ? m_RecordHalf[0] : m_RecordHalf[1];
    auto* inputRuns = reinterpret_cast<PULONG>(block + 16 * SIZE_T(bs) + 4 * SIZE_T(bs) * half);
    wave::DeinterleaveRuns(inputRuns, 2 * SIZE_T(bs), filled, ICEAPI_ASIO_INPUTS, m_InputEnable, bs);
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::WaitBufferSwitch(PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    if (m_HeldWait) {
        // A second wait while one is held: both end cancelled.
        PIRP held = m_HeldWait;
        m_HeldWait = nullptr;
        if (!IoSetCancelRoutine(held, nullptr)) held = nullptr;  // its cancel routine completes it
        IoReleaseCancelSpinLock(irql);
        for (PIRP r : {held, irp}) {
            if (!r) continue;
            r->IoStatus.Status = STATUS_CANCELLED;
            r->IoStatus.Information = 0;
            IoCompleteRequest(r, kBufferSwitchBoost);
        }
        return STATUS_CANCELLED;
    }
    if (irp->Cancel) {
        IoReleaseCancelSpinLock(irql);
        irp->IoStatus.Status = STATUS_CANCELLED;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, kBufferSwitchBoost);
        return STATUS_CANCELLED;
    }
    IoMarkIrpPending(irp);
    irp->Tail.Overlay.DriverContext[0] = this;
    IoSetCancelRoutine(irp, CancelBufferSwitchWait);
    m_HeldWait = irp;
    IoReleaseCancelSpinLock(irql);
    return STATUS_PENDING;
}

void CAsioEngine::CompleteBufferSwitch() {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP held = m_HeldWait;
    m_HeldWait = nullptr;
    if (held && !IoSetCancelRoutine(held, nullptr)) held = nullptr;
    IoReleaseCancelSpinLock(irql);
    if (!held) return;
    held->IoStatus.Status = STATUS_SUCCESS;
    held->IoStatus.Information = 0;
    IoCompleteRequest(held, kBufferSwitchBoost);
}

void CAsioEngine::CancelWaitOf(PFILE_OBJECT file) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP held = m_HeldWait;
    if (!held || IoGetCurrentIrpStackLocation(held)->FileObject != file || !IoSetCancelRoutine(held, nullptr)) {
        IoReleaseCancelSpinLock(irql);
        return;
    }
    m_HeldWait = nullptr;
    IoReleaseCancelSpinLock(irql);
    held->IoStatus.Status = STATUS_CANCELLED;
    held->IoStatus.Information = 0;
    IoCompleteRequest(held, kBufferSwitchBoost);
}

void CAsioEngine::CancelBufferSwitchWait(PDEVICE_OBJECT, PIRP irp) {
    auto* engine = static_cast<CAsioEngine*>(irp->Tail.Overlay.DriverContext[0]);
    if (engine->m_HeldWait == irp) engine->m_HeldWait = nullptr;
    IoReleaseCancelSpinLock(irp->CancelIrql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, kBufferSwitchBoost);
}
