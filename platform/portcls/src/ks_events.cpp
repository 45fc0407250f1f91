// Kernel-streaming events: enabling, disabling and signalling them, and the ports' IPortEvents.
// The requests are METHOD_NEITHER: the KSEVENT (with its instance data) and the caller's
// KSEVENTDATA arrive as the caller's own pointers, probed for a caller from user mode; the address
// of the KSEVENTDATA is what a later disable names, as kernel streaming keeps it.
#include "ks_events.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ks_filter.h"
#include "ntos/mm.h"
#include "ntos/ob.h"
#include "ntos/seh.h"
#include "pf/bugcheck.h"
#include "pf/user_objects.h"

namespace pf::portcls {

namespace {

constexpr ULONG kEventTag = PoolTag("PcEv");
// Access requested when a kernel-mode caller's event handle is referenced.
constexpr ACCESS_MASK kEventModifyState = 0x0002;

// Placement new with {} value-initialises the entry, so every field starts zeroed. Returns null
// when pool is exhausted. Release only through FreeEntry, which runs the destructor before freeing
// under the same tag.
KSEVENT_ENTRY* NewEntry() {
    void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(KSEVENT_ENTRY), kEventTag);
    return memory ? new (memory) KSEVENT_ENTRY{} : nullptr;
}

void FreeEntry(KSEVENT_ENTRY* entry) {
    entry->~KSEVENT_ENTRY();
    ExFreePoolWithTag(entry, kEventTag);
}

// The object that signals the entry: a program's event or semaphore (from user mode), or an event
// of the kernel's handle table (a kernel-mode caller).
NTSTATUS TakeNotification(const KSEVENTDATA& data, KPROCESSOR_MODE mode, KSEVENT_ENTRY* entry) {
    // For user mode, the handle is resolved through ReferenceUserObject, with entry->keep passed
    // alongside. Semaphores are accepted only from user mode, and any other notification type
    // gives STATUS_INVALID_PARAMETER.
    PVOID object = nullptr;
    switch (data.NotificationType) {
    case KSEVENTF_EVENT_HANDLE:
        if (mode == UserMode) {
            if (!ReferenceUserObject(data.EventHandle.Event, UserObjectType::Event, &entry->keep, &object))
                return STATUS_INVALID_HANDLE;
        } else {
            const NTSTATUS status = ObReferenceObjectByHandle(data.EventHandle.Event, kEventModifyState,
                                                              ExEventObjectType, KernelMode, &object, nullptr);
            if (!NT_SUCCESS(status)) return status;
            ObDereferenceObject(object);  // kernel events live as long as the machine
        }
        entry->event = static_cast<PKEVENT>(object);
        return STATUS_SUCCESS;
    case KSEVENTF_SEMAPHORE_HANDLE:
        if (mode != UserMode ||
            !ReferenceUserObject(data.SemaphoreHandle.Semaphore, UserObjectType::Semaphore, &entry->keep, &object))
            return STATUS_INVALID_HANDLE;
        entry->semaphore = static_cast<PKSEMAPHORE>(object);
        entry->adjustment = data.SemaphoreHandle.Adjustment;
        return STATUS_SUCCESS;
    default:
        return STATUS_INVALID_PARAMETER;
    }
}

// Without an item or handler it returns success without calling anything. The handler runs while
// holding the port's filter mutex, so it is serialised with other filter work, and this must not
// be called at raised IRQL or under a spin lock.
NTSTATUS CallEventHandler(PortBase& port, KSEVENT_ENTRY* entry, ULONG verb, PIRP irp) {
    if (!entry->item || !entry->item->Handler) return STATUS_SUCCESS;
    PCEVENT_REQUEST request{};
    request.MajorTarget = port.MiniportUnknown();
    request.MinorTarget = entry->stream;
    request.Node = entry->node;
    request.EventItem = entry->item;
    request.EventEntry = entry;
    request.Verb = verb;
    request.Irp = irp;
    KeWaitForSingleObject(&port.FilterLock(), Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = entry->item->Handler(&request);
    KeReleaseMutex(&port.FilterLock(), FALSE);
    return status;
}

}  // namespace

// A spent entry is never signalled again. An event is set, and a semaphore is released by the
// entry's adjustment.
void SignalEventEntry(KSEVENT_ENTRY* entry) {
    if (entry->spent) return;
    if (entry->event) {
        KeSetEvent(entry->event, IO_NO_INCREMENT, FALSE);
    } else if (entry->semaphore) {
        // A semaphore at its limit loses the signal, as the release raises.
        __try {
            KeReleaseSemaphore(entry->semaphore, IO_NO_INCREMENT, entry->adjustment, FALSE);
        } __except (EXCEPTION_EXECUTE_HANDLER) {
        }
    }
    // Only entries enabled as ONESHOT are marked spent here, so ENABLE entries fire on every
    // signal.
    if (entry->flags & KSEVENT_TYPE_ONESHOT) entry->spent = true;
}

NTSTATUS EventOwner::Enable(PIRP irp, PortBase& port, ULONG pin, PUNKNOWN stream) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    const ULONG dataLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    const PVOID userInput = stack->Parameters.DeviceIoControl.Type3InputBuffer;
    const PVOID userData = irp->UserBuffer;
    // The buffers are the caller's own pointers, so lengths are checked first and the copies below
    // are made under SEH with probing for user-mode callers.
    if (inputLength < sizeof(KSEVENT) || !userInput) return STATUS_INVALID_BUFFER_SIZE;
    const bool fromUser = irp->RequestorMode != KernelMode;

