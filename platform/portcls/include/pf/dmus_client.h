// A MIDI client of a DirectMusic subdevice, for tests and the simulated PC: opens a pin of the
// subdevice's filter as the kernel-streaming side of PortCls does (the port makes the miniport's
// stream with an event allocator and the port's master clock), walks its state, sends bytes,
// messages and packages to a render pin and collects what a capture pin delivers.
#pragma once

#include <memory>
#include <vector>

#include "dmusicks.h"

namespace pf::portcls {

// One event a capture pin delivered, as the port got it from the stream.
struct MidiEventRecord {
    std::vector<BYTE> data;
    REFERENCE_TIME time = 0;  // presentation time, 100 ns units on the port's master clock
    USHORT flags = 0;
    USHORT channelGroup = 0;
};

class MidiPin {
public:
    virtual ~MidiPin() = default;  // stops the stream and closes the pin
    // Walks the stream one state at a time to `state`; the first failure stops the walk.
    virtual NTSTATUS SetState(KSSTATE state) = 0;
    virtual KSSTATE State() const = 0;
    // A render pin: one message as one event (inline up to 8 bytes, longer from an event buffer,
    // split with DMUS_KEF_EVENT_INCOMPLETE where it exceeds one), sent at DISPATCH_LEVEL.
    virtual NTSTATUS Send(const std::vector<BYTE>& message, REFERENCE_TIME time = 0) = 0;
    // A render pin: the messages as the chain of one package event.
    virtual NTSTATUS SendPackage(const std::vector<std::vector<BYTE>>& messages, REFERENCE_TIME time = 0) = 0;
    // A capture pin: the events delivered since the last call, and their bytes in order.
    virtual std::vector<MidiEventRecord> TakeReceived() = 0;
    virtual std::vector<BYTE> TakeReceivedBytes() = 0;
    // The pin's allocator: events handed out and not yet back, and a bound on them (tests of a
    // stream that finds none).
    virtual ULONG EventsOut() const = 0;
    virtual void LimitEvents(ULONG count) = 0;
};

// Opens pin `pinId` of the DirectMusic subdevice `subdevice` of an adapter device in the music
// format of `subFormat` (KSDATAFORMAT_SUBTYPE_MIDI or _DIRECTMUSIC). STATUS_OBJECT_NAME_NOT_FOUND:
// no such subdevice; STATUS_INVALID_DEVICE_REQUEST: not a DirectMusic port, or a bridge pin;
// STATUS_INVALID_PARAMETER: no such pin; STATUS_NO_MATCH: no range of the pin has the format;
// STATUS_DEVICE_BUSY: the pin's instances are all open; otherwise what the miniport's NewStream says.
NTSTATUS OpenMidiPin(PDEVICE_OBJECT adapterDevice, const char16_t* subdevice, ULONG pinId, REFGUID subFormat,
                     std::unique_ptr<MidiPin>* pin);

// The master clock of a DirectMusic port's streams, now.
REFERENCE_TIME MasterClockNow();

}  // namespace pf::portcls
