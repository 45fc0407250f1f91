// The test driver of dmus_test_driver.h.
#include "dmus_test_driver.h"

#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace dmustest {

namespace {

// The pool tag of every object this driver allocates: the service group, each stream and the
// miniport.
constexpr ULONG kTag = PoolTag("DmTs");

// Guards g_rendered, g_states, g_captureBytes and the member list of the service group. It is a
// non-recursive std::mutex, so no path may lock it twice on one thread.
std::mutex g_lock;
// Events that render streams received, flattened and in arrival order, until TakeRendered drains
// them.
std::vector<LoggedEvent> g_rendered;
std::vector<KSSTATE> g_states;
// Bytes queued by InjectCaptureAndNotify. A capture stream's PutMessage consumes them from the
// front, so they leave in the order they were injected.
std::deque<BYTE> g_captureBytes;
// Atomic so that tests can read the count through ServiceCalls without taking g_lock.
std::atomic<ULONG> g_serviceCalls{0};
// Rewritten by every NewStream call, so it reflects only the most recently created stream.
std::atomic<bool> g_gotClock{false};
// Set by TestMiniport::Init and cleared by its destructor. InjectCaptureAndNotify uses both, so it
// needs a started miniport.
PPORTDMUS g_port = nullptr;
PSERVICEGROUP g_group = nullptr;

// A service group of the test's own: RequestService queues a DPC that calls every member.
class TestGroup final : public IServiceGroup, public CUnknown {
public:
    // The DPC's context is this group, which is how Run finds the member list.
    TestGroup() : CUnknown(nullptr) { KeInitializeDpc(&dpc_, Run, this); }
    ~TestGroup() override {
        // Dequeues a pending DPC and waits for any that is already running, so Run never copies
        // members_ after the sinks below are released.
        KeRemoveQueueDpc(&dpc_);
        KeFlushQueuedDpcs();
        // Balances the AddRef that AddMember took for each entry.
        for (PSERVICESINK sink : members_) sink->Release();
    }
    DECLARE_STD_UNKNOWN()
    void STDMETHODCALLTYPE RequestService() override { KeInsertQueueDpc(&dpc_, nullptr, nullptr); }
    // No duplicate check: a sink added twice is stored, serviced and released twice.
    NTSTATUS STDMETHODCALLTYPE AddMember(PSERVICESINK sink) override {
        sink->AddRef();
        std::lock_guard lk(g_lock);
        members_.push_back(sink);
        return STATUS_SUCCESS;
    }
    void STDMETHODCALLTYPE RemoveMember(PSERVICESINK) override {}
    void STDMETHODCALLTYPE SupportDelayedService() override {}
    void STDMETHODCALLTYPE RequestDelayedService(ULONGLONG) override {}
    void STDMETHODCALLTYPE CancelDelayedService() override {}

private:
    // Copies the list under g_lock and calls the sinks outside it. A sink that calls back into
    // AddMember would otherwise re-lock the non-recursive g_lock.
    static void Run(PKDPC, PVOID context, PVOID, PVOID) {
        std::vector<PSERVICESINK> members;
        {
            std::lock_guard lk(g_lock);
            members = static_cast<TestGroup*>(context)->members_;
        }
        for (PSERVICESINK sink : members) sink->RequestService();
    }
    KDPC dpc_{};
    std::vector<PSERVICESINK> members_;
};

// One IServiceGroup pointer answers IUnknown, IServiceSink and IServiceGroup. Every other
// interface is left to CUnknown.
NTSTATUS TestGroup::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IServiceSink || iid == IID_IServiceGroup) {
        *out = static_cast<IServiceGroup*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Caller holds g_lock. A package event is not logged itself; its chain is logged in its place,
// recursively. So a package of two 3-byte events followed by one short event yields three entries.
// Short events carry their bytes inline in abData, others through pbData, and cbEvent bytes are
// copied either way.
void Log(PDMUS_KERNEL_EVENT list) {
    for (; list; list = list->pNextEvt) {
        if (PACKAGE_EVT(list)) {
            Log(list->uData.peventChain);
            continue;
        }
        const BYTE* data = SHORT_EVT(list) ? list->uData.abData : list->uData.pbData;
        g_rendered.push_back({std::vector<BYTE>(data, data + list->cbEvent), list->usFlags, list->ullPresTime100ns});
    }
}

// One class serves render and capture, chosen by capture_. Render streams log events and hand them
// straight back to the allocator. Capture streams build events from the injected bytes and pass
// them to sink_.
class TestStream final : public IMXF, public CUnknown {
public:
    TestStream(bool capture, PALLOCATORMXF allocator, PMASTERCLOCK clock)
        : CUnknown(nullptr), capture_(capture), allocator_(allocator), sink_(allocator), clock_(clock) {
        // Both pointers are dereferenced here, so the port must supply an allocator and a clock.
        allocator_->AddRef();
        clock_->AddRef();
    }
    ~TestStream() override {
        clock_->Release();
        allocator_->Release();
    }
    DECLARE_STD_UNKNOWN()
    NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE state) override {
        std::lock_guard lk(g_lock);
        g_states.push_back(state);
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE PutMessage(PDMUS_KERNEL_EVENT list) override {
        // Refused below or above DISPATCH_LEVEL, which is the level the service DPC and
        // InjectCaptureAndNotify run at.
        if (KeGetCurrentIrql() != DISPATCH_LEVEL) return STATUS_INVALID_DEVICE_STATE;
        if (!capture_) {
            {
                std::lock_guard lk(g_lock);
                Log(list);
            }
            // The whole chain, packages included, returns to the allocator after logging and
            // outside the lock.
            allocator_->PutMessage(list);
            return STATUS_SUCCESS;
        }
        PDMUS_KERNEL_EVENT head = nullptr;
        // tail always points at the pNextEvt slot where the next event is linked, so events are
        // appended in order without walking the chain.
        PDMUS_KERNEL_EVENT* tail = &head;
        for (;;) {
            // The lock is taken once per event. The loop stops when the byte queue is empty or the
            // allocator has no event to give.
            std::lock_guard lk(g_lock);
            if (g_captureBytes.empty()) break;
            PDMUS_KERNEL_EVENT event = nullptr;
            if (!NT_SUCCESS(allocator_->GetMessage(&event))) break;
            // Fills the inline abData up to the size of a pointer, starting from the event's
            // cbEvent as it comes from the allocator. With empty events on a 64-bit build, 10
            // queued bytes become one event of 8 bytes and one of 2.
            while (event->cbEvent < sizeof(PBYTE) && !g_captureBytes.empty()) {
                event->uData.abData[event->cbEvent++] = g_captureBytes.front();
                g_captureBytes.pop_front();
            }
            clock_->GetTime(&event->ullPresTime100ns);
            event->usFlags = DMUS_KEF_EVENT_INCOMPLETE;
            event->usChannelGroup = 1;
            *tail = event;
            tail = &event->pNextEvt;
        }
        // When nothing was built, success is returned without calling the sink.
        return head ? sink_->PutMessage(head) : STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE ConnectOutput(PMXF sink) override {
        // Only capture streams have an output, and a null sink is refused.
        if (!capture_ || !sink) return STATUS_UNSUCCESSFUL;
        sink_ = sink;
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE DisconnectOutput(PMXF sink) override {
        // Only the sink that is currently connected can be disconnected. Routing then falls back
        // to the allocator.
        if (!capture_ || sink != sink_) return STATUS_UNSUCCESSFUL;
        sink_ = allocator_;
        return STATUS_SUCCESS;
    }

private:
    bool capture_;
    PALLOCATORMXF allocator_;
    PMXF sink_;
    PMASTERCLOCK clock_;
};

NTSTATUS TestStream::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMXF) {
        *out = static_cast<IMXF*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Stream pins accept both MIDI and DirectMusic formats; the bridge pin takes only MIDI_BUS.
const KSDATARANGE kMidiRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_MUSIC, KSDATAFORMAT_SUBTYPE_MIDI,
                                 KSDATAFORMAT_SPECIFIER_NONE}};
const KSDATARANGE kDMusRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_MUSIC,
                                 KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, KSDATAFORMAT_SPECIFIER_NONE}};
