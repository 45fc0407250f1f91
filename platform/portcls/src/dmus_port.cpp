// The DirectMusic port: Init ties the miniport to the port and takes the service group it hands
// out; Notify runs a group's DPC, in which the port calls the miniport's Service and pulls the
// capture streams' events (PutMessage with no event makes a capture stream send what it holds
// to its sink). Pins are opened through OpenMidiPin (pf/dmus_client.h): the port makes the
// stream with an event allocator of its own for the pin and the port's master clock.
#include "dmus_port.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "adapter_device.h"
#include "pf/bugcheck.h"
#include "pf/dmus_client.h"

namespace pf::portcls {

namespace {

// Pool tag for the port objects that NewDMusPort allocates. kDMusTag tags everything a port makes
// for its pins: the clock, the allocators, the sinks and the allocator's slot block.
constexpr ULONG kPortTag = PoolTag("PcPt");
constexpr ULONG kDMusTag = PoolTag("PcDm");
// Each pin's allocator has this many events, whatever the stream asks for. Limit can only lower
// the number that may be out at once.
constexpr ULONG kEventsPerPin = 256;
constexpr USHORT kEventBufferSize = 240;  // bytes of one event's data beyond the inline 8

// Returned by DefaultCategories: audio, render and capture.
const GUID kDMusCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_RENDER, KSCATEGORY_CAPTURE};

// Events with a data buffer each. An event is only ever handed to one owner at a time; a second
// return, or the return of an event of another allocator, stops the machine.
class EventAllocator final : public IAllocatorMXF, public CUnknown {
public:
    // The slots are not made here. Allocate must succeed before GetMessage is used, which
    // Pin::Open ensures.
    EventAllocator() : CUnknown(nullptr) { KeInitializeSpinLock(&lock_); }
    // Every event handed out must have come back through PutMessage before the last reference
    // goes. Otherwise the count left out stops the machine.
    ~EventAllocator() override {
        if (inUse_) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "DirectMusic events not given back to their allocator", inUse_);
        if (slots_) ExFreePoolWithTag(slots_, kDMusTag);
    }
    // One nonpaged block of 256 slots. It is zeroed so that every slot's inUse flag starts false.
    bool Allocate() {
        slots_ = static_cast<Slot*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Slot) * kEventsPerPin, kDMusTag));
        if (!slots_) return false;
        std::memset(static_cast<void*>(slots_), 0, sizeof(Slot) * kEventsPerPin);
        return true;
    }
    DECLARE_STD_UNKNOWN()

    NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE) override { return STATUS_SUCCESS; }
    // The next pointer is read before Free, because a freed slot may be handed out and zeroed by
    // another caller's GetMessage at once. A package event first gives back its whole chain
    // recursively, then itself.
    NTSTATUS STDMETHODCALLTYPE PutMessage(PDMUS_KERNEL_EVENT list) override {
        RequireIrqlAtMost(DISPATCH_LEVEL, "IAllocatorMXF::PutMessage");
        while (list) {
            PDMUS_KERNEL_EVENT next = list->pNextEvt;
            if (PACKAGE_EVT(list) && list->uData.peventChain) PutMessage(list->uData.peventChain);
            Free(list);
            list = next;
        }
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE ConnectOutput(PMXF) override { return STATUS_NOT_IMPLEMENTED; }
    NTSTATUS STDMETHODCALLTYPE DisconnectOutput(PMXF) override { return STATUS_NOT_IMPLEMENTED; }
    // Scans round-robin from next_ for the first free slot and gives nothing once inUse_ reaches
    // limit_. The event comes back zeroed apart from cbStruct, so pNextEvt is null and usFlags is
    // 0.
    NTSTATUS STDMETHODCALLTYPE GetMessage(PDMUS_KERNEL_EVENT* event) override {
        RequireIrqlAtMost(DISPATCH_LEVEL, "IAllocatorMXF::GetMessage");
        if (!event) return STATUS_INVALID_PARAMETER;
        *event = nullptr;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        Slot* slot = nullptr;
        // With limit_ lowered to 4 and 4 events out, the scan is skipped and the caller gets
        // STATUS_INSUFFICIENT_RESOURCES until one returns.
        if (inUse_ < limit_)
            for (ULONG i = 0; i < kEventsPerPin && !slot; ++i)
                if (!slots_[(next_ + i) % kEventsPerPin].inUse) slot = &slots_[(next_ + i) % kEventsPerPin];
        if (slot) {
            // The search resumes after the slot just taken and wraps. Taking slot 255 sets next_
            // to 0; taking slot 3 sets it to 4.
            next_ = ULONG(slot - slots_ + 1) % kEventsPerPin;
            std::memset(&slot->event, 0, sizeof slot->event);
            slot->event.cbStruct = sizeof(DMUS_KERNEL_EVENT);
            slot->inUse = true;
            ++inUse_;
        }
        KeReleaseSpinLock(&lock_, irql);
        if (!slot) return STATUS_INSUFFICIENT_RESOURCES;
        *event = &slot->event;
        return STATUS_SUCCESS;
    }
    // BuildMessage splits a message into events of at most this many bytes.
    USHORT STDMETHODCALLTYPE GetBufferSize() override { return kEventBufferSize; }

    // The data buffer that belongs to one of this allocator's events.
    PBYTE BufferOf(PDMUS_KERNEL_EVENT event) { return SlotOf(event)->buffer; }
    // The count is read under the lock; Pin::EventsOut reports it.
    ULONG InUse() {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        const ULONG n = inUse_;
        KeReleaseSpinLock(&lock_, irql);
        return n;
    }
    // Clamped to 256. A limit below the number already out takes nothing back; it only refuses new
    // events until enough are returned.
    void Limit(ULONG count) { limit_ = count < kEventsPerPin ? count : kEventsPerPin; }

private:
    // The event is the first member, so a slot's address and its event's address are the same.
    struct Slot {
        DMUS_KERNEL_EVENT event;
        BYTE buffer[kEventBufferSize];
        bool inUse;
    };
    // The pointer must fall inside the block and start exactly on a slot. For base + 3 slots this
    // is slot 3; base + 3 slots + 8 stops the machine.
    Slot* SlotOf(PDMUS_KERNEL_EVENT event) {
        const auto at = reinterpret_cast<std::uintptr_t>(event);
        const auto base = reinterpret_cast<std::uintptr_t>(slots_);
        if (at < base || at >= base + sizeof(Slot) * kEventsPerPin || (at - base) % sizeof(Slot))
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "DirectMusic event given to an allocator it is not from", at);
        return reinterpret_cast<Slot*>(at);
    }
    // The flag is cleared under the lock. The bug check for a second return comes after the lock
    // is released.
    void Free(PDMUS_KERNEL_EVENT event) {
        Slot* slot = SlotOf(event);
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        const bool wasInUse = slot->inUse;
        slot->inUse = false;
        if (wasInUse) --inUse_;
        KeReleaseSpinLock(&lock_, irql);
        if (!wasInUse) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "DirectMusic event given back twice", ULONG_PTR(event));
    }

    KSPIN_LOCK lock_{};
    Slot* slots_ = nullptr;
    ULONG inUse_ = 0;
    // Slot index where GetMessage's next search begins.
    ULONG next_ = 0;
    // Most events that may be out at once; set by Limit.
    ULONG limit_ = kEventsPerPin;
};

