// Property requests to a filter, routed as PortCls routes them: a request that names a node goes to
// that node's automation table, one without a node to the filter's table; what neither table has,
// the port answers itself for the pin and topology sets from the descriptor. The verb must be one
// the item allows; basic support reaches the handler only when its item asks for it.
#include <cstring>
#include <vector>

#include "adapter_device.h"
#include "ks_filter.h"
#include "ntos/zw.h"
#include "pf/bugcheck.h"
#include "pf/io_manager.h"

namespace pf::portcls {

namespace {

// Every answer the port gives itself goes through ReplyProperty, so a zero-length value learns the
// size it needs (STATUS_BUFFER_OVERFLOW) and a value that is too short gets
// STATUS_BUFFER_TOO_SMALL.
NTSTATUS Reply(PropertyCall& call, const void* data, ULONG size) { return ReplyProperty(call, data, size); }

template <typename T>
NTSTATUS ReplyValue(PropertyCall& call, const T& value) {
    // The reply is the object's own bytes. For example, a ULONG answers 4 bytes and a
    // KSPIN_CINSTANCES answers its two ULONGs.
    return Reply(call, &value, sizeof value);
}

// KSMULTIPLE_ITEM followed by `count` items of `itemSize` bytes from `items`.
NTSTATUS ReplyMultiple(PropertyCall& call, const void* items, ULONG count, ULONG itemSize) {
    // The product is taken in SIZE_T before the whole size is cut to ULONG. The head's Size counts
    // the head itself: two GUIDs give 8 + 2 * 16 = 40 bytes, so Size is 40 and Count is 2.
    std::vector<UCHAR> reply(sizeof(KSMULTIPLE_ITEM) + SIZE_T(count) * itemSize);
    const KSMULTIPLE_ITEM head{ULONG(reply.size()), count};
    std::memcpy(reply.data(), &head, sizeof head);
    // With no items the source may be null (an empty vector's data, or a port without categories),
    // so nothing is copied and only the head goes out.
    if (count) std::memcpy(reply.data() + sizeof head, items, SIZE_T(count) * itemSize);
    return Reply(call, reply.data(), ULONG(reply.size()));
}

NTSTATUS ReplyString(PropertyCall& call, const std::u16string& text) {
    // The length counts the terminating null: a three-character name answers (3 + 1) * 2 = 8
    // bytes.
    return Reply(call, text.c_str(), ULONG((text.size() + 1) * sizeof(WCHAR)));
}

// The display name of a name (or category) identifier: the "Name" of its entry under
// MediaCategories, where the installation of a device registers the names it uses; without one,
// the identifier's text.
std::u16string NameOf(REFGUID id) {
    std::u16string path = u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaCategories\\" + GuidText(id);
    // UNICODE_STRING lengths are in bytes and count no terminator. The string borrows path's
    // buffer, so path must outlive the open.
    UNICODE_STRING keyName{USHORT(path.size() * sizeof(WCHAR)), USHORT(path.size() * sizeof(WCHAR)), path.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &keyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key = nullptr;
    // A device that registered no entry for this identifier gets the identifier's own text.
    if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) return GuidText(id);
    UNICODE_STRING valueName = RTL_CONSTANT_STRING(u"Name");
    // Room for 256 characters of data. A longer value makes the query fail, and the name falls
    // back to the identifier's text below.
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 256 * sizeof(WCHAR)];
    ULONG length = 0;
    NTSTATUS status = ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, buffer, sizeof buffer, &length);
    // The key can close before the buffer is read because the value's bytes are already copied
    // into buffer.
    ZwClose(key);
    const auto* info = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
    // A value of any type but REG_SZ, or a failed query, also falls back to the identifier's text.
    if (!NT_SUCCESS(status) || info->Type != REG_SZ) return GuidText(id);
    // DataLength usually counts the stored null, and the trailing nulls are trimmed so ReplyString
    // adds exactly one. For example, "Speakers" with its null has DataLength 18, which gives 9
    // characters trimmed to 8.
    std::u16string name(reinterpret_cast<const WCHAR*>(info->Data), info->DataLength / sizeof(WCHAR));
    while (!name.empty() && name.back() == 0) name.pop_back();
    return name;
}

}  // namespace