const KSDATARANGE kBusRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_MUSIC, KSDATAFORMAT_SUBTYPE_MIDI_BUS,
                                KSDATAFORMAT_SPECIFIER_NONE}};
const PKSDATARANGE kStreamRanges[] = {const_cast<PKSDATARANGE>(&kMidiRange), const_cast<PKSDATARANGE>(&kDMusRange)};
const PKSDATARANGE kBusRanges[] = {const_cast<PKSDATARANGE>(&kBusRange)};

// The same instance limit serves as both the global and the per-filter maximum. bus picks the
// one-entry range list instead of the two-entry one.
constexpr PCPIN_DESCRIPTOR Pin(ULONG instances, KSPIN_DATAFLOW flow, KSPIN_COMMUNICATION communication, bool bus) {
    PCPIN_DESCRIPTOR pin{};
    pin.MaxGlobalInstanceCount = pin.MaxFilterInstanceCount = instances;
    pin.KsPinDescriptor.DataRangesCount = bus ? 1 : 2;
    pin.KsPinDescriptor.DataRanges = bus ? kBusRanges : kStreamRanges;
    pin.KsPinDescriptor.DataFlow = flow;
    pin.KsPinDescriptor.Communication = communication;
    pin.KsPinDescriptor.Category = &KSCATEGORY_AUDIO;
    return pin;
}

// Pin 0 takes render streams, pin 1 gives capture, and pin 2 is a bridge with zero instances.
const PCPIN_DESCRIPTOR kPins[] = {
    Pin(1, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, false),
    Pin(1, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, false),
    Pin(0, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, true),
};
// Pin 0 feeds pin 2 directly; the filter has no nodes.
const PCCONNECTION_DESCRIPTOR kConnections[] = {{PCFILTER_NODE, 0, PCFILTER_NODE, 2}};
// No automation table, three pins, no nodes, one connection and no categories. It is not const
// because GetDescription hands out a non-const pointer.
PCFILTER_DESCRIPTOR g_filter = {0, nullptr, sizeof(PCPIN_DESCRIPTOR), ULONG(std::size(kPins)), kPins,
                                sizeof(PCNODE_DESCRIPTOR), 0, nullptr, ULONG(std::size(kConnections)), kConnections,
                                0, nullptr};

