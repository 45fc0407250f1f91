// A GSIF host as a sampler's kernel component is one: it lists the cards' GSIF device interfaces,
// follows each interface's two registry values to the driver's interface, and plays a signal
// through a card from buffers in contiguous memory that it refills at each callback. Every call
// runs in a kernel-mode thread (Machine::Io().RunAsSystem) at PASSIVE_LEVEL; the callback runs in
// the card's period DPC.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gsif.h"
#include "wdm.h"

namespace testsupport {

// The link names of every enabled GSIF interface.
std::vector<std::u16string> FindGsifInterfaces();

// What an interface's registry key leads to, with the interface it was read from.
struct GsifValues {
    std::u16string link;
    ULONG getInterface = 0;  // "GetInterfaceCallback"
    ULONG device = 0;        // "DeviceExtension"
};
NTSTATUS ReadGsifValues(const std::u16string& link, GsifValues* values);
// Resolves the values as a host does: IRP_MN_QUERY_INTERFACE for the GSIF interface of the version
// "GetInterfaceCallback" names, sent to the top of the stack of the interface's device, then its
// GetInterface with the device number. STATUS_NOT_FOUND when the stack hands out no such
// interface; GetInterface's refusal otherwise.
NTSTATUS GetGsifInterface(const GsifValues& values, GSIF_INTERFACE_INFO* info);

// The host's signal: the sample of (pair, channel 0 or 1, frame) in the stream's sample size.
using GsifSignal = std::function<ULONG(ULONG pair, ULONG channel, ULONGLONG frame)>;

class GsifHost {
public:
    explicit GsifHost(IGsifInterface* gsif) : gsif_(gsif) {}
    ~GsifHost();
    GsifHost(const GsifHost&) = delete;
    GsifHost& operator=(const GsifHost&) = delete;

    ULONG Request(ULONG code, PVOID record) { return gsif_->Request(code, 0, record); }
    // Allocates one buffer of `bufferBytes` per pair in `pairMask` (pairs 0-3), fills them from the
    // signal, and opens; a refusal for a changed sample size is answered by opening once more with
    // the same record, as hosts do. `format` is the record's Format word.
    ULONG Open(ULONG bufferBytes, ULONG format, ULONG pairMask, GsifSignal signal);
    // The record Open sent (for tests that send variations of it).
    GSIF_OPEN& Record() { return record_; }
    // Sets the callback and starts.
    ULONG Start();
    // Waits until `count` more callbacks have come (on the machine clock).
    NTSTATUS WaitPeriods(ULONG count);
    ULONG Stop() { return Request(GSIF_REQ_STOP, nullptr); }
    ULONG Close() { return Request(GSIF_REQ_CLOSE, nullptr); }

    // The positions the callbacks were called with, in order.
    const std::vector<ULONG>& Positions() const { return positions_; }
    // Bytes of one sample of the open stream.
    ULONG BytesPerSample() const { return bytesPerSample_; }

private:
    static void BufferSwitch(ULONG position, PVOID context);
    void Fill(ULONG position);
    void FreeBuffers();

    IGsifInterface* gsif_;
    GSIF_OPEN record_{};
    GsifSignal signal_;
    PVOID buffers_[4] = {};
    ULONG bufferBytes_ = 0;
    ULONG bytesPerSample_ = 4;
    ULONGLONG nextFrame_[4] = {};
    std::vector<ULONG> positions_;
    ULONG wanted_ = 0;
    KEVENT periodsDone_{};
};

}  // namespace testsupport
