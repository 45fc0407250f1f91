// CTopologyMiniport: creation, Init with the edition's descriptor, and the property handlers of the
// volume, mute, multiplexer and CPU-resources items.
#include "topology_miniport.h"

#include "card_hardware.h"
#include "topology_tables.h"

using namespace topology;

namespace {

// A channel value accepted by the volume handler besides 0 and 1.
constexpr ULONG kMasterChannel = 0xFFFFFFFF;
// Highest DAC level index; SetVolume caps the rounded index here.
constexpr UCHAR kDacMaxLevel = 127;
// Highest ADC gain index; SetVolume caps the rounded index here.
constexpr UCHAR kAdcMaxGain = 31;

// Which hardware path a node uses; None marks a mute node with no control of its own.
enum class Control { None, Ac97, Dac, Adc };

// What a volume node sets and reads. Target: the AC'97 input, the DAC pair (stereo nodes) or
// selector (mono nodes), or the ADC gain slot.
struct VolumeNode {
    // A node id as the port passes it in request->Node.
    ULONG node;
    Control control;
    // For stereo DAC nodes, the pair that DacSelector widens into the selector of one channel.
    ULONG target;
    // A mono node takes only channel 0 in the handlers, and for DAC nodes its target is used as
    // the selector unchanged.
    bool mono;
};
// Nodes missing from this table are refused by GetVolume and SetVolume.
constexpr VolumeNode kVolumeNodes[] = {
    {0, Control::Ac97, 0, false},        {2, Control::Ac97, 2, false},        {4, Control::Ac97, 1, false},
    {6, Control::Ac97, 3, true},         {28, Control::Ac97, 4, false},       {9, Control::Dac, 0, false},
    {11, Control::Dac, 1, false},        {26, Control::Dac, 3, false},        {13, Control::Dac, 0x20001, true},
    {15, Control::Dac, 0x20002, true},   {17, Control::Dac, 0x40001, true},   {19, Control::Adc, 0, false},
    {20, Control::Adc, 2, false},        {21, Control::Adc, 1, false},        {22, Control::Adc, 3, true},
    {24, Control::Adc, 7, false},        {30, Control::Adc, 4, false},
};

// What a mute node reads and sets: the AC'97 input, or the DAC selectors of the get and the set.
// Control::None: the node has no mute of its own (reads as unmuted, sets change nothing).
struct MuteNode {
    ULONG node;
    Control control;
    // Used by GetMute; it may differ from setTarget for the same node (node 10 reads 1 but sets
    // 3).
    ULONG getTarget;
    ULONG setTarget;
    bool mono;
};
// A node found here with Control::None still answers get and set, reading as unmuted.
constexpr MuteNode kMuteNodes[] = {
    {1, Control::Ac97, 0, 0, false},           {3, Control::Ac97, 2, 2, false},
    {5, Control::Ac97, 1, 1, false},           {7, Control::Ac97, 3, 3, true},
    {29, Control::Ac97, 4, 4, false},          {10, Control::Dac, 1, 3, false},
    {12, Control::Dac, 0x10001, 0x10003, false}, {27, Control::Dac, 0x30001, 0x30003, false},
    {14, Control::Dac, 0x20001, 0x20001, true},  {16, Control::Dac, 0x20002, 0x20002, true},
    {18, Control::Dac, 0x40001, 0x40003, true},  {19, Control::None, 0, 0, false},
    {20, Control::None, 0, 0, false},          {22, Control::None, 0, 0, false},
    {23, Control::None, 0, 0, false},          {24, Control::None, 0, 0, false},
    {30, Control::None, 0, 0, false},
};

// The aux line of the Tessaly board: AC'97 inputs 1 and 5 share one register there. The aux volume
// and mute drive input 5 and keep input 1 equal, so that either stored input restores the same
// register after a restart.
constexpr ULONG kAuxVolumeNode = 4;
// The aux mute node; GetMute reads the Tessaly aux input there, and SetMute writes both inputs.
constexpr ULONG kAuxMuteNode = 5;
constexpr ULONG kTessalyAuxInput = 5;
constexpr ULONG kAuxInput = 1;

// Linear scan returning the first row for the node, or null when the table has none.
template <typename Row, std::size_t N>
const Row* Find(const Row (&rows)[N], ULONG node) {
    for (const Row& row : rows)
        if (row.node == node) return &row;
    return nullptr;
}

// Any control other than Ac97 or Dac, None included, maps to the ADC range.
const VolumeRange& RangeOf(Control control) {
    return control == Control::Ac97 ? kAc97Range : control == Control::Dac ? kDacRange : kAdcRange;
}

// Values outside the range are pinned to its ends, so the cache never holds an out-of-range value.
LONG Clamp(LONG value, const VolumeRange& range) {
    return value < range.minimum ? range.minimum : value > range.maximum ? range.maximum : value;
}

// The DAC selector of a stereo pair's channel: side 2 for the right channel, else side 1.
ULONG DacSelector(const VolumeNode& v, LONG channel) {
    if (v.mono) return v.target;
    // For a stereo pair with target 1: channel 0 gives 0x10001, channel 1 gives 0x10002. Any
    // channel other than 1 takes side 1.
    return (v.target << 16) | (channel == 1 ? 2u : 1u);
}

CTopologyMiniport* MiniportOf(PPCPROPERTY_REQUEST request) {
    // Relies on MajorTarget being this miniport's IMiniportTopology interface, the same interface
    // CreateTopologyMiniport and NonDelegatingQueryInterface hand out.
    return static_cast<CTopologyMiniport*>(reinterpret_cast<IMiniportTopology*>(request->MajorTarget));
}

// The channel word of the instance data; false when there is none.
bool ChannelOf(PPCPROPERTY_REQUEST request, LONG* channel) {
    // Needs at least a LONG of instance data and a non-null pointer to it.
    if (request->InstanceSize < sizeof(LONG) || !request->Instance) return false;
    *channel = *static_cast<const LONG*>(request->Instance);
    return true;
}

// Basic support alone, without get or set, returns false.
bool IsGetOrSet(ULONG verb) { return verb & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET); }