class TestMiniport final : public IMiniportDMus, public CUnknown {
public:
    TestMiniport() : CUnknown(nullptr) {}
    ~TestMiniport() override {
        // Clears each global before releasing the reference behind it.
        g_group = nullptr;
        if (group_) group_->Release();
        g_port = nullptr;
        if (port_) port_->Release();
    }
    DECLARE_STD_UNKNOWN()
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* description) override {
        *description = &g_filter;
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override {
        return STATUS_NOT_IMPLEMENTED;
    }
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN, PRESOURCELIST, PPORTDMUS port, PSERVICEGROUP* group) override {
        // The group starts with one reference, kept in group_.
        group_ = new (NonPagedPool, kTag) TestGroup();
        if (!group_) return STATUS_INSUFFICIENT_RESOURCES;
        group_->NonDelegatingAddRef();
        port_ = port;
        port_->AddRef();
        g_port = port;
        g_group = group_;
        *group = group_;
        group_->AddRef();
        return STATUS_SUCCESS;
    }
    // Counted so that tests can tell whether the port called the miniport's Service.
    void STDMETHODCALLTYPE Service() override { ++g_serviceCalls; }
    NTSTATUS STDMETHODCALLTYPE NewStream(PMXF* stream, PUNKNOWN, POOL_TYPE, ULONG, DMUS_STREAM_TYPE type, PKSDATAFORMAT,
                                         PSERVICEGROUP* group, PALLOCATORMXF allocator, PMASTERCLOCK clock,
                                         PULONGLONG prefetch) override {
        *prefetch = 0;
        *group = nullptr;
        g_gotClock = clock != nullptr;
        auto* s = new (NonPagedPool, kTag) TestStream(type == DMUS_STREAM_MIDI_CAPTURE, allocator, clock);
        if (!s) return STATUS_INSUFFICIENT_RESOURCES;
        s->NonDelegatingAddRef();
        *stream = s;
        // Only capture streams join the miniport's group, with a reference for the caller. Render
        // streams get no group.
        if (type == DMUS_STREAM_MIDI_CAPTURE) {
            *group = group_;
            group_->AddRef();
        }
        return STATUS_SUCCESS;
    }

private:
    TestGroup* group_ = nullptr;
    PPORTDMUS port_ = nullptr;
};

NTSTATUS TestMiniport::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportDMus) {
        *out = static_cast<IMiniportDMus*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources) {
    PPORT port = nullptr;
    // Any failure of PcNewPort returns before the miniport is created.
    NTSTATUS status = PcNewPort(&port, CLSID_PortDMus);
    if (!NT_SUCCESS(status)) return status;
    auto* miniport = new (NonPagedPool, kTag) TestMiniport();
    if (!miniport) {
        port->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The local reference is the only one until the port's Init runs.
    miniport->NonDelegatingAddRef();
    PUNKNOWN unknown = static_cast<IMiniportDMus*>(miniport);
    status = port->Init(device, irp, unknown, nullptr, resources);
    // Registration under the name "Uart" happens only when Init succeeded.
    if (NT_SUCCESS(status)) status = PcRegisterSubdevice(device, u"Uart", port);
    // Both local references are dropped whether or not Init and registration succeeded.
    unknown->Release();
    port->Release();
    return status;
}

// At most one subdevice, and no device extension.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) { return PcAddAdapterDevice(driver, pdo, StartDevice, 1, 0); }

}  // namespace

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
    // The logs and counters are reset, so each load starts from an empty record.
    TakeRendered();
    TakeStates();
    g_serviceCalls = 0;
    g_gotClock = false;
    return PcInitializeAdapterDriver(driver, path, AddDevice);
}

std::vector<LoggedEvent> TakeRendered() {
    std::lock_guard lk(g_lock);
    // Hands back the log and leaves an empty one in its place.
    return std::exchange(g_rendered, {});
}

std::vector<KSSTATE> TakeStates() {
    std::lock_guard lk(g_lock);
    return std::exchange(g_states, {});
}

ULONG ServiceCalls() { return g_serviceCalls; }
bool StreamGotMasterClock() { return g_gotClock; }

void InjectCaptureAndNotify(const std::vector<BYTE>& bytes) {
    {
        std::lock_guard lk(g_lock);
        // The lock is released before Notify, because the service path ends in PutMessage, which
        // takes g_lock itself.
        g_captureBytes.insert(g_captureBytes.end(), bytes.begin(), bytes.end());
    }
    KIRQL irql;
    // Raised to DISPATCH_LEVEL as an interrupt routine's DPC would be. Capture PutMessage refuses
    // any other level.
    KeRaiseIrql(DISPATCH_LEVEL, &irql);
    g_port->Notify(g_group);
    KeLowerIrql(irql);
}

}  // namespace dmustest
