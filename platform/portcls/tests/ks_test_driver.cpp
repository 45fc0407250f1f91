// The test driver of ks_test_driver.h: its descriptor, handlers, miniport and start-device.
#include "ks_test_driver.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace kstest {

namespace {

// The pool tag StartDevice allocates the miniport with.
constexpr ULONG kTag = PoolTag("KsTs");

// Guards g_log, because handlers on different threads can log at once and TakeRequests swaps the
// vector out under the same lock.
std::mutex g_logLock;
std::vector<LoggedRequest> g_log;
// The number of volume or mute sets currently between their increment and decrement in
// ValueHandler; it feeds g_MostHandlersAtOnce.
std::atomic<int> g_running{0};
// Indexed [r->Node][channel] by ValueHandler, which only nodes 0 and 1 reach because node 2 has no
// automation table; DriverEntry zeroes it.
LONG g_values[kNodeCount][2];  // per node and channel
// Read by GetDescription each time it is called; DriverEntry clears it and BrokenDriverEntry sets
// it afterwards.
bool g_broken = false;
// Set with a reference by Init's QueryInterface and released in the miniport's destructor, so it
// is null before Init and after destruction; both handlers check it before use.
PPORTEVENTS g_portEvents = nullptr;  // the port's, while the miniport lives

// Records every request, including those the handler then rejects; an instance shorter than a LONG
// leaves the channel at the 0x7FFFFFFF marker, and the lock is held only for the push_back.
void Log(const PCPROPERTY_REQUEST& r) {
    LONG channel = 0x7FFFFFFF;
    if (r.InstanceSize >= sizeof(LONG)) std::memcpy(&channel, r.Instance, sizeof channel);
    std::lock_guard lk(g_logLock);
    g_log.push_back({r.Node, r.Verb, r.PropertyItem->Id, r.InstanceSize, channel, r.ValueSize});
}

// Gets and sets one LONG per node and channel (0 or 1).
NTSTATUS ValueHandler(PPCPROPERTY_REQUEST r) {
    // Logging comes before any check, so TakeRequests also shows the rejected requests.
    Log(*r);
    // Basic support is answered before the instance is read, so it needs no channel; the reply is
    // the kVolumeBasicSupport marker, not a real range.
    if (r->Verb & KSPROPERTY_TYPE_BASICSUPPORT) {
        if (r->ValueSize < sizeof(ULONG)) return STATUS_BUFFER_TOO_SMALL;
        *static_cast<PULONG>(r->Value) = kVolumeBasicSupport;
        // Reports the bytes actually written: a caller offering 8 bytes gets ValueSize 4 back.
        r->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    // Get and set both need a channel in the instance and one LONG of value; anything shorter is
    // an invalid parameter, not a too-small buffer.
    if (r->InstanceSize < sizeof(LONG) || r->ValueSize < sizeof(LONG)) return STATUS_INVALID_PARAMETER;
    const LONG channel = *static_cast<const LONG*>(r->Instance);
    // Only the two columns of g_values are valid, so channel 2 or -1 is rejected before the array
    // is indexed.
    if (channel != 0 && channel != 1) return STATUS_INVALID_PARAMETER;
    LONG& stored = g_values[r->Node][channel];
    if (r->Verb & KSPROPERTY_TYPE_GET) {
        *static_cast<PLONG>(r->Value) = stored;
    } else {
        // Two requests inside the handler at once would show here: the wait lets another thread in.
        const int running = ++g_running;
        // Raises g_MostHandlersAtOnce to running when running is larger; a failed
        // compare_exchange_weak reloads most, and the loop ends once any thread has stored a value
        // at least as large. For example, most 1 and running 2 stores 2.
        int most = g_MostHandlersAtOnce.load();
        while (running > most && !g_MostHandlersAtOnce.compare_exchange_weak(most, running)) {}
        LARGE_INTEGER delay;
        // A negative interval is relative, in 100 ns units, so 10,000 waits 1 ms.
        delay.QuadPart = -kSlowVolumeSet100ns;
        KeDelayExecutionThread(KernelMode, FALSE, &delay);
        // The value is written only after the wait, so of two overlapping sets the one that
        // finishes later is kept.
        stored = *static_cast<const LONG*>(r->Value);
        // The count drops before the event is raised, so only the wait and the store count as
        // running.
        --g_running;
        // Whoever watches the node's control hears of the change.
        if (g_portEvents)
            g_portEvents->GenerateEventList(const_cast<GUID*>(&KSEVENTSETID_AudioControlChange), KSEVENT_CONTROL_CHANGE,
                                            FALSE, 0, TRUE, r->Node);
    }
    r->ValueSize = sizeof(LONG);
    return STATUS_SUCCESS;
}

// Answers only get, per its item flags, and gives the same not-host-CPU value for any node; a
// value buffer smaller than a LONG gets STATUS_BUFFER_TOO_SMALL.
NTSTATUS CpuResourcesHandler(PPCPROPERTY_REQUEST r) {
    Log(*r);
    if (r->ValueSize < sizeof(LONG)) return STATUS_BUFFER_TOO_SMALL;
    *static_cast<PLONG>(r->Value) = KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU;
    r->ValueSize = sizeof(LONG);
    return STATUS_SUCCESS;
}

// Node 0's table (volume).
const PCPROPERTY_ITEM kVolumeItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL,
     PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT, ValueHandler},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, PCPROPERTY_ITEM_FLAG_GET, CpuResourcesHandler},
};
// Node 1's table (mute), which has no basic-support flag.
const PCPROPERTY_ITEM kMuteItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET, ValueHandler},
};
// Keeps every control-change event it is given in the port's list.
NTSTATUS ControlChangeHandler(PPCEVENT_REQUEST r) {
    // An add is counted before g_portEvents is checked, so a refused add still shows in
    // g_EventAdds.
    if (r->Verb == PCEVENT_VERB_ADD) {
        ++g_EventAdds;
        if (!g_portEvents) return STATUS_INVALID_DEVICE_STATE;
        // The entry joins the port's list, where ValueHandler's GenerateEventList finds it by set,
        // id and node.
        g_portEvents->AddEventToEventList(r->EventEntry);
    } else if (r->Verb == PCEVENT_VERB_REMOVE) {
        // A remove is only counted; nothing is taken out of any list here.
        ++g_EventRemoves;
    }
    return STATUS_SUCCESS;
}

