// Kernel streaming: the property requests that user programs send to a filter (IOCTL_KS_PROPERTY),
// the records they carry, and the descriptions of pins, nodes and connections. Shared by kernel and
// user mode; every record read with a stride has its Windows size asserted.
#pragma once

#include "ntdef.h"

// --- Identifiers ---
// The layer assigns the kernel-streaming identifiers: {4B53ggnn-7C5D-4E0A-9A3C-4B5300gg00nn} with
// group gg 0x01 property sets, 0x02 property type sets, 0x03 filter categories, 0x04 data formats,
// 0x05 node types and connector types, 0x06 names, 0x08 event sets, and number nn within the group. The audio
// identifiers are in ksmedia.h under the same scheme. Drivers and programs use them by name only.
#define PF_KS_GUID(name, group, n)                                                                       \
    DEFINE_GUID_VALUE(name, 0x4B530000 + ((group) << 8) + (n), 0x7C5D, 0x4E0A, 0x9A, 0x3C, 0x4B, 0x53, 0x00, \
                      (group), 0x00, (n))

PF_KS_GUID(KSPROPSETID_General, 0x01, 0x01);
PF_KS_GUID(KSPROPSETID_Pin, 0x01, 0x02);
PF_KS_GUID(KSPROPSETID_Topology, 0x01, 0x03);
PF_KS_GUID(KSPROPSETID_Connection, 0x01, 0x04);
PF_KS_GUID(KSEVENTSETID_Connection, 0x08, 0x01);
PF_KS_GUID(KSPROPTYPESETID_General, 0x02, 0x01);
PF_KS_GUID(KSINTERFACESETID_Standard, 0x02, 0x02);
PF_KS_GUID(KSMEDIUMSETID_Standard, 0x02, 0x03);
PF_KS_GUID(KSDATAFORMAT_TYPE_WILDCARD, 0x04, 0x00);
PF_KS_GUID(KSDATAFORMAT_SUBTYPE_WILDCARD, 0x04, 0x01);
PF_KS_GUID(KSDATAFORMAT_SPECIFIER_WILDCARD, 0x04, 0x02);
PF_KS_GUID(KSDATAFORMAT_SPECIFIER_NONE, 0x04, 0x03);
PF_KS_GUID(KSDATAFORMAT_SUBTYPE_NONE, 0x04, 0x04);
PF_KS_GUID(KSCATEGORY_BRIDGE, 0x03, 0x01);
PF_KS_GUID(KSCATEGORY_CAPTURE, 0x03, 0x02);
PF_KS_GUID(KSCATEGORY_RENDER, 0x03, 0x03);
PF_KS_GUID(KSCATEGORY_MIXER, 0x03, 0x04);
PF_KS_GUID(KSCATEGORY_SPLITTER, 0x03, 0x05);
PF_KS_GUID(KSCATEGORY_DATATRANSFORM, 0x03, 0x06);
PF_KS_GUID(KSCATEGORY_INTERFACETRANSFORM, 0x03, 0x07);
PF_KS_GUID(KSCATEGORY_TOPOLOGY, 0x03, 0x08);
// The name under which a pin is created on its filter; KSSTRING_Pin is its text.
PF_KS_GUID(KSNAME_Pin, 0x06, 0x80);
#define KSSTRING_Pin u"{4B530680-7C5D-4E0A-9A3C-4B5300060080}"

// --- Requests ---
// CTL_CODE(FILE_DEVICE_KS, 0, METHOD_NEITHER, FILE_ANY_ACCESS): the property (and its instance
// data) in the input buffer, the value in the output buffer, both passed untouched to the filter.
#define IOCTL_KS_PROPERTY 0x002F0003u
// CTL_CODE(FILE_DEVICE_KS, 4, METHOD_NEITHER, FILE_WRITE_ACCESS) and (5, ..., FILE_READ_ACCESS): a
// pin's stream data, as an array of KSSTREAM_HEADER in the output buffer (input buffer unused).
#define IOCTL_KS_WRITE_STREAM 0x002F8013u
#define IOCTL_KS_READ_STREAM 0x002F4017u

