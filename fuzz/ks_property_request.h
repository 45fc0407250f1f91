// One IOCTL_KS_PROPERTY request read from a fuzzer input and sent to one of a set of open filters,
// as any program may send it (the request is neither-buffered: both pointers reach the port
// untouched). The property harnesses of the topology and wave filters share it.
//
// One request: filter u8, set u8 (+16 bytes when raw), id u8 (+u32 when raw), verb u8 (+u32 when
// raw), node u8, channel u8, property length u8, instance bytes (48), value length u16, the two
// placements u8 u8, then the bytes the buffers are filled from.
#pragma once

#include <string>

#include "byte_reader.h"
#include "ks.h"
#include "user_buffers.h"

namespace fuzz {

struct PropertyTargets {
    const HANDLE* filters;
    unsigned filterCount;
    const GUID* sets;     // the sets most requests use
    unsigned setCount;
    unsigned nodeCount;   // node (and pin) ids are mostly below this
    bool hugeLengths;     // lengths near 4 GB instead of near 1 MB
};

void SendPropertyRequest(const PropertyTargets& targets, ByteReader& in, UserBuffers& buffers);

// Starts the machine and opens the filter at `path(slot)` of every card into `filters` (kCards of
// them); aborts when one does not open. They close at exit, before the machine stops.
void OpenCardFilters(const std::u16string& (*path)(unsigned), HANDLE* filters);
// Creates pin `pinId` of each open filter in 48 kHz 16-bit stereo, as a program creates it
// (KsCreatePin), into `pins` (kCards of them, overlapped handles); they close at exit too.
void CreateCardPins(const HANDLE* filters, ULONG pinId, HANDLE* pins);

}  // namespace fuzz
