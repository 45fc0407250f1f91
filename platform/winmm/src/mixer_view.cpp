// Builds a card's mixer device from its topology filter, read through KS properties:
//   - destinations are the filter's output pins, the speakers first; each destination's controls
//     are the nodes from its SUM or MUX to the pin;
//   - a destination's sources are the pins feeding that SUM or MUX, each with the nodes on its way;
//     the speakers get the virtual Wave and SW Synth lines first (and an upper filter's lines after
//     them), then the card's own pins in the order the mixer programs know;
//   - ids are given in one walk (destination, then its sources; each line's controls in path
//     order), so they come out the same on every build of the same card.
#include "mixer_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "filter_lines.h"
#include "ks_client.h"
#include "pf/os_identity.h"
#include "setupapi.h"

namespace pf::winmm {
namespace {

// Finds present cards through SetupAPI, reads each card's topology filter into a Topology
// snapshot, and has Builder turn it into a MixerDevice. The device holds destinations, one source
// list per destination, and one flat control table indexed by control id. ReadControl and
// WriteControl send each control to its store: a per-card map for the Wave and SW Synth lines, a
// FilterLine's get and set for upper-filter lines, or live KS property calls on the topology
// filter for node controls, with volumes converted between 0..65535 and node levels. Nothing here
// caches a device, because each build starts anew. Only the virtual-line map and the filter-line
// provider outlive a call, both guarded by g_stateLock.
constexpr ULONG F = KSFILTER_NODE;

// Braced, upper-case, registry-style text. Comparisons go through SameText, so a filter answering
// in lower case still matches.
std::u16string GuidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return std::u16string(text, text + std::strlen(text));
}

// Folds only ASCII A–Z. Every other character must match exactly.
bool SameText(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The display names of the identifiers a filter names its pins and nodes with, where the
// installation registered none (the filter then answers the identifier's text): the standard audio
// names, and the card's own channel pins and nodes.
struct NameRow {
    GUID id;
    const char16_t* name;
};
// DisplayName scans this table in order and formats each identifier to text as it goes. Several
// identifiers share one display name.
const NameRow kNames[] = {
    {KSAUDFNAME_MASTER_VOLUME, u"Master Volume"},
    {KSAUDFNAME_MASTER_MUTE, u"Master Mute"},
    {KSAUDFNAME_WAVE_VOLUME, u"Wave"},
    {KSAUDFNAME_WAVE_MUTE, u"Wave Mute"},
    {KSAUDFNAME_CD_VOLUME, u"CD Volume"},
    {KSAUDFNAME_CD_MUTE, u"CD Mute"},
    {KSAUDFNAME_LINE_IN, u"Line In"},
    {KSAUDFNAME_LINE_VOLUME, u"Line Volume"},
    {KSAUDFNAME_LINE_MUTE, u"Line Mute"},
    {KSAUDFNAME_AUX_VOLUME, u"Aux Volume"},
    {KSAUDFNAME_AUX_MUTE, u"Aux Mute"},
    {KSAUDFNAME_MIC_VOLUME, u"Microphone Volume"},
    {KSAUDFNAME_MIC_MUTE, u"Microphone Mute"},
    {KSAUDFNAME_RECORDING_SOURCE, u"Recording Source"},
    {KSAUDFNAME_RECORDING_CONTROL, u"Recording Control"},
    {KSAUDFNAME_WAVE_OUT_MIX, u"Wave Out Mix"},
    {KSAUDFNAME_STEREO_MIX, u"Stereo Mix"},
    {KSAUDFNAME_STEREO_MIX_VOLUME, u"Stereo Mix Volume"},
    {KSNODETYPE_CD_PLAYER, u"CD Audio"},
    {KSNODETYPE_LINE_CONNECTOR, u"Line In"},
    {KSNODETYPE_ANALOG_CONNECTOR, u"Aux"},
    {KSNODETYPE_TELEPHONE, u"Aux"},
    {KSNODETYPE_MICROPHONE, u"Microphone"},
    {KSNODETYPE_SPDIF_INTERFACE, u"SPDIF"},
    {KSNODETYPE_PHONOGRAPH, u"Phono"},
    {KSNODETYPE_LEGACY_AUDIO_CONNECTOR, u"Wave"},
    {KSNODETYPE_SPEAKER, u"Speakers"},
    {KSNODETYPE_SUM, u"Sum"},
    {KSNODETYPE_MUX, u"Mux"},
    {KSNODETYPE_VOLUME, u"Volume"},
    {KSNODETYPE_MUTE, u"Mute"},
    // The card's channel pins and their DAC nodes.
    {{0xFEFB4813, 0xD820, 0x11D3, {0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, u"Front"},
    {{0x5CC77870, 0xD821, 0x11D3, {0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, u"Rear"},
    {{0x5E7C8DE3, 0x8858, 0x47C2, {0xA0, 0x1B, 0x7F, 0x6B, 0x67, 0x7A, 0xFB, 0x02}}, u"Center"},
    {{0x74A01E0D, 0x61F7, 0x4378, {0x8B, 0xB7, 0xC2, 0x6D, 0x6C, 0xF1, 0x43, 0x27}}, u"LFE"},
    {{0xC28B0DB5, 0x672A, 0x49A2, {0xA4, 0xF7, 0x57, 0xA9, 0x61, 0x9A, 0xA7, 0xC2}}, u"Back"},
    {{0x38BFD810, 0xA288, 0x11D3, {0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, u"Front Volume"},
    {{0x4534F060, 0xA288, 0x11D3, {0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, u"Front Mute"},
    {{0x4D7644B0, 0xA288, 0x11D3, {0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, u"Rear Volume"},
    {{0x4D7644B1, 0xA288, 0x11D3, {0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, u"Rear Mute"},
    {{0x3A513344, 0xF8E9, 0x449C, {0xA6, 0x48, 0xB5, 0xF2, 0xC9, 0x49, 0x87, 0x0B}}, u"Center Volume"},
    {{0x5CE856F8, 0xECA1, 0x43AF, {0x81, 0x5F, 0xFA, 0x8F, 0x2F, 0xA9, 0x9E, 0xBD}}, u"Center Mute"},
    {{0x9BB84574, 0xE6C7, 0x42A0, {0xAB, 0xF6, 0xF4, 0x88, 0x19, 0xEA, 0xA1, 0x90}}, u"LFE Volume"},
    {{0xFCDEFACB, 0x5B85, 0x40F7, {0x9B, 0x23, 0x9F, 0xA8, 0x4D, 0x59, 0x53, 0x26}}, u"LFE Mute"},
    {{0xA77B5C5F, 0x680F, 0x426B, {0xA1, 0x24, 0x40, 0x7C, 0x95, 0xE7, 0x83, 0x16}}, u"Back Volume"},
};

// A name the filter answered: the registered display name, or the identifier's text mapped
// through the table (empty when it is an identifier the table lacks).
std::u16string DisplayName(const std::u16string& answered) {
    // A name that does not start with a brace is a registered display name and passes through
    // unchanged.
    if (answered.empty() || answered[0] != u'{') return answered;
    for (const NameRow& row : kNames)
        if (SameText(answered, GuidText(row.id))) return row.name;
    // An empty result lets each caller fall back to a name of its own.
    return {};
}

bool IsId(const std::u16string& answered, const GUID& id) { return SameText(answered, GuidText(id)); }

// The order of the card's own pins among a destination's sources (pins not listed follow, highest
// first): the channel pins of the DAC, then the record-only and the analogue inputs.
constexpr ULONG kSourcePinOrder[] = {10, 9, 8, 7, 13, 14, 6, 4, 3, 2, 1, 0};

// Listed pins rank by their position in the list. Others rank after all of them, higher pins
// first: pin 15 gets 12 + 985 = 997 and pin 11 gets 1001. Pins of 1000 and above all share one
// rank.
std::size_t PinRank(ULONG pin) {
    for (std::size_t i = 0; i < std::size(kSourcePinOrder); ++i)
        if (kSourcePinOrder[i] == pin) return i;
    return std::size(kSourcePinOrder) + (1000 - std::min<ULONG>(pin, 1000));
}

// The category decides first. A legacy audio connector is recognised by the identifier text the
// pin answered as its name, and anything unmatched is an analogue source.
DWORD SourceType(const GUID& category, const std::u16string& answeredName) {
    if (category == KSNODETYPE_CD_PLAYER) return MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    if (category == KSNODETYPE_LINE_CONNECTOR) return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    if (category == KSNODETYPE_TELEPHONE || category == KSNODETYPE_ANALOG_CONNECTOR)
        return MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    if (category == KSNODETYPE_MICROPHONE) return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    if (category == KSNODETYPE_SPDIF_INTERFACE) return MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
    if (category == KSNODETYPE_SYNTHESIZER) return MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
    if (IsId(answeredName, KSNODETYPE_LEGACY_AUDIO_CONNECTOR)) return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
}

// Per-pin vectors are indexed by pin id. nodeTypes is indexed by node id, and connections hold the
// filter's whole graph.
struct Topology {
    CKsFilter filter;
    ULONG pinCount = 0;
    std::vector<KSPIN_DATAFLOW> flows;
    std::vector<GUID> categories;
    std::vector<std::u16string> pinNames;  // as answered
    std::vector<GUID> nodeTypes;
    std::vector<KSTOPOLOGY_CONNECTION> connections;
};

// A pin whose data flow cannot be read fails the whole card. A failed category or name read only
// leaves that pin's entry zeroed or empty.
bool ReadTopology(const std::u16string& devicePath, Topology* t) {
    if (t->filter.Open(devicePath, u"Topology") != ERROR_SUCCESS) return false;
    if (t->filter.GetPinCount(&t->pinCount) != ERROR_SUCCESS) return false;
    t->flows.resize(t->pinCount);
    t->categories.resize(t->pinCount);
    t->pinNames.resize(t->pinCount);
    for (ULONG p = 0; p < t->pinCount; ++p) {
        if (t->filter.GetPinDataFlow(p, &t->flows[p]) != ERROR_SUCCESS) return false;
        t->filter.GetPinCategory(p, &t->categories[p]);
        t->filter.GetPinName(p, &t->pinNames[p]);
    }
    return t->filter.GetNodeTypes(&t->nodeTypes) == ERROR_SUCCESS &&
           t->filter.GetConnections(&t->connections) == ERROR_SUCCESS;
}

// The name of the first capture pin of the filter a topology pin is wired to (the record
// destination takes the name of the wave filter's capture pin it reaches).
std::u16string ConnectedCaptureName(Topology& t, ULONG pin) {
    // Asks the topology pin which pin of another filter it is wired to. The answer holds that
    // filter's interface path.
    KSP_PIN property{};
    property.Property.Set = KSPROPSETID_Pin;
    property.Property.Id = KSPROPERTY_PIN_PHYSICALCONNECTION;
    property.Property.Flags = KSPROPERTY_TYPE_GET;
    property.PinId = pin;
    UCHAR reply[1024] = {};
    ULONG returned = 0;
    // Two bytes of the zeroed reply are kept out of the request, so the link text always ends in a
    // terminator. A reply that ends before the link text gives an empty name.
    if (t.filter.Request(&property, sizeof property, reply, sizeof reply - 2, &returned) != ERROR_SUCCESS ||
        returned <= offsetof(KSPIN_PHYSICALCONNECTION, SymbolicLinkName))
        return {};
    std::u16string link;
    // The link is read as little-endian UTF-16, two bytes at a time, up to a terminator or the end
    // of the reply.
    for (const UCHAR* c = reply + offsetof(KSPIN_PHYSICALCONNECTION, SymbolicLinkName); c + 1 < reply + returned; c += 2) {
        char16_t ch = char16_t(c[0] | (c[1] << 8));
        if (!ch) break;
        link.push_back(ch);
    }
    // The last backslash splits the link into the device path and the filter's reference string,
    // such as "Wave".
    const std::size_t slash = link.rfind(u'\\');
    if (slash == std::u16string::npos) return {};
    CKsFilter other;
    if (other.Open(link.substr(0, slash), link.substr(slash + 1)) != ERROR_SUCCESS) return {};
    ULONG pins = 0;
    other.GetPinCount(&pins);
    for (ULONG p = 0; p < pins; ++p) {
        KSPIN_DATAFLOW flow{};
        KSPIN_COMMUNICATION communication{};
        // The first output pin that communicates at all names the destination. Its answered name
        // goes through DisplayName, so an unknown identifier still gives an empty name.
        if (other.GetPinDataFlow(p, &flow) != ERROR_SUCCESS || flow != KSPIN_DATAFLOW_OUT) continue;
        if (other.GetPinCommunication(p, &communication) != ERROR_SUCCESS || communication == KSPIN_COMMUNICATION_NONE)
            continue;
        std::u16string name;
        other.GetPinName(p, &name);
        return DisplayName(name);
    }
    return {};
}

std::u16string Clip(std::u16string text, std::size_t chars) {
    if (text.size() > chars) text.resize(chars);
    return text;
}

// Fills one MixerDevice from one Topology. Line ids come from nextLineId_ in walk order, and a
// control's id is its index in d_.controls.
class Builder {
public:
    Builder(Topology& t, MixerDevice& d) : t_(t), d_(d) {}

    // The stable sort moves speaker pins to the front and leaves every other pin in pin order.
    void Build() {
        std::vector<ULONG> outputs;
        for (ULONG p = 0; p < t_.pinCount; ++p)
            if (t_.flows[p] == KSPIN_DATAFLOW_OUT) outputs.push_back(p);
        std::stable_sort(outputs.begin(), outputs.end(), [&](ULONG a, ULONG b) {
            return (t_.categories[a] == KSNODETYPE_SPEAKER) > (t_.categories[b] == KSNODETYPE_SPEAKER);
        });
        for (ULONG pin : outputs) AddDestination(pin);
    }

private:
    struct Path {
        std::vector<ULONG> nodes;  // in path order
        ULONG pin = 0;
        // F stays here when no junction has been found yet.
        ULONG junction = F;        // SUM or MUX node
        ULONG junctionInput = 0;
    };

    // For a filter pin the connection must end at that pin. For a node any input matches, and the
    // first connection in the list is used.
    const KSTOPOLOGY_CONNECTION* Into(ULONG node, ULONG pin) const {
        for (const auto& c : t_.connections)
            if (c.ToNode == node && (node != F || c.ToNodePin == pin)) return &c;
        return nullptr;
    }
    // The bounds check makes F, and any id past the node list, a non-junction.
    bool IsJunction(ULONG node) const {
        return node < t_.nodeTypes.size() && (t_.nodeTypes[node] == KSNODETYPE_SUM || t_.nodeTypes[node] == KSNODETYPE_MUX);
    }

    // From an output pin back to its SUM or MUX.
    bool DestinationPath(ULONG pin, Path* path) {
        // Walks upstream from the pin for at most 64 hops, collecting nodes, then reverses them.
        // For SUM → volume 3 → mute 4 → pin, it collects [4, 3] and stores [3, 4].
        path->pin = pin;
        const KSTOPOLOGY_CONNECTION* c = Into(F, pin);
        for (int guard = 0; c && guard < 64; ++guard) {
            if (c->FromNode == F) return false;  // a pin straight through: no mixer destination
            if (IsJunction(c->FromNode)) {
                path->junction = c->FromNode;
                std::reverse(path->nodes.begin(), path->nodes.end());
                return true;
            }
            path->nodes.push_back(c->FromNode);
            c = Into(c->FromNode, 0);
        }
        // Reached when the chain breaks or runs 64 hops without a junction, and the pin then gets
        // no destination.
        return false;
    }

    // From a junction's input connection back to the filter pin that feeds it.
    bool SourcePath(const KSTOPOLOGY_CONNECTION& in, Path* path) {
        path->junction = in.ToNode;
        path->junctionInput = in.ToNodePin;
        const KSTOPOLOGY_CONNECTION* c = &in;
        for (int guard = 0; c && guard < 64; ++guard) {
            if (c->FromNode == F) {
                path->pin = c->FromNodePin;
                std::reverse(path->nodes.begin(), path->nodes.end());
                return true;
            }
            if (IsJunction(c->FromNode)) return false;
            path->nodes.push_back(c->FromNode);
            c = Into(c->FromNode, 0);
        }
        return false;
    }

    // Generic node names are replaced by the line-based fallback. A volume node that answers only
    // its type's identifier shows as "CD Audio Volume" on the CD line.
    std::u16string NodeName(ULONG node, const std::u16string& fallback) {
        std::u16string answered;
        t_.filter.GetNodeName(node, &answered);
        std::u16string name = DisplayName(answered);
        if (name.empty() || name == u"Volume" || name == u"Mute" || name == u"Mux") name = fallback;
        return name;
    }

    // A node that answers a volume level for channel 1 counts as stereo, and any other node as
    // mono, so the result is only ever 1 or 2.
    DWORD ProbeChannels(ULONG node) {
        LONG level = 0;
        return t_.filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, node, 1, &level, sizeof level) ==
                       ERROR_SUCCESS
                   ? 2
                   : 1;
    }

    // The controls of the nodes on a path; returns the line's channel count.
    DWORD AddNodeControls(const std::vector<ULONG>& nodes, const std::u16string& lineName, MixerLineInfo* line,
                          DWORD defaultChannels) {
        // The first volume node on the path sets the channel count for the whole line. A path
        // without one keeps defaultChannels.
        DWORD channels = defaultChannels;
        for (ULONG n : nodes)
            if (t_.nodeTypes[n] == KSNODETYPE_VOLUME) {
                channels = ProbeChannels(n);
                break;
            }
        for (ULONG n : nodes) {
            const GUID& type = t_.nodeTypes[n];
            MixerControlInfo c;
            c.node = n;
            if (type == KSNODETYPE_VOLUME) {
                c.kind = ControlKind::NodeVolume;
                c.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
                c.channels = channels;
                c.name = NodeName(n, lineName + u" Volume");
                ReadRange(n, &c);
            } else if (type == KSNODETYPE_MUTE) {
                c.kind = ControlKind::NodeMute;
                c.type = MIXERCONTROL_CONTROLTYPE_MUTE;
                c.flags = MIXERCONTROL_CONTROLF_UNIFORM;
                c.name = NodeName(n, lineName + u" Mute");
            } else {
                continue;  // SUM, SPDIF interface and the like carry no control
            }
            AddControl(std::move(c), line);
        }
        return channels;
    }

    // Asks the node for its volume range. The reply must hold exactly one description, one members
    // header and one stepping entry, or the defaults stay.
    void ReadRange(ULONG node, MixerControlInfo* c) {
        UCHAR reply[sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) + sizeof(KSPROPERTY_STEPPING_LONG)] = {};
        ULONG returned = 0;
        c->minimum = LONG(0xFFA00000);  // -96 dB in 1.5 dB steps when the node gives no range
        c->maximum = 0;
        c->step = 0x18000;
        if (t_.filter.BasicSupportNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, node, 0, reply, sizeof reply,
                                               &returned) == ERROR_SUCCESS &&
            returned == sizeof reply) {
            KSPROPERTY_STEPPING_LONG stepping;
            std::memcpy(&stepping, reply + sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER), sizeof stepping);
            // A zero step, or a maximum not above the minimum, is ignored. That also keeps the
            // step-count division below from dividing by zero.
            if (stepping.SteppingDelta && stepping.Bounds.SignedMaximum > stepping.Bounds.SignedMinimum) {
                c->minimum = stepping.Bounds.SignedMinimum;
                c->maximum = stepping.Bounds.SignedMaximum;
                c->step = stepping.SteppingDelta;
            }
        }
        // Node range −6000 to 0 with step 100 gives 60 steps.
        c->steps = DWORD((LONGLONG(c->maximum) - c->minimum) / c->step);
    }

    // A control's id is its index in the device table, and the line records that index. Channels
    // are at least 1, and uniform controls are forced to 1.
    void AddControl(MixerControlInfo c, MixerLineInfo* line) {
        c.id = DWORD(d_.controls.size());
        if (c.channels == 0) c.channels = 1;
        if (c.flags & MIXERCONTROL_CONTROLF_UNIFORM) c.channels = 1;
        line->controls.push_back(d_.controls.size());
        d_.controls.push_back(std::move(c));
    }

    // Both controls store `which` and `filter`. ReadControl and WriteControl read virtualLine only
    // for the Virtual kinds and filterLine only for the Filter kinds. The volume's 0..65535 range
    // makes the level conversion an identity.
    void AddVirtualControls(MixerLineInfo* line, ControlKind volume, ControlKind mute, VirtualLine which, std::size_t filter) {
        MixerControlInfo v;
        v.kind = volume;
        v.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
        v.channels = 2;
        v.steps = 192;
        v.minimum = 0;
        v.maximum = 65535;
        v.virtualLine = which;
        v.filterLine = filter;
        v.name = Clip(line->name + u" Volume", MIXER_LONG_NAME_CHARS - 1);
        AddControl(v, line);
        // The mute starts as a copy of the volume. Setting it uniform makes AddControl give it one
        // channel.
        MixerControlInfo m = v;
        m.kind = mute;
        m.type = MIXERCONTROL_CONTROLTYPE_MUTE;
        m.flags = MIXERCONTROL_CONTROLF_UNIFORM;
        m.steps = 0;
        m.name = Clip(line->name + u" Mute", MIXER_LONG_NAME_CHARS - 1);
        AddControl(m, line);
    }

    // The returned reference is valid only until the next push to the same list. The source index
    // is the line's position in the list.
    MixerLineInfo& NewLine(std::vector<MixerLineInfo>& list, DWORD destination, bool source) {
        MixerLineInfo line;
        line.id = nextLineId_++;
        line.destination = destination;
        line.source = DWORD(list.size());
        line.isSource = source;
        list.push_back(std::move(line));
        return list.back();
    }

    // Output pins without a junction upstream get no destination. A destination and its source
    // list are appended together, so sources[d] always belongs to destinations[d].
    void AddDestination(ULONG pin) {
        Path path;
        if (!DestinationPath(pin, &path)) return;
        const DWORD index = DWORD(d_.destinations.size());
        const bool speakers = t_.categories[pin] == KSNODETYPE_SPEAKER;
        d_.destinations.emplace_back();
        d_.sources.emplace_back();
        MixerLineInfo& dest = d_.destinations.back();
        dest.id = nextLineId_++;
        dest.destination = index;
        dest.componentType = speakers ? MIXERLINE_COMPONENTTYPE_DST_SPEAKERS : MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
        dest.targetType = speakers ? MIXERLINE_TARGETTYPE_WAVEOUT : MIXERLINE_TARGETTYPE_WAVEIN;
        std::u16string name = DisplayName(t_.pinNames[pin]);
        // A record destination that answers "Speakers" takes the name of the capture pin it is
        // wired to, and the fixed names cover what is still empty.
        if (name.empty() || (!speakers && name == u"Speakers")) name = ConnectedCaptureName(t_, pin);
        if (name.empty()) name = speakers ? u"Master Volume" : u"Recording Control";
        dest.name = Clip(name, MIXER_LONG_NAME_CHARS - 1);

        const bool mux = t_.nodeTypes[path.junction] == KSNODETYPE_MUX;
        std::size_t muxControl = 0;
        // The mux control is the destination's first control. Its items are filled in once the
        // sources are known.
        if (mux) {
            MixerControlInfo c;
            c.kind = ControlKind::NodeMux;
            c.type = MIXERCONTROL_CONTROLTYPE_MUX;
            c.flags = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
            c.node = path.junction;
            c.name = NodeName(path.junction, u"Recording Source");
            muxControl = d_.controls.size();
            AddControl(std::move(c), &dest);
        }
        // Channels come from the first volume node on the path, or stay at 2 without one.
        dest.channels = AddNodeControls(path.nodes, dest.name, &d_.destinations[index], 2);
        if (std::none_of(path.nodes.begin(), path.nodes.end(),
                         [&](ULONG n) { return t_.nodeTypes[n] == KSNODETYPE_VOLUME; }))
            d_.destinations[index].channels = 2;

        // The sources: every input of the junction.
        std::vector<Path> inputs;
        // Every connection into the junction is tried as a source, on whatever input pin it
        // arrives. Inputs fed through another junction are dropped by SourcePath.
        for (const auto& c : t_.connections) {
            if (c.ToNode != path.junction) continue;
            Path in;
            if (SourcePath(c, &in)) inputs.push_back(std::move(in));
        }
        std::vector<MixerLineInfo>& sources = d_.sources[index];
        // The virtual lines of the speakers: the wave render path and the synthesizer.
        if (speakers) {
            // The card's legacy-audio pin with no nodes on its way is dropped, since the virtual
            // Wave line takes its place. One with nodes stays as a source of its own.
            auto wave = std::find_if(inputs.begin(), inputs.end(), [&](const Path& p) {
                return IsId(t_.pinNames[p.pin], KSNODETYPE_LEGACY_AUDIO_CONNECTOR) && p.nodes.empty();
            });
            if (wave != inputs.end()) inputs.erase(wave);
            // Wave and SW Synth take the first source indices and the line ids right after the
            // destination's.
            MixerLineInfo& w = NewLine(sources, index, true);
            w.name = u"Wave";
            w.componentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
            w.targetType = MIXERLINE_TARGETTYPE_WAVEOUT;
            AddVirtualControls(&w, ControlKind::VirtualVolume, ControlKind::VirtualMute, VirtualLine::Wave, 0);
            MixerLineInfo& s = NewLine(sources, index, true);
            s.name = u"SW Synth";
            s.componentType = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
            AddVirtualControls(&s, ControlKind::VirtualVolume, ControlKind::VirtualMute, VirtualLine::SwSynth, 0);
            // An upper filter's lines come right after the synthesizer.
            for (std::size_t f = 0; f < d_.filterLines.size(); ++f) {
                MixerLineInfo& l = NewLine(sources, index, true);
                // Filter line names are clipped to the short-name length, so the same text fits
                // both name fields.
                l.name = Clip(d_.filterLines[f].name, MIXER_SHORT_NAME_CHARS - 1);
                l.componentType = MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
                AddVirtualControls(&l, ControlKind::FilterVolume, ControlKind::FilterMute, VirtualLine::Wave, f);
            }
        }
        // The virtual lines are already in place, so only the card's pins are reordered.
        std::stable_sort(inputs.begin(), inputs.end(), [](const Path& a, const Path& b) { return PinRank(a.pin) < PinRank(b.pin); });
        for (const Path& in : inputs) {
            MixerLineInfo& line = NewLine(sources, index, true);
            std::u16string lineName = DisplayName(t_.pinNames[in.pin]);
            if (lineName.empty()) lineName = u"Line " + std::u16string(1, char16_t(u'0' + in.pin % 10));
            line.name = Clip(lineName, MIXER_LONG_NAME_CHARS - 1);
            line.componentType = SourceType(t_.categories[in.pin], t_.pinNames[in.pin]);
            // The pointer stays valid while controls are added, since AddNodeControls grows only
            // d_.controls and not this source list.
            MixerLineInfo* stable = &sources.back();
            stable->channels = AddNodeControls(in.nodes, stable->name, stable, 2);
            if (mux) {
                // Item i of the mux pairs the junction input pin it selects with the line id
                // listed for it. Virtual lines get no item.
                d_.controls[muxControl].muxPins.push_back(in.junctionInput);
                d_.controls[muxControl].muxLines.push_back(stable->id);
            }
        }
        // The item count is the number of card sources wired into the mux.
        if (mux) d_.controls[muxControl].items = DWORD(d_.controls[muxControl].muxPins.size());
        // The count includes the virtual and filter lines.
        d_.destinations[index].connections = DWORD(sources.size());
    }

    Topology& t_;
    MixerDevice& d_;
    // Starts at 0 on each build and runs across all destinations, so line ids are unique within a
    // device.
    DWORD nextLineId_ = 0;
};

// Guards the virtual-line map and the provider. It is a plain mutex, separate from the mixer API's
// g_lock.
std::mutex g_stateLock;
std::map<std::u16string, VirtualLineState>& States() {
    static std::map<std::u16string, VirtualLineState> states;
    return states;
}
FilterLineProvider& Provider() {
    static FilterLineProvider provider;
    return provider;
}

// Card "X" with the Wave line keys as "X|wave".
std::u16string StateKey(const std::u16string& card, VirtualLine line) {
    return card + (line == VirtualLine::Wave ? u"|wave" : u"|synth");
}

// The topology interface paths of the present cards (each with a wave filter beside it).
std::vector<std::u16string> TopologyInterfaces() {
    std::vector<std::u16string> paths;
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return paths;
    std::vector<std::u16string> all;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_AUDIO, i, &data)) break;
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // Rounds up to 8-byte units for alignment, so 45 bytes become 6 elements, or 48 bytes.
        std::vector<ULONGLONG> block((required + 7) / 8);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
        // cbSize must be the structure's fixed size, not the buffer's length.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) continue;
        all.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    auto endsWith = [](const std::u16string& s, const std::u16string& tail) {
        return s.size() >= tail.size() && SameText(s.substr(s.size() - tail.size()), tail);
    };
    for (const auto& p : all) {
        if (!endsWith(p, u"\\Topology")) continue;
        // Drops the 9-character "\Topology" tail to get the card's path prefix.
        const std::u16string prefix = p.substr(0, p.size() - 9);
        // Only topology interfaces with a sibling Wave interface count as cards.
        if (std::any_of(all.begin(), all.end(), [&](const std::u16string& o) { return SameText(o, prefix + u"\\Wave"); }))
            paths.push_back(p);
    }
    return paths;
}

}  // namespace

// A card with no entry reads the default state: full volume and not muted.
VirtualLineState GetVirtualLine(const std::u16string& card, VirtualLine line) {
    std::lock_guard<std::mutex> lock(g_stateLock);
    auto it = States().find(StateKey(card, line));
    return it == States().end() ? VirtualLineState{} : it->second;
}

void SetVirtualLine(const std::u16string& card, VirtualLine line, const VirtualLineState& state) {
    std::lock_guard<std::mutex> lock(g_stateLock);
    States()[StateKey(card, line)] = state;
}

void ResetVirtualLines() {
    std::lock_guard<std::mutex> lock(g_stateLock);
    States().clear();
}

// An empty provider brings back the default lookup through the card's wave filter.
void SetFilterLineProvider(FilterLineProvider provider) {
    std::lock_guard<std::mutex> lock(g_stateLock);
    Provider() = std::move(provider);
}

// Looks at each destination and then its sources, in build order, and returns null for an unknown
// id.
const MixerLineInfo* MixerDevice::Line(DWORD id) const {
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        if (destinations[d].id == id) return &destinations[d];
        for (const auto& s : sources[d])
            if (s.id == id) return &s;
    }
    return nullptr;
}

// Finds the line whose control list holds this control's index in the device table.
const MixerLineInfo* MixerDevice::LineOfControl(DWORD controlId) const {
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        auto has = [&](const MixerLineInfo& l) {
            return std::find(l.controls.begin(), l.controls.end(), std::size_t(controlId)) != l.controls.end();
        };
        if (has(destinations[d])) return &destinations[d];
        for (const auto& s : sources[d])
            if (has(s)) return &s;
    }
    return nullptr;
}

// Makes new device objects on every call, so callers own what they get and nothing is shared
// between builds.
std::vector<std::shared_ptr<MixerDevice>> BuildMixerDevices() {
    std::vector<std::shared_ptr<MixerDevice>> devices;
    // Vista's audio stack gives programs mixer devices per endpoint, not the card's device.
    if (pf::IsVista()) return devices;
    for (const std::u16string& path : TopologyInterfaces()) {
        auto device = std::make_shared<MixerDevice>();
        device->cardKey = path;
        // Removes the "\Topology" tail, the same way TopologyInterfaces paired it with its Wave
        // sibling.
        device->devicePath = path.substr(0, path.size() - 9);
        // Every device gets this same fixed name.
        device->name = u"Kestrune Wave";
        FilterLineProvider provider;
        {
            std::lock_guard<std::mutex> lock(g_stateLock);
            // The provider is copied under the lock and called without it, so a provider may call
            // the virtual-line functions without blocking on the same non-recursive mutex.
            provider = Provider();
        }
        // A set provider gets the full topology path, which is the card key. The default lookup
        // gets the stripped device path.
        device->filterLines = provider ? provider(path) : FilterLinesOnCardStack(device->devicePath);
        Topology topology;
        // Cards whose topology can't be read, or that yield no destination, are skipped, so later
        // cards move down in device id.
        if (!ReadTopology(device->devicePath, &topology)) continue;
        Builder(topology, *device).Build();
        if (device->destinations.empty()) continue;
        devices.push_back(std::move(device));
    }
    return devices;
}

// A card counts as present exactly when its topology filter opens now.
bool MixerDevicePresent(const MixerDevice& device) {
    CKsFilter filter;
    return filter.Open(device.devicePath, u"Topology") == ERROR_SUCCESS;
}

// Volume 0..65535 takes the node's dB steps evenly: step k of n is level minimum + k × step, the
// top of the scale the node's maximum; a level reads back as the value of the step it is on.
LONG VolumeToLevel(DWORD value, LONG minimum, LONG maximum, ULONG step) {
    const LONGLONG steps = (LONGLONG(maximum) - minimum) / step;
    if (steps <= 0) return maximum;
    const LONGLONG k = (LONGLONG(std::min<DWORD>(value, 65535)) * steps + 32767) / 65535;
    return k >= steps ? maximum : LONG(minimum + k * LONGLONG(step));
}

// Level −50 on that node gives k = (50 + 5) / 10 = 5 and volume (327675 + 5) / 10 = 32768, so
// 32768 comes back unchanged. Levels at or beyond the ends give 0 or 65535.
DWORD LevelToVolume(LONG level, LONG minimum, LONG maximum, ULONG step) {
    const LONGLONG steps = (LONGLONG(maximum) - minimum) / step;
    if (steps <= 0 || level >= maximum) return 65535;
    if (level <= minimum) return 0;
    LONGLONG k = (LONGLONG(level) - minimum + step / 2) / step;
    k = std::min(k, steps);
    return DWORD((k * 65535 + steps / 2) / steps);
}

// Virtual and filter lines are read from their state without touching the card. A filter line with
// no getter, or an index past the list, reads the default state.
MMRESULT ReadControl(const MixerDevice& device, const MixerControlInfo& c, std::vector<LONG>* values) {
    values->clear();
    switch (c.kind) {
    case ControlKind::VirtualVolume:
    case ControlKind::VirtualMute:
    case ControlKind::FilterVolume:
    case ControlKind::FilterMute: {
        VirtualLineState state;
        if (c.kind == ControlKind::VirtualVolume || c.kind == ControlKind::VirtualMute) {
            state = GetVirtualLine(device.cardKey, c.virtualLine);
        } else if (c.filterLine < device.filterLines.size() && device.filterLines[c.filterLine].get) {
            state = device.filterLines[c.filterLine].get();
        }
        if (c.type == MIXERCONTROL_CONTROLTYPE_MUTE) values->push_back(state.mute ? 1 : 0);
        else
            for (DWORD ch = 0; ch < c.channels; ++ch) values->push_back(LONG(state.volume[std::min<DWORD>(ch, 1)]));
        return MMSYSERR_NOERROR;
    }
    default:
        break;
    }
    CKsFilter filter;
    // Opens the topology filter anew on each read. MMSYSERR_NODRIVER means the card is gone.
    if (filter.Open(device.devicePath, u"Topology") != ERROR_SUCCESS) return MMSYSERR_NODRIVER;
    if (c.kind == ControlKind::NodeVolume) {
        for (DWORD ch = 0; ch < c.channels; ++ch) {
            LONG level = 0;
            // Reads one level per channel and converts it with the control's range. Any failed
            // channel fails the whole read.
            if (filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, c.node, LONG(ch), &level, sizeof level) !=
                ERROR_SUCCESS)
                return MMSYSERR_ERROR;
            values->push_back(LONG(LevelToVolume(level, c.minimum, c.maximum, c.step)));
        }
    } else if (c.kind == ControlKind::NodeMute) {
        ULONG mute = 0;
        if (filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, c.node, 0, &mute, sizeof mute) != ERROR_SUCCESS)
            return MMSYSERR_ERROR;
        values->push_back(mute ? 1 : 0);
    } else {
        ULONG source = 0;
        if (filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, c.node, CKsFilter::kNoChannel, &source,
                                   sizeof source) != ERROR_SUCCESS)
            return MMSYSERR_ERROR;
        // Gives one flag per mux item, set only for the item whose pin the node currently selects.
        for (ULONG pin : c.muxPins) values->push_back(pin == source ? 1 : 0);
    }
    return MMSYSERR_NOERROR;
}

// A mux value must have exactly one nonzero flag among as many values as it has items.
MMRESULT WriteControl(const MixerDevice& device, const MixerControlInfo& c, const std::vector<LONG>& values) {
    if (c.kind == ControlKind::NodeMux) {
        if (values.size() != c.muxPins.size() || std::count_if(values.begin(), values.end(), [](LONG v) { return v != 0; }) != 1)
            return MIXERR_INVALVALUE;
    }
    switch (c.kind) {
    case ControlKind::VirtualVolume:
    case ControlKind::VirtualMute:
    case ControlKind::FilterVolume:
    case ControlKind::FilterMute: {
        const bool virtualLine = c.kind == ControlKind::VirtualVolume || c.kind == ControlKind::VirtualMute;
        const FilterLine* filterLine = !virtualLine && c.filterLine < device.filterLines.size() ? &device.filterLines[c.filterLine] : nullptr;
        // Reads the current state first, so setting mute keeps the volumes and setting volume
        // keeps the mute.
        VirtualLineState state = virtualLine ? GetVirtualLine(device.cardKey, c.virtualLine)
                                             : (filterLine && filterLine->get ? filterLine->get() : VirtualLineState{});
        if (c.type == MIXERCONTROL_CONTROLTYPE_MUTE) {
            state.mute = values[0] != 0;
        } else {
            // Both stored channels are filled, so a single value sets left and right alike.
            for (DWORD ch = 0; ch < 2; ++ch)
                state.volume[ch] = DWORD(std::clamp<LONG>(values[std::min<std::size_t>(ch, values.size() - 1)], 0, 65535));
        }
        if (virtualLine) SetVirtualLine(device.cardKey, c.virtualLine, state);
        else if (filterLine && filterLine->set) filterLine->set(state);
        return MMSYSERR_NOERROR;
    }
    default:
        break;
    }
    CKsFilter filter;
    if (filter.Open(device.devicePath, u"Topology") != ERROR_SUCCESS) return MMSYSERR_NODRIVER;
    if (c.kind == ControlKind::NodeVolume) {
        for (DWORD ch = 0; ch < c.channels; ++ch) {
            // The value is cast to unsigned as it stands. mixerSetControlDetails has already
            // clamped volumes to 0..65535.
            const DWORD value = DWORD(values[std::min<std::size_t>(ch, values.size() - 1)]);
            const LONG level = VolumeToLevel(value, c.minimum, c.maximum, c.step);
            if (filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, c.node, LONG(ch), &level, sizeof level) !=
                ERROR_SUCCESS)
                return MMSYSERR_ERROR;
        }
    } else if (c.kind == ControlKind::NodeMute) {
        // Mute is set on channel 0 only, matching the single channel AddControl gives uniform
        // controls.
        const ULONG mute = values[0] ? 1 : 0;
        if (filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, c.node, 0, &mute, sizeof mute) != ERROR_SUCCESS)
            return MMSYSERR_ERROR;
    } else {
        // The index of the one nonzero flag, which the check at the top guarantees exists.
        const std::size_t item = std::size_t(std::find_if(values.begin(), values.end(), [](LONG v) { return v != 0; }) - values.begin());
        const ULONG source = c.muxPins[item];
        if (filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, c.node, CKsFilter::kNoChannel, &source,
                                   sizeof source) != ERROR_SUCCESS)
            return MMSYSERR_ERROR;
    }
    return MMSYSERR_NOERROR;
}

}  // namespace pf::winmm
