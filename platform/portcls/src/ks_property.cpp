// Property requests to a filter, routed as PortCls routes them: a request that names a node goes to
// that node's automation table, one without a node to the filter's table; what neither table has,
// the port answers itself for the pin and topology sets from the descriptor. The verb must be one
// the item allows; basic support reaches the handler only when its item asks for it.
#include <cstring>
#include <vector>

#include "ks_filter.h"
#include "ntos/zw.h"
#include "pf/bugcheck.h"
#include "pf/io_manager.h"

namespace pf::portcls {

namespace {

// A reply of `size` bytes: an empty value buffer asks for the size (STATUS_BUFFER_OVERFLOW with the
// size as the information), a short one is refused.
NTSTATUS Reply(PropertyCall& call, const void* data, ULONG size) {
    if (call.valueLength == 0) {
        call.information = size;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (call.valueLength < size) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(call.value, data, size);
    call.information = size;
    return STATUS_SUCCESS;
}

template <typename T>
NTSTATUS ReplyValue(PropertyCall& call, const T& value) {
    return Reply(call, &value, sizeof value);
}

// KSMULTIPLE_ITEM followed by `count` items of `itemSize` bytes from `items`.
NTSTATUS ReplyMultiple(PropertyCall& call, const void* items, ULONG count, ULONG itemSize) {
    std::vector<UCHAR> reply(sizeof(KSMULTIPLE_ITEM) + SIZE_T(count) * itemSize);
    const KSMULTIPLE_ITEM head{ULONG(reply.size()), count};
    std::memcpy(reply.data(), &head, sizeof head);
    if (count) std::memcpy(reply.data() + sizeof head, items, SIZE_T(count) * itemSize);
    return Reply(call, reply.data(), ULONG(reply.size()));
}

NTSTATUS ReplyString(PropertyCall& call, const std::u16string& text) {
    return Reply(call, text.c_str(), ULONG((text.size() + 1) * sizeof(WCHAR)));
}

// The display name of a name (or category) identifier: the "Name" of its entry under
// MediaCategories, where the installation of a device registers the names it uses; without one,
// the identifier's text.
std::u16string NameOf(REFGUID id) {
    std::u16string path = u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaCategories\\" + GuidText(id);
    UNICODE_STRING keyName{USHORT(path.size() * sizeof(WCHAR)), USHORT(path.size() * sizeof(WCHAR)), path.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &keyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key = nullptr;
    if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) return GuidText(id);
    UNICODE_STRING valueName = RTL_CONSTANT_STRING(u"Name");
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 256 * sizeof(WCHAR)];
    ULONG length = 0;
    NTSTATUS status = ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, buffer, sizeof buffer, &length);
    ZwClose(key);
    const auto* info = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
    if (!NT_SUCCESS(status) || info->Type != REG_SZ) return GuidText(id);
    std::u16string name(reinterpret_cast<const WCHAR*>(info->Data), info->DataLength / sizeof(WCHAR));
    while (!name.empty() && name.back() == 0) name.pop_back();
    return name;
}

// Basic support of an item whose handler does not answer it: the verbs the item allows.
NTSTATUS DefaultBasicSupport(PropertyCall& call, ULONG itemFlags) {
    const ULONG access = (itemFlags & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET)) | KSPROPERTY_TYPE_BASICSUPPORT;
    if (call.valueLength >= sizeof(KSPROPERTY_DESCRIPTION) || call.valueLength == 0) {
        KSPROPERTY_DESCRIPTION description{};
        description.AccessFlags = access;
        description.DescriptionSize = sizeof description;
        description.PropTypeSet.Set = KSPROPTYPESETID_General;
        description.PropTypeSet.Id = VT_EMPTY;
        return ReplyValue(call, description);
    }
    return ReplyValue(call, access);
}

// --- The port's own filter properties ---

enum class Instance { None, Pin, Node };

struct PortItem {
    const GUID* set;
    ULONG id;
    Instance instance;
    NTSTATUS (*answer)(const PCFILTER_DESCRIPTOR& filter, PortBase& port, ULONG index, PropertyCall& call);
};

