#include "asio_engine.h"

#include <initializer_list>

#include "card_hardware.h"

ULONG AsioBufferSizes[kAsioBufferSizeCount] = {192, 256, 336, 512, 800, 1024, 1344, 1450, 1600, 1800, 2048, 2688};

namespace {
constexpr ULONG kDefaultBufferSize = 1024;
constexpr CCHAR kBufferSwitchBoost = 8;
constexpr ULONG kPlayDmaBit = 0x01;
constexpr ULONG kRecordDmaBit = 0x02;
constexpr ULONG kNoMirror = 0xFFFFFFFF;
}  // namespace

void* CAsioEngine::operator new(size_t size, POOL_TYPE pool, ULONG tag) {
    void* block = ExAllocatePoolWithTag(pool, size, tag);
    if (block) RtlZeroMemory(block, size);
    return block;
}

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
    // The DMA channels come from the wave miniport; without one nothing can be clipped.
    m_pAdapter = adapter;
    m_pWaveMiniport = adapter->GetWaveMiniport();
    if (m_BufferSize == 0) m_BufferSize = kDefaultBufferSize;
}

NTSTATUS CAsioEngine::AcquireAsio(UCHAR value, PFILE_OBJECT owner) {
    // Another handle may neither take nor drop an engine that a client holds.
    if (m_bAcquired && m_pOwner != owner) return STATUS_DEVICE_BUSY;
    m_bAcquired = value;
    m_pOwner = value ? owner : nullptr;
    if (CCardHardware* hardware = m_pAdapter->GetHardware()) hardware->m_bAsioActive = value;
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
    // The play and record DMA buffers are the wave miniport's; until they are laid out there is
    // nothing to start.
    return STATUS_UNSUCCESSFUL;
}

NTSTATUS CAsioEngine::StopAsio() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    if (CCardHardware* hardware = m_pAdapter->GetHardware()) {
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
    if (frames == 0 || frames > m_MaxBlockSize) return STATUS_INVALID_PARAMETER;
    m_BlockSize = frames;
    if (!m_bAcquired) return STATUS_SUCCESS;
    m_PlayDmaSize = 16 * frames;
    m_RecordDmaSize = 4 * frames;
    RtlZeroMemory(m_OutputEnable, sizeof m_OutputEnable);
    RtlZeroMemory(m_InputEnable, sizeof m_InputEnable);
    // The halves are laid out in the wave miniport's DMA buffers; without them the size is refused.
    m_PlayHalf[0] = m_PlayHalf[1] = nullptr;
    m_RecordHalf[0] = m_RecordHalf[1] = nullptr;
    return STATUS_UNSUCCESSFUL;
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
    if (CCardHardware* hardware = m_pAdapter->GetHardware()) hardware->m_dwClockSource = 0;
    *reply = 1;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::GetAsioBufferSize(PULONG frames) {
    if (m_BufferSize == 0) m_BufferSize = kDefaultBufferSize;
    *frames = m_BufferSize;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::SetAsioBufferSize(ULONG frames) {
    // Only a nonzero entry of the table as it stands is a size the DMA buffers can hold.
    for (ULONG size : AsioBufferSizes) {
        if (size != 0 && size == frames) {
            m_BufferSize = frames;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_UNSUCCESSFUL;
}

NTSTATUS CAsioEngine::ReleaseAsio() {
    if (m_bAcquired != 1) return STATUS_UNSUCCESSFUL;
    StopAsio();
    m_bRunning = 0;
    RtlZeroMemory(m_OutputEnable, sizeof m_OutputEnable);
    RtlZeroMemory(m_InputEnable, sizeof m_InputEnable);
    m_bAcquired = 0;
    m_pOwner = nullptr;
    if (CCardHardware* hardware = m_pAdapter->GetHardware()) hardware->m_bAsioActive = 0;
    return STATUS_SUCCESS;
}

NTSTATUS CAsioEngine::ExchangeAsioBuffers(PUCHAR, ULONG) {
    // Nothing to copy until the halves are laid out in the DMA buffers.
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
