// Reading a miniport's filter descriptor with its strides, and the checks the port makes on it
// before it serves the filter.
#include <set>
#include <utility>

#include "ks_filter.h"
#include "pf/bugcheck.h"
#include "pf/io_manager.h"

namespace pf::portcls {

namespace {

// Every descriptor error ends in a verifier bug check, and the message is the fixed prefix
// followed by what.
[[noreturn]] void BadDescriptor(const std::string& what) {
    BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a miniport's filter descriptor " + what);
}

// A null table passes. A count of zero skips its checks, so PropertyCount 0 with null Properties
// is accepted.
void CheckTable(const PCAUTOMATION_TABLE* table, const std::string& owner) {
    if (!table) return;
    if (table->PropertyCount && (table->PropertyItemSize < sizeof(PCPROPERTY_ITEM) || !table->Properties))
        BadDescriptor("has an automation table of " + owner + " with property items smaller than PCPROPERTY_ITEM");
    if (table->EventCount && (table->EventItemSize < sizeof(PCEVENT_ITEM) || !table->Events))
        BadDescriptor("has an automation table of " + owner + " with event items smaller than PCEVENT_ITEM");
}

// One end of a connection: a node's pin (pins of nodes are not counted), or a pin of the filter,
// which data enters by (`flow` in) at the start of a connection and leaves by at its end.
void CheckEnd(const PCFILTER_DESCRIPTOR& filter, ULONG node, ULONG pin, ULONG row, KSPIN_DATAFLOW flow) {
    // A filter-pin end is checked for range and for direction: the start of a row needs a
    // KSPIN_DATAFLOW_IN pin, and the end needs an OUT pin. A node end is checked only by node
    // index, never by pin number.
    if (node == PCFILTER_NODE) {
        if (pin >= filter.PinCount)
            BadDescriptor("connects filter pin " + std::to_string(pin) + " (row " + std::to_string(row) + "), but has " +
                          std::to_string(filter.PinCount) + " pins");
        if (PinAt(filter, pin).KsPinDescriptor.DataFlow != flow)
            BadDescriptor("connects filter pin " + std::to_string(pin) + " (row " + std::to_string(row) + ") against its data flow");
    } else if (node >= filter.NodeCount) {
        BadDescriptor("connects node " + std::to_string(node) + " (row " + std::to_string(row) + "), but has " +
                      std::to_string(filter.NodeCount) + " nodes");
    }
}

}  // namespace

// Steps by PinSize rather than by sizeof, so a miniport may append its own data to each
// descriptor: pin 2 with PinSize 0x60 lies 0xC0 bytes past Pins. It does no range check, so
// callers keep pin below PinCount.
const PCPIN_DESCRIPTOR& PinAt(const PCFILTER_DESCRIPTOR& filter, ULONG pin) {
    return *reinterpret_cast<const PCPIN_DESCRIPTOR*>(reinterpret_cast<const UCHAR*>(filter.Pins) +
                                                      SIZE_T(pin) * filter.PinSize);
}

const PCNODE_DESCRIPTOR& NodeAt(const PCFILTER_DESCRIPTOR& filter, ULONG node) {
    return *reinterpret_cast<const PCNODE_DESCRIPTOR*>(reinterpret_cast<const UCHAR*>(filter.Nodes) +
                                                       SIZE_T(node) * filter.NodeSize);
}

// A linear scan using PropertyItemSize as the stride. Items with a null Set are skipped, and it
// returns the first item matching both set and id, or null when there is no table or no match.
const PCPROPERTY_ITEM* FindPropertyItem(const PCAUTOMATION_TABLE* table, REFGUID set, ULONG id) {
    if (!table) return nullptr;
    const auto* base = reinterpret_cast<const UCHAR*>(table->Properties);
    for (ULONG i = 0; i < table->PropertyCount; ++i) {
        const auto* item = reinterpret_cast<const PCPROPERTY_ITEM*>(base + SIZE_T(i) * table->PropertyItemSize);
        if (item->Set && *item->Set == set && item->Id == id) return item;
    }
    return nullptr;
}

// The same stride-based scan over the event items, using EventItemSize.
const PCEVENT_ITEM* FindEventItem(const PCAUTOMATION_TABLE* table, REFGUID set, ULONG id) {
    if (!table) return nullptr;
    const auto* base = reinterpret_cast<const UCHAR*>(table->Events);
    for (ULONG i = 0; i < table->EventCount; ++i) {
        const auto* item = reinterpret_cast<const PCEVENT_ITEM*>(base + SIZE_T(i) * table->EventItemSize);
        if (item->Set && *item->Set == set && item->Id == id) return item;
    }
    return nullptr;
}

// The order matters here. Pin and node array sizes and pointers are checked before any PinAt or
// NodeAt call, so every stride walked below lands on a full descriptor.
void CheckFilterDescriptor(const PCFILTER_DESCRIPTOR& filter) {
    if (filter.PinCount && (filter.PinSize < sizeof(PCPIN_DESCRIPTOR) || !filter.Pins))
        BadDescriptor("has pin descriptors smaller than PCPIN_DESCRIPTOR");
    if (filter.NodeCount && (filter.NodeSize < sizeof(PCNODE_DESCRIPTOR) || !filter.Nodes))
        BadDescriptor("has node descriptors smaller than PCNODE_DESCRIPTOR");
    if (filter.ConnectionCount && !filter.Connections) BadDescriptor("counts connections it does not give");
    if (filter.CategoryCount && !filter.Categories) BadDescriptor("counts categories it does not give");
    CheckTable(filter.AutomationTable, "the filter");
    for (ULONG pin = 0; pin < filter.PinCount; ++pin) {
        const KSPIN_DESCRIPTOR& ks = PinAt(filter, pin).KsPinDescriptor;
        CheckTable(PinAt(filter, pin).AutomationTable, "pin " + std::to_string(pin));
        if (ks.DataRangesCount && !ks.DataRanges) BadDescriptor("counts data ranges of pin " + std::to_string(pin) + " it does not give");
        // Each counted data range must be a non-null pointer to a range whose FormatSize is at
        // least sizeof(KSDATARANGE).
        for (ULONG r = 0; r < ks.DataRangesCount; ++r)
            if (!ks.DataRanges[r] || ks.DataRanges[r]->FormatSize < sizeof(KSDATARANGE))
                BadDescriptor("has a data range of pin " + std::to_string(pin) + " smaller than KSDATARANGE");
    }
    for (ULONG node = 0; node < filter.NodeCount; ++node) {
        CheckTable(NodeAt(filter, node).AutomationTable, "node " + std::to_string(node));
        if (!NodeAt(filter, node).Type) BadDescriptor("has node " + std::to_string(node) + " without a type");
    }
    // Every input of a node is fed by one connection. A filter pin that data leaves by may be fed by
    // several (two render paths onto one connector).
    std::set<std::pair<ULONG, ULONG>> inputs;
    // Both ends of every row are checked before the duplicate test, so node indexes in the set are
    // already known to be in range.
    for (ULONG row = 0; row < filter.ConnectionCount; ++row) {
        const PCCONNECTION_DESCRIPTOR& c = filter.Connections[row];
        CheckEnd(filter, c.FromNode, c.FromNodePin, row, KSPIN_DATAFLOW_IN);
        CheckEnd(filter, c.ToNode, c.ToNodePin, row, KSPIN_DATAFLOW_OUT);
        // The set's insert reports a duplicate: two rows ending at (node 1, pin 0) make the second
        // insert fail. Rows ending at a filter pin never enter the set.
        if (c.ToNode != PCFILTER_NODE && !inputs.insert({c.ToNode, c.ToNodePin}).second)
            BadDescriptor("connects two sources into input " + std::to_string(c.ToNodePin) + " of node " +
                          std::to_string(c.ToNode) + " (row " + std::to_string(row) + ")");
    }
}

// Upper-case, braced registry form. The text is 38 characters, so 40 bytes hold it with the
// terminator.
std::u16string GuidText(REFGUID g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return ToU16(text);
}

}  // namespace pf::portcls