    KSE_NODE request{};
    LOOPEDSTREAMING_POSITION_EVENT_DATA data{};
    __try {
        if (fromUser) ProbeForRead(userInput, inputLength, 1);
        // Copies at most sizeof(KSE_NODE). A shorter input leaves NodeId zero, which is why the
        // topology case rechecks the length before using it.
        std::memcpy(&request, userInput, std::min<ULONG>(inputLength, sizeof request));
        if (request.Event.Flags & KSEVENT_TYPE_BASICSUPPORT) {
            // Basic support asks only whether the event is there.
        } else {
            // A non-support request needs the caller's KSEVENTDATA, and its address is kept later
            // as the key for disabling.
            if (dataLength < sizeof(KSEVENTDATA) || !userData) return STATUS_INVALID_BUFFER_SIZE;
            if (fromUser) ProbeForRead(userData, dataLength, 1);
            std::memcpy(&data, userData, std::min<ULONG>(dataLength, sizeof data));
        }
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return GetExceptionCode();
    }

    const PCFILTER_DESCRIPTOR* filter = port.Filter();
    if (!filter) return STATUS_INVALID_DEVICE_STATE;
    const ULONG flags = request.Event.Flags;
    ULONG node = PCFILTER_NODE;
    // Table choice: the filter's table for PCFILTER_NODE, the pin's table for a pin below
    // PinCount, and none otherwise. A topology request then swaps in the node's table.
    const PCAUTOMATION_TABLE* table =
        pin == PCFILTER_NODE ? filter->AutomationTable : pin < filter->PinCount ? PinAt(*filter, pin).AutomationTable : nullptr;
    if (flags & KSEVENT_TYPE_TOPOLOGY) {
        if (inputLength < sizeof(KSE_NODE)) return STATUS_INVALID_BUFFER_SIZE;
        node = request.NodeId;
        if (node >= filter->NodeCount) return STATUS_INVALID_DEVICE_REQUEST;
        table = NodeAt(*filter, node).AutomationTable;
    }
    const PCEVENT_ITEM* item = FindEventItem(table, request.Event.Set, request.Event.Id);
    // The port's own: the play position of a pin's stream.
    const bool position = !item && pin != PCFILTER_NODE && stream && node == PCFILTER_NODE &&
                          request.Event.Set == KSEVENTSETID_LoopedStreaming &&
                          request.Event.Id == KSEVENT_LOOPEDSTREAMING_POSITION;
    if (!item && !position) return STATUS_NOT_FOUND;
    // The topology bit is stripped to leave the verb: ENABLE|TOPOLOGY gives ENABLE. Any other
    // combination is rejected below.
    const ULONG verb = flags & ~ULONG(KSEVENT_TYPE_TOPOLOGY);
    if (verb == KSEVENT_TYPE_BASICSUPPORT) return STATUS_SUCCESS;
    if (verb != KSEVENT_TYPE_ENABLE && verb != KSEVENT_TYPE_ONESHOT) return STATUS_INVALID_PARAMETER;
    // The miniport's item must list the requested verb among its flags.
    if (item && !(item->Flags & verb)) return STATUS_INVALID_DEVICE_REQUEST;
    if (position && dataLength < sizeof(LOOPEDSTREAMING_POSITION_EVENT_DATA)) return STATUS_INVALID_BUFFER_SIZE;

    KSEVENT_ENTRY* entry = NewEntry();
    if (!entry) return STATUS_INSUFFICIENT_RESOURCES;
    entry->owner = this;
    entry->userData = userData;
    entry->item = item;
    entry->set = request.Event.Set;
    entry->id = request.Event.Id;
    entry->flags = verb;
    entry->pin = pin;
    entry->node = node;
    entry->stream = stream;
    entry->position = data.Position;
    NTSTATUS status = TakeNotification(data.KsEventData, fromUser ? UserMode : KernelMode, entry);
    // The ADD handler runs only after the notification object is held, so a handler never sees an
    // entry it cannot signal.
    if (NT_SUCCESS(status) && item) status = CallEventHandler(port, entry, PCEVENT_VERB_ADD, irp);
    if (!NT_SUCCESS(status)) {
        port.UnlistEvent(entry);  // a handler that listed it and then failed
        FreeEntry(entry);
        return status;
    }
    KIRQL irql;
    // Added to the owner's list only after every step has succeeded, so a failed enable leaves no
    // trace in entries_.
    KeAcquireSpinLock(&lock_, &irql);
    entries_.push_back(entry);
    if (position) ++positionEvents_;
    KeReleaseSpinLock(&lock_, irql);
    return STATUS_SUCCESS;
}