// Answers basic support for an item whose handler does not take it. The access flags are the
// item's Get/Set bits plus BASICSUPPORT. A zero-length value (a size query) or one of at least a
// KSPROPERTY_DESCRIPTION gets the full description; any other length gets only the ULONG of flags,
// and a value shorter than 4 bytes fails as too small.
NTSTATUS DefaultBasicSupport(PropertyCall& call, ULONG itemFlags) {
    const ULONG access = (itemFlags & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET)) | KSPROPERTY_TYPE_BASICSUPPORT;
    if (call.valueLength >= sizeof(KSPROPERTY_DESCRIPTION) || call.valueLength == 0) {
        KSPROPERTY_DESCRIPTION description{};
        description.AccessFlags = access;
        description.DescriptionSize = sizeof description;
        description.PropTypeSet.Set = KSPROPTYPESETID_General;
        // A general, empty type: the description carries no members or ranges after it, so
        // DescriptionSize is just the header.
        description.PropTypeSet.Id = VT_EMPTY;
        return ReplyValue(call, description);
    }
    return ReplyValue(call, access);
}

namespace {

// --- The port's own filter properties ---

enum class Instance { None, Pin, Node };

// One read-only property the port answers from the descriptor. set and id select it, instance says
// whether the request carries a pin or node index to check against the filter's counts, and answer
// builds the value.
struct PortItem {
    const GUID* set;
    ULONG id;
    Instance instance;
    NTSTATUS (*answer)(const PCFILTER_DESCRIPTOR& filter, PortBase& port, ULONG index, PropertyCall& call);
};

// The caller has already checked pin against the filter's PinCount (see AnswerPortItem).
const KSPIN_DESCRIPTOR& KsPin(const PCFILTER_DESCRIPTOR& f, ULONG pin) { return PinAt(f, pin).KsPinDescriptor; }

NTSTATUS PinCount(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG, PropertyCall& call) {
    // A filter-wide property, so the index is ignored.
    return ReplyValue(call, f.PinCount);
}
NTSTATUS PinDataFlow(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    return ReplyValue(call, ULONG(KsPin(f, pin).DataFlow));
}
NTSTATUS PinCommunication(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    return ReplyValue(call, ULONG(KsPin(f, pin).Communication));
}
NTSTATUS PinCategory(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    // A pin that names no category has no answer here, rather than a zero GUID.
    if (!KsPin(f, pin).Category) return STATUS_NOT_FOUND;
    return ReplyValue(call, *KsPin(f, pin).Category);
}
NTSTATUS PinName(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    // Name takes precedence; a pin without one is named by its category, and a pin with neither is
    // not found.
    const GUID* name = KsPin(f, pin).Name ? KsPin(f, pin).Name : KsPin(f, pin).Category;
    if (!name) return STATUS_NOT_FOUND;
    return ReplyString(call, NameOf(*name));
}
// Each range at an 8-byte boundary after the head, as ranges are read with their own sizes.
NTSTATUS RangesReply(PropertyCall& call, const PKSDATARANGE* ranges, ULONG count) {
    // The reply starts with room for the head, whose Size and Count are filled in once every range
    // is placed.
    std::vector<UCHAR> reply(sizeof(KSMULTIPLE_ITEM));
    for (ULONG r = 0; r < count; ++r) {
        // Each range starts at the next multiple of 8. For example, a 52-byte range at 8 ends at
        // 60, so the next one starts at (60 + 7) & ~7 = 64. No padding follows the last range, and
        // the head's Size includes the inner padding.
        const SIZE_T at = (reply.size() + 7) & ~SIZE_T(7);
        // Each range is copied with the FormatSize it declares, so a range that extends a
        // KSDATARANGE keeps its extra fields.
        reply.resize(at + ranges[r]->FormatSize);
        std::memcpy(reply.data() + at, ranges[r], ranges[r]->FormatSize);
    }
    const KSMULTIPLE_ITEM head{ULONG(reply.size()), count};
    std::memcpy(reply.data(), &head, sizeof head);
    return Reply(call, reply.data(), ULONG(reply.size()));
}
NTSTATUS PinDataRanges(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    return RangesReply(call, KsPin(f, pin).DataRanges, KsPin(f, pin).DataRangesCount);
}
// The instances a pin takes (its filter or global count) and those open now.
NTSTATUS PinInstances(const PCFILTER_DESCRIPTOR& f, PortBase& port, ULONG pin, PropertyCall& call) {
    // The possible count is the pin's per-filter maximum; the current count comes from the port,
    // which is 0 for a port that does not override InstanceCount.
    const KSPIN_CINSTANCES counts{PinAt(f, pin).MaxFilterInstanceCount, port.InstanceCount(pin)};
    return ReplyValue(call, counts);
}
NTSTATUS PinGlobalInstances(const PCFILTER_DESCRIPTOR& f, PortBase& port, ULONG pin, PropertyCall& call) {
    // Only the possible count differs from CINSTANCES; the current one is the same count of this
    // port's open instances.
    const KSPIN_CINSTANCES counts{PinAt(f, pin).MaxGlobalInstanceCount, port.InstanceCount(pin)};
    return ReplyValue(call, counts);
}
NTSTATUS PinNecessaryInstances(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    return ReplyValue(call, PinAt(f, pin).MinFilterInstanceCount);
}
// A pin that names no interface (medium) has the standard streaming one (the standard medium).
NTSTATUS PinInterfaces(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    const KSPIN_DESCRIPTOR& ks = KsPin(f, pin);
    static const KSPIN_INTERFACE kStandard{{KSINTERFACESETID_Standard, KSINTERFACE_STANDARD_STREAMING, 0}};
    if (!ks.InterfacesCount || !ks.Interfaces) return ReplyMultiple(call, &kStandard, 1, sizeof kStandard);
    return ReplyMultiple(call, ks.Interfaces, ks.InterfacesCount, sizeof(KSPIN_INTERFACE));
}
NTSTATUS PinMediums(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    const KSPIN_DESCRIPTOR& ks = KsPin(f, pin);
    static const KSPIN_MEDIUM kStandard{{KSMEDIUMSETID_Standard, KSMEDIUM_TYPE_ANYINSTANCE, 0}};
    // Like interfaces, a pin with a zero count or a null list reports the single standard medium.
    if (!ks.MediumsCount || !ks.Mediums) return ReplyMultiple(call, &kStandard, 1, sizeof kStandard);
    return ReplyMultiple(call, ks.Mediums, ks.MediumsCount, sizeof(KSPIN_MEDIUM));
}
// The ranges the pin takes now: its constrained ranges when it gives them, else its data ranges.
NTSTATUS PinConstrainedDataRanges(const PCFILTER_DESCRIPTOR& f, PortBase& port, ULONG pin, PropertyCall& call) {
    const KSPIN_DESCRIPTOR& ks = KsPin(f, pin);
    // Falls back when either the count is zero or the list is null.
    if (!ks.ConstrainedDataRangesCount || !ks.ConstrainedDataRanges) return PinDataRanges(f, port, pin, call);
    return RangesReply(call, ks.ConstrainedDataRanges, ks.ConstrainedDataRangesCount);
}
// The pin at the other end of a connection PcRegisterPhysicalConnection recorded, named by the
// device interface path of that pin's filter (its first).
NTSTATUS PinPhysicalConnection(const PCFILTER_DESCRIPTOR&, PortBase& port, ULONG pin, PropertyCall& call) {
    // The connections and interface paths are kept per adapter device, found from the device
    // object the port was initialised with.
    AdapterDevice* adapter = FindAdapterDevice(port.DeviceObject());
    if (!adapter) return STATUS_NOT_FOUND;
    std::u16string self;
    // This port's subdevice name; if several entries hold the port, the last one wins.
    for (const Subdevice& subdevice : adapter->subdevices)
        if (subdevice.port == &port) self = subdevice.name;
    std::u16string other;
    ULONG otherPin = 0;
    // A connection matches with this pin at either end, and the pin at the opposite end is the
    // answer. Names compare without case.
    for (const PhysicalConnection& c : adapter->connections) {
        if (wcsicmp16(c.fromSubdevice.c_str(), self.c_str()) == 0 && c.fromPin == pin) {
            other = c.toSubdevice;
            otherPin = c.toPin;
        } else if (wcsicmp16(c.toSubdevice.c_str(), self.c_str()) == 0 && c.toPin == pin) {
            other = c.fromSubdevice;
            otherPin = c.fromPin;
        }
        // The first matching connection is used; later ones are not examined.
        if (!other.empty()) break;
    }
    // A port registered under no subdevice name also ends here.
    if (self.empty() || other.empty()) return STATUS_NOT_FOUND;
    std::u16string path;
    // The first interface registered for the other subdevice supplies the link name.
    for (const SubdeviceInterface& i : adapter->interfaces)
        if (path.empty() && wcsicmp16(i.subdevice.c_str(), other.c_str()) == 0) path = i.path;
    if (path.empty()) return STATUS_NOT_FOUND;
    // The header up to the name, plus the path's characters and a null. For example, a
    // 40-character path gives the offset of the name plus 82 bytes.
    const ULONG size = ULONG(offsetof(KSPIN_PHYSICALCONNECTION, SymbolicLinkName) + (path.size() + 1) * sizeof(WCHAR));
    std::vector<UCHAR> reply(size);
    const ULONG head[2] = {size, otherPin};
    std::memcpy(reply.data(), head, sizeof head);
    std::memcpy(reply.data() + sizeof head, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return Reply(call, reply.data(), size);
}
// The format the pin proposes for the first of the client's ranges (a KSMULTIPLE_ITEM after the
// KSP_PIN, each range at an 8-byte boundary) that it can take.
NTSTATUS PinDataIntersection(const PCFILTER_DESCRIPTOR&, PortBase& port, ULONG pin, PropertyCall& call) {
    // The input must hold the KSP_PIN and at least the list head after it.
    if (call.inputLength < sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM)) return STATUS_INVALID_BUFFER_SIZE;
    const UCHAR* list = call.input + sizeof(KSP_PIN);
    KSMULTIPLE_ITEM head;
    std::memcpy(&head, list, sizeof head);
    // The head's Size counts itself and must fit in what follows the KSP_PIN; it bounds every
    // range read below.
    if (head.Size < sizeof head || head.Size > call.inputLength - sizeof(KSP_PIN)) return STATUS_INVALID_PARAMETER;
    SIZE_T at = sizeof head;
    for (ULONG r = 0; r < head.Count; ++r) {
        // The client's ranges use the same 8-byte alignment that RangesReply produces.
        at = (at + 7) & ~SIZE_T(7);
        // A whole KSDATARANGE must fit before its FormatSize is trusted.
        if (at + sizeof(KSDATARANGE) > head.Size) return STATUS_INVALID_PARAMETER;
        KSDATARANGE range;
        std::memcpy(&range, list + at, sizeof range);
        // The declared size must cover at least a KSDATARANGE and end within the list.
        if (range.FormatSize < sizeof range || range.FormatSize > head.Size - at) return STATUS_INVALID_PARAMETER;
        // The range in aligned storage, as handlers read it as their own records.
        std::vector<LONGLONG> copy((range.FormatSize + sizeof(LONGLONG) - 1) / sizeof(LONGLONG));
        std::memcpy(copy.data(), list + at, range.FormatSize);
        std::vector<UCHAR> format;
        const NTSTATUS status = port.Intersect(pin, reinterpret_cast<const KSDATARANGE*>(copy.data()), &format);
        // The first range the port can take decides the reply; later ranges are never tried.
        if (NT_SUCCESS(status)) return Reply(call, format.data(), ULONG(format.size()));
        // Any failure other than "no match" ends the search with that status instead of trying the
        // next range.
        if (status != STATUS_NO_MATCH) return status;
        // Moves past this range; the next pass rounds the offset up to the boundary.
        at += range.FormatSize;
    }
    // Also the answer for an empty list (Count 0).
    return STATUS_NO_MATCH;
}
NTSTATUS TopologyCategories(const PCFILTER_DESCRIPTOR&, PortBase& port, ULONG, PropertyCall& call) {
    const GUID* categories = nullptr;
    // The descriptor's categories when it names any, else the port class's defaults (see
    // PortBase::Categories).
    const ULONG count = port.Categories(&categories);
    return ReplyMultiple(call, categories, count, sizeof(GUID));
}
NTSTATUS TopologyNodes(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG, PropertyCall& call) {
    std::vector<GUID> types;
    // Each node's Type GUID, in node order, so a node's index in the list is its node id.
    for (ULONG node = 0; node < f.NodeCount; ++node) types.push_back(*NodeAt(f, node).Type);
    return ReplyMultiple(call, types.data(), ULONG(types.size()), sizeof(GUID));
}
NTSTATUS TopologyConnections(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG, PropertyCall& call) {
    return ReplyMultiple(call, f.Connections, f.ConnectionCount, sizeof(KSTOPOLOGY_CONNECTION));
}
NTSTATUS TopologyName(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG node, PropertyCall& call) {
    const PCNODE_DESCRIPTOR& n = NodeAt(f, node);
    // A node without its own Name is named by its Type.
    return ReplyString(call, NameOf(n.Name ? *n.Name : *n.Type));
}

// Searched in order for the first entry with the request's set and id. The Pin and Node entries
// read their index from the word after the KSPROPERTY and check it against the matching count.
constexpr PortItem kPortItems[] = {
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, Instance::None, PinCount},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_DATAFLOW, Instance::Pin, PinDataFlow},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_COMMUNICATION, Instance::Pin, PinCommunication},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_CATEGORY, Instance::Pin, PinCategory},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_NAME, Instance::Pin, PinName},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_DATARANGES, Instance::Pin, PinDataRanges},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_CINSTANCES, Instance::Pin, PinInstances},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_GLOBALCINSTANCES, Instance::Pin, PinGlobalInstances},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_NECESSARYINSTANCES, Instance::Pin, PinNecessaryInstances},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_INTERFACES, Instance::Pin, PinInterfaces},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_MEDIUMS, Instance::Pin, PinMediums},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_CONSTRAINEDDATARANGES, Instance::Pin, PinConstrainedDataRanges},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_PHYSICALCONNECTION, Instance::Pin, PinPhysicalConnection},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, Instance::Pin, PinDataIntersection},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CATEGORIES, Instance::None, TopologyCategories},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NODES, Instance::None, TopologyNodes},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CONNECTIONS, Instance::None, TopologyConnections},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NAME, Instance::Node, TopologyName},
};