// A set and an item in it, with the verb or flags of a request.
union KSIDENTIFIER {
    struct {
        GUID Set;
        ULONG Id;
        ULONG Flags;
    };
    LONGLONG Alignment;
};
using PKSIDENTIFIER = KSIDENTIFIER*;
using KSPROPERTY = KSIDENTIFIER;
using PKSPROPERTY = KSPROPERTY*;
using KSMETHOD = KSIDENTIFIER;
using KSEVENT = KSIDENTIFIER;
static_assert(sizeof(KSIDENTIFIER) == 24);

// KSPROPERTY Flags: exactly one verb, optionally with TOPOLOGY (the request names a node).
#define KSPROPERTY_TYPE_GET 0x00000001
#define KSPROPERTY_TYPE_SET 0x00000002
#define KSPROPERTY_TYPE_BASICSUPPORT 0x00000200
#define KSPROPERTY_TYPE_TOPOLOGY 0x10000000

// The node a request is for, when Flags carry KSPROPERTY_TYPE_TOPOLOGY.
struct KSNODEPROPERTY {
    KSPROPERTY Property;
    ULONG NodeId;
    ULONG Reserved;
};
using PKSNODEPROPERTY = KSNODEPROPERTY*;
static_assert(sizeof(KSNODEPROPERTY) == 32);

// A node property of one channel: 0 left, 1 right, and so on; -1 (0xFFFFFFFF) all channels.
struct KSNODEPROPERTY_AUDIO_CHANNEL {
    KSNODEPROPERTY NodeProperty;
    LONG Channel;
    ULONG Reserved;
};
using PKSNODEPROPERTY_AUDIO_CHANNEL = KSNODEPROPERTY_AUDIO_CHANNEL*;
static_assert(sizeof(KSNODEPROPERTY_AUDIO_CHANNEL) == 40);

// A pin property: the pin the request is for.
struct KSP_PIN {
    KSPROPERTY Property;
    ULONG PinId;
    ULONG Reserved;
};
using PKSP_PIN = KSP_PIN*;
static_assert(sizeof(KSP_PIN) == 32);

// A filter property about one node (its name).
struct KSP_NODE {
    KSPROPERTY Property;
    ULONG NodeId;
    ULONG Reserved;
};
using PKSP_NODE = KSP_NODE*;
static_assert(sizeof(KSP_NODE) == 32);

// The head of a variable-length reply: Size bytes in all (this head included), Count items.
struct KSMULTIPLE_ITEM {
    ULONG Size;
    ULONG Count;
};
using PKSMULTIPLE_ITEM = KSMULTIPLE_ITEM*;
static_assert(sizeof(KSMULTIPLE_ITEM) == 8);

// --- Property sets the filters answer ---
enum KSPROPERTY_PIN {
    KSPROPERTY_PIN_CINSTANCES,
    KSPROPERTY_PIN_CTYPES,         // ULONG: the number of pin types
    KSPROPERTY_PIN_DATAFLOW,       // KSPIN_DATAFLOW
    KSPROPERTY_PIN_DATARANGES,     // KSMULTIPLE_ITEM, then each range at an 8-byte boundary
    KSPROPERTY_PIN_DATAINTERSECTION,
    KSPROPERTY_PIN_INTERFACES,
    KSPROPERTY_PIN_MEDIUMS,
    KSPROPERTY_PIN_COMMUNICATION,  // KSPIN_COMMUNICATION
    KSPROPERTY_PIN_GLOBALCINSTANCES,
    KSPROPERTY_PIN_NECESSARYINSTANCES,
    KSPROPERTY_PIN_PHYSICALCONNECTION,
    KSPROPERTY_PIN_CATEGORY,       // GUID
    KSPROPERTY_PIN_NAME,           // WCHAR string
    KSPROPERTY_PIN_CONSTRAINEDDATARANGES,
    KSPROPERTY_PIN_PROPOSEDATAFORMAT,
};