void EventOwner::Remove(PortBase& port, KSEVENT_ENTRY* entry) {
    // Unlisted first, so GenerateEvents cannot signal an entry that is about to be freed. The
    // REMOVE handler runs only while the port still has a filter.
    port.UnlistEvent(entry);
    if (entry->item && port.Filter()) CallEventHandler(port, entry, PCEVENT_VERB_REMOVE, nullptr);
    FreeEntry(entry);
}

NTSTATUS EventOwner::Disable(PIRP irp, PortBase& port) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    const PVOID userData = stack->Parameters.DeviceIoControl.Type3InputBuffer;
    // An empty input with a null buffer means disable every entry of this owner.
    if (inputLength == 0 && !userData) {
        DisableAll(port);
        return STATUS_SUCCESS;
    }
    if (inputLength < sizeof(KSEVENTDATA) || !userData) return STATUS_INVALID_BUFFER_SIZE;
    KSEVENT_ENTRY* found = nullptr;
    KIRQL irql;
    KeAcquireSpinLock(&lock_, &irql);
    // Matched by the address of the caller's KSEVENTDATA that was recorded at enable, and the
    // first match wins.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](KSEVENT_ENTRY* e) { return e->userData == userData; });
    if (it != entries_.end()) {
        found = *it;
        entries_.erase(it);
        // Entries without an item are position events, and positionEvents_ counts them.
        if (!found->item) --positionEvents_;
    }
    KeReleaseSpinLock(&lock_, irql);
    if (!found) return STATUS_UNSUCCESSFUL;
    Remove(port, found);
    return STATUS_SUCCESS;
}

void EventOwner::DisableAll(PortBase& port) {
    std::vector<KSEVENT_ENTRY*> all;
    KIRQL irql;
    KeAcquireSpinLock(&lock_, &irql);
    // The list is swapped out under the spin lock, and entries are removed outside it, because
    // Remove may wait on the filter mutex, which cannot happen while the spin lock is held.
    all.swap(entries_);
    positionEvents_ = 0;
    KeReleaseSpinLock(&lock_, irql);
    for (KSEVENT_ENTRY* entry : all) Remove(port, entry);
}

// Uses the DPC-level lock calls, so the caller must already be at DISPATCH_LEVEL. A position entry
// fires once playOffset reaches its position: with position 4800, an offset of 4800 signals it and
// 4799 does not.
void EventOwner::SignalPositions(ULONGLONG playOffset) {
    KeAcquireSpinLockAtDpcLevel(&lock_);
    for (KSEVENT_ENTRY* entry : entries_)
        if (!entry->item && !entry->spent && playOffset >= entry->position) {
            SignalEventEntry(entry);
            // Marked spent even for ENABLE entries, unlike SignalEventEntry, so each position
            // fires only once.
            entry->spent = true;  // the position is passed once
        }
    KeReleaseSpinLockFromDpcLevel(&lock_);
}

// --- IPortEvents ---

void PortBase::ListEvent(PKSEVENT_ENTRY entry) {
    // A null entry is ignored. The listed flag makes listing twice harmless, and UnlistEvent uses
    // the same flag.
    if (!entry) return;
    KIRQL irql;
    KeAcquireSpinLock(&eventsLock_, &irql);
    if (!entry->listed) {
        listed_.push_back(entry);
        entry->listed = true;
    }
    KeReleaseSpinLock(&eventsLock_, irql);
}

void PortBase::UnlistEvent(PKSEVENT_ENTRY entry) {
    KIRQL irql;
    KeAcquireSpinLock(&eventsLock_, &irql);
    if (entry->listed) {
        listed_.erase(std::remove(listed_.begin(), listed_.end(), entry), listed_.end());
        entry->listed = false;
    }
    KeReleaseSpinLock(&eventsLock_, irql);
}

// A null set, an id of ULONG(-1) and a false pinEvent or nodeEvent each act as wildcards. Every
// listed entry passing all four filters is signalled under the events lock.
void PortBase::GenerateEvents(const GUID* set, ULONG id, bool pinEvent, ULONG pin, bool nodeEvent, ULONG node) {
    RequireIrqlAtMost(DISPATCH_LEVEL, "IPortEvents::GenerateEventList");
    KIRQL irql;
    KeAcquireSpinLock(&eventsLock_, &irql);
    for (PKSEVENT_ENTRY entry : listed_) {
        if (set && entry->set != *set) continue;
        if (id != ULONG(-1) && entry->id != id) continue;
        if (pinEvent && entry->pin != pin) continue;
        if (nodeEvent && entry->node != node) continue;
        SignalEventEntry(entry);
    }
    KeReleaseSpinLock(&eventsLock_, irql);
}

}  // namespace pf::portcls
