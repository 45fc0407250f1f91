// What a miniport hands its port to describe its filter: pins, nodes, the connections between
// them, and the automation tables whose property items the port routes requests to.
#pragma once

#include "ks.h"
#include "ksmedia.h"
#include "unknown.h"
#include "wdm.h"

struct PCPROPERTY_ITEM;

// One property request as the port hands it to an item's handler. Instance and Value are kernel
// copies of the caller's buffers; the handler sets ValueSize to the bytes it answers with.
struct PCPROPERTY_REQUEST {
    PUNKNOWN MajorTarget;  // the miniport
    PUNKNOWN MinorTarget;  // the stream, for pin properties; null for the filter and its nodes
    ULONG Node;            // the node, or PCFILTER_NODE for the filter itself
    const PCPROPERTY_ITEM* PropertyItem;
    ULONG Verb;            // KSPROPERTY_TYPE_GET, _SET or _BASICSUPPORT
    ULONG InstanceSize;
    PVOID Instance;        // what follows the KSPROPERTY (or KSNODEPROPERTY) in the input
    ULONG ValueSize;
    PVOID Value;
    PIRP Irp;
};
using PPCPROPERTY_REQUEST = PCPROPERTY_REQUEST*;

using PCPFNPROPERTY_HANDLER = NTSTATUS (*)(PPCPROPERTY_REQUEST PropertyRequest);

// Item flags: the verbs the handler answers. Without FLAG_BASICSUPPORT the port answers basic
// support itself from the item's flags.
#define PCPROPERTY_ITEM_FLAG_GET KSPROPERTY_TYPE_GET
#define PCPROPERTY_ITEM_FLAG_SET KSPROPERTY_TYPE_SET
#define PCPROPERTY_ITEM_FLAG_BASICSUPPORT KSPROPERTY_TYPE_BASICSUPPORT

struct PCPROPERTY_ITEM {
    const GUID* Set;
    ULONG Id;
    ULONG Flags;
    PCPFNPROPERTY_HANDLER Handler;
};
using PPCPROPERTY_ITEM = PCPROPERTY_ITEM*;
static_assert(sizeof(PCPROPERTY_ITEM) == 24);

struct PCEVENT_ITEM;

// One event request as the port hands it to an item's handler: ADD when a client enables the
// event (the handler that wants it signalled hands EventEntry to IPortEvents::AddEventToEventList),
// REMOVE when the client disables it or closes its handle, SUPPORT for basic support.
#define PCEVENT_VERB_NONE 0
#define PCEVENT_VERB_ADD 1
#define PCEVENT_VERB_REMOVE 2
#define PCEVENT_VERB_SUPPORT 4

struct PCEVENT_REQUEST {
    PUNKNOWN MajorTarget;  // the miniport
    PUNKNOWN MinorTarget;  // the stream, for pin events; null for the filter and its nodes
    ULONG Node;            // the node, or PCFILTER_NODE (0xFFFFFFFF)
    const PCEVENT_ITEM* EventItem;
    PKSEVENT_ENTRY EventEntry;
    ULONG Verb;
    PIRP Irp;
};
using PPCEVENT_REQUEST = PCEVENT_REQUEST*;

using PCPFNEVENT_HANDLER = NTSTATUS (*)(PPCEVENT_REQUEST EventRequest);

// Item flags: what the item allows (a client's enable needs FLAG_ENABLE, a one-shot FLAG_ONESHOT).
#define PCEVENT_ITEM_FLAG_ENABLE KSEVENT_TYPE_ENABLE
#define PCEVENT_ITEM_FLAG_ONESHOT KSEVENT_TYPE_ONESHOT
#define PCEVENT_ITEM_FLAG_BASICSUPPORT KSEVENT_TYPE_BASICSUPPORT

struct PCEVENT_ITEM {
    const GUID* Set;
    ULONG Id;
    ULONG Flags;
    PCPFNEVENT_HANDLER Handler;
};
using PPCEVENT_ITEM = PCEVENT_ITEM*;
static_assert(sizeof(PCEVENT_ITEM) == 24);