enum KSPROPERTY_TOPOLOGY {
    KSPROPERTY_TOPOLOGY_CATEGORIES,   // KSMULTIPLE_ITEM of GUID
    KSPROPERTY_TOPOLOGY_NODES,        // KSMULTIPLE_ITEM of GUID, the node types in node order
    KSPROPERTY_TOPOLOGY_CONNECTIONS,  // KSMULTIPLE_ITEM of KSTOPOLOGY_CONNECTION
    KSPROPERTY_TOPOLOGY_NAME,         // WCHAR string of a node (KSP_NODE)
};

// --- Basic support replies ---
struct KSPROPERTY_DESCRIPTION {
    ULONG AccessFlags;      // KSPROPERTY_TYPE_GET | SET | BASICSUPPORT that the item answers
    ULONG DescriptionSize;  // this record and the member lists after it
    KSIDENTIFIER PropTypeSet;
    ULONG MembersListCount;
    ULONG Reserved;
};
using PKSPROPERTY_DESCRIPTION = KSPROPERTY_DESCRIPTION*;
static_assert(sizeof(KSPROPERTY_DESCRIPTION) == 40);

#define KSPROPERTY_MEMBER_RANGES 0x00000001
#define KSPROPERTY_MEMBER_STEPPEDRANGES 0x00000002
#define KSPROPERTY_MEMBER_VALUES 0x00000003

struct KSPROPERTY_MEMBERSHEADER {
    ULONG MembersFlags;
    ULONG MembersSize;
    ULONG MembersCount;
    ULONG Flags;
};
using PKSPROPERTY_MEMBERSHEADER = KSPROPERTY_MEMBERSHEADER*;
static_assert(sizeof(KSPROPERTY_MEMBERSHEADER) == 16);

union KSPROPERTY_BOUNDS_LONG {
    struct {
        LONG SignedMinimum;
        LONG SignedMaximum;
    };
    struct {
        ULONG UnsignedMinimum;
        ULONG UnsignedMaximum;
    };
};
static_assert(sizeof(KSPROPERTY_BOUNDS_LONG) == 8);

struct KSPROPERTY_STEPPING_LONG {
    ULONG SteppingDelta;
    ULONG Reserved;
    KSPROPERTY_BOUNDS_LONG Bounds;
};
using PKSPROPERTY_STEPPING_LONG = KSPROPERTY_STEPPING_LONG*;
static_assert(sizeof(KSPROPERTY_STEPPING_LONG) == 16);

// Property type ids of KSPROPTYPESETID_General (the variant types).
#define VT_EMPTY 0
#define VT_I2 2
#define VT_I4 3
#define VT_BOOL 11
#define VT_UI4 19

// --- Topology ---
// A connection from a node's (or, with KSFILTER_NODE, the filter's) pin to another's.
#define KSFILTER_NODE 0xFFFFFFFFu

struct KSTOPOLOGY_CONNECTION {
    ULONG FromNode;
    ULONG FromNodePin;
    ULONG ToNode;
    ULONG ToNodePin;
};
using PKSTOPOLOGY_CONNECTION = KSTOPOLOGY_CONNECTION*;
static_assert(sizeof(KSTOPOLOGY_CONNECTION) == 16);

// --- Streams ---
// The state of a pin's stream; a pin walks through the states one step at a time.
enum KSSTATE {
    KSSTATE_STOP,
    KSSTATE_ACQUIRE,
    KSSTATE_PAUSE,
    KSSTATE_RUN,
};
using PKSSTATE = KSSTATE*;

// KSPROPSETID_Connection, on a pin: STATE gets and sets the pin's KSSTATE (a ULONG value).
enum KSPROPERTY_CONNECTION {
    KSPROPERTY_CONNECTION_STATE,
    KSPROPERTY_CONNECTION_PRIORITY,
    KSPROPERTY_CONNECTION_DATAFORMAT,
};

struct KSTIME {
    LONGLONG Time;
    ULONG Numerator;
    ULONG Denominator;
};
static_assert(sizeof(KSTIME) == 16);

