/*
 * Stands in for the adapter driver's ASIO engine as a kernel driver for tests, with all state in
 * one static Engine that the entry resets on each load. DispatchDeviceControl hands buffer
 * exchanges straight to ExchangeBuffers. It logs every other code into requests under recordLock,
 * then holds it (buffer-switch wait), answers it from config (latency list, card info) or passes
 * it to AsioRequest, which changes the engine state. START arms a periodic timer whose DPC counts
 * a period and completes the held wait; stop, release and unload cancel the timer. Test threads
 * read the logs as locked copies and the flags directly.
 */
#include "asio_test_driver.h"

#include <algorithm>

#include <mutex>

#include "ice_api.h"
#include "wdm.h"

namespace asiotest {

namespace {

// One engine for the whole driver. Each output and input channel has two halves of blockSize
// 32-bit samples, and half picks the one the next exchange touches.
struct Engine {
    PDEVICE_OBJECT device = nullptr;
    EngineConfig config;
    bool acquired = false;
    bool running = false;
    ULONG blockSize = 0;
    ULONG half = 0;
    bool outputEnabled[8] = {};
    bool inputEnabled[2] = {};
    // At most one wait IRP is pending at a time; HoldWait cancels a second one together with the
    // first.
    PIRP heldWait = nullptr;  // guarded by the cancel spin lock
    KTIMER timer;
    KDPC dpc;
    // Counts timer DPCs, including periods that found no wait to complete.
    ULONG periods = 0;
    std::mutex recordLock;  // the records below, read by the tests' threads
    std::vector<Request> requests;
    std::vector<Exchange> exchanges;
};
Engine g_state;
// Code inside the driver goes through this pointer, while the entry and Config reach g_state
// directly.
Engine* const g_engine = &g_state;

// Returns the status it completed with, so dispatch paths can end in a single return.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// The I/O manager calls this with the cancel spin lock held. It clears heldWait only when it still
// names this IRP, and releases the lock at the IRP's saved IRQL before completing it.
void CancelWait(PDEVICE_OBJECT, PIRP irp) {
    if (g_engine->heldWait == irp) g_engine->heldWait = nullptr;
    IoReleaseCancelSpinLock(irp->CancelIrql);
    Complete(irp, STATUS_CANCELLED, 0);
}

NTSTATUS HoldWait(PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // An IRP that is already cancelled is completed at once and never stored.
    if (irp->Cancel) {
        IoReleaseCancelSpinLock(irql);
        return Complete(irp, STATUS_CANCELLED, 0);
    }
    if (PIRP held = g_engine->heldWait) {  // a second wait cancels both
        g_engine->heldWait = nullptr;
        // A null result means the cancel routine has already claimed the held IRP and will
        // complete it itself, so only an IRP whose routine we removed is completed here.
        bool ours = IoSetCancelRoutine(held, nullptr) != nullptr;
        IoReleaseCancelSpinLock(irql);
        if (ours) Complete(held, STATUS_CANCELLED, 0);
        return Complete(irp, STATUS_CANCELLED, 0);
    }
    g_engine->heldWait = irp;
    // The IRP must be marked pending before the cancel routine is set and STATUS_PENDING is
    // returned.
    IoMarkIrpPending(irp);
    IoSetCancelRoutine(irp, CancelWait);
    IoReleaseCancelSpinLock(irql);
    return STATUS_PENDING;
}

void CompleteWait() {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP held = g_engine->heldWait;
    g_engine->heldWait = nullptr;
    // With no held wait, or one whose cancel routine has already run, the period passes without
    // completing anything.
    bool ours = held && IoSetCancelRoutine(held, nullptr) != nullptr;
    IoReleaseCancelSpinLock(irql);
    if (ours) Complete(held, STATUS_SUCCESS, 0);
}

// Runs at each timer expiry on the period set by StartEngine.
void PeriodDpc(PKDPC, PVOID, PVOID, PVOID) {
    ++g_engine->periods;
    CompleteWait();
}

void StopEngine() {
    // Also called when no timer is armed (release before start, unload); cancelling an idle timer
    // has no effect.
    KeCancelTimer(&g_engine->timer);
    g_engine->running = false;
    // With stopCompletesWait false, a pending wait stays held until the next period or a cancel.
    if (g_engine->config.stopCompletesWait) CompleteWait();
}

NTSTATUS StartEngine() {
    if (g_engine->config.refuseStart) return STATUS_UNSUCCESSFUL;
    // One period is one block at the sample rate, on the machine clock.
    LONG periodMs = LONG(ULONGLONG(g_engine->blockSize) * 1000 / g_engine->config.sampleRate);
    if (periodMs < 1) periodMs = 1;
    LARGE_INTEGER due;
    // A negative due time is relative and counted in 100 ns units, so 5 ms becomes -50000.
    due.QuadPart = -LONGLONG(periodMs) * 10000;
    // The last argument is the period in milliseconds, so the DPC recurs until KeCancelTimer.
    // Calling START again re-arms the same timer.
    KeSetTimerEx(&g_engine->timer, due, periodMs, &g_engine->dpc);
    g_engine->running = true;
    return STATUS_SUCCESS;
}

// The engine's exchange: enabled outputs of the current half out of the block, inputs into it.
NTSTATUS ExchangeBuffers(PIRP irp) {
    const auto& p = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    Engine& e = *g_engine;
    // Before ACQUIRE the request succeeds with no copy and no record.
    if (!e.acquired) return Complete(irp, STATUS_SUCCESS, 0);
    const ULONG bs = e.blockSize;
    auto* block = static_cast<UCHAR*>(p.Type3InputBuffer);
    Exchange record{p.InputBufferLength, p.OutputBufferLength, e.half, {}};
    NTSTATUS status = STATUS_SUCCESS;
    // The lock is held across the copy so that number below matches the index the record gets in
    // exchanges.
    std::lock_guard lk(e.recordLock);
    __try {
        // Only user-mode callers have the block probed, over the full sample block for blockSize,
        // for both read and write.
        if (irp->RequestorMode != KernelMode) {
            ProbeForRead(block, IceApiSampleBlockBytes(bs), alignof(ULONG));
            ProbeForWrite(block, IceApiSampleBlockBytes(bs), alignof(ULONG));
        }
        // Example: an InputBufferLength of 18 rounds down to 16. With bs = 256, outputs = 16 +
        // 16384 = 16400, and channel 2's half 1 starts at 16400 + 4096 + 1024 = 21520.
        const SIZE_T outputs = (p.InputBufferLength & ~3u) + SIZE_T(64) * bs;
        for (ULONG k = 0; k < 8; ++k)
            if (e.outputEnabled[k])
                record.firstOutputSample[k] =
                    *reinterpret_cast<ULONG*>(block + outputs + SIZE_T(8) * bs * k + SIZE_T(4) * bs * e.half);
        // Example: the third successful exchange has number 2, so input channel 1 is filled with
        // (2 << 8) | 1 = 513.
        const ULONG number = ULONG(e.exchanges.size());
        for (ULONG c = 0; c < 2; ++c) {
            if (!e.inputEnabled[c]) continue;
            auto* in = reinterpret_cast<ULONG*>(block + IceApiInputOffset(bs, c, e.half));
            for (ULONG j = 0; j < bs; ++j) in[j] = InputSample(number, c);
        }
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        // A fault in the probe or in any access gives its exception code as the status, and no
        // record is added.
        status = GetExceptionCode();
    }
    if (NT_SUCCESS(status)) e.exchanges.push_back(record);
    return Complete(irp, status, 0);
}

// Requests that read Value need the whole control request.
bool ReadsValue(ULONG code) {
    switch (code) {
    case ICEAPI_ASIO_ACQUIRE:
    case ICEAPI_ASIO_OUTPUTREADY:
    case ICEAPI_ASIO_START:
    case ICEAPI_ASIO_CANSAMPLERATE:
    case ICEAPI_ASIO_SETBLOCKSIZE:
    case ICEAPI_ASIO_INIT_INPUTBUF:
    case ICEAPI_ASIO_INIT_OUTPUTBUF:
    case ICEAPI_ASIO_SETSAMPLERATE:
    case ICEAPI_ASIO_SETLATENCY:
        return true;
    default:
        return false;
    }
}

// A failing NTSTATUS completes with no data. Otherwise the caller gets the reply word, so engine
// errors such as ICEAPI_ASIO_ERR_ENGINE arrive with STATUS_SUCCESS.
NTSTATUS AsioRequest(PIRP irp, ULONG code, ULONG value) {
    Engine& e = *g_engine;
    const EngineConfig& c = e.config;
    ULONG reply = ICEAPI_ASIO_OK;
    NTSTATUS status = STATUS_SUCCESS;
    const ULONG engineWord = e.acquired ? ICEAPI_ASIO_OK : ICEAPI_ASIO_ERR_ENGINE;
    switch (code) {
    case ICEAPI_ASIO_ACQUIRE:
        reply = c.acquireReply;
        // Only the low byte decides: a value of 0x100 leaves the engine not acquired.
        if (reply == ICEAPI_ASIO_OK) e.acquired = (value & 0xFF) != 0;
        break;
    case ICEAPI_ASIO_RELEASE:
        if ((reply = engineWord) == ICEAPI_ASIO_OK) {
            StopEngine();
            for (bool& b : e.outputEnabled) b = false;
            for (bool& b : e.inputEnabled) b = false;
            e.acquired = false;
        }
        break;
    case ICEAPI_ASIO_GETMAXBLOCKSIZE: reply = c.maxBlockSize; break;
    case ICEAPI_ASIO_GETMINBLOCKSIZE: reply = c.minBlockSize; break;
    case ICEAPI_ASIO_GETLATENCY: reply = c.bufferSize; break;
    case ICEAPI_ASIO_GETSAMPLERATE: reply = c.sampleRate; break;
    case ICEAPI_ASIO_CANSAMPLERATE:
    case ICEAPI_ASIO_SETSAMPLERATE:
        // SETSAMPLERATE needs the engine acquired, but CANSAMPLERATE is answered at any time.
        if (code == ICEAPI_ASIO_SETSAMPLERATE && (reply = engineWord) != ICEAPI_ASIO_OK) break;
        if (value == c.refusedRate || (code == ICEAPI_ASIO_CANSAMPLERATE && value == c.unofferedRate))
            status = STATUS_INVALID_PARAMETER;
        else if (code == ICEAPI_ASIO_SETSAMPLERATE) e.config.sampleRate = value;
        break;
    case ICEAPI_ASIO_SETBLOCKSIZE:
        // While running the size cannot change. A new size clears every channel, so channels must
        // be initialised again afterwards.
        if (e.running) status = STATUS_DEVICE_BUSY;
        else if (value == 0 || value > c.maxBlockSize) status = STATUS_INVALID_PARAMETER;
        else {
            e.blockSize = value;
            for (bool& b : e.outputEnabled) b = false;
            for (bool& b : e.inputEnabled) b = false;
        }
        break;
    case ICEAPI_ASIO_INIT_INPUTBUF:
    case ICEAPI_ASIO_INIT_OUTPUTBUF: {
        const bool input = code == ICEAPI_ASIO_INIT_INPUTBUF;
        // Without acquisition the reply is ICEAPI_ASIO_ERR_CHANNEL with a success status, unlike
        // the engine codes.
        if (!e.acquired) reply = ICEAPI_ASIO_ERR_CHANNEL;
        else if (value > (input ? 1u : 7u) || (!input && LONG(value) == c.refusedOutput)) status = STATUS_INVALID_PARAMETER;
        else (input ? e.inputEnabled : e.outputEnabled)[value] = true;
        break;
    }
    case ICEAPI_ASIO_PREPARE:
        if ((reply = engineWord) == ICEAPI_ASIO_OK) e.half = 0;
        break;
    case ICEAPI_ASIO_OUTPUTREADY:
        // A value of 0 moves the next exchange to half 1, and any other value moves it to half 0.
        if ((reply = engineWord) == ICEAPI_ASIO_OK) e.half = value == 0 ? 1 : 0;
        break;
    case ICEAPI_ASIO_START:
        // If StartEngine fails, the caller gets that status and no reply word.
        if ((reply = engineWord) == ICEAPI_ASIO_OK) status = StartEngine();
        break;
    case ICEAPI_ASIO_STOP:
        if ((reply = engineWord) == ICEAPI_ASIO_OK) StopEngine();
        break;
    default:
        status = STATUS_INVALID_DEVICE_REQUEST;
    }
    if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
    *static_cast<ULONG*>(irp->AssociatedIrp.SystemBuffer) = reply;
    return Complete(irp, STATUS_SUCCESS, sizeof(ULONG));
}

NTSTATUS DispatchCreateClose(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS, 0); }

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT, PIRP irp) {
    const auto& p = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    const ULONG code = p.IoControlCode;
    // Exchanges read the caller's block through Type3InputBuffer, so they skip the SystemBuffer
    // path and are not logged in requests.
    if (code == ICEAPI_ASIO_EXCHANGEBUFFERS) return ExchangeBuffers(irp);
    auto* request = static_cast<ICEAPI_REQUEST*>(irp->AssociatedIrp.SystemBuffer);
    // A short input buffer is logged, and passed on, with value 0.
    const bool full = p.InputBufferLength >= sizeof(ICEAPI_REQUEST);
    {
        std::lock_guard lk(g_engine->recordLock);
        g_engine->requests.push_back({code, full ? request->Value : 0});
    }
    if (code == ICEAPI_ASIO_WAITBUFFERSWITCH) return HoldWait(irp);
    if (code == ICEAPI_ASIO_GETLATENCYLIST) {
        const std::vector<ULONG>& sizes = g_engine->config.bufferSizes;
        // Example: a 20-byte output gets the first 5 of the 12 default sizes and Information 20.
        const ULONG n = std::min<ULONG>(p.OutputBufferLength / sizeof(ULONG), ULONG(sizes.size()));
        RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, sizes.data(), n * sizeof(ULONG));
        return Complete(irp, STATUS_SUCCESS, n * sizeof(ULONG));
    }
    if (code == ICEAPI_GETCARDINFO) {
        if (!g_engine->config.answerCardInfo || !full || p.OutputBufferLength < sizeof(ICEAPI_REQUEST))
            return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
        // The upper 16 bits of the caller's Value are kept, and the edition replaces the lower 16.
        request->Value = (request->Value & 0xFFFF0000u) | g_engine->config.edition;
        return Complete(irp, STATUS_SUCCESS, sizeof(ICEAPI_REQUEST));
    }
    // Every ASIO answer is at least one ULONG, and codes in ReadsValue also need the whole
    // request.
    if (p.OutputBufferLength < sizeof(ULONG) || (ReadsValue(code) && !full))
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    return AsioRequest(irp, code, full ? request->Value : 0);
}