const PCEVENT_ITEM kMuteEvents[] = {
    {&KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, PCEVENT_ITEM_FLAG_ENABLE | PCEVENT_ITEM_FLAG_ONESHOT,
     ControlChangeHandler},
};
// Builds the automation tables that kNodes points to from the item arrays above.
DEFINE_PCAUTOMATION_TABLE_PROP(kVolumeTable, kVolumeItems);
DEFINE_PCAUTOMATION_TABLE_PROP_EVENT(kMuteTable, kMuteItems, kMuteEvents);

// The one analog audio range that every pin offers; its FormatSize is the size of the structure
// itself.
const KSDATARANGE kAnalogRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_SUBTYPE_ANALOG,
                                   KSDATAFORMAT_SPECIFIER_NONE}};
// The const_cast is needed because the pin descriptor's DataRanges field is not const.
const PKSDATARANGE kRanges[] = {const_cast<PKSDATARANGE>(&kAnalogRange)};

// Starts from a zeroed descriptor, so instance counts and the pin's automation table stay zero or
// null.
constexpr PCPIN_DESCRIPTOR Pin(KSPIN_DATAFLOW flow, const GUID* category, const GUID* name) {
    PCPIN_DESCRIPTOR pin{};
    pin.KsPinDescriptor.DataRangesCount = 1;
    pin.KsPinDescriptor.DataRanges = kRanges;
    pin.KsPinDescriptor.DataFlow = flow;
    pin.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_NONE;
    pin.KsPinDescriptor.Category = category;
    pin.KsPinDescriptor.Name = name;
    return pin;
}

// Pin indices 0 to 2 match the PCFILTER_NODE pin numbers in kConnections; the line pin has no
// name.
const PCPIN_DESCRIPTOR kPins[kPinCount] = {
    Pin(KSPIN_DATAFLOW_IN, &KSNODETYPE_CD_PLAYER, &KSAUDFNAME_CD_VOLUME),
    Pin(KSPIN_DATAFLOW_IN, &KSNODETYPE_LINE_CONNECTOR, nullptr),
    Pin(KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER, &KSAUDFNAME_MASTER_VOLUME),
};
// The order sets the node numbers kConnections uses: 0 volume, 1 mute, 2 sum.
const PCNODE_DESCRIPTOR kNodes[kNodeCount] = {
    {0, &kVolumeTable, &KSNODETYPE_VOLUME, &KSAUDFNAME_CD_VOLUME},
    {0, &kMuteTable, &KSNODETYPE_MUTE, nullptr},
    {0, nullptr, &KSNODETYPE_SUM, nullptr},
};
// Each entry is {FromNode, FromPin, ToNode, ToPin}, and PCFILTER_NODE stands for a filter pin:
// {PCFILTER_NODE, 0, 0, 1} runs filter pin 0 into pin 1 of node 0, and {1, 0, 2, 2} runs the mute
// output into sum input 2.
const PCCONNECTION_DESCRIPTOR kConnections[] = {
    {PCFILTER_NODE, 0, 0, 1}, {0, 0, 2, 1}, {PCFILTER_NODE, 1, 1, 1}, {1, 0, 2, 2}, {2, 0, PCFILTER_NODE, 2},
};
// Differs only in the fourth entry, {1, 0, 2, 1}, which sends the mute output into sum input 1,
// the input the volume already feeds.
const PCCONNECTION_DESCRIPTOR kBrokenConnections[] = {
    {PCFILTER_NODE, 0, 0, 1}, {0, 0, 2, 1}, {PCFILTER_NODE, 1, 1, 1}, {1, 0, 2, 1}, {2, 0, PCFILTER_NODE, 2},
};
// std::size of kConnections serves both arrays because they have the same length; the version, the
// filter's own automation table and the categories are left zero or null.
PCFILTER_DESCRIPTOR MakeFilter(bool broken) {
    return {0, nullptr, sizeof(PCPIN_DESCRIPTOR), kPinCount, kPins, sizeof(PCNODE_DESCRIPTOR), kNodeCount, kNodes,
            ULONG(std::size(kConnections)), broken ? kBrokenConnections : kConnections, 0, nullptr};
}
// These are built at static initialisation and outlive any miniport, because GetDescription hands
// out pointers to them.
PCFILTER_DESCRIPTOR g_filter = MakeFilter(false);
PCFILTER_DESCRIPTOR g_brokenFilter = MakeFilter(true);

