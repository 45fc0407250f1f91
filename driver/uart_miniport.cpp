// The MIDI UART miniport: initialisation over the card's resources, the MPU-401 registers and
// FIFOs, the interrupt routine with the input ring, stream creation and the synthesizer properties.
#include "uart_miniport.h"

#include <cstring>
#include <iterator>

#include "uart_tables.h"

namespace {

// Pool tag for the miniport object allocated in CreateUartMiniport.
constexpr ULONG kMiniportTag = PoolTag("PcCr");

// MPU-401 registers and bits, at the MPU base (the controller block).
constexpr UCHAR kMpuIntMask = 0x01;
// MpuStart, MpuStop and MpuIsr write both interrupt bits to this status register, and MpuIsr reads
// its receive bit to decide whether to handle the interrupt at all.
constexpr UCHAR kMpuIntStatus = 0x02;
// MpuWriteByte and MpuTxHasRoom compare the transmit count with kTxFull; MpuIsr and DrainInput
// read the receive count and keep going while it is nonzero.
constexpr UCHAR kMpuTxCount = 0x0A;
constexpr UCHAR kMpuRxCount = 0x0B;
// Data register: DrainInput reads received bytes from it, and MpuSyncWrite writes outgoing bytes
// to it through MpuWriteByte.
constexpr UCHAR kMpuData = 0x0C;
// Commands go through MpuWriteByte like data, so the transmit count is polled before each command
// is written.
constexpr UCHAR kMpuCommand = 0x0D;
constexpr UCHAR kMpuFifoControl = 0x0E;
// These bits are used both in the status register and in the mask register. MpuStart clears only
// the receive bit of the mask, and MpuStop sets both.
constexpr UCHAR kIntMpuRx = 0x80;
constexpr UCHAR kIntMpuTx = 0x20;
constexpr UCHAR kIntMpuBoth = kIntMpuRx | kIntMpuTx;
// For example, a count of 14 lets the write go ahead, while a count of 15 or more makes
// MpuWriteByte stall and poll again, and makes MpuTxHasRoom answer FALSE.
constexpr UCHAR kTxFull = 15;  // the transmit FIFO takes a byte below this count

// KeQueryInterruptTime counts in 100 ns ticks, so 500,000 ticks make 50 ms. This bounds both
// MpuWriteByte's wait and DrainInput's loop.
constexpr ULONGLONG kMpuTimeout = 500'000;  // 50 ms in 100 ns units
// The pause between polls in MpuWriteByte. Against the 50 ms limit this allows about 5,000 polls,
// fewer once the register reads' own time is counted.
constexpr ULONG kStallMicroseconds = 10;

// Each register is one byte port at the base plus its offset.
UCHAR ReadMpu(PUCHAR base, UCHAR offset) { return READ_PORT_UCHAR(base + offset); }
void WriteMpu(PUCHAR base, UCHAR offset, UCHAR value) { WRITE_PORT_UCHAR(base + offset, value); }

// One slot always stays unused, so that write == read can only mean empty. For example, read 0 and
// write 127 is full by the second test, read 5 and write 4 is full by the first, and 127 bytes is
// the most the ring holds.
bool RingFull(ULONG write, ULONG read) { return write + 1 == read || write == read + kUartRingSize - 1; }

// Gives MpuFifoSetup the routine signature so that Synchronized can run it under the interrupt
// lock. The context must be the miniport.
NTSTATUS FifoSetupRoutine(PINTERRUPTSYNC, PVOID context) {
    static_cast<CUartMiniport*>(context)->MpuFifoSetup();
    return STATUS_SUCCESS;
}

}  // namespace

// The class id is ignored. The caller gets the IMiniportDMus pointer carrying the one reference
// added here, and nothing is written when unknown is null.
NTSTATUS CreateUartMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outer, POOL_TYPE poolType) {
    if (!unknown) return STATUS_INVALID_PARAMETER;
    *unknown = nullptr;
    // The placement new takes the caller's pool type and the tag, and yields null when the
    // allocation fails.
    auto* miniport = new (poolType, kMiniportTag) CUartMiniport(outer);
    if (!miniport) return STATUS_INSUFFICIENT_RESOURCES;
    miniport->NonDelegatingAddRef();
    *unknown = static_cast<IMiniportDMus*>(miniport);
    return STATUS_SUCCESS;
}