const KSPIN_DESCRIPTOR& KsPin(const PCFILTER_DESCRIPTOR& f, ULONG pin) { return PinAt(f, pin).KsPinDescriptor; }

NTSTATUS PinCount(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG, PropertyCall& call) {
    return ReplyValue(call, f.PinCount);
}
NTSTATUS PinDataFlow(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    return ReplyValue(call, ULONG(KsPin(f, pin).DataFlow));
}
NTSTATUS PinCommunication(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    return ReplyValue(call, ULONG(KsPin(f, pin).Communication));
}
NTSTATUS PinCategory(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    if (!KsPin(f, pin).Category) return STATUS_NOT_FOUND;
    return ReplyValue(call, *KsPin(f, pin).Category);
}
NTSTATUS PinName(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    const GUID* name = KsPin(f, pin).Name ? KsPin(f, pin).Name : KsPin(f, pin).Category;
    if (!name) return STATUS_NOT_FOUND;
    return ReplyString(call, NameOf(*name));
}
// Each range at an 8-byte boundary after the head, as ranges are read with their own sizes.
NTSTATUS PinDataRanges(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG pin, PropertyCall& call) {
    const KSPIN_DESCRIPTOR& ks = KsPin(f, pin);
    std::vector<UCHAR> reply(sizeof(KSMULTIPLE_ITEM));
    for (ULONG r = 0; r < ks.DataRangesCount; ++r) {
        const SIZE_T at = (reply.size() + 7) & ~SIZE_T(7);
        reply.resize(at + ks.DataRanges[r]->FormatSize);
        std::memcpy(reply.data() + at, ks.DataRanges[r], ks.DataRanges[r]->FormatSize);
    }
    const KSMULTIPLE_ITEM head{ULONG(reply.size()), ks.DataRangesCount};
    std::memcpy(reply.data(), &head, sizeof head);
    return Reply(call, reply.data(), ULONG(reply.size()));
}
NTSTATUS TopologyCategories(const PCFILTER_DESCRIPTOR&, PortBase& port, ULONG, PropertyCall& call) {
    const GUID* categories = nullptr;
    const ULONG count = port.Categories(&categories);
    return ReplyMultiple(call, categories, count, sizeof(GUID));
}
NTSTATUS TopologyNodes(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG, PropertyCall& call) {
    std::vector<GUID> types;
    for (ULONG node = 0; node < f.NodeCount; ++node) types.push_back(*NodeAt(f, node).Type);
    return ReplyMultiple(call, types.data(), ULONG(types.size()), sizeof(GUID));
}
NTSTATUS TopologyConnections(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG, PropertyCall& call) {
    return ReplyMultiple(call, f.Connections, f.ConnectionCount, sizeof(KSTOPOLOGY_CONNECTION));
}
NTSTATUS TopologyName(const PCFILTER_DESCRIPTOR& f, PortBase&, ULONG node, PropertyCall& call) {
    const PCNODE_DESCRIPTOR& n = NodeAt(f, node);
    return ReplyString(call, NameOf(n.Name ? *n.Name : *n.Type));
}

constexpr PortItem kPortItems[] = {
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, Instance::None, PinCount},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_DATAFLOW, Instance::Pin, PinDataFlow},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_COMMUNICATION, Instance::Pin, PinCommunication},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_CATEGORY, Instance::Pin, PinCategory},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_NAME, Instance::Pin, PinName},
    {&KSPROPSETID_Pin, KSPROPERTY_PIN_DATARANGES, Instance::Pin, PinDataRanges},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CATEGORIES, Instance::None, TopologyCategories},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NODES, Instance::None, TopologyNodes},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CONNECTIONS, Instance::None, TopologyConnections},
    {&KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NAME, Instance::Node, TopologyName},
};

