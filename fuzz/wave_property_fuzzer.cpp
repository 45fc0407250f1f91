// Fuzzes kernel-streaming property requests on the cards' wave filters: the port's pin and
// topology answers (data ranges of the formats each edition plays), and the DAC node's channel
// configuration the miniport handles. Each input is a program of requests in the format of
// ks_property_request.h. Pin instances have no handle of their own yet (they are created by the
// kernel-side wave client only), so the requests reach the filter and its nodes, not the pins.
#include <cstdlib>

#include "fuzz_machine.h"
#include "ks_property_request.h"
#include "ksmedia.h"

namespace {

constexpr unsigned kMaxRequests = 32;

HANDLE g_filters[fuzz::kCards];
const GUID kSets[] = {KSPROPSETID_Audio,   KSPROPSETID_Pin,        KSPROPSETID_Topology,
                      KSPROPSETID_General, KSPROPSETID_Connection, KSNODETYPE_DAC};
// Two nodes (ADC, DAC) and four pins; a few ids past them.
fuzz::PropertyTargets g_targets{g_filters, fuzz::kCards, kSets, 6, 6, false};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* huge = std::getenv("KESTRUNE_FUZZ_HUGE_LENGTHS");
    g_targets.hugeLengths = huge && *huge == '1';
    fuzz::OpenCardFilters(fuzz::WaveFilterPath, g_filters);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    fuzz::UserBuffers buffers;
    for (unsigned i = 0; i < kMaxRequests && !in.Empty(); ++i) fuzz::SendPropertyRequest(g_targets, in, buffers);
    return 0;
}