// One block of a pin's stream: DataUsed bytes at Data are written (IOCTL_KS_WRITE_STREAM); a read
// (IOCTL_KS_READ_STREAM) fills up to FrameExtent bytes and sets DataUsed.
struct KSSTREAM_HEADER {
    ULONG Size;  // sizeof(KSSTREAM_HEADER) or more (extended headers); the array's stride
    ULONG TypeSpecificFlags;
    KSTIME PresentationTime;
    LONGLONG Duration;
    ULONG FrameExtent;
    ULONG DataUsed;
    PVOID Data;
    ULONG OptionsFlags;
    ULONG Reserved;
};
using PKSSTREAM_HEADER = KSSTREAM_HEADER*;
static_assert(sizeof(KSSTREAM_HEADER) == 56 && offsetof(KSSTREAM_HEADER, Data) == 40);

// --- Pins ---
enum KSPIN_DATAFLOW {
    KSPIN_DATAFLOW_IN = 1,   // data enters the filter through the pin
    KSPIN_DATAFLOW_OUT,
};
using PKSPIN_DATAFLOW = KSPIN_DATAFLOW*;

enum KSPIN_COMMUNICATION {
    KSPIN_COMMUNICATION_NONE,    // no instances: a bridge to hardware (jacks, internal wires)
    KSPIN_COMMUNICATION_SINK,
    KSPIN_COMMUNICATION_SOURCE,
    KSPIN_COMMUNICATION_BOTH,
    KSPIN_COMMUNICATION_BRIDGE,
};
using PKSPIN_COMMUNICATION = KSPIN_COMMUNICATION*;

// Interfaces and mediums of a pin: a set and an id, as KSIDENTIFIER.
using KSPIN_INTERFACE = KSIDENTIFIER;
using PKSPIN_INTERFACE = KSPIN_INTERFACE*;
using KSPIN_MEDIUM = KSIDENTIFIER;
using PKSPIN_MEDIUM = KSPIN_MEDIUM*;
#define KSINTERFACE_STANDARD_STREAMING 0  // KSINTERFACESETID_Standard: data in stream requests
#define KSMEDIUM_TYPE_ANYINSTANCE 0       // KSMEDIUMSETID_Standard: no particular medium

struct KSPRIORITY {
    ULONG PriorityClass;
    ULONG PrioritySubClass;
};
#define KSPRIORITY_NORMAL 0x40000000

// The request that creates a pin instance on a filter: the file name of IRP_MJ_CREATE relative to
// the filter's file object is KSSTRING_Pin, a backslash, then this record followed by the
// KSDATAFORMAT of the connection (FormatSize bytes).
struct KSPIN_CONNECT {
    KSPIN_INTERFACE Interface;
    KSPIN_MEDIUM Medium;
    ULONG PinId;
    HANDLE PinToHandle;  // null: the pin is a sink that the creator feeds or drains itself
    KSPRIORITY Priority;
};
using PKSPIN_CONNECT = KSPIN_CONNECT*;
static_assert(sizeof(KSPIN_CONNECT) == 72 && offsetof(KSPIN_CONNECT, PinToHandle) == 56);

// A range of data formats a pin takes; format-specific ranges (KSDATARANGE_AUDIO) begin with it
// and give their whole size in FormatSize.
union KSDATARANGE {
    struct {
        ULONG FormatSize;
        ULONG Flags;
        ULONG SampleSize;
        ULONG Reserved;
        GUID MajorFormat;
        GUID SubFormat;
        GUID Specifier;
    };
    LONGLONG Alignment;
};
using PKSDATARANGE = KSDATARANGE*;
using KSDATAFORMAT = KSDATARANGE;
using PKSDATAFORMAT = KSDATAFORMAT*;
static_assert(sizeof(KSDATARANGE) == 64);