// The port's answers are read-only.
NTSTATUS AnswerPortItem(const PCFILTER_DESCRIPTOR& filter, PortBase& port, ULONG verb, PropertyCall& call) {
    const auto& property = *reinterpret_cast<const KSPROPERTY*>(call.input);
    for (const PortItem& item : kPortItems) {
        if (*item.set != property.Set || item.id != property.Id) continue;
        if (verb == KSPROPERTY_TYPE_BASICSUPPORT) return DefaultBasicSupport(call, KSPROPERTY_TYPE_GET);
        if (verb != KSPROPERTY_TYPE_GET) return STATUS_INVALID_DEVICE_REQUEST;
        ULONG index = 0;
        if (item.instance != Instance::None) {
            // KSP_PIN and KSP_NODE: the index in the word after the KSPROPERTY.
            if (call.inputLength < sizeof(KSP_PIN)) return STATUS_INVALID_BUFFER_SIZE;
            index = reinterpret_cast<const KSP_PIN*>(call.input)->PinId;
            const ULONG limit = item.instance == Instance::Pin ? filter.PinCount : filter.NodeCount;
            if (index >= limit) return STATUS_INVALID_PARAMETER;
        }
        return item.answer(filter, port, index, call);
    }
    return STATUS_NOT_FOUND;
}

}  // namespace

ULONG VerbOf(const KSPROPERTY& property) {
    const ULONG verb = property.Flags & ~ULONG(KSPROPERTY_TYPE_TOPOLOGY);
    return verb == KSPROPERTY_TYPE_GET || verb == KSPROPERTY_TYPE_SET || verb == KSPROPERTY_TYPE_BASICSUPPORT ? verb : 0;
}

NTSTATUS HandleFilterProperty(PortBase& port, PropertyCall& call) {
    if (call.inputLength < sizeof(KSPROPERTY)) return STATUS_INVALID_BUFFER_SIZE;
    const auto& property = *reinterpret_cast<const KSPROPERTY*>(call.input);
    const ULONG verb = VerbOf(property);
    if (!verb) return STATUS_INVALID_PARAMETER;
    const PCFILTER_DESCRIPTOR* filter = port.Filter();
    if (!filter) return STATUS_INVALID_DEVICE_STATE;

    ULONG node = PCFILTER_NODE;
    const PCAUTOMATION_TABLE* table = filter->AutomationTable;
    ULONG instanceOffset = sizeof(KSPROPERTY);
    if (property.Flags & KSPROPERTY_TYPE_TOPOLOGY) {
        if (call.inputLength < sizeof(KSNODEPROPERTY)) return STATUS_INVALID_BUFFER_SIZE;
        node = reinterpret_cast<const KSNODEPROPERTY*>(call.input)->NodeId;
        if (node >= filter->NodeCount) return STATUS_INVALID_DEVICE_REQUEST;
        table = NodeAt(*filter, node).AutomationTable;
        instanceOffset = sizeof(KSNODEPROPERTY);
    }
    const PCPROPERTY_ITEM* item = FindPropertyItem(table, property.Set, property.Id);
    if (!item) return node == PCFILTER_NODE ? AnswerPortItem(*filter, port, verb, call) : STATUS_NOT_FOUND;
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT && !(item->Flags & PCPROPERTY_ITEM_FLAG_BASICSUPPORT))
        return DefaultBasicSupport(call, item->Flags);
    if (!(item->Flags & verb) || !item->Handler) return STATUS_INVALID_DEVICE_REQUEST;

    PCPROPERTY_REQUEST request{};
    request.MajorTarget = port.MiniportUnknown();
    request.MinorTarget = nullptr;
    request.Node = node;
    request.PropertyItem = item;
    request.Verb = verb;
    request.InstanceSize = call.inputLength - instanceOffset;
    request.Instance = request.InstanceSize ? const_cast<UCHAR*>(call.input) + instanceOffset : nullptr;
    request.ValueSize = call.valueLength;
    request.Value = call.valueLength ? call.value : nullptr;
    request.Irp = call.irp;
    const NTSTATUS status = item->Handler(&request);
    if (request.ValueSize > call.valueLength && !NT_ERROR(status) && status != STATUS_BUFFER_OVERFLOW)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                 "a property handler answered " + std::to_string(request.ValueSize) + " bytes into a value of " +
                     std::to_string(call.valueLength));
    call.information = NT_ERROR(status) ? 0 : request.ValueSize;
    return status;
}

}  // namespace pf::portcls