// IUnknown, IMXF and IAllocatorMXF all get the same IAllocatorMXF pointer with one added
// reference. Anything else goes to the base.
NTSTATUS EventAllocator::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMXF || iid == IID_IAllocatorMXF) {
        *out = static_cast<IAllocatorMXF*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// The machine's interrupt time: the port's time base.
class MasterClock final : public IMasterClock, public CUnknown {
public:
    MasterClock() : CUnknown(nullptr) {}
    DECLARE_STD_UNKNOWN()
    NTSTATUS STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override {
        if (!time) return STATUS_INVALID_PARAMETER;
        *time = REFERENCE_TIME(KeQueryInterruptTime());
        return STATUS_SUCCESS;
    }
};

// Only IUnknown and IMasterClock are answered here; the rest goes to the base.
NTSTATUS MasterClock::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMasterClock) {
        *out = static_cast<IMasterClock*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Where a capture stream's events end: each is recorded for the client and given back.
class CaptureSink final : public IMXF, public CUnknown {
public:
    // The sink holds its own reference on the allocator, so events it receives can still be given
    // back while it lives.
    explicit CaptureSink(EventAllocator* allocator) : CUnknown(nullptr), allocator_(allocator) {
        KeInitializeSpinLock(&lock_);
        allocator_->AddRef();
    }
    ~CaptureSink() override { allocator_->Release(); }
    DECLARE_STD_UNKNOWN()

    NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE) override { return STATUS_SUCCESS; }
    // The sink takes ownership of what the stream sends. Records are made under the lock, and the
    // whole list goes back to the allocator after the lock is released. A null list records
    // nothing.
    NTSTATUS STDMETHODCALLTYPE PutMessage(PDMUS_KERNEL_EVENT list) override {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        Record(list);
        KeReleaseSpinLock(&lock_, irql);
        if (list) allocator_->PutMessage(list);
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE ConnectOutput(PMXF) override { return STATUS_NOT_IMPLEMENTED; }
    NTSTATUS STDMETHODCALLTYPE DisconnectOutput(PMXF) override { return STATUS_NOT_IMPLEMENTED; }

    // The records are moved out under the lock. clear leaves received_ empty and usable for the
    // next events.
    std::vector<MidiEventRecord> Take() {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        std::vector<MidiEventRecord> taken = std::move(received_);
        received_.clear();
        KeReleaseSpinLock(&lock_, irql);
        return taken;
    }

private:
    // A package event itself is not recorded; its chain is recorded in order in its place. Each
    // fragment of a split message becomes its own record, with its flags kept. Short events carry
    // their bytes inline in abData, longer ones through pbData.
    void Record(PDMUS_KERNEL_EVENT list) {
        for (; list; list = list->pNextEvt) {
            if (PACKAGE_EVT(list)) {
                Record(list->uData.peventChain);
                continue;
            }
            MidiEventRecord r;
            const BYTE* data = SHORT_EVT(list) ? list->uData.abData : list->uData.pbData;
            r.data.assign(data, data + list->cbEvent);
            r.time = list->ullPresTime100ns;
            r.flags = list->usFlags;
            r.channelGroup = list->usChannelGroup;
            received_.push_back(std::move(r));
        }
    }

    KSPIN_LOCK lock_{};
    EventAllocator* allocator_;
    std::vector<MidiEventRecord> received_;
};

// IUnknown and IMXF both give the IMXF pointer.
NTSTATUS CaptureSink::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMXF) {
        *out = static_cast<IMXF*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

class DMusPort;

// An open pin: the miniport's stream and what the port made for it.
class Pin final : public MidiPin {
public:
    // Nothing is acquired until Open.
    Pin(DMusPort* port, ULONG pinId, DMUS_STREAM_TYPE type) : port_(port), pinId_(pinId), type_(type) {}
    ~Pin() override;
    NTSTATUS Open(PKSDATAFORMAT format);

    NTSTATUS SetState(KSSTATE state) override;
    KSSTATE State() const override { return state_; }
    NTSTATUS Send(const std::vector<BYTE>& message, REFERENCE_TIME time) override;
    NTSTATUS SendPackage(const std::vector<std::vector<BYTE>>& messages, REFERENCE_TIME time) override;
    // A render pin has no sink and always returns an empty list.
    std::vector<MidiEventRecord> TakeReceived() override { return sink_ ? sink_->Take() : std::vector<MidiEventRecord>{}; }
    // Drops times and flags and concatenates the data. Records of 3 and 3 bytes give 6 bytes, in
    // arrival order.
    std::vector<BYTE> TakeReceivedBytes() override {
        std::vector<BYTE> bytes;
        for (const auto& r : TakeReceived()) bytes.insert(bytes.end(), r.data.begin(), r.data.end());
        return bytes;
    }
    // Zero before Open made an allocator.
    ULONG EventsOut() const override { return allocator_ ? allocator_->InUse() : 0; }
    void LimitEvents(ULONG count) override {
        if (allocator_) allocator_->Limit(count);
    }

    ULONG PinId() const { return pinId_; }
    bool Capture() const { return type_ == DMUS_STREAM_MIDI_CAPTURE; }
    PMXF Stream() const { return stream_; }

private:
    // A chain of events for one message; null when the allocator runs out (what it gave is back).
    PDMUS_KERNEL_EVENT BuildMessage(const std::vector<BYTE>& message, REFERENCE_TIME time, NTSTATUS* status);
    NTSTATUS PutAtDispatch(PDMUS_KERNEL_EVENT list);

    // From Open until the destructor, the pin holds a reference on the port.
    DMusPort* port_;
    ULONG pinId_;
    DMUS_STREAM_TYPE type_;
    KSSTATE state_ = KSSTATE_STOP;
    PMXF stream_ = nullptr;
    EventAllocator* allocator_ = nullptr;
    CaptureSink* sink_ = nullptr;
    // The service group the miniport returned from NewStream, with the reference the pin releases.
    PSERVICEGROUP group_ = nullptr;
    // Set once the pin is in the port's pins_, so the destructor removes only a pin that was
    // added.
    bool listed_ = false;
};

class DMusPort final : public IPortDMus, public IServiceSink, public PortBase {
public:
    // Allocate must follow construction before the port is used; NewDMusPort does this.
    DMusPort() : PortBase(CLSID_PortDMus) { KeInitializeSpinLock(&pinsLock_); }
    ~DMusPort() override {
        if (clock_) clock_->Release();
    }
    bool Allocate() {
        // One clock per port, passed to every stream the port's pins open.
        clock_ = new (NonPagedPool, kDMusTag) MasterClock();
        if (!clock_) return false;
        clock_->NonDelegatingAddRef();
        return true;
    }
    DECLARE_STD_UNKNOWN()
    PPORT AsPort() override { return static_cast<IPortDMus*>(this); }

    NTSTATUS STDMETHODCALLTYPE Init(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN miniport, PUNKNOWN adapter,
                                    PRESOURCELIST resources) override {
        return InitPort(deviceObject, irp, miniport, adapter, resources);
    }
    // The miniport calls this with its service group. The group's service then reaches
    // RequestService on each member sink.
    void STDMETHODCALLTYPE Notify(PSERVICEGROUP group) override {
        if (group) group->RequestService();
    }
    // Pin::Open calls this for each stream's group, so the stream's interrupts also drive the
    // port's service.
    void STDMETHODCALLTYPE RegisterServiceGroup(PSERVICEGROUP group) override {
        if (group) group->AddMember(static_cast<IServiceSink*>(this));
    }
    // The group's DPC: the miniport's Service, then the capture streams' events.
    void STDMETHODCALLTYPE RequestService() override {
        // A reference is taken for the length of the call. Once the port has let go of the
        // miniport, Service is skipped.
        if (PMINIPORTDMUS miniport = Miniport()) {
            miniport->Service();
            miniport->Release();
        }
        // The capture streams are gathered with a reference each under pinsLock_. They are called
        // after the lock is dropped, so a stream stays alive through its call even if its pin is
        // being closed.
        std::vector<PMXF> capture;
        KIRQL irql;
        KeAcquireSpinLock(&pinsLock_, &irql);
        for (Pin* pin : pins_)
            if (pin->Capture() && pin->Stream()) {
                pin->Stream()->AddRef();
                capture.push_back(pin->Stream());
            }
        KeReleaseSpinLock(&pinsLock_, irql);
        for (PMXF stream : capture) {
            // A null list makes a capture stream push the events it holds to its output, the pin's
            // CaptureSink.
            stream->PutMessage(nullptr);
            stream->Release();
        }
    }

    ULONG DefaultCategories(const GUID** categories) const override {
        *categories = kDMusCategories;
        return ULONG(std::size(kDMusCategories));
    }
    // The query's reference only lasts for Init. The service group the miniport hands back is
    // stored in serviceGroup_.
    NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) override {
        PMINIPORTDMUS specific = nullptr;
        NTSTATUS status = miniport->QueryInterface(IID_IMiniportDMus, reinterpret_cast<PVOID*>(&specific));
        if (!NT_SUCCESS(status)) return status;
        status = specific->Init(adapter, resources, static_cast<IPortDMus*>(this), &serviceGroup_);
        specific->Release();
        return status;
    }

    // The miniport's DirectMusic interface with a reference; null once the port let go of it.
    PMINIPORTDMUS Miniport() {
        PUNKNOWN unknown = MiniportUnknown();
        PMINIPORTDMUS specific = nullptr;
        if (unknown && !NT_SUCCESS(unknown->QueryInterface(IID_IMiniportDMus, reinterpret_cast<PVOID*>(&specific))))
            specific = nullptr;
        return specific;
    }
    PMASTERCLOCK Clock() { return clock_; }

    NTSTATUS OpenPin(ULONG pinId, REFGUID subFormat, std::unique_ptr<MidiPin>* out);
    // pins_ changes only under pinsLock_, the same lock RequestService and OpenInstances read it
    // under.
    void List(Pin* pin, bool listed) {
        KIRQL irql;
        KeAcquireSpinLock(&pinsLock_, &irql);
        if (listed) pins_.push_back(pin);
        else std::erase(pins_, pin);
        KeReleaseSpinLock(&pinsLock_, irql);
    }

private:
    // Counts the open pins of one pin id. OpenPin compares this with the descriptor's
    // MaxFilterInstanceCount.
    ULONG OpenInstances(ULONG pinId) {
        ULONG n = 0;
        KIRQL irql;
        KeAcquireSpinLock(&pinsLock_, &irql);
        for (Pin* pin : pins_) n += pin->PinId() == pinId;
        KeReleaseSpinLock(&pinsLock_, irql);
        return n;
    }

    MasterClock* clock_ = nullptr;
    KSPIN_LOCK pinsLock_{};
    std::vector<Pin*> pins_;
    KMUTEX openLock_{};
};