class KsTestMiniport : public IMiniportTopology, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit KsTestMiniport(PUNKNOWN outer) : CUnknown(outer) {}
    ~KsTestMiniport() override {
        // The global is cleared before the release, so a handler that checks it afterwards sees
        // null rather than a released interface.
        if (g_portEvents) std::exchange(g_portEvents, nullptr)->Release();
        if (m_Port) m_Port->Release();
    }
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* description) override {
        *description = g_broken ? &g_brokenFilter : &g_filter;
        return STATUS_SUCCESS;
    }
    // Takes a reference to the port for m_Port, and another through QueryInterface for
    // g_portEvents; a failing QueryInterface is returned to the port's Init.
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN, PRESOURCELIST, PPORTTOPOLOGY port) override {
        m_Port = port;
        port->AddRef();
        return port->QueryInterface(IID_IPortEvents, reinterpret_cast<PVOID*>(&g_portEvents));
    }

private:
    PPORTTOPOLOGY m_Port = nullptr;
};

// IUnknown, IMiniport and IMiniportTopology all get the same pointer, with one AddRef; any other
// interface goes to CUnknown.
NTSTATUS KsTestMiniport::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportTopology) {
        *out = static_cast<IMiniportTopology*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// Makes a topology port, initialises it around a new miniport and registers it as "Topology"; this
// function's references to the port and miniport are dropped on every path once those steps are
// done.
NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources) {
    PPORT port = nullptr;
    NTSTATUS status = PcNewPort(&port, CLSID_PortTopology);
    if (!NT_SUCCESS(status)) return status;
    auto* miniport = new (NonPagedPool, kTag) KsTestMiniport(nullptr);
    if (!miniport) {
        port->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // This is the reference that unknown->Release below gives up after Init.
    miniport->NonDelegatingAddRef();
    PUNKNOWN unknown = static_cast<IMiniportTopology*>(miniport);
    status = port->Init(device, irp, unknown, nullptr, resources);
    // Registration is tried only if Init succeeded, so the status of the first failure is the one
    // returned.
    if (NT_SUCCESS(status)) status = PcRegisterSubdevice(device, u"Topology", port);
    unknown->Release();
    port->Release();
    return status;
}

// MaxObjects is 1 for the single "Topology" subdevice, and no device-extension space is added
// beyond PortCls's own.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) { return PcAddAdapterDevice(driver, pdo, StartDevice, 1, 0); }

}  // namespace

// These are outside the anonymous namespace because the header declares them extern for the tests.
std::atomic<int> g_MostHandlersAtOnce{0};
std::atomic<int> g_EventAdds{0};
std::atomic<int> g_EventRemoves{0};

// Takes and empties the log in one step under the lock, so a request is never returned twice or
// lost between two calls.
std::vector<LoggedRequest> TakeRequests() {
    std::lock_guard lk(g_logLock);
    return std::exchange(g_log, {});
}

// Resets every piece of shared state before PortCls gets the driver, so each load starts with an
// empty log, zero values and zero counters; TakeRequests is called only to empty the log.
NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
    g_broken = false;
    TakeRequests();
    std::memset(g_values, 0, sizeof g_values);
    g_MostHandlersAtOnce = 0;
    g_EventAdds = 0;
    g_EventRemoves = 0;
    return PcInitializeAdapterDriver(driver, path, AddDevice);
}

NTSTATUS BrokenDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
    const NTSTATUS status = DriverEntry(driver, path);
    // Set after DriverEntry, because DriverEntry clears it; it still takes effect, since the
    // descriptor is chosen when GetDescription runs.
    g_broken = true;
    return status;
}

}  // namespace kstest
