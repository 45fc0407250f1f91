// Pin instances on a WaveCyclic port's filter: what the kernel-streaming layer above the port does
// for a client that plays or records (the kernel-side wave client, tests, and the pin handles that
// programs create with KsCreatePin, ks_pin.cpp). A pin instance holds the miniport's
// stream, its DMA channel and its service group; the port moves the client's data between a queue
// and the cyclic buffer each time the group's DPC runs (the interrupt routine's Notify).
#pragma once

#include <memory>
#include <vector>

#include "portcls.h"

namespace pf::portcls {

class WavePin {
public:
    virtual ~WavePin() = default;
    // Walks the stream through every state between the current one and `state` (STOP, ACQUIRE,
    // PAUSE, RUN); stops at the first state the stream refuses and returns its status.
    virtual NTSTATUS SetState(KSSTATE state) = 0;
    virtual KSSTATE State() const = 0;
    // A new format for the stream: it must lie in one of the pin's data ranges; the stream may refuse
    // it (while it runs).
    virtual NTSTATUS SetFormat(const KSDATAFORMAT* format) = 0;
    // Render: appends client bytes to the queue the port plays from; returns the bytes taken.
    virtual ULONG Write(const void* data, ULONG bytes) = 0;
    // Capture: takes up to `bytes` recorded client bytes; returns how many.
    virtual ULONG Read(void* data, ULONG bytes) = 0;
    // Render bytes still queued (not yet in the cyclic buffer); capture bytes waiting to be read.
    virtual ULONG Pending() const = 0;
    // Client bytes the port copied into (render) or out of (capture) the cyclic buffer, and the
    // silence it wrote because the queue ran dry (render).
    virtual ULONGLONG BytesCopied() const = 0;
    virtual ULONGLONG SilenceBytes() const = 0;
    // The hardware's offset in the cyclic buffer (client bytes), and the buffer's size.
    virtual NTSTATUS Position(ULONG* offset) = 0;
    virtual ULONG BufferSize() const = 0;
    // The notification interval's bytes the stream gave back.
    virtual ULONG FrameSize() const = 0;

    // For a client whose requests complete as the port consumes them (the pin's stream requests):
    // Render: the stream offset just past the queue's end, counted like BytesCopied (client bytes
    // ever queued, less those dropped); BytesCopied reaches it once the queue is in the buffer.
    virtual ULONGLONG QueuedEnd() const = 0;
    // Render: drops what is still queued of the stream range [from, from + bytes); returns the
    // bytes dropped (later offsets move down by as many).
    virtual ULONG Unqueue(ULONGLONG from, ULONG bytes) = 0;
    // Drops every queued byte (render: not yet played; capture: not yet read).
    virtual void Discard() = 0;
    // `callback(context)` runs in the service group's DPC after each service, until the pin closes.
    virtual void SetServiceCallback(void (*callback)(PVOID context), PVOID context) = 0;

    // The miniport's stream (no reference): the minor target of the pin's property and event items.
    virtual PUNKNOWN Stream() const = 0;
    // KSPROPERTY_AUDIO_POSITION (ksmedia.h): the play offset from the stream's GetPosition, counted
    // across the buffer's wraps since the stream left STOP.
    virtual NTSTATUS AudioPosition(KSAUDIO_POSITION* position) = 0;
    // The stream's format now (KSPROPERTY_CONNECTION_DATAFORMAT), as its KSDATAFORMAT bytes.
    virtual std::vector<UCHAR> Format() const = 0;
};

// Opens an instance of pin `pinId` of the port's filter in `format`: the pin must take instances
// (below its instance counts) and the format must lie in one of its data ranges. The instance goes
// to STOP and closes (with its stream) when the pointer is destroyed.
NTSTATUS OpenWavePin(PUNKNOWN port, ULONG pinId, const KSDATAFORMAT* format, std::unique_ptr<WavePin>* pin);

// The format pin `pinId` proposes for a client's data range: the miniport's intersection, or the
// port's own when the miniport leaves it to the port (STATUS_NOT_IMPLEMENTED). STATUS_NO_MATCH when
// no range of the pin fits.
NTSTATUS IntersectWavePin(PUNKNOWN port, ULONG pinId, const KSDATARANGE* clientRange, std::vector<UCHAR>* format);

}  // namespace pf::portcls