// IServiceSink is answered with its own base pointer. Interfaces not named here go to
// AnswerCommon.
NTSTATUS DMusPort::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IPort || iid == IID_IPortDMus) {
        *out = static_cast<IPortDMus*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    if (iid == IID_IServiceSink) {
        *out = static_cast<IServiceSink*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return AnswerCommon(iid, out);
}

// Descriptors lie PinSize bytes apart, which may exceed sizeof(PCPIN_DESCRIPTOR). With PinSize 96,
// pin 2 starts 192 bytes into Pins.
const PCPIN_DESCRIPTOR* PinAt(const PCFILTER_DESCRIPTOR& filter, ULONG pinId) {
    return reinterpret_cast<const PCPIN_DESCRIPTOR*>(reinterpret_cast<const BYTE*>(filter.Pins) +
                                                     std::size_t(pinId) * filter.PinSize);
}

// The checks run in this order: a filter exists, the id is in range, and the pin can communicate
// (not none or bridge). Then some data range must have the music major format and the asked
// subformat, and an instance must be free. The pin reaches the caller only on success. On failure
// the unique_ptr's destructor undoes whatever Open did.
NTSTATUS DMusPort::OpenPin(ULONG pinId, REFGUID subFormat, std::unique_ptr<MidiPin>* out) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "OpenMidiPin");
    const PCFILTER_DESCRIPTOR* filter = Filter();
    if (!filter) return STATUS_INVALID_DEVICE_STATE;
    if (pinId >= filter->PinCount) return STATUS_INVALID_PARAMETER;
    const PCPIN_DESCRIPTOR& pin = *PinAt(*filter, pinId);
    const KSPIN_DESCRIPTOR& ks = pin.KsPinDescriptor;
    if (ks.Communication == KSPIN_COMMUNICATION_NONE || ks.Communication == KSPIN_COMMUNICATION_BRIDGE)
        return STATUS_INVALID_DEVICE_REQUEST;
    bool matches = false;
    for (ULONG i = 0; i < ks.DataRangesCount; ++i)
        matches |= ks.DataRanges[i]->MajorFormat == KSDATAFORMAT_TYPE_MUSIC && ks.DataRanges[i]->SubFormat == subFormat;
    if (!matches) return STATUS_NO_MATCH;
    if (OpenInstances(pinId) >= pin.MaxFilterInstanceCount) return STATUS_DEVICE_BUSY;

    KSDATAFORMAT format{};
    format.FormatSize = sizeof(KSDATAFORMAT);
    format.MajorFormat = KSDATAFORMAT_TYPE_MUSIC;
    format.SubFormat = subFormat;
    format.Specifier = KSDATAFORMAT_SPECIFIER_NONE;
    // A pin whose data flows out of the filter is a capture stream; every other pin is a render
    // stream.
    auto opened = std::make_unique<Pin>(this, pinId, ks.DataFlow == KSPIN_DATAFLOW_OUT ? DMUS_STREAM_MIDI_CAPTURE
                                                                                        : DMUS_STREAM_MIDI_RENDER);
    const NTSTATUS status = opened->Open(&format);
    if (!NT_SUCCESS(status)) return status;
    *out = std::move(opened);
    return STATUS_SUCCESS;
}