struct KSPIN_DESCRIPTOR {
    ULONG InterfacesCount;
    const KSPIN_INTERFACE* Interfaces;
    ULONG MediumsCount;
    const KSPIN_MEDIUM* Mediums;
    ULONG DataRangesCount;
    const PKSDATARANGE* DataRanges;
    KSPIN_DATAFLOW DataFlow;
    KSPIN_COMMUNICATION Communication;
    const GUID* Category;
    const GUID* Name;  // null: the category names the pin
    union {
        LONGLONG Reserved;
        struct {
            ULONG ConstrainedDataRangesCount;
            PKSDATARANGE* ConstrainedDataRanges;
        };
    };
};
using PKSPIN_DESCRIPTOR = KSPIN_DESCRIPTOR*;
static_assert(sizeof(KSPIN_DESCRIPTOR) == 88);

// --- Pin properties the port answers from its descriptor and its instances ---
// KSPROPERTY_PIN_CINSTANCES and _GLOBALCINSTANCES: how many instances the pin takes and has.
struct KSPIN_CINSTANCES {
    ULONG PossibleCount;
    ULONG CurrentCount;
};
using PKSPIN_CINSTANCES = KSPIN_CINSTANCES*;
static_assert(sizeof(KSPIN_CINSTANCES) == 8);

// KSPROPERTY_PIN_PHYSICALCONNECTION: the pin of another filter that the card wires this one to,
// named by that filter's device interface path (Size bytes in all, the name zero-terminated).
struct KSPIN_PHYSICALCONNECTION {
    ULONG Size;
    ULONG Pin;
    WCHAR SymbolicLinkName[1];
};
using PKSPIN_PHYSICALCONNECTION = KSPIN_PHYSICALCONNECTION*;
static_assert(offsetof(KSPIN_PHYSICALCONNECTION, SymbolicLinkName) == 8);

// --- Events ---
// CTL_CODE(FILE_DEVICE_KS, 6 and 7, METHOD_NEITHER, FILE_ANY_ACCESS). Enable: the KSEVENT (and its
// instance data) in the input buffer, the caller's KSEVENTDATA in the output buffer. Disable: the
// address of that KSEVENTDATA as the input buffer (sizeof(KSEVENTDATA) long); an empty input
// disables every event enabled through the file object.
#define IOCTL_KS_ENABLE_EVENT 0x002F001Bu
#define IOCTL_KS_DISABLE_EVENT 0x002F001Fu

// KSEVENT Flags.
#define KSEVENT_TYPE_ENABLE 0x00000001
#define KSEVENT_TYPE_ONESHOT 0x00000002
#define KSEVENT_TYPE_ENABLEBUFFERED 0x00000004
#define KSEVENT_TYPE_SETSUPPORT 0x00000100
#define KSEVENT_TYPE_BASICSUPPORT 0x00000200
#define KSEVENT_TYPE_QUERYBUFFER 0x00000400
#define KSEVENT_TYPE_TOPOLOGY 0x10000000

// An event of one node (Flags with KSEVENT_TYPE_TOPOLOGY).
struct KSE_NODE {
    KSEVENT Event;
    ULONG NodeId;
    ULONG Reserved;
};
using PKSE_NODE = KSE_NODE*;
static_assert(sizeof(KSE_NODE) == 32);

// How an enabled event is signalled: an event handle is set, a semaphore handle released by
// Adjustment. The handles are the caller's (a program's, for a request from user mode).
#define KSEVENTF_EVENT_HANDLE 0x00000001
#define KSEVENTF_SEMAPHORE_HANDLE 0x00000002

struct KSEVENTDATA {
    ULONG NotificationType;
    union {
        struct {
            HANDLE Event;
            ULONG_PTR Reserved[2];
        } EventHandle;
        struct {
            HANDLE Semaphore;
            ULONG Reserved;
            LONG Adjustment;
        } SemaphoreHandle;
        struct {
            PVOID Unused;
            LONG_PTR Alignment[2];
        } Alignment;
    };
};
using PKSEVENTDATA = KSEVENTDATA*;
static_assert(sizeof(KSEVENTDATA) == 32);

// An enabled event as the port keeps it; a miniport's event handler hands it to
// IPortEvents::AddEventToEventList and never looks inside.
struct KSEVENT_ENTRY;
using PKSEVENT_ENTRY = KSEVENT_ENTRY*;