// Basic support of a volume node: the access flags, or the description with one stepped range.
NTSTATUS DescribeVolumeRange(PPCPROPERTY_REQUEST request, const VolumeRange& range) {
    constexpr ULONG kAccess = KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET;
    constexpr ULONG kFullSize =
        sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) + sizeof(KSPROPERTY_STEPPING_LONG);
    if (request->ValueSize < sizeof(ULONG)) return STATUS_INVALID_DEVICE_REQUEST;
    if (request->ValueSize < sizeof(KSPROPERTY_DESCRIPTION)) {
        *static_cast<PULONG>(request->Value) = kAccess;
        request->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    auto* description = static_cast<PKSPROPERTY_DESCRIPTION>(request->Value);
    description->AccessFlags = kAccess;
    // DescriptionSize always reports the full size, so a caller given only the description learns
    // how much to ask for.
    description->DescriptionSize = kFullSize;
    description->PropTypeSet.Set = KSPROPTYPESETID_General;
    description->PropTypeSet.Id = VT_I4;
    description->PropTypeSet.Flags = 0;
    description->MembersListCount = 1;
    description->Reserved = 0;
    if (request->ValueSize < kFullSize) {
        request->ValueSize = sizeof(KSPROPERTY_DESCRIPTION);
        return STATUS_SUCCESS;
    }
    // The members header follows the description directly, and the one stepped range follows the
    // header.
    auto* members = reinterpret_cast<PKSPROPERTY_MEMBERSHEADER>(description + 1);
    members->MembersFlags = KSPROPERTY_MEMBER_STEPPEDRANGES;
    members->MembersSize = sizeof(KSPROPERTY_STEPPING_LONG);
    members->MembersCount = 1;
    members->Flags = 0;
    auto* stepping = reinterpret_cast<PKSPROPERTY_STEPPING_LONG>(members + 1);
    stepping->SteppingDelta = range.step;
    stepping->Reserved = 0;
    stepping->Bounds.SignedMinimum = range.minimum;
    stepping->Bounds.SignedMaximum = range.maximum;
    request->ValueSize = kFullSize;
    return STATUS_SUCCESS;
}

}  // namespace