// The port reference is taken first, so the destructor's release balances it even when a later
// step fails. Each failure returns with the partial state left for the destructor.
NTSTATUS Pin::Open(PKSDATAFORMAT format) {
    static_cast<PortBase*>(port_)->NonDelegatingAddRef();
    allocator_ = new (NonPagedPool, kDMusTag) EventAllocator();
    if (!allocator_) return STATUS_INSUFFICIENT_RESOURCES;
    allocator_->NonDelegatingAddRef();
    if (!allocator_->Allocate()) return STATUS_INSUFFICIENT_RESOURCES;
    PMINIPORTDMUS miniport = port_->Miniport();
    if (!miniport) return STATUS_INVALID_DEVICE_STATE;
    ULONGLONG prefetch = 0;
    // The stream gets the pin's allocator and the port's clock. It writes the stream and its
    // service group back. The prefetch offset is not used.
    NTSTATUS status = miniport->NewStream(&stream_, nullptr, NonPagedPool, pinId_, type_, format, &group_, allocator_,
                                          port_->Clock(), &prefetch);
    miniport->Release();
    if (!NT_SUCCESS(status)) {
        // The outputs are cleared so the destructor releases nothing a failed NewStream may have
        // written.
        stream_ = nullptr;
        group_ = nullptr;
        return status;
    }
    if (!stream_) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IMiniportDMus::NewStream succeeded without a stream");
    // Only a capture stream gets a sink, connected as its output.
    if (Capture()) {
        sink_ = new (NonPagedPool, kDMusTag) CaptureSink(allocator_);
        if (!sink_) return STATUS_INSUFFICIENT_RESOURCES;
        sink_->NonDelegatingAddRef();
        status = stream_->ConnectOutput(sink_);
        if (!NT_SUCCESS(status)) return status;
    }
    // Listing comes last, so RequestService only ever sees fully built pins.
    if (group_) port_->RegisterServiceGroup(group_);
    port_->List(this, true);
    listed_ = true;
    return STATUS_SUCCESS;
}

