// Fuzzes kernel-streaming property requests on the cards' topology filters, as any program may
// send them. Each input is a program of requests (ks_property_request.h gives the format of one),
// each with any set (mostly the ones the filter answers), id, verb, node, channel and instance
// bytes, any property and value lengths, and pointers into, across and outside the user ranges.

#include "fuzz_machine.h"
#include "ks_property_request.h"
#include "ksmedia.h"

namespace {

constexpr unsigned kMaxRequests = 32;

HANDLE g_filters[fuzz::kCards];
const GUID kSets[] = {KSPROPSETID_Audio,   KSPROPSETID_Pin,        KSPROPSETID_Topology,
                      KSPROPSETID_General, KSPROPSETID_Connection, KSNODETYPE_VOLUME};
// KESTRUNE_FUZZ_HUGE_LENGTHS=1: lengths near 4 GB; off, the huge lengths stay near 1 MB.
fuzz::PropertyTargets g_targets{g_filters, fuzz::kCards, kSets, 6, 40, false};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_targets.hugeLengths = fuzz::EnvFlag("KESTRUNE_FUZZ_HUGE_LENGTHS");
    fuzz::OpenCardFilters(fuzz::TopologyFilterPath, g_filters);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    fuzz::UserBuffers buffers;
    for (unsigned i = 0; i < kMaxRequests && !in.Empty(); ++i) fuzz::SendPropertyRequest(g_targets, in, buffers);
    return 0;
}
