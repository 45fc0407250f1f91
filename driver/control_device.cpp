// The control device's requests: card controls by card number, the card list and peak meters, the
// held remote-command wait, and the ASIO engine of the first card.
#include <cstring>
#include <initializer_list>

#include "asio_engine.h"
#include "card_hardware.h"
#include "card_table.h"
#include "control_ranges.h"
#include "driver_entry.h"

namespace {

constexpr ULONG kRequestBytes = sizeof(ICEAPI_REQUEST);
constexpr CCHAR kRemoteWaitBoost = 6;

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// --- Card requests ---

// ByNumber: the card the request names. CardOne: the first card (card 1 while it is present). NamedOrFirst: the card the request names,
// and the first card for a number no card can have (0 and above the table), which clients that
// never filled the number in relied on.
enum class CardChoice { ByNumber, CardOne, NamedOrFirst };

struct CardRow {
    ULONG code;
    CardChoice card;
};

constexpr CardRow kCardRows[] = {
    {ICEAPI_GETCARDINFO, CardChoice::NamedOrFirst},   {ICEAPI_OUTVOLUME, CardChoice::ByNumber},
    {ICEAPI_OUTMUTE, CardChoice::ByNumber},      {ICEAPI_FRONTJACK, CardChoice::ByNumber},
    {ICEAPI_SPDIFCONFIG, CardChoice::ByNumber},  {ICEAPI_SPDIFSOURCE, CardChoice::ByNumber},
    {ICEAPI_DIGINSOURCE, CardChoice::ByNumber},  {ICEAPI_CLOCKSOURCE, CardChoice::ByNumber},
    {ICEAPI_GETPEAKMETERS, CardChoice::ByNumber}, {ICEAPI_SAMPLERATE, CardChoice::ByNumber},
    {ICEAPI_GETEXTSAMPLERATE, CardChoice::ByNumber}, {ICEAPI_OUT0SOURCE, CardChoice::ByNumber},
    {ICEAPI_SRLOCKED, CardChoice::ByNumber},     {ICEAPI_LINEINSOURCE, CardChoice::ByNumber},
    {ICEAPI_AC97WRITE, CardChoice::CardOne},     {ICEAPI_GETREMOTECMD, CardChoice::ByNumber},
    {ICEAPI_SENSAURAENABLE, CardChoice::ByNumber},
};

const CardRow* FindCardRow(ULONG code) {
    for (const CardRow& row : kCardRows)
        if (row.code == code) return &row;
    return nullptr;
}

// The record's value field as the byte-wide and 16-bit controls write it: the rest of the record
// keeps what the client sent.
void PutByte(ICEAPI_REQUEST* r, UCHAR value) { reinterpret_cast<PUCHAR>(r)[16] = value; }
void PutWord(ICEAPI_REQUEST* r, USHORT value) { std::memcpy(reinterpret_cast<PUCHAR>(r) + 16, &value, 2); }

// An output selector from user mode indexes the hardware object's level tables: only pairs 0-5
// with side bits 1, 2 or 3 name channels.
bool ValidDacSelector(ULONG selector) {
    const ULONG pair = selector >> 16, sides = selector & 0xFFFF;
    return pair <= 5 && sides >= 1 && sides <= 3;
}

// A set's value the control takes (the byte-wide controls take the low byte); controls without a
// range of their own take any value.
bool ValidSetValue(ULONG code, ULONG value) {
    switch (code) {
    case ICEAPI_OUTMUTE:
    case ICEAPI_SRLOCKED: return controlrange::Switch(UCHAR(value));
    case ICEAPI_FRONTJACK: return controlrange::Switch(value);
    case ICEAPI_SPDIFCONFIG: return controlrange::SpdifConfig(value);
    case ICEAPI_SPDIFSOURCE: return controlrange::SpdifSource(value);
    case ICEAPI_DIGINSOURCE: return controlrange::DigInSource(value);
    case ICEAPI_LINEINSOURCE: return controlrange::LineInSource(value);
    default: return true;
    }
}

// One set or get on the card's hardware object; returns the request's status.
NTSTATUS RunCardControl(ULONG code, IAdapterCore* adapter, CCardHardware* hw, ICEAPI_REQUEST* r) {
    const bool set = r->SetFlag != 0;
    if ((code == ICEAPI_OUTVOLUME || code == ICEAPI_OUTMUTE) && !ValidDacSelector(r->Selector))
        return STATUS_INVALID_PARAMETER;
    if (set && !ValidSetValue(code, r->Value)) return STATUS_INVALID_PARAMETER;
    switch (code) {
    case ICEAPI_GETCARDINFO:
        PutWord(r, hw->m_wSubsystemId);
        break;
    case ICEAPI_OUTVOLUME:
        if (set) hw->SetDacLevel(r->Selector, UCHAR(r->Value));
        else PutWord(r, hw->GetDacLevel(r->Selector));
        break;
    case ICEAPI_OUTMUTE:
        if (set) hw->SetDacMute(r->Selector, UCHAR(r->Value));
        else PutByte(r, hw->GetDacMute(r->Selector));
        break;
    case ICEAPI_FRONTJACK:
        if (set) hw->SetFrontJack(r->Value);
        else r->Value = hw->m_dwFrontJack;
        break;
    case ICEAPI_SPDIFCONFIG:
        if (set) hw->SetSpdifConfig(r->Value);
        else r->Value = hw->m_dwSpdifConfig;
        break;
    case ICEAPI_SPDIFSOURCE:
        if (set) hw->SetSpdifSource(r->Value);
        else r->Value = hw->m_dwSpdifSource;
        break;
    case ICEAPI_DIGINSOURCE:
        if (set) hw->SetDigInSource(r->Value);
        else r->Value = hw->m_dwDigInSource;
        break;
    case ICEAPI_CLOCKSOURCE:
        if (set) hw->SetClockSource(r->Value);
        else r->Value = hw->m_dwClockSource;
        break;
    case ICEAPI_SAMPLERATE:
        if (set) {
            NTSTATUS status = hw->SetSampleRate(r->Value);
            if (NT_SUCCESS(status)) hw->m_dwDefaultRate = r->Value;
            return status;
        }
        r->Value = hw->m_dwCurrentRate;
        break;
    case ICEAPI_GETEXTSAMPLERATE:
        r->Value = hw->m_dwExternalRate;
        break;
    case ICEAPI_OUT0SOURCE:
        if (set) hw->SetOut0Source(r->Value);
        else r->Value = hw->m_dwOut0Source;
        break;
    case ICEAPI_SRLOCKED:
        if (set) {
            hw->m_bRateLocked = UCHAR(r->Value);
            adapter->SetSettingsDirty();
        } else {
            r->Value = hw->m_bRateLocked;
        }
        break;
    case ICEAPI_LINEINSOURCE:
        if (set) {
            hw->SetLineInSource(r->Value);
            adapter->SetSettingsDirty();
        } else {
            r->Value = hw->m_dwLineInSource;
        }
        break;
    case ICEAPI_GETREMOTECMD:
        if (!set) PutByte(r, hw->m_bRemoteCmd);
        break;
    case ICEAPI_SENSAURAENABLE:
        if (set) {
            adapter->WriteSetting(u"SensauraEnable", r->Value);
        } else {
            r->Value = 0;
            adapter->ReadSetting(u"SensauraEnable", &r->Value);
        }
        break;
    default:
        break;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CardRequest(const CardRow& row, PIRP irp, ULONG inLength, ULONG outLength) {
    const bool ac97 = row.code == ICEAPI_AC97WRITE;
    const ULONG minIn = ac97 ? 4 : kRequestBytes;
    const ULONG minOut = ac97 ? 0 : row.code == ICEAPI_GETPEAKMETERS ? sizeof(ICEAPI_PEAKMETERS) : kRequestBytes;
    if (inLength < minIn || outLength < minOut) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    auto* request = static_cast<ICEAPI_REQUEST*>(irp->AssociatedIrp.SystemBuffer);

    LockCardTable();
    IAdapterCore* adapter = nullptr;
    switch (row.card) {
    case CardChoice::ByNumber: adapter = CardFromNumber(request->CardNumber); break;
    case CardChoice::CardOne: adapter = g_Driver.FirstCard; break;  // card 1, or the lowest left
    case CardChoice::NamedOrFirst:
        adapter = request->CardNumber >= 1 && request->CardNumber <= ICEAPI_MAX_CARDS ? CardFromNumber(request->CardNumber)
                                                                                       : g_Driver.FirstCard;
        break;
    }
    if (!adapter) {
        UnlockCardTable();
        return Complete(irp, g_Driver.CardCount ? STATUS_INVALID_PARAMETER : STATUS_NO_SUCH_DEVICE, 0);
    }
    // The request runs on the card without the table lock (a line-input source set takes
    // milliseconds of bus traffic); the card stays until it has ended.
    const ULONG slot = BeginCardUse(adapter);
    UnlockCardTable();
    CCardHardware* hw = adapter->GetHardware();
    NTSTATUS status = STATUS_SUCCESS;
    ULONG_PTR information = 0;
    if (!hw) {
        // No hardware object: the request succeeds and does nothing.
    } else if (ac97) {
        ULONG word;
        std::memcpy(&word, request, sizeof word);
        hw->Ac97Write(USHORT(word >> 16), USHORT(word & 0xFFFF));
    } else if (row.code == ICEAPI_GETPEAKMETERS) {
        ICEAPI_PEAKMETERS meters{};
        hw->ReadPeakMeters(meters.Peak);
        std::memcpy(irp->AssociatedIrp.SystemBuffer, &meters, sizeof meters);
        information = sizeof meters;
    } else {
        status = RunCardControl(row.code, adapter, hw, request);
        information = kRequestBytes;
    }
    EndCardUse(slot);
    return Complete(irp, status, information);
}

NTSTATUS GetCards(PIRP irp, ULONG outLength) {
    if (outLength < sizeof(ICEAPI_CARDLIST)) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    ICEAPI_CARDLIST list{};
    LockCardTable();
    // The numbers of the cards present, in order.
    for (ULONG slot = 0; slot < ICEAPI_MAX_CARDS; ++slot)
        if (g_Driver.Cards[slot]) list.CardNumber[list.Count++] = slot + 1;
    UnlockCardTable();
    std::memcpy(irp->AssociatedIrp.SystemBuffer, &list, sizeof list);
    return Complete(irp, STATUS_SUCCESS, sizeof list);
}

// --- The held remote-command wait (one slot for the driver, guarded by the cancel spin lock) ---

void CancelRemoteCmdWait(PDEVICE_OBJECT, PIRP irp) {
    if (g_Driver.HeldRemoteWait == irp) g_Driver.HeldRemoteWait = nullptr;
    IoReleaseCancelSpinLock(irp->CancelIrql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, kRemoteWaitBoost);
}

// Takes the held request out of the slot for completion; null when there is none or when its
// cancel routine is already running (that routine then completes it). Cancel spin lock held.
PIRP TakeHeldRemoteWaitLocked() {
    PIRP held = g_Driver.HeldRemoteWait;
    g_Driver.HeldRemoteWait = nullptr;
    if (held && !IoSetCancelRoutine(held, nullptr)) held = nullptr;
    return held;
}

NTSTATUS WaitRemoteCmd(PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    if (g_Driver.HeldRemoteWait) {
        PIRP held = TakeHeldRemoteWaitLocked();
        IoReleaseCancelSpinLock(irql);
        for (PIRP r : {held, irp}) {
            if (!r) continue;
            r->IoStatus.Status = STATUS_CANCELLED;
            r->IoStatus.Information = 0;
            IoCompleteRequest(r, kRemoteWaitBoost);
        }
        return STATUS_CANCELLED;
    }
    if (irp->Cancel) {
        IoReleaseCancelSpinLock(irql);
        irp->IoStatus.Status = STATUS_CANCELLED;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, kRemoteWaitBoost);
        return STATUS_CANCELLED;
    }
    IoMarkIrpPending(irp);
    IoSetCancelRoutine(irp, CancelRemoteCmdWait);
    g_Driver.HeldRemoteWait = irp;
    IoReleaseCancelSpinLock(irql);
    return STATUS_PENDING;
}

// --- ASIO requests (the first card's engine) ---

// What a request needs of the engine's ownership: nothing; the engine acquired by this handle; or
// the engine not acquired by another handle (a request that changes the engine's set-up also
// before any acquire, but never under its owner).
enum class AsioNeed { None, Acquired, NotOthers };

struct AsioRow {
    ULONG code;
    bool readsValue;        // input must hold a whole request
    AsioNeed need;
    ULONG refusal;          // the reply word of a refusal
};

constexpr AsioRow kAsioRows[] = {
    {ICEAPI_ASIO_GETLATENCY, false, AsioNeed::None, 0},
    {ICEAPI_ASIO_GETMAXBLOCKSIZE, false, AsioNeed::None, 0},
    {ICEAPI_ASIO_ACQUIRE, true, AsioNeed::None, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_PREPARE, false, AsioNeed::Acquired, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_OUTPUTREADY, true, AsioNeed::Acquired, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_START, true, AsioNeed::Acquired, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_STOP, false, AsioNeed::Acquired, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_CANSAMPLERATE, true, AsioNeed::None, ICEAPI_ASIO_ERR_SAMPLERATE},
    {ICEAPI_ASIO_GETSAMPLERATE, false, AsioNeed::None, 0},
    {ICEAPI_ASIO_SETBLOCKSIZE, true, AsioNeed::NotOthers, ICEAPI_ASIO_ERR_BLOCKSIZE},
    {ICEAPI_ASIO_INIT_INPUTBUF, true, AsioNeed::Acquired, ICEAPI_ASIO_ERR_CHANNEL},
    {ICEAPI_ASIO_INIT_OUTPUTBUF, true, AsioNeed::Acquired, ICEAPI_ASIO_ERR_CHANNEL},
    {ICEAPI_ASIO_CLEARBUFFERS, false, AsioNeed::Acquired, ICEAPI_ASIO_ERR_CHANNEL},
    {ICEAPI_ASIO_SETSAMPLERATE, true, AsioNeed::Acquired, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_SETINTERNALCLOCK, false, AsioNeed::NotOthers, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_RELEASE, false, AsioNeed::Acquired, ICEAPI_ASIO_ERR_ENGINE},
    {ICEAPI_ASIO_GETMINBLOCKSIZE, false, AsioNeed::None, 0},
};

const AsioRow* FindAsioRow(ULONG code) {
    for (const AsioRow& row : kAsioRows)
        if (row.code == code) return &row;
    return nullptr;
}

// Runs one engine operation. `reply` is preset to 0; operations that answer with a value set it.
NTSTATUS RunAsioOperation(ULONG code, CAsioEngine* engine, PFILE_OBJECT file, ULONG value, PULONG reply) {
    switch (code) {
    case ICEAPI_ASIO_GETLATENCY: return engine->GetAsioBufferSize(reply);
    case ICEAPI_ASIO_GETMAXBLOCKSIZE: *reply = engine->GetMaxBlockSize(); return STATUS_SUCCESS;
    case ICEAPI_ASIO_ACQUIRE: return engine->AcquireAsio(UCHAR(value), file);
    case ICEAPI_ASIO_PREPARE: return engine->PrepareAsio();
    case ICEAPI_ASIO_OUTPUTREADY: return engine->AsioOutputReady(value);
    case ICEAPI_ASIO_START: return engine->StartAsio();
    case ICEAPI_ASIO_STOP: return engine->StopAsio();
    case ICEAPI_ASIO_CANSAMPLERATE: return engine->CheckAsioRate(value);
    case ICEAPI_ASIO_GETSAMPLERATE: return engine->GetAsioRate(reply);
    case ICEAPI_ASIO_SETBLOCKSIZE: return engine->SetBlockSize(value);
    case ICEAPI_ASIO_INIT_INPUTBUF: return engine->EnableInput(value);
    case ICEAPI_ASIO_INIT_OUTPUTBUF: return engine->EnableOutput(value);
    case ICEAPI_ASIO_CLEARBUFFERS: return engine->ClearChannels();
    case ICEAPI_ASIO_SETSAMPLERATE: return engine->SetAsioRate(value);
    case ICEAPI_ASIO_SETINTERNALCLOCK: return engine->SetInternalClock(reply);
    case ICEAPI_ASIO_RELEASE: return engine->ReleaseAsio();
    case ICEAPI_ASIO_GETMINBLOCKSIZE: *reply = AsioBufferSizes[0]; return STATUS_SUCCESS;
    default: return STATUS_UNSUCCESSFUL;
    }
}

// The ASIO lock held.
CAsioEngine* FirstEngine() { return g_Driver.FirstCard ? g_Driver.FirstCard->GetAsioEngine() : nullptr; }

// An engine refusal travels in the reply word of a successful request, so that every client sees
// it: a failed request would leave the client's reply word at its preset 0, which reads as success.
NTSTATUS AsioRequest(const AsioRow& row, PIRP irp, PFILE_OBJECT file, ULONG inLength, ULONG outLength) {
    if (outLength < sizeof(ULONG) || (row.readsValue && inLength < kRequestBytes))
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    auto* request = static_cast<ICEAPI_REQUEST*>(irp->AssociatedIrp.SystemBuffer);
    const ULONG value = row.readsValue ? request->Value : 0;
    LockAsio();
    CAsioEngine* engine = FirstEngine();
    if (!engine) {
        UnlockAsio();
        return Complete(irp, STATUS_NO_SUCH_DEVICE, 0);
    }
    ULONG reply = 0;
    const bool othersHold = engine->Owner() && engine->Owner() != file;
    if ((row.need == AsioNeed::Acquired && !engine->IsAcquiredBy(file)) || (row.need == AsioNeed::NotOthers && othersHold)) {
        reply = row.refusal;
    } else if (!NT_SUCCESS(RunAsioOperation(row.code, engine, file, value, &reply))) {
        reply = row.refusal;
    }
    UnlockAsio();
    std::memcpy(irp->AssociatedIrp.SystemBuffer, &reply, sizeof reply);
    return Complete(irp, STATUS_SUCCESS, sizeof reply);
}

NTSTATUS GetLatencyList(PIRP irp, ULONG outLength) {
    ULONG n = outLength / sizeof(ULONG);
    if (n > kAsioBufferSizeCount) n = kAsioBufferSizeCount;
    if (n) std::memcpy(irp->AssociatedIrp.SystemBuffer, AsioBufferSizes, n * sizeof(ULONG));
    return Complete(irp, STATUS_SUCCESS, n * sizeof(ULONG));
}

NTSTATUS SetLatency(PIRP irp, ULONG inLength) {
    if (inLength < kRequestBytes) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    const ULONG frames = static_cast<ICEAPI_REQUEST*>(irp->AssociatedIrp.SystemBuffer)->Value;
    LockAsio();
    CAsioEngine* engine = FirstEngine();
    NTSTATUS status = engine ? engine->SetAsioBufferSize(frames) : STATUS_NO_SUCH_DEVICE;
    if (NT_SUCCESS(status)) g_Driver.FirstCard->SetSettingsDirty();
    UnlockAsio();
    return Complete(irp, status, 0);
}

NTSTATUS WaitBufferSwitch(PIRP irp) {
    LockAsio();
    CAsioEngine* engine = FirstEngine();
    NTSTATUS status = engine ? engine->WaitBufferSwitch(irp) : Complete(irp, STATUS_NO_SUCH_DEVICE, 0);
    UnlockAsio();
    return status;
}

// The direct request: the input pointer is the client's sample block of 160 * bs bytes, its input
// length 16 * bs. The whole block is probed and the copies run inside the exception macros.
NTSTATUS ExchangeBuffers(PIRP irp, PIO_STACK_LOCATION stack, PFILE_OBJECT file) {
    const auto& p = stack->Parameters.DeviceIoControl;
    LockAsio();
    CAsioEngine* engine = FirstEngine();
    if (!engine || !engine->IsAcquiredBy(file)) {
        UnlockAsio();
        return Complete(irp, engine ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE, 0);
    }
    const ULONG bs = engine->GetBlockSize();
    if (bs == 0 || p.InputBufferLength != 16 * bs) {
        UnlockAsio();
        return Complete(irp, STATUS_INVALID_PARAMETER, 0);
    }
    auto* block = static_cast<PUCHAR>(p.Type3InputBuffer);
    NTSTATUS status = STATUS_SUCCESS;
    __try {
        if (irp->RequestorMode != KernelMode) ProbeForWrite(block, IceApiSampleBlockBytes(bs), sizeof(ULONG));
        status = engine->ExchangeAsioBuffers(block, p.InputBufferLength);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        status = GetExceptionCode();
    }
    UnlockAsio();
    return Complete(irp, status, 0);
}

}  // namespace

void CompleteRemoteCmdWait() {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP held = TakeHeldRemoteWaitLocked();
    IoReleaseCancelSpinLock(irql);
    if (!held) return;
    held->IoStatus.Status = STATUS_SUCCESS;
    held->IoStatus.Information = 0;
    IoCompleteRequest(held, kRemoteWaitBoost);
}

void CleanupControlHandle(PFILE_OBJECT file) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    PIRP held = nullptr;
    if (g_Driver.HeldRemoteWait && IoGetCurrentIrpStackLocation(g_Driver.HeldRemoteWait)->FileObject == file)
        held = TakeHeldRemoteWaitLocked();
    IoReleaseCancelSpinLock(irql);
    if (held) {
        held->IoStatus.Status = STATUS_CANCELLED;
        held->IoStatus.Information = 0;
        IoCompleteRequest(held, kRemoteWaitBoost);
    }
    LockAsio();
    if (CAsioEngine* engine = FirstEngine()) {
        engine->CancelWaitOf(file);
        engine->ReleaseIfOwnedBy(file);
    }
    UnlockAsio();
}

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT device, PIRP irp) {
    if (device != g_Driver.ControlDevice) return g_Driver.SavedDeviceControl(device, irp);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    const ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    const ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    PFILE_OBJECT file = stack->FileObject;

    if (const CardRow* row = FindCardRow(code)) return CardRequest(*row, irp, inLength, outLength);
    if (const AsioRow* row = FindAsioRow(code)) return AsioRequest(*row, irp, file, inLength, outLength);
    switch (code) {
    case ICEAPI_GETCARDS: return GetCards(irp, outLength);
    case ICEAPI_WAITREMOTECMD: return WaitRemoteCmd(irp);
    case ICEAPI_ASIO_GETLATENCYLIST: return GetLatencyList(irp, outLength);
    case ICEAPI_ASIO_SETLATENCY: return SetLatency(irp, inLength);
    case ICEAPI_ASIO_WAITBUFFERSWITCH: return WaitBufferSwitch(irp);
    case ICEAPI_ASIO_EXCHANGEBUFFERS: return ExchangeBuffers(irp, stack, file);
    default: return Complete(irp, STATUS_UNSUCCESSFUL, 0);
    }
}