// IUnknown, IMiniport and IMiniportDMus all get the same IMiniportDMus pointer with a reference
// added. Any other id goes to CUnknown.
NTSTATUS CUartMiniport::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportDMus) {
        *out = static_cast<IMiniportDMus*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// The descriptor is static data in uart_tables, so the caller gets a pointer to it with no
// reference count involved.
NTSTATUS CUartMiniport::GetDescription(PPCFILTER_DESCRIPTOR* description) {
    *description = const_cast<PPCFILTER_DESCRIPTOR>(&uart_tables::MiniportFilterDescriptor);
    return STATUS_SUCCESS;
}

// The interrupt sync is released first, so MpuIsr, which uses m_pPort and m_pServiceGroup, stops
// running before those references go. Each pointer is nulled, so a later call, such as the
// destructor's after a failed UartInit, releases nothing twice.
void CUartMiniport::ReleaseAll() {
    if (m_pInterruptSync) {
        m_pInterruptSync->Disconnect();
        m_pInterruptSync->Release();
        m_pInterruptSync = nullptr;
    }
    if (m_pServiceGroup) {
        m_pServiceGroup->Release();
        m_pServiceGroup = nullptr;
    }
    if (m_pMasterClock) {
        m_pMasterClock->Release();
        m_pMasterClock = nullptr;
    }
    if (m_pPort) {
        m_pPort->Release();
        m_pPort = nullptr;
    }
}

// While the base is set, the MPU is stopped and its FIFOs are set up under the still-connected
// interrupt lock. Then the interrupt is disconnected, MpuStop runs once more without it, and
// ReleaseAll drops the remaining references.
CUartMiniport::~CUartMiniport() {
    if (m_pMpuBase) {
        MpuStop();
        // Going through Synchronized keeps these register writes from interleaving with MpuIsr on
        // the connected interrupt.
        Synchronized(FifoSetupRoutine, this);
    }
    if (m_pInterruptSync) {
        m_pInterruptSync->Disconnect();
        m_pInterruptSync->Release();
        m_pInterruptSync = nullptr;
    }
    if (m_pMpuBase) MpuStop();
    ReleaseAll();
}

// Steps in order: take the port reference, reset the ring and counts, create the service group,
// check the resources and set the MPU base, connect the interrupt, set up the FIFOs, and start the
// MPU. Any failure goes to the unwind block at the end.
NTSTATUS CUartMiniport::UartInit(PUNKNOWN, PRESOURCELIST resources, PPORTDMUS port, PSERVICEGROUP* serviceGroup) {
    // The out parameter is cleared first, so every early return leaves it null.
    if (serviceGroup) *serviceGroup = nullptr;
    if (!resources || !port || !serviceGroup) return STATUS_DEVICE_CONFIGURATION_ERROR;
    m_pPort = port;
    m_pPort->AddRef();
    std::memset(m_InputRing, 0, sizeof m_InputRing);
    m_InputWrite = m_InputRead = 0;
    m_CaptureState = KSSTATE_STOP;
    m_NumRenderStreams = m_NumCaptureStreams = 0;
    // With no interrupt in the list, Synchronized calls routines directly and no MpuIsr runs.
    // Input is then drained only inside MpuSyncWrite.
    m_UseInterrupt = resources->NumberOfInterrupts() ? TRUE : FALSE;

    // m_pServiceGroup owns one reference, and a second reference is added for the caller's out
    // parameter. Both MpuIsr and MpuSyncWrite later Notify the port with this group.
    NTSTATUS status = PcNewServiceGroup(&m_pServiceGroup, nullptr);
    if (NT_SUCCESS(status)) {
        *serviceGroup = m_pServiceGroup;
        m_pServiceGroup->AddRef();
        m_pPort->RegisterServiceGroup(m_pServiceGroup);
    }
    // The resources are checked and the MPU base is set before the interrupt is connected: a
    // routine that ran on the shared line before would read the registers at base 0.
    if (NT_SUCCESS(status)) {
        // The list must hold exactly two ports, at most one interrupt and no DMA. Only the first
        // port's start becomes the MPU base, and the second port is not used here.
        PCM_PARTIAL_RESOURCE_DESCRIPTOR port0 = resources->FindTranslatedPort(0);
        if (resources->NumberOfPorts() != 2 || resources->NumberOfInterrupts() > 1 || resources->NumberOfDmas() != 0 ||
            !port0 || port0->u.Port.Length == 0)
            status = STATUS_DEVICE_CONFIGURATION_ERROR;
        else
            m_pMpuBase = reinterpret_cast<PUCHAR>(ULONG_PTR(port0->u.Port.Start.QuadPart));
    }
    // MpuIsr is registered with this miniport as its context before Connect, so the routine never
    // runs without its context.
    if (NT_SUCCESS(status) && m_UseInterrupt) {
        status = PcNewInterruptSync(&m_pInterruptSync, nullptr, resources, 0, InterruptSyncModeNormal);
        if (NT_SUCCESS(status)) status = m_pInterruptSync->RegisterServiceRoutine(MpuIsr, this, TRUE);
        if (NT_SUCCESS(status)) status = m_pInterruptSync->Connect();
    }
    if (NT_SUCCESS(status)) {
        // The FIFO setup runs under the new lock, and MpuStart's status becomes the result of the
        // whole call.
        Synchronized(FifoSetupRoutine, this);
        status = MpuStart();
    }
    // The base is cleared so the destructor skips MpuStop. The reference handed to the caller is
    // dropped because the caller now sees null, and ReleaseAll then drops the port, the group and
    // the interrupt sync.
    if (!NT_SUCCESS(status)) {
        m_pMpuBase = nullptr;
        *serviceGroup = nullptr;
        if (m_pServiceGroup) m_pServiceGroup->Release();  // the reference handed out
        ReleaseAll();
    }
    return status;
}

// Takes the lock only when the interrupt is in use and its sync object exists; otherwise it calls
// the routine directly with a null sync. It returns whatever status the chosen path gives.
NTSTATUS CUartMiniport::Synchronized(PINTERRUPTSYNCROUTINE routine, PVOID context) {
    if (m_UseInterrupt && m_pInterruptSync) return m_pInterruptSync->CallSynchronizedRoutine(routine, context);
    return routine(nullptr, context);
}

// Two writes to the FIFO control register, in this order. They run under the lock through
// FifoSetupRoutine, and directly from MpuStart.
void CUartMiniport::MpuFifoSetup() {
    WriteMpu(m_pMpuBase, kMpuFifoControl, 0x21);
    WriteMpu(m_pMpuBase, kMpuFifoControl, 0x0F);
}

// Reads the mask, writes both bits to the status register, and clears the mask's receive bit only
// if it is set, leaving its other bits. It then sets up the FIFOs, and the status of the final
// command write is the result.
NTSTATUS CUartMiniport::MpuStart() {
    const UCHAR mask = ReadMpu(m_pMpuBase, kMpuIntMask);
    WriteMpu(m_pMpuBase, kMpuIntStatus, kIntMpuBoth);
    if (mask & kIntMpuRx) WriteMpu(m_pMpuBase, kMpuIntMask, UCHAR(mask & ~kIntMpuRx));
    MpuFifoSetup();
    return MpuWriteByte(m_pMpuBase, kMpuCommand, 0x01);
}

// The command goes first; if it times out, the call returns that error with the mask and status
// untouched. Otherwise both mask bits are set, written only when one of them is clear, and both
// are written to the status register.
NTSTATUS CUartMiniport::MpuStop() {
    const NTSTATUS status = MpuWriteByte(m_pMpuBase, kMpuCommand, 0x00);
    if (!NT_SUCCESS(status)) return status;
    const UCHAR mask = ReadMpu(m_pMpuBase, kMpuIntMask);
    if ((mask & kIntMpuBoth) != kIntMpuBoth) WriteMpu(m_pMpuBase, kMpuIntMask, UCHAR(mask | kIntMpuBoth));
    WriteMpu(m_pMpuBase, kMpuIntStatus, kIntMpuBoth);
    return STATUS_SUCCESS;
}

// Static, so streams and routines can call it with just a base. The offset may be any register,
// not only the data register. It returns STATUS_IO_DEVICE_ERROR for a null base, or when the count
// stays at kTxFull or above for 50 ms.
NTSTATUS CUartMiniport::MpuWriteByte(PUCHAR base, UCHAR offset, UCHAR value) {
    if (!base) return STATUS_IO_DEVICE_ERROR;
    const ULONGLONG start = KeQueryInterruptTime();
    do {
        if (ReadMpu(base, kMpuTxCount) < kTxFull) {
            WriteMpu(base, offset, value);
            return STATUS_SUCCESS;
        }
        KeStallExecutionProcessor(kStallMicroseconds);
    } while (PcGetTimeInterval(start) < kMpuTimeout);
    return STATUS_IO_DEVICE_ERROR;
}

// Reads the count at most twice without waiting, and answers TRUE as soon as one read is below
// kTxFull.
BOOLEAN CUartMiniport::MpuTxHasRoom(PUCHAR base) {
    for (int i = 0; i < 2; ++i)
        if (ReadMpu(base, kMpuTxCount) < kTxFull) return TRUE;
    return FALSE;
}

// Every received byte is read off the FIFO, for up to 50 ms. A byte is kept only while capture is
// running, a capture stream exists and the ring has room; all others are dropped. Callers run it
// under the lock, from MpuIsr and MpuSyncWrite.
BOOLEAN CUartMiniport::DrainInput() {
    BOOLEAN stored = FALSE;
    const ULONGLONG start = KeQueryInterruptTime();
    while (ReadMpu(m_pMpuBase, kMpuRxCount) != 0 && PcGetTimeInterval(start) < kMpuTimeout) {
        const UCHAR byte = ReadMpu(m_pMpuBase, kMpuData);
        if (m_CaptureState != KSSTATE_RUN || m_NumCaptureStreams == 0 || RingFull(m_InputWrite, m_InputRead)) continue;
        // Zero means no stamp is set. The first kept byte after a clear takes the master clock
        // time, and with no clock the stamp stays zero.
        if (m_InputTimeStamp == 0 && m_pMasterClock) {
            REFERENCE_TIME now = 0;
            m_pMasterClock->GetTime(&now);
            m_InputTimeStamp = ULONGLONG(now);
        }
        m_InputRing[m_InputWrite] = byte;
        // The index wraps, so 127 becomes 0.
        m_InputWrite = (m_InputWrite + 1) % kUartRingSize;
        stored = TRUE;
    }
    return stored;
}

// Returns STATUS_UNSUCCESSFUL when the status lacks the receive bit. That happens before anything
// is written, so a status without it stays unacknowledged here.
NTSTATUS CUartMiniport::MpuIsr(PINTERRUPTSYNC, PVOID context) {
    auto* self = static_cast<CUartMiniport*>(context);
    if (!(ReadMpu(self->m_pMpuBase, kMpuIntStatus) & kIntMpuRx)) return STATUS_UNSUCCESSFUL;
    WriteMpu(self->m_pMpuBase, kMpuIntStatus, kIntMpuBoth);
    // Both bits have already been written to the status register, but with an empty receive count
    // or no port reference the FIFO is left unread.
    if (ReadMpu(self->m_pMpuBase, kMpuRxCount) == 0 || !self->m_pPort) return STATUS_UNSUCCESSFUL;
    // The port is told also when the ring was full and this byte was dropped: bytes that found no
    // event at the last pull wait in the ring, and only a pull frees room for the next.
    if (self->DrainInput() || self->RingCount()) self->m_pPort->Notify(self->m_pServiceGroup);
    return STATUS_SUCCESS;
}

namespace {
// MpuSyncWrite's routine takes one context pointer, so its inputs and its results (written and
// status) travel in this block.
struct SyncWrite {
    CUartMiniport* miniport;
    const BYTE* data;
    ULONG count;
    ULONG written;
    NTSTATUS status;
};
}  // namespace

// Under the lock, the routine drains input, writes bytes, drains again, and notifies the port if
// any byte was kept. Written may end below count with a success status when the FIFO check fails.
// The caller then retries the rest later.
NTSTATUS CUartMiniport::MpuSyncWrite(const BYTE* data, ULONG count, PULONG written) {
    SyncWrite w{this, data, count, 0, STATUS_SUCCESS};
    Synchronized(
        [](PINTERRUPTSYNC, PVOID context) -> NTSTATUS {
            auto* w = static_cast<SyncWrite*>(context);
            CUartMiniport* m = w->miniport;
            BOOLEAN stored = m->DrainInput();
            while (w->written < w->count) {
                // The count is read again only every third byte: a MIDI message fits between looks.
                if (w->written % 3 == 0 && !MpuTxHasRoom(m->m_pMpuBase)) break;
                // MpuWriteByte still polls before each byte, so a FIFO that fills between the
                // looks makes it wait up to 50 ms rather than break out.
                w->status = MpuWriteByte(m->m_pMpuBase, kMpuData, w->data[w->written]);
                // After a failed byte, written counts only the bytes before it, and that failure
                // is what MpuSyncWrite returns.
                if (!NT_SUCCESS(w->status)) break;
                ++w->written;
            }
            stored |= m->DrainInput();
            if (stored && m->m_pPort) m->m_pPort->Notify(m->m_pServiceGroup);
            return STATUS_SUCCESS;
        },
        &w);
    *written = w.written;
    // The count is reported even when a write failed, so the caller can move past the bytes that
    // were sent.
    return w.status;
}

// With no capture stream open, both indices are reset and any buffered bytes are dropped. With a
// capture stream open it does nothing.
void CUartMiniport::UartService() {
    if (m_NumCaptureStreams == 0) m_InputWrite = m_InputRead = 0;
}

// For example, write 3 and read 125 gives (3 + 128 - 125) % 128 = 6 bytes.
ULONG CUartMiniport::RingCount() const { return (m_InputWrite + kUartRingSize - m_InputRead) % kUartRingSize; }

namespace {
// Carries TakeInput's buffer and limit into the locked routine, and brings the count taken and the
// stamp back out.
struct TakeInputCall {
    CUartMiniport* miniport;
    PBYTE data;
    ULONG count;
    ULONG taken;
    ULONGLONG stamp;
};
}  // namespace

// Copies bytes from the read index until count is reached or the ring is empty. The stamp is
// copied in every case but cleared only once the ring empties, so leftover bytes keep the stamp of
// the first byte kept. It returns zero on an empty ring.
ULONG CUartMiniport::TakeInput(PBYTE data, ULONG count, ULONGLONG* timeStamp) {
    TakeInputCall call{this, data, count, 0, 0};
    Synchronized(
        [](PINTERRUPTSYNC, PVOID context) -> NTSTATUS {
            auto* c = static_cast<TakeInputCall*>(context);
            CUartMiniport* m = c->miniport;
            while (c->taken < c->count && m->m_InputRead != m->m_InputWrite) {
                c->data[c->taken++] = m->m_InputRing[m->m_InputRead];
                m->m_InputRead = (m->m_InputRead + 1) % kUartRingSize;
            }
            c->stamp = m->m_InputTimeStamp;
            if (m->m_InputRead == m->m_InputWrite) m->m_InputTimeStamp = 0;
            return STATUS_SUCCESS;
        },
        &call);
    *timeStamp = call.stamp;
    return call.taken;
}

// Only a move to STOP touches the ring: the indices and stamp are cleared under the lock, so no
// interrupt runs in between. Since DrainInput keeps bytes only in RUN, any other state just stops
// input from being kept.
void CUartMiniport::SetCaptureState(KSSTATE state) {
    m_CaptureState = state;
    if (state == KSSTATE_STOP)
        Synchronized(
            [](PINTERRUPTSYNC, PVOID context) -> NTSTATUS {
                auto* m = static_cast<CUartMiniport*>(context);
                m->m_InputWrite = m->m_InputRead = 0;
                m->m_InputTimeStamp = 0;
                return STATUS_SUCCESS;
            },
            this);
}

// Called by a stream's destructor only for streams that passed Init, which matches the counting up
// in UartNewStream.
void CUartMiniport::StreamGone(BOOLEAN capture) {
    // Counted down only as far as streams were counted up.
    if (capture) {
        if (m_NumCaptureStreams) --m_NumCaptureStreams;
    } else if (m_NumRenderStreams) {
        --m_NumRenderStreams;
    }
}

// Accepts one capture stream and up to two render streams. Any other type, or a request over these
// limits, gets STATUS_INVALID_DEVICE_REQUEST after the out parameters are cleared.
NTSTATUS CUartMiniport::UartNewStream(PMXF* mxf, PUNKNOWN outer, POOL_TYPE poolType, ULONG, DMUS_STREAM_TYPE type,
                                      PKSDATAFORMAT, PSERVICEGROUP* serviceGroup, PALLOCATORMXF allocator,
                                      PMASTERCLOCK clock, PULONGLONG prefetch) {
    if (prefetch) *prefetch = 0;
    if (mxf) *mxf = nullptr;
    if (serviceGroup) *serviceGroup = nullptr;
    if (!mxf || !serviceGroup) return STATUS_INVALID_PARAMETER;
    const bool capture = type == DMUS_STREAM_MIDI_CAPTURE && m_NumCaptureStreams == 0;
    const bool render = type == DMUS_STREAM_MIDI_RENDER && m_NumRenderStreams < 2;
    if (!capture && !render) return STATUS_INVALID_DEVICE_REQUEST;

    auto* stream = new (poolType, PoolTag("PcNw")) CUartStream(outer);
    if (!stream) return STATUS_INSUFFICIENT_RESOURCES;
    stream->NonDelegatingAddRef();
    // The clock is held with a reference: the interrupt routine reads it after the call returns.
    if (clock) clock->AddRef();
    // The new clock's reference is added before the old one is released, so passing the same clock
    // again keeps it alive. A null clock clears the field, and each stream created replaces the
    // clock.
    if (m_pMasterClock) m_pMasterClock->Release();
    m_pMasterClock = clock;
    // If Init fails, the stream's destructor releases the miniport reference Init took. m_Counted
    // is still FALSE then, so the stream counts stay unchanged.
    const NTSTATUS status = stream->Init(this, m_pMpuBase, capture ? TRUE : FALSE, allocator);
    if (!NT_SUCCESS(status)) {
        stream->Release();
        return status;
    }
    // Counts go up only after Init succeeds. A capture stream gets the service group with one
    // added reference for the caller, and a render stream gets null.
    if (capture) {
        ++m_NumCaptureStreams;
        *serviceGroup = m_pServiceGroup;
        if (m_pServiceGroup) m_pServiceGroup->AddRef();
    } else {
        ++m_NumRenderStreams;
    }
    *mxf = stream;
    return STATUS_SUCCESS;
}

// --- Synthesizer properties ---

namespace {
constexpr char16_t kDescriptionOut[] = u"DMusic MPU-401 Out 0x7821534";
constexpr char16_t kDescriptionIn[] = u"DMusic MPU-401 In 0x7821534";
}  // namespace

// For basic support the reply is GET for caps and channel groups, and SET for volume, boost,
// channel groups and voice priority. Port parameters and the latency clock report basic support
// only, and the reply needs room for a ULONG.
NTSTATUS SynthPropertyHandler(PPCPROPERTY_REQUEST request) {
    const ULONG id = request->PropertyItem->Id;
    if (request->Verb & KSPROPERTY_TYPE_BASICSUPPORT) {
        if (request->ValueSize < sizeof(ULONG)) {
            request->ValueSize = sizeof(ULONG);
            return STATUS_BUFFER_TOO_SMALL;
        }
        ULONG access = KSPROPERTY_TYPE_BASICSUPPORT;
        if (id == KSPROPERTY_SYNTH_CAPS || id == KSPROPERTY_SYNTH_CHANNELGROUPS) access |= KSPROPERTY_TYPE_GET;
        if (id == KSPROPERTY_SYNTH_VOLUME || id == KSPROPERTY_SYNTH_VOLUMEBOOST || id == KSPROPERTY_SYNTH_CHANNELGROUPS ||
            id == KSPROPERTY_SYNTH_VOICEPRIORITY)
            access |= KSPROPERTY_TYPE_SET;
        *static_cast<PULONG>(request->Value) = access;
        request->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    switch (id) {
    case KSPROPERTY_SYNTH_CAPS: {
        // The size is checked before the verb, so a SET with a small buffer gets
        // STATUS_BUFFER_TOO_SMALL rather than a refusal.
        if (request->ValueSize < sizeof(SYNTHCAPS)) {
            request->ValueSize = sizeof(SYNTHCAPS);
            return STATUS_BUFFER_TOO_SMALL;
        }
        if (request->Verb & KSPROPERTY_TYPE_SET) return STATUS_INVALID_DEVICE_REQUEST;
        auto* caps = static_cast<SYNTHCAPS*>(request->Value);
        std::memset(caps, 0, sizeof *caps);
        // Node 1 is the input synthesizer in the node table. Node 0, or any other node, gets the
        // output identity.
        const bool input = request->Node == 1;
        caps->Guid = input ? CLSID_MiniportDriverDMusUARTCapture : CLSID_MiniportDriverDMusUART;
        const char16_t* text = input ? kDescriptionIn : kDescriptionOut;
        // Copies until the terminator or one element short of the array, so the element left by
        // the memset always ends the string.
        for (ULONG i = 0; text[i] && i + 1 < std::size(caps->Description); ++i) caps->Description[i] = text[i];
        caps->dwFlags = SYNTH_PC_EXTERNAL;
        caps->dwMemorySize = 0;
        caps->dwMaxChannelGroups = 1;
        caps->dwMaxVoices = 0xFFFFFFFF;
        caps->dwMaxAudioChannels = 0xFFFFFFFF;
        caps->dwEffectFlags = 0;
        request->ValueSize = sizeof(SYNTHCAPS);
        return STATUS_SUCCESS;
    }
    case KSPROPERTY_SYNTH_PORTPARAMETERS: {
        // Here the verb is checked before the sizes, the reverse of the caps case.
        if (request->Verb & KSPROPERTY_TYPE_SET) return STATUS_INVALID_DEVICE_REQUEST;
        if (request->ValueSize < sizeof(SYNTH_PORTPARAMS) || request->InstanceSize < sizeof(SYNTH_PORTPARAMS)) {
            request->ValueSize = sizeof(SYNTH_PORTPARAMS);
            return STATUS_BUFFER_TOO_SMALL;
        }
        auto* params = static_cast<SYNTH_PORTPARAMS*>(request->Value);
        // The result starts from the caller's instance. For example, a request for 4 groups with
        // the channel-group bit set comes back as 1 group with the bit set, and a request without
        // the bit comes back with ValidParams 0 and 1 group.
        std::memcpy(params, request->Instance, sizeof *params);
        params->ValidParams &= SYNTH_PORTPARAMS_CHANNELGROUPS;
        if (!(params->ValidParams & SYNTH_PORTPARAMS_CHANNELGROUPS) || params->ChannelGroups != 1) params->ChannelGroups = 1;
        request->ValueSize = sizeof(SYNTH_PORTPARAMS);
        return STATUS_SUCCESS;
    }
    // The verb is not checked, so a set request also gets 1 written back and its own value is
    // ignored.
    case KSPROPERTY_SYNTH_CHANNELGROUPS:
        if (request->ValueSize < sizeof(ULONG)) {
            request->ValueSize = sizeof(ULONG);
            return STATUS_BUFFER_TOO_SMALL;
        }
        *static_cast<PULONG>(request->Value) = 1;
        request->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    // These ids return success without touching the value or its size.
    default:
        return STATUS_SUCCESS;  // volume, boost, voice priority and latency clock: nothing to do
    }
}