// --- Creation and the miniport interface ---

NTSTATUS CreateTopologyMiniport(PUNKNOWN* Unknown, REFCLSID, PUNKNOWN OuterUnknown, POOL_TYPE PoolType) {
    *Unknown = nullptr;
    // Pool tag "PcCr" marks the allocation.
    auto* miniport = new (PoolType, PoolTag("PcCr")) CTopologyMiniport(OuterUnknown);
    // A failed allocation leaves *Unknown null.
    if (!miniport) return STATUS_INSUFFICIENT_RESOURCES;
    *Unknown = static_cast<IMiniportTopology*>(miniport);
    (*Unknown)->AddRef();
    return STATUS_SUCCESS;
}

// Releases the references Init took; either pointer may be null when Init stopped early.
CTopologyMiniport::~CTopologyMiniport() {
    if (m_pPort) m_pPort->Release();
    if (m_pAdapter) m_pAdapter->Release();
}

// IUnknown, IMiniport and IMiniportTopology all return the same IMiniportTopology pointer with a
// new reference. Any other id gets null and STATUS_INVALID_PARAMETER.
NTSTATUS CTopologyMiniport::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportTopology) {
        *out = static_cast<IMiniportTopology*>(this);
        static_cast<IUnknown*>(*out)->AddRef();
        return STATUS_SUCCESS;
    }
    *out = nullptr;
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CTopologyMiniport::Init(PUNKNOWN UnknownAdapter, PRESOURCELIST, PPORTTOPOLOGY Port) {
    if (!Port) return STATUS_INVALID_PARAMETER;
    // The port is kept before the adapter is checked, so an Init that fails later still leaves it
    // for the destructor to release.
    m_pPort = Port;
    m_pPort->AddRef();
    // All Valid flags start false, so the first GetVolume on each side of a node reads the
    // hardware.
    RtlZeroMemory(m_NodeCache, sizeof m_NodeCache);
    if (!UnknownAdapter) return STATUS_INVALID_PARAMETER;
    NTSTATUS status = UnknownAdapter->QueryInterface(IID_IAdapterCore, reinterpret_cast<PVOID*>(&m_pAdapter));
    if (!NT_SUCCESS(status)) {
        // Null after a failed query, so the destructor releases nothing.
        m_pAdapter = nullptr;
        return status;
    }
    // Every handler reaches the card through the hardware object, which also gives the edition.
    CCardHardware* hardware = m_pAdapter->GetHardware();
    if (!hardware) return STATUS_DEVICE_NOT_READY;
    // The edition, chosen by the subsystem id, sets the pin, node and connection counts below.
    const Edition& edition = EditionOf(hardware->m_wSubsystemId);

    // Every slot up to kTopologyMaxPins is filled, though the filter exposes only edition.pinCount
    // of them. All pins share one data range list, and none of them streams.
    for (ULONG pin = 0; pin < kTopologyMaxPins; ++pin) {
        PCPIN_DESCRIPTOR& d = m_Pins[pin];
        RtlZeroMemory(&d, sizeof d);
        d.KsPinDescriptor.DataRangesCount = ULONG(RTL_NUMBER_OF(kPinDataRanges));
        d.KsPinDescriptor.DataRanges = kPinDataRanges;
        d.KsPinDescriptor.DataFlow = kPins[pin].flow;
        d.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_NONE;
        d.KsPinDescriptor.Category = kPins[pin].category;
        d.KsPinDescriptor.Name = kPins[pin].name;
    }
    for (ULONG node = 0; node < kTopologyMaxNodes; ++node)
        m_Nodes[node] = {0, kNodes[node].table, kNodes[node].type, kNodes[node].name};
    RtlZeroMemory(&m_Filter, sizeof m_Filter);
    m_Filter.Version = 0;
    m_Filter.AutomationTable = nullptr;
    m_Filter.PinSize = sizeof(PCPIN_DESCRIPTOR);
    // The port sees only the first pinCount and nodeCount entries of the arrays filled above.
    m_Filter.PinCount = edition.pinCount;
    m_Filter.Pins = m_Pins;
    m_Filter.NodeSize = sizeof(PCNODE_DESCRIPTOR);
    m_Filter.NodeCount = edition.nodeCount;
    m_Filter.Nodes = m_Nodes;
    m_Filter.ConnectionCount = edition.connectionCount;
    m_Filter.Connections = edition.connections;
    m_Filter.CategoryCount = 0;
    m_Filter.Categories = nullptr;
    // Success here comes from the adapter query.
    return status;
}