// Order matters. The stream is stopped and unlisted, then the sink is disconnected and queued DPCs
// are flushed before anything is released. The allocator goes after the stream and sink, which may
// still give events back to it. The port goes last.
Pin::~Pin() {
    if (stream_ && state_ != KSSTATE_STOP) SetState(KSSTATE_STOP);
    if (listed_) port_->List(this, false);
    if (stream_ && sink_) stream_->DisconnectOutput(sink_);
    // A service DPC that took the stream before it left the list finishes before the sink goes.
    KeFlushQueuedDpcs();
    if (stream_) stream_->Release();
    if (group_) group_->Release();
    if (sink_) sink_->Release();
    if (allocator_) allocator_->Release();
    static_cast<PortBase*>(port_)->NonDelegatingRelease();
}

// Steps one KS state at a time. STOP to RUN passes ACQUIRE and PAUSE, and RUN to STOP goes back
// the same way. A failing step leaves state_ at the last state reached.
NTSTATUS Pin::SetState(KSSTATE state) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "MidiPin::SetState");
    while (state_ != state) {
        const KSSTATE step = KSSTATE(state > state_ ? state_ + 1 : state_ - 1);
        const NTSTATUS status = stream_->SetState(step);
        if (!NT_SUCCESS(status)) return status;
        state_ = step;
    }
    return STATUS_SUCCESS;
}

