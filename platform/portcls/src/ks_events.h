// Kernel-streaming events on a filter's or a pin's handle: IOCTL_KS_ENABLE_EVENT finds the event
// item in the miniport's automation tables (the node's for KSEVENT_TYPE_TOPOLOGY, else the pin's or
// the filter's) and hands the handler a new entry to keep with IPortEvents; the port itself serves
// the play-position event of its wave pins. Each entry is signalled through the caller's event or
// semaphore until it is disabled or its handle closes.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "port.h"

struct KSEVENT_ENTRY {
    pf::portcls::EventOwner* owner;
    PVOID userData;              // the caller's KSEVENTDATA: what a disable names
    const PCEVENT_ITEM* item;    // the miniport's item; null for the port's position event
    GUID set;
    ULONG id;
    ULONG flags;                 // the enable's KSEVENT_TYPE_ flags
    ULONG pin;                   // the pin of a pin handle, else PCFILTER_NODE
    ULONG node;                  // the node of a topology event, else PCFILTER_NODE
    PUNKNOWN stream;             // a pin handle's stream (the handler's minor target)
    PKEVENT event;               // signalled by setting it,
    PKSEMAPHORE semaphore;       // or by releasing it by `adjustment`
    LONG adjustment;
    std::shared_ptr<void> keep;  // holds a program's object while the entry lives
    ULONGLONG position;          // a position event's play offset
    bool listed;                 // in the port's list (AddEventToEventList)
    bool spent;                  // a one-shot that fired
};

namespace pf::portcls {

class EventOwner {
public:
    EventOwner() { KeInitializeSpinLock(&lock_); }
    EventOwner(const EventOwner&) = delete;
    EventOwner& operator=(const EventOwner&) = delete;

    // IOCTL_KS_ENABLE_EVENT and IOCTL_KS_DISABLE_EVENT through the handle; `pin` is a pin handle's
    // pin (PCFILTER_NODE for a filter's) and `stream` its stream. The status to complete with.
    NTSTATUS Enable(PIRP irp, PortBase& port, ULONG pin, PUNKNOWN stream);
    NTSTATUS Disable(PIRP irp, PortBase& port);
    // Every event of the handle goes (its close).
    void DisableAll(PortBase& port);

    // A pin's service: signals the position events that the play offset has reached.
    bool HasPositionEvents() const { return positionEvents_.load(std::memory_order_relaxed) != 0; }
    void SignalPositions(ULONGLONG playOffset);

private:
    void Remove(PortBase& port, KSEVENT_ENTRY* entry);

    KSPIN_LOCK lock_{};
    std::vector<KSEVENT_ENTRY*> entries_;
    std::atomic<ULONG> positionEvents_{0};
};

// Sets the entry's event or releases its semaphore; a one-shot is spent after that.
void SignalEventEntry(KSEVENT_ENTRY* entry);

}  // namespace pf::portcls