NTSTATUS CTopologyMiniport::GetDescription(PPCFILTER_DESCRIPTOR* Description) {
    *Description = &m_Filter;
    return STATUS_SUCCESS;
}

NTSTATUS CTopologyMiniport::DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) {
    // STATUS_NOT_IMPLEMENTED leaves the intersection of these pins to the port.
    return STATUS_NOT_IMPLEMENTED;
}

// Asks the adapter on every call; needs an Init that got the adapter.
CCardHardware* CTopologyMiniport::Hardware() const { return m_pAdapter->GetHardware(); }

BOOLEAN CTopologyMiniport::IsTessaly() const { return Hardware()->m_wSubsystemId == SSID_TESSALY; }

// --- Volume ---

NTSTATUS CTopologyMiniport::GetVolume(ULONG Node, LONG Channel, PLONG Value) {
    const VolumeNode* v = Find(kVolumeNodes, Node);
    if (!v) return STATUS_INVALID_DEVICE_REQUEST;
    // The cache is indexed by node id, so node ids must be below its size; the table's largest is
    // 30.
    TOPOLOGY_NODE_CACHE& cache = m_NodeCache[Node];
    const bool right = Channel == 1;
    // A side set before answers from the cache without touching the hardware. A read from the
    // hardware does not fill the cache.
    if (right ? cache.RightValid : cache.LeftValid) {
        *Value = right ? cache.Right : cache.Left;
        return STATUS_SUCCESS;
    }
    const VolumeRange& range = RangeOf(v->control);
    CCardHardware* hw = Hardware();
    switch (v->control) {
    case Control::Ac97: {
        // On Tessaly the aux volume reads input 5, the input SetVolume writes first.
        const ULONG input = Node == kAuxVolumeNode && IsTessaly() ? kTessalyAuxInput : v->target;
        // The high byte holds the left channel; the mono microphone uses the low byte.
        const UCHAR raw = hw->GetAc97Volume(input, v->mono || right ? 0 : 1);
        *Value = range.maximum - LONG(raw) * LONG(range.step);
        break;
    }
    case Control::Dac:
        *Value = LONG(hw->GetDacLevel(DacSelector(*v, Channel))) * LONG(range.step) + range.minimum;
        break;
    default:
        *Value = LONG(hw->GetAdcGain(v->target, right ? 1 : 0)) * LONG(range.step) + range.minimum;
        break;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CTopologyMiniport::SetVolume(ULONG Node, LONG Channel, LONG Value) {
    const VolumeNode* v = Find(kVolumeNodes, Node);
    if (!v) return STATUS_INVALID_DEVICE_REQUEST;
    const VolumeRange& range = RangeOf(v->control);
    // Out-of-range values are pinned first, so the cache and the hardware get the same value.
    const LONG clamped = Clamp(Value, range);
    // The cache holds what the node is set to, within its range.
    TOPOLOGY_NODE_CACHE& cache = m_NodeCache[Node];
    if (Channel == 1) {
        cache.Right = clamped;
        cache.RightValid = TRUE;
    } else {
        cache.Left = clamped;
        cache.LeftValid = TRUE;
    }
    CCardHardware* hw = Hardware();
    // Adding half a step rounds to the nearest step rather than down.
    const ULONG half = range.step / 2;
    switch (v->control) {
    case Control::Ac97: {
        // Attenuation steps below the maximum: high byte left (mode 1), low byte right (mode 2).
        const ULONG r = ((half + ULONG(range.maximum - clamped)) / range.step) & 0xFF;
        // Mono nodes write the low byte; stereo nodes write the high byte for channel 0 and the
        // low byte for any other channel.
        const ULONG mode = v->mono ? 2 : Channel == 0 ? 1 : 2;
        // On Tessaly both inputs get the same value, so either stored input restores the shared
        // register.
        if (Node == kAuxVolumeNode && IsTessaly()) {
            hw->SetAc97Volume(kTessalyAuxInput, r, mode);
            hw->SetAc97Volume(kAuxInput, r, mode);
        } else {
            hw->SetAc97Volume(v->target, r, mode);
        }
        break;
    }
    case Control::Dac: {
        // Steps above the minimum, rounded to the nearest step, then capped at the top DAC level.
        ULONG d = (half + ULONG(clamped - range.minimum)) / range.step;
        if (d > kDacMaxLevel) d = kDacMaxLevel;
        hw->SetDacLevel(DacSelector(*v, Channel), UCHAR(d));
        break;
    }
    default: {
        ULONG d = (half + ULONG(clamped - range.minimum)) / range.step;
        if (d > kAdcMaxGain) d = kAdcMaxGain;
        // Side 3 for a mono node, 1 for the right channel, 0 otherwise.
        hw->SetAdcGain(v->target, d, v->mono ? 3 : Channel == 1 ? 1 : 0);
        break;
    }
    }
    return STATUS_SUCCESS;
}

NTSTATUS CTopologyMiniport::PropertyHandlerVolume(PPCPROPERTY_REQUEST request) {
    CTopologyMiniport* that = MiniportOf(request);
    // Volume is a node property only; a request on the filter itself is refused.
    if (request->Node == PCFILTER_NODE) return STATUS_INVALID_PARAMETER;
    if (!IsGetOrSet(request->Verb)) {
        const VolumeNode* v = Find(kVolumeNodes, request->Node);
        // Basic support answers even for nodes not in the table, describing them with the DAC
        // range.
        return DescribeVolumeRange(request, RangeOf(v ? v->control : Control::Dac));
    }
    LONG channel = 0;
    // Get and set need the channel in the instance data, a LONG-sized value and the volume-level
    // id.
    if (!ChannelOf(request, &channel) || request->ValueSize < sizeof(LONG) ||
        request->PropertyItem->Id != KSPROPERTY_AUDIO_VOLUMELEVEL)
        return STATUS_INVALID_PARAMETER;
    if (channel != 0 && channel != 1 && ULONG(channel) != kMasterChannel) return STATUS_INVALID_PARAMETER;
    const VolumeNode* v = Find(kVolumeNodes, request->Node);
    // Mono nodes take only channel 0.
    if (v && v->mono && channel != 0) return STATUS_INVALID_PARAMETER;
    if (request->Verb & KSPROPERTY_TYPE_GET) {
        const NTSTATUS status = that->GetVolume(request->Node, channel, static_cast<PLONG>(request->Value));
        // The value size is reported only when the get succeeded.
        if (NT_SUCCESS(status)) request->ValueSize = sizeof(LONG);
        return status;
    }
    return that->SetVolume(request->Node, channel, *static_cast<const LONG*>(request->Value));
}

// --- Mute ---

NTSTATUS CTopologyMiniport::GetMute(ULONG Node, PULONG Value) {
    const MuteNode* m = Find(kMuteNodes, Node);
    // Unknown nodes fail with STATUS_INVALID_PARAMETER, unlike GetVolume's
    // STATUS_INVALID_DEVICE_REQUEST.
    if (!m) return STATUS_INVALID_PARAMETER;
    CCardHardware* hw = Hardware();
    // The whole 32-bit value is written: the state in its low byte.
    switch (m->control) {
    case Control::Ac97: {
        // On Tessaly the aux mute reads input 5's stored state, which SetMute keeps equal to input
        // 1's.
        const ULONG input = Node == kAuxMuteNode && IsTessaly() ? kTessalyAuxInput : m->getTarget;
        *Value = hw->m_Ac97Mute[input];
        break;
    }
    case Control::Dac:
        *Value = hw->GetDacMute(m->getTarget);
        break;
    default:
        *Value = 0;
        break;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CTopologyMiniport::SetMute(ULONG Node, LONG Channel, UCHAR Mute) {
    const MuteNode* m = Find(kMuteNodes, Node);
    if (!m) return STATUS_INVALID_PARAMETER;
    // One mute stands for both channels of a pair; requests for other channels change nothing.
    if (Channel != 0) return STATUS_SUCCESS;
    CCardHardware* hw = Hardware();
    switch (m->control) {
    case Control::Ac97:
        if (Node == kAuxMuteNode && IsTessaly()) {
            // Both inputs of the shared register get the same state.
            hw->SetAc97Mute(kAuxInput, Mute);
            hw->SetAc97Mute(kTessalyAuxInput, Mute);
        } else {
            hw->SetAc97Mute(m->setTarget, Mute);
        }
        break;
    case Control::Dac:
        hw->SetDacMute(m->setTarget, Mute);
        break;
    default:
        break;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CTopologyMiniport::PropertyHandlerMute(PPCPROPERTY_REQUEST request) {
    CTopologyMiniport* that = MiniportOf(request);
    LONG channel = 0;
    // Mute has no basic-support answer: any request without get or set is refused, as is one
    // missing the channel, a ULONG-sized value or the mute id.
    if (request->Node == PCFILTER_NODE || !IsGetOrSet(request->Verb) || !ChannelOf(request, &channel) ||
        request->ValueSize < sizeof(ULONG) || request->PropertyItem->Id != KSPROPERTY_AUDIO_MUTE)
        return STATUS_INVALID_PARAMETER;
    const MuteNode* m = Find(kMuteNodes, request->Node);
    if (m && m->mono && channel != 0) return STATUS_INVALID_PARAMETER;
    if (request->Verb & KSPROPERTY_TYPE_GET) {
        const NTSTATUS status = that->GetMute(request->Node, static_cast<PULONG>(request->Value));
        if (NT_SUCCESS(status)) request->ValueSize = sizeof(ULONG);
        return status;
    }
    // Only the low byte of the client's ULONG reaches the hardware.
    return that->SetMute(request->Node, channel, UCHAR(*static_cast<const ULONG*>(request->Value)));
}

// --- Multiplexer and CPU resources ---

NTSTATUS CTopologyMiniport::PropertyHandlerMux(PPCPROPERTY_REQUEST request) {
    CTopologyMiniport* that = MiniportOf(request);
    if (request->PropertyItem->Id != KSPROPERTY_AUDIO_MUX_SOURCE) return STATUS_INVALID_PARAMETER;
    // Basic support returns success with no data.
    if (request->Verb & KSPROPERTY_TYPE_BASICSUPPORT) {
        request->ValueSize = 0;
        return STATUS_SUCCESS;
    }
    if (!IsGetOrSet(request->Verb) || request->ValueSize < sizeof(ULONG)) return STATUS_INVALID_PARAMETER;
    CCardHardware* hw = that->Hardware();
    if (request->Verb & KSPROPERTY_TYPE_GET) {
        *static_cast<PULONG>(request->Value) = hw->m_dwRecordSource;
        request->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    const ULONG source = *static_cast<const ULONG*>(request->Value);
    // A source the multiplexer has no input for is refused before the hardware is touched.
    if (!that->MuxHasInput(source)) return STATUS_INVALID_PARAMETER;
    hw->SetRecordSource(source);
    return STATUS_SUCCESS;
}

BOOLEAN CTopologyMiniport::MuxHasInput(ULONG Source) const {
    // The multiplexer's inputs are the record sources its connections feed: CD, line, aux, the
    // microphone, the digital input and the stereo mix, and the phono input on the Tessaly board.
    switch (Source) {
    case 1: case 2: case 3: case 5: case 6: case 7: return TRUE;
    // Source 8 exists only on the Tessaly board.
    case 8: return IsTessaly();
    default: return FALSE;
    }
}

NTSTATUS CTopologyMiniport::PropertyHandlerCpuResources(PPCPROPERTY_REQUEST request) {
    // Answers only get requests on a node.
    if (request->Node == PCFILTER_NODE || !(request->Verb & KSPROPERTY_TYPE_GET)) return STATUS_INVALID_DEVICE_REQUEST;
    if (request->ValueSize < sizeof(LONG)) return STATUS_BUFFER_TOO_SMALL;
    *static_cast<PLONG>(request->Value) = KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU;
    request->ValueSize = sizeof(LONG);
    return STATUS_SUCCESS;
}