void Unload(PDRIVER_OBJECT) {
    StopEngine();
    // After the timer is cancelled, this waits for any queued PeriodDpc to finish before the
    // device goes away.
    KeFlushQueuedDpcs();
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, ICEAPI_LINK_NAME);
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(g_engine->device);
    g_engine->device = nullptr;
}

}  // namespace

NTSTATUS AsioTestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    Engine& engine = g_state;  // every load starts from the default engine
    engine.config = {};
    engine.acquired = engine.running = false;
    engine.blockSize = engine.half = engine.periods = 0;
    for (bool& b : engine.outputEnabled) b = false;
    for (bool& b : engine.inputEnabled) b = false;
    engine.heldWait = nullptr;
    engine.requests.clear();
    engine.exchanges.clear();
    KeInitializeTimerEx(&engine.timer, NotificationTimer);
    KeInitializeDpc(&engine.dpc, PeriodDpc, nullptr);
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchCreateClose;
    // Cleanup is answered like create and close, with no effect on the engine.
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCreateClose;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driver->DriverUnload = Unload;
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, ICEAPI_DEVICE_NAME);
    RtlInitUnicodeString(&link, ICEAPI_LINK_NAME);
    NTSTATUS status = IoCreateDevice(driver, 0, &name, ICEAPI_DEVICE_TYPE, 0, FALSE, &engine.device);
    if (!NT_SUCCESS(status)) return status;
    status = IoCreateSymbolicLink(&link, &name);
    // When the link cannot be created, the device is deleted and the link's status is returned.
    if (!NT_SUCCESS(status)) IoDeleteDevice(engine.device);
    return status;
}

// Returns the live config without the lock; tests change it before the ASIO driver's init.
EngineConfig& Config() { return g_state.config; }

std::vector<Request> Requests() {
    std::lock_guard lk(g_engine->recordLock);
    return g_engine->requests;
}
std::vector<Exchange> Exchanges() {
    std::lock_guard lk(g_engine->recordLock);
    return g_engine->exchanges;
}
// These read single fields without the lock.
ULONG Periods() { return g_engine->periods; }
bool Acquired() { return g_engine->acquired; }
bool Running() { return g_engine->running; }
void SetBufferSize(ULONG frames) { g_engine->config.bufferSize = frames; }

}  // namespace asiotest