// Splits the message into events of up to 240 bytes, all with channel group 1 and the same time.
// 500 bytes give events of 240, 240 and 20; the first two are flagged incomplete, the last
// complete. An empty message still yields one event with no data.
PDMUS_KERNEL_EVENT Pin::BuildMessage(const std::vector<BYTE>& message, REFERENCE_TIME time, NTSTATUS* status) {
    PDMUS_KERNEL_EVENT head = nullptr;
    PDMUS_KERNEL_EVENT* tail = &head;
    std::size_t at = 0;
    do {
        PDMUS_KERNEL_EVENT event = nullptr;
        *status = allocator_->GetMessage(&event);
        if (!NT_SUCCESS(*status)) {
            // Whatever was built so far goes back to the allocator as one list.
            if (head) allocator_->PutMessage(head);
            return nullptr;
        }
        const std::size_t n = std::min<std::size_t>(message.size() - at, allocator_->GetBufferSize());
        event->cbEvent = USHORT(n);
        event->usChannelGroup = 1;
        event->ullPresTime100ns = time;
        BYTE* data = event->uData.abData;
        // Data too long for the inline bytes points pbData at the slot's own buffer.
        if (!SHORT_EVT(event)) data = event->uData.pbData = allocator_->BufferOf(event);
        std::memcpy(data, message.data() + at, n);
        at += n;
        event->usFlags = at < message.size() ? DMUS_KEF_EVENT_INCOMPLETE : DMUS_KEF_EVENT_COMPLETE;
        *tail = event;
        tail = &event->pNextEvt;
    } while (at < message.size());
    return head;
}