// The port's answers are read-only.
NTSTATUS AnswerPortItem(const PCFILTER_DESCRIPTOR& filter, PortBase& port, ULONG verb, PropertyCall& call) {
    // HandleFilterProperty has already checked that the input holds a KSPROPERTY.
    const auto& property = *reinterpret_cast<const KSPROPERTY*>(call.input);
    for (const PortItem& item : kPortItems) {
        if (*item.set != property.Set || item.id != property.Id) continue;
        // Basic support reports Get access only, which matches the read-only answers below.
        if (verb == KSPROPERTY_TYPE_BASICSUPPORT) return DefaultBasicSupport(call, KSPROPERTY_TYPE_GET);
        // A Set on any of these properties is refused.
        if (verb != KSPROPERTY_TYPE_GET) return STATUS_INVALID_DEVICE_REQUEST;
        ULONG index = 0;
        if (item.instance != Instance::None) {
            // KSP_PIN and KSP_NODE: the index in the word after the KSPROPERTY.
            if (call.inputLength < sizeof(KSP_PIN)) return STATUS_INVALID_BUFFER_SIZE;
            index = reinterpret_cast<const KSP_PIN*>(call.input)->PinId;
            // For example, on a filter with PinCount 3, pin index 3 is out of range and returns
            // STATUS_INVALID_PARAMETER.
            const ULONG limit = item.instance == Instance::Pin ? filter.PinCount : filter.NodeCount;
            if (index >= limit) return STATUS_INVALID_PARAMETER;
        }
        return item.answer(filter, port, index, call);
    }
    // The set and id are not among the port's own properties either.
    return STATUS_NOT_FOUND;
}

}  // namespace