struct PCAUTOMATION_TABLE {
    ULONG PropertyItemSize;  // the stride of Properties, at least sizeof(PCPROPERTY_ITEM)
    ULONG PropertyCount;
    const PCPROPERTY_ITEM* Properties;
    ULONG MethodItemSize;
    ULONG MethodCount;
    const void* Methods;
    ULONG EventItemSize;  // the stride of Events, at least sizeof(PCEVENT_ITEM)
    ULONG EventCount;
    const PCEVENT_ITEM* Events;
    ULONG Reserved;
};
using PPCAUTOMATION_TABLE = PCAUTOMATION_TABLE*;

// An automation table of property items only: DEFINE_PCAUTOMATION_TABLE_PROP(AutomationVolume, PropertiesVolume);
#define DEFINE_PCAUTOMATION_TABLE_PROP(AutomationTable, PropertyTable)                                              \
    const PCAUTOMATION_TABLE AutomationTable = {sizeof(PropertyTable[0]),                                            \
                                                ULONG(sizeof(PropertyTable) / sizeof(PropertyTable[0])),            \
                                                PropertyTable, 0, 0, nullptr, 0, 0, nullptr, 0}

// The same with event items: DEFINE_PCAUTOMATION_TABLE_PROP_EVENT(AutomationMute, PropertiesMute, EventsMute);
#define DEFINE_PCAUTOMATION_TABLE_PROP_EVENT(AutomationTable, PropertyTable, EventTable)                           \
    const PCAUTOMATION_TABLE AutomationTable = {sizeof(PropertyTable[0]),                                            \
                                                ULONG(sizeof(PropertyTable) / sizeof(PropertyTable[0])),            \
                                                PropertyTable,                                                      \
                                                0,                                                                  \
                                                0,                                                                  \
                                                nullptr,                                                            \
                                                sizeof(EventTable[0]),                                              \
                                                ULONG(sizeof(EventTable) / sizeof(EventTable[0])),                  \
                                                EventTable,                                                         \
                                                0}

struct PCPIN_DESCRIPTOR {
    ULONG MaxGlobalInstanceCount;
    ULONG MaxFilterInstanceCount;
    ULONG MinFilterInstanceCount;
    const PCAUTOMATION_TABLE* AutomationTable;
    KSPIN_DESCRIPTOR KsPinDescriptor;
};
using PPCPIN_DESCRIPTOR = PCPIN_DESCRIPTOR*;
static_assert(sizeof(PCPIN_DESCRIPTOR) == 112);

struct PCNODE_DESCRIPTOR {
    ULONG Flags;
    const PCAUTOMATION_TABLE* AutomationTable;
    const GUID* Type;
    const GUID* Name;
};
using PPCNODE_DESCRIPTOR = PCNODE_DESCRIPTOR*;
static_assert(sizeof(PCNODE_DESCRIPTOR) == 32);

// A connection's end on the filter itself (a pin of the filter) rather than on a node.
#define PCFILTER_NODE KSFILTER_NODE
using PCCONNECTION_DESCRIPTOR = KSTOPOLOGY_CONNECTION;
using PPCCONNECTION_DESCRIPTOR = PCCONNECTION_DESCRIPTOR*;

struct PCFILTER_DESCRIPTOR {
    ULONG Version;
    const PCAUTOMATION_TABLE* AutomationTable;  // the filter's own properties
    ULONG PinSize;                              // stride of Pins, at least sizeof(PCPIN_DESCRIPTOR)
    ULONG PinCount;
    const PCPIN_DESCRIPTOR* Pins;
    ULONG NodeSize;                             // stride of Nodes, at least sizeof(PCNODE_DESCRIPTOR)
    ULONG NodeCount;
    const PCNODE_DESCRIPTOR* Nodes;
    ULONG ConnectionCount;
    const PCCONNECTION_DESCRIPTOR* Connections;
    ULONG CategoryCount;                        // 0: the port's own categories
    const GUID* Categories;
};
