// The MIDI UART miniport's streams: a render stream queues the events it gets and sends them to
// the MPU-401 as far as the transmit FIFO takes them, finishing from a 1 ms retry timer; the
// capture stream turns the input ring into events for its sink.
#include "uart_miniport.h"

namespace {
// A negative due time is relative in KeSetTimer: 10,000 ticks of 100 ns make 1 ms.
constexpr LONGLONG kRetryDelay = -10'000;  // 1 ms, relative
// The number of UartWrite calls in a row with no byte written before it reports a device error. At
// one retry per millisecond that is at least about 100 ms.
constexpr ULONG kMaxNoProgress = 100;
// Events of at most this many bytes keep their data inline in uData.abData, and larger ones point
// to it through uData.pbData. For example, that is 8 bytes where pointers are 8 bytes.
constexpr ULONG kInlineBytes = sizeof(PBYTE);
}  // namespace

NTSTATUS CUartStream::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMXF) {
        *out = static_cast<IMXF*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// The miniport reference is taken before the allocator check, so a failed Init still lets the
// destructor release it. m_Counted is set only on success, and the sink starts as the allocator.
NTSTATUS CUartStream::Init(CUartMiniport* miniport, PUCHAR mpuBase, BOOLEAN capture, PALLOCATORMXF allocator) {
    m_pMiniport = miniport;
    m_pMiniport->AddRef();
    m_pMpuBase = mpuBase;
    m_fCapture = capture;
    KeInitializeSpinLock(&m_QueueLock);
    KeInitializeDpc(&m_Dpc, TimerDpc, this);
    KeInitializeTimer(&m_Timer);
    if (!allocator) return STATUS_INVALID_PARAMETER;
    m_pAllocator = allocator;
    m_pAllocator->AddRef();
    m_pSink = m_pAllocator;
    m_Counted = TRUE;
    return STATUS_SUCCESS;
}

CUartStream::~CUartStream() {
    // A retry already running finishes before the queue goes.
    KeCancelTimer(&m_Timer);
    KeRemoveQueueDpc(&m_Dpc);
    KeFlushQueuedDpcs();
    // Whatever is still queued goes back to the allocator as one chain.
    if (m_pQueue && m_pAllocator) m_pAllocator->PutMessage(m_pQueue);
    m_pQueue = nullptr;
    if (m_pAllocator) m_pAllocator->Release();
    if (m_pMiniport) {
        if (m_Counted) m_pMiniport->StreamGone(m_fCapture);
        m_pMiniport->Release();
    }
}

// RUN arms the timer with a zero due time, so the DPC runs ConsumeEvents promptly. m_TimerArmed is
// not set here. A capture stream also passes every state on to the miniport.
NTSTATUS CUartStream::SetState(KSSTATE state) {
    if (state == KSSTATE_RUN) {
        LARGE_INTEGER now;
        now.QuadPart = 0;
        KeSetTimer(&m_Timer, now, &m_Dpc);
    }
    if (m_fCapture) m_pMiniport->SetCaptureState(state);
    return STATUS_SUCCESS;
}

// Only a capture stream takes a sink, and only while none is connected, that is, while the sink is
// still the allocator.
NTSTATUS CUartStream::ConnectOutput(PMXF sink) {
    if (!m_fCapture || !sink || m_pSink != m_pAllocator) return STATUS_UNSUCCESSFUL;
    m_pSink = sink;
    return STATUS_SUCCESS;
}

// A null sink disconnects whatever is connected. A different non-null sink is refused.
NTSTATUS CUartStream::DisconnectOutput(PMXF sink) {
    if (!m_fCapture || (sink && sink != m_pSink)) return STATUS_UNSUCCESSFUL;
    m_pSink = m_pAllocator;
    return STATUS_SUCCESS;
}

// For capture, the events argument is ignored and the ring is pulled instead. For render, the
// chain is appended under the lock and sent at once, unless a retry is pending; in that case the
// DPC sends it.
NTSTATUS CUartStream::PutMessage(PDMUS_KERNEL_EVENT events) {
    if (m_fCapture) {
        SourceEvtsToPort();
        return STATUS_SUCCESS;
    }
    if (!events) return STATUS_SUCCESS;
    KIRQL irql;
    KeAcquireSpinLock(&m_QueueLock, &irql);
    PDMUS_KERNEL_EVENT* tail = &m_pQueue;
    // An empty queue means no event is half sent, so the byte offset restarts.
    if (!m_pQueue) m_BytesSent = 0;
    while (*tail) tail = &(*tail)->pNextEvt;
    *tail = events;
    if (!m_TimerArmed) ConsumeEvents();
    KeReleaseSpinLock(&m_QueueLock, irql);
    return STATUS_SUCCESS;
}

// Runs at dispatch level, hence the spin lock calls for that level.
void CUartStream::TimerDpc(PKDPC, PVOID context, PVOID, PVOID) {
    auto* self = static_cast<CUartStream*>(context);
    KeAcquireSpinLockAtDpcLevel(&self->m_QueueLock);
    self->ConsumeEvents();
    KeReleaseSpinLockFromDpcLevel(&self->m_QueueLock);
}

// Runs with the queue lock held. Packages are replaced by their contents and handed back. A plain
// event is written from m_BytesSent onward; a partial write arms a 1 ms retry and leaves the event
// at the head, and a full write or a failure removes it.
void CUartStream::ConsumeEvents() {
    m_TimerArmed = FALSE;
    while (PDMUS_KERNEL_EVENT event = m_pQueue) {
        if (PACKAGE_EVT(event)) {
            // The package's events take its place in the queue, in order, ahead of what followed it.
            PDMUS_KERNEL_EVENT chain = event->uData.peventChain;
            PDMUS_KERNEL_EVENT rest = event->pNextEvt;
            if (chain) {
                PDMUS_KERNEL_EVENT last = chain;
                while (last->pNextEvt) last = last->pNextEvt;
                last->pNextEvt = rest;
                m_pQueue = chain;
            } else {
                m_pQueue = rest;
            }
            event->uData.peventChain = nullptr;
            event->cbEvent = 0;
            event->pNextEvt = nullptr;
            m_pAllocator->PutMessage(event);
            m_BytesSent = 0;
            continue;
        }
        // For example, cbEvent 12 with 9 bytes sent gives remaining 3, and the data starts at
        // pbData + 9. A size of zero, or an offset at or past it, gives 0 and the event is simply
        // removed.
        const ULONG remaining = m_BytesSent < event->cbEvent ? event->cbEvent - m_BytesSent : 0;
        const BYTE* data = (event->cbEvent <= kInlineBytes ? event->uData.abData : event->uData.pbData) + m_BytesSent;
        ULONG written = 0;
        const NTSTATUS status = remaining ? UartWrite(data, remaining, &written) : STATUS_SUCCESS;
        // Zero progress also lands here, because UartWrite reports success until its 100th try in
        // a row. Then its error drops the event.
        if (NT_SUCCESS(status) && written < remaining) {
            ++m_NumRetries;
            m_BytesSent += written;
            m_TimerArmed = TRUE;
            LARGE_INTEGER due;
            due.QuadPart = kRetryDelay;
            KeSetTimer(&m_Timer, due, &m_Dpc);
            return;
        }
        // Sent, or dropped after a failing write.
        m_pQueue = event->pNextEvt;
        event->pNextEvt = nullptr;
        m_pAllocator->PutMessage(event);
        m_BytesSent = 0;
        m_NumRetries = 0;
    }
}

NTSTATUS CUartStream::UartWrite(const BYTE* data, ULONG count, PULONG written) {
    *written = 0;
    if (m_fCapture) return STATUS_INVALID_DEVICE_REQUEST;
    if (!data || !count) return STATUS_SUCCESS;
    const NTSTATUS status = m_pMiniport->MpuSyncWrite(data, count, written);
    if (*written == 0) {
        if (++m_NoProgress >= kMaxNoProgress) {
            m_NoProgress = 0;
            return STATUS_IO_DEVICE_ERROR;
        }
        return STATUS_SUCCESS;
    }
    m_NoProgress = 0;
    // Any progress counts as success even if MpuSyncWrite failed partway, so the unsent rest is
    // retried from the timer.
    return NT_SUCCESS(status) || *written ? STATUS_SUCCESS : status;
}

// For example, with 10 bytes available and 8 inline bytes, two events are taken, room is 16 and up
// to 10 bytes are taken: the first event gets 8 bytes and the second 2. If the allocator runs dry,
// only room bytes are taken.
NTSTATUS CUartStream::SourceEvtsToPort() {
    const ULONG available = m_pMiniport->RingCount();
    if (available == 0) return STATUS_SUCCESS;
    // The events come first, outside the interrupt lock; the ring bytes and the time stamp are then
    // taken under it in one step.
    PDMUS_KERNEL_EVENT head = nullptr;
    PDMUS_KERNEL_EVENT* tail = &head;
    ULONG room = 0;
    NTSTATUS status = STATUS_SUCCESS;
    while (room < available) {
        PDMUS_KERNEL_EVENT event = nullptr;
        status = m_pAllocator->GetMessage(&event);
        if (!NT_SUCCESS(status) || !event) {
            status = STATUS_INSUFFICIENT_RESOURCES;
            break;
        }
        *tail = event;
        tail = &event->pNextEvt;
        room += kInlineBytes;
    }
    // Without a single event, no byte leaves the ring and the bytes wait for the next pull.
    if (!head) return status;
    BYTE bytes[kUartRingSize];
    ULONGLONG stamp = 0;
    const ULONG taken = m_pMiniport->TakeInput(bytes, room < available ? room : available, &stamp);
    m_SnapshotTimeStamp = stamp;
    ULONG at = 0;
    PDMUS_KERNEL_EVENT last = nullptr;
    for (PDMUS_KERNEL_EVENT event = head; event; event = event->pNextEvt) {
        const ULONG n = taken - at < kInlineBytes ? taken - at : kInlineBytes;
        for (ULONG i = 0; i < n; ++i) event->uData.abData[i] = bytes[at + i];
        at += n;
        event->cbEvent = USHORT(n);
        // All events from one pull carry the same stamp, the one TakeInput returned.
        event->ullPresTime100ns = REFERENCE_TIME(m_SnapshotTimeStamp);
        event->usFlags = DMUS_KEF_EVENT_INCOMPLETE;
        event->usChannelGroup = 1;
        if (n) last = event;
    }
    // Events left empty (the ring had fewer bytes than counted) go back.
    if (last && last->pNextEvt) {
        m_pAllocator->PutMessage(last->pNextEvt);
        last->pNextEvt = nullptr;
    }
    // When no byte was taken, every event goes back and the sink gets nothing.
    if (!last) {
        m_pAllocator->PutMessage(head);
        return status;
    }
    // The sink is the allocator itself until ConnectOutput sets another.
    m_pSink->PutMessage(head);
    return status;
}