// The TOPOLOGY bit only routes the request; what remains must be exactly one verb. For example,
// GET|TOPOLOGY gives GET, while GET|SET or any other extra flag gives 0, which callers reject.
ULONG VerbOf(const KSPROPERTY& property) {
    const ULONG verb = property.Flags & ~ULONG(KSPROPERTY_TYPE_TOPOLOGY);
    return verb == KSPROPERTY_TYPE_GET || verb == KSPROPERTY_TYPE_SET || verb == KSPROPERTY_TYPE_BASICSUPPORT ? verb : 0;
}

// A zero-length value is a size query: information reports the size and the status is
// STATUS_BUFFER_OVERFLOW. A value that is too short leaves information unchanged. Otherwise
// exactly size bytes are copied.
NTSTATUS ReplyProperty(PropertyCall& call, const void* data, ULONG size) {
    if (call.valueLength == 0) {
        call.information = size;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (call.valueLength < size) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(call.value, data, size);
    call.information = size;
    return STATUS_SUCCESS;
}

NTSTATUS CallPropertyItem(PortBase& port, const PCPROPERTY_ITEM* item, ULONG node, PUNKNOWN minorTarget,
                          ULONG instanceOffset, PropertyCall& call) {
    const ULONG verb = VerbOf(*reinterpret_cast<const KSPROPERTY*>(call.input));
    // When the item does not take basic support itself, the default description reports access
    // from the item's own flags.
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT && !(item->Flags & PCPROPERTY_ITEM_FLAG_BASICSUPPORT))
        return DefaultBasicSupport(call, item->Flags);
    // The verb's bit must be among the item's flags, and a handler must exist.
    if (!(item->Flags & verb) || !item->Handler) return STATUS_INVALID_DEVICE_REQUEST;

    PCPROPERTY_REQUEST request{};
    request.MajorTarget = port.MiniportUnknown();
    request.MinorTarget = minorTarget;
    request.Node = node;
    request.PropertyItem = item;
    request.Verb = verb;
    // The instance is whatever follows the KSPROPERTY or KSNODEPROPERTY, so inputLength must be at
    // least instanceOffset. For example, a 32-byte KSP_PIN after a 24-byte KSPROPERTY gives an
    // 8-byte instance.
    request.InstanceSize = call.inputLength - instanceOffset;
    request.Instance = request.InstanceSize ? const_cast<UCHAR*>(call.input) + instanceOffset : nullptr;
    request.ValueSize = call.valueLength;
    // With no value buffer the handler sees a null Value and can report the size it needs through
    // ValueSize.
    request.Value = call.valueLength ? call.value : nullptr;
    request.Irp = call.irp;
    const NTSTATUS status = item->Handler(&request);
    // Only an error or STATUS_BUFFER_OVERFLOW may report more bytes than the value holds. A
    // handler claiming success with more bytes than the caller gave stops the system.
    if (request.ValueSize > call.valueLength && !NT_ERROR(status) && status != STATUS_BUFFER_OVERFLOW)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                 "a property handler answered " + std::to_string(request.ValueSize) + " bytes into a value of " +
                     std::to_string(call.valueLength));
    // A size query's STATUS_BUFFER_OVERFLOW is not an error, so it passes the handler's needed
    // size back through information.
    call.information = NT_ERROR(status) ? 0 : request.ValueSize;
    return status;
}

