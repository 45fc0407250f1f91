// A subdevice's kernel-streaming filter: the file objects opened on it, and the property requests
// (IOCTL_KS_PROPERTY) sent to them, which the port answers from the miniport's filter descriptor or
// routes to the property items of the descriptor's automation tables.
#pragma once

#include <functional>

#include "adapter_device.h"
#include "port.h"

namespace pf::portcls {

// --- Descriptor records, read with the descriptor's strides ---
const PCPIN_DESCRIPTOR& PinAt(const PCFILTER_DESCRIPTOR& filter, ULONG pin);
const PCNODE_DESCRIPTOR& NodeAt(const PCFILTER_DESCRIPTOR& filter, ULONG node);
// The item of an automation table for a set and id; null when the table (or the item) is absent.
const PCPROPERTY_ITEM* FindPropertyItem(const PCAUTOMATION_TABLE* table, REFGUID set, ULONG id);
const PCEVENT_ITEM* FindEventItem(const PCAUTOMATION_TABLE* table, REFGUID set, ULONG id);

// Stops the machine when a miniport describes a filter the port cannot serve: strides below the
// record sizes, connections to pins or nodes that do not exist, two connections into one input.
void CheckFilterDescriptor(const PCFILTER_DESCRIPTOR& filter);

// One property request in kernel copies of the caller's buffers.
struct PropertyCall {
    const UCHAR* input;   // the KSPROPERTY and its instance data
    ULONG inputLength;
    PVOID value;
    ULONG valueLength;
    PIRP irp;
    ULONG_PTR information = 0;  // the bytes of the value answered
};

// The verb of a request: KSPROPERTY_TYPE_GET, _SET or _BASICSUPPORT, or 0 for anything else.
ULONG VerbOf(const KSPROPERTY& property);

// Answers one request to the port's filter. The caller holds the filter's lock.
NTSTATUS HandleFilterProperty(PortBase& port, PropertyCall& call);
// A request on a pin's handle that the miniport's tables answer: a node's item (TOPOLOGY) or an item
// of the pin's own table, called with the stream as the minor target; STATUS_NOT_FOUND when neither
// table has it. The caller holds the filter's lock.
NTSTATUS HandlePinAutomationProperty(PortBase& port, ULONG pin, PUNKNOWN stream, PropertyCall& call);
// Calls a property item's handler with the instance data from `instanceOffset` on, or answers basic
// support for it; refuses a verb the item does not allow.
NTSTATUS CallPropertyItem(PortBase& port, const PCPROPERTY_ITEM* item, ULONG node, PUNKNOWN minorTarget,
                          ULONG instanceOffset, PropertyCall& call);
// A reply of `size` bytes: an empty value buffer asks for the size (STATUS_BUFFER_OVERFLOW with the
// size as the information), a short one is refused.
NTSTATUS ReplyProperty(PropertyCall& call, const void* data, ULONG size);
// Basic support of an item whose handler does not answer it: the verbs the item allows (`itemFlags`).
NTSTATUS DefaultBasicSupport(PropertyCall& call, ULONG itemFlags);

// Serves IOCTL_KS_PROPERTY (METHOD_NEITHER) on a filter's or a pin's handle: probes the caller's
// buffers (from user mode), hands `handle` pool copies of them and copies a get's answer back.
// Completes the request.
NTSTATUS ServeProperty(PIRP irp, const std::function<NTSTATUS(PropertyCall&)>& handle);

// --- File objects on a filter (FsContext holds the filter's record) ---
NTSTATUS OpenFilter(const Subdevice& subdevice, PFILE_OBJECT file);
void CloseFilter(PFILE_OBJECT file);
// IRP_MJ_DEVICE_CONTROL on an adapter device: IOCTL_KS_PROPERTY on an open filter. Completes the
// request.
NTSTATUS DispatchFilterControl(PIRP irp);
// The port's IUnknown behind a filter's file object (no reference added); null for any other file.
PUNKNOWN FilterPortOf(PFILE_OBJECT file);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the registry writes identifiers.
std::u16string GuidText(REFGUID guid);

}  // namespace pf::portcls