// Hands the list to the stream, which now owns it, at DISPATCH_LEVEL. The caller's IRQL is
// restored afterwards.
NTSTATUS Pin::PutAtDispatch(PDMUS_KERNEL_EVENT list) {
    KIRQL irql;
    KeRaiseIrql(DISPATCH_LEVEL, &irql);
    const NTSTATUS status = stream_->PutMessage(list);
    KeLowerIrql(irql);
    return status;
}

// Render pins only. If the allocator runs out, its status is returned and nothing reaches the
// stream.
NTSTATUS Pin::Send(const std::vector<BYTE>& message, REFERENCE_TIME time) {
    if (Capture()) return STATUS_INVALID_DEVICE_REQUEST;
    NTSTATUS status;
    PDMUS_KERNEL_EVENT list = BuildMessage(message, time, &status);
    return list ? PutAtDispatch(list) : status;
}

// One package event carries, in peventChain, every message's chain linked end to end. Empty
// messages give a package with no chain.
NTSTATUS Pin::SendPackage(const std::vector<std::vector<BYTE>>& messages, REFERENCE_TIME time) {
    if (Capture()) return STATUS_INVALID_DEVICE_REQUEST;
    PDMUS_KERNEL_EVENT package = nullptr;
    NTSTATUS status = allocator_->GetMessage(&package);
    if (!NT_SUCCESS(status)) return status;
    package->usFlags = DMUS_KEF_PACKAGE_EVENT;
    package->usChannelGroup = 1;
    package->ullPresTime100ns = time;
    PDMUS_KERNEL_EVENT* tail = &package->uData.peventChain;
    for (const auto& message : messages) {
        PDMUS_KERNEL_EVENT chain = BuildMessage(message, time, &status);
        if (!chain) {
            // Giving back the package also gives back, recursively, the chains already linked
            // under it.
            allocator_->PutMessage(package);
            return status;
        }
        *tail = chain;
        while (*tail) tail = &(*tail)->pNextEvt;
    }
    return PutAtDispatch(package);
}

// Case is folded for A to Z only, and the lengths must match. "Wave" matches "wave" but not
// "Waves".
bool SameName(const std::u16string& a, const char16_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return i == a.size() && !b[i];
}

}  // namespace

// Null when either the pool allocation or the port's clock fails.
PortBase* NewDMusPort() {
    auto* port = new (NonPagedPool, kPortTag) DMusPort();
    if (port && !port->Allocate()) {
        delete port;
        return nullptr;
    }
    return port;
}

// The out pointer is reset first, so the caller holds nothing on failure. The first subdevice with
// the name decides; if its port is not a DirectMusic port, the request fails.
NTSTATUS OpenMidiPin(PDEVICE_OBJECT adapterDevice, const char16_t* subdevice, ULONG pinId, REFGUID subFormat,
                     std::unique_ptr<MidiPin>* pin) {
    if (!pin || !subdevice) return STATUS_INVALID_PARAMETER;
    pin->reset();
    AdapterDevice* adapter = FindAdapterDevice(adapterDevice);
    if (!adapter) return STATUS_INVALID_PARAMETER;
    for (const auto& entry : adapter->subdevices) {
        if (!SameName(entry.name, subdevice)) continue;
        auto* port = dynamic_cast<DMusPort*>(entry.port);
        if (!port) return STATUS_INVALID_DEVICE_REQUEST;
        return port->OpenPin(pinId, subFormat, pin);
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

// The same time base as MasterClock::GetTime.
REFERENCE_TIME MasterClockNow() { return REFERENCE_TIME(KeQueryInterruptTime()); }

}  // namespace pf::portcls

// Unsigned subtraction of an earlier interrupt time from the current one.
ULONGLONG PcGetTimeInterval(ULONGLONG since) { return KeQueryInterruptTime() - since; }