namespace {

// The node a request names (KSPROPERTY_TYPE_TOPOLOGY) and its table; false when the node does not
// exist.
NTSTATUS NodeOf(const PCFILTER_DESCRIPTOR& filter, PropertyCall& call, ULONG* node,
                const PCAUTOMATION_TABLE** table) {
    if (call.inputLength < sizeof(KSNODEPROPERTY)) return STATUS_INVALID_BUFFER_SIZE;
    *node = reinterpret_cast<const KSNODEPROPERTY*>(call.input)->NodeId;
    // A node id at or past NodeCount is refused before the node's table is read.
    if (*node >= filter.NodeCount) return STATUS_INVALID_DEVICE_REQUEST;
    *table = NodeAt(filter, *node).AutomationTable;
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS HandleFilterProperty(PortBase& port, PropertyCall& call) {
    // The KSPROPERTY is read below, so the input must hold one before anything else.
    if (call.inputLength < sizeof(KSPROPERTY)) return STATUS_INVALID_BUFFER_SIZE;
    const auto& property = *reinterpret_cast<const KSPROPERTY*>(call.input);
    const ULONG verb = VerbOf(property);
    if (!verb) return STATUS_INVALID_PARAMETER;
    const PCFILTER_DESCRIPTOR* filter = port.Filter();
    // A port before Init, or one whose miniport describes no filter, has nothing to route to.
    if (!filter) return STATUS_INVALID_DEVICE_STATE;

    // PCFILTER_NODE marks a filter-level request; the filter's own table serves it.
    ULONG node = PCFILTER_NODE;
    const PCAUTOMATION_TABLE* table = filter->AutomationTable;
    ULONG instanceOffset = sizeof(KSPROPERTY);
    // The TOPOLOGY flag switches to the named node's table, and the instance then starts after the
    // KSNODEPROPERTY.
    if (property.Flags & KSPROPERTY_TYPE_TOPOLOGY) {
        const NTSTATUS status = NodeOf(*filter, call, &node, &table);
        if (!NT_SUCCESS(status)) return status;
        instanceOffset = sizeof(KSNODEPROPERTY);
    }
    const PCPROPERTY_ITEM* item = FindPropertyItem(table, property.Set, property.Id);
    // The port's own answers serve only filter-level requests; a node property that its table
    // lacks is simply not found.
    if (!item) return node == PCFILTER_NODE ? AnswerPortItem(*filter, port, verb, call) : STATUS_NOT_FOUND;
    // A filter-level request has no stream, so the minor target is null.
    return CallPropertyItem(port, item, node, nullptr, instanceOffset, call);
}

NTSTATUS HandlePinAutomationProperty(PortBase& port, ULONG pin, PUNKNOWN stream, PropertyCall& call) {
    const auto& property = *reinterpret_cast<const KSPROPERTY*>(call.input);
    // An invalid verb is refused before any table is consulted.
    if (!VerbOf(property)) return STATUS_INVALID_PARAMETER;
    const PCFILTER_DESCRIPTOR* filter = port.Filter();
    // A pin index outside the descriptor is a state error, not a parameter error.
    if (!filter || pin >= filter->PinCount) return STATUS_INVALID_DEVICE_STATE;
    ULONG node = PCFILTER_NODE;
    const PCAUTOMATION_TABLE* table = PinAt(*filter, pin).AutomationTable;
    ULONG instanceOffset = sizeof(KSPROPERTY);
    if (property.Flags & KSPROPERTY_TYPE_TOPOLOGY) {
        const NTSTATUS status = NodeOf(*filter, call, &node, &table);
        if (!NT_SUCCESS(status)) return status;
        instanceOffset = sizeof(KSNODEPROPERTY);
    }
    const PCPROPERTY_ITEM* item = FindPropertyItem(table, property.Set, property.Id);
    // Pin requests have no port-level fallback.
    if (!item) return STATUS_NOT_FOUND;
    // The stream is passed as the minor target, so a pin's handlers reach the stream the request
    // came through.
    return CallPropertyItem(port, item, node, stream, instanceOffset, call);
}

}  // namespace pf::portcls
