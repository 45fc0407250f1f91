// Fuzzes kernel-streaming property requests on the cards' wave filters and on a render and a
// capture pin of each, created as a program creates them: the port's pin and topology answers
// (data ranges of the formats each edition plays), the DAC node's channel configuration the
// miniport handles, and the pins' connection state. Each input is a program of requests in the
// format of ks_property_request.h; its handle byte picks a filter (0-2), a render pin (3-5) or a
// capture pin (6-8).

#include "fuzz_machine.h"
#include "ks_property_request.h"
#include "ksmedia.h"

namespace {

constexpr unsigned kMaxRequests = 32;

HANDLE g_handles[3 * fuzz::kCards];  // the filters, then their render pins, then their capture pins
const GUID kSets[] = {KSPROPSETID_Audio,   KSPROPSETID_Pin,        KSPROPSETID_Topology,
                      KSPROPSETID_General, KSPROPSETID_Connection, KSNODETYPE_DAC};
// Two nodes (ADC, DAC) and four pins; a few ids past them.
fuzz::PropertyTargets g_targets{g_handles, 3 * fuzz::kCards, kSets, 6, 6, false};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_targets.hugeLengths = fuzz::EnvFlag("KESTRUNE_FUZZ_HUGE_LENGTHS");
    fuzz::OpenCardFilters(fuzz::WaveFilterPath, g_handles);
    fuzz::CreateCardPins(g_handles, 2, g_handles + fuzz::kCards);      // render
    fuzz::CreateCardPins(g_handles, 0, g_handles + 2 * fuzz::kCards);  // capture
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    fuzz::UserBuffers buffers;
    for (unsigned i = 0; i < kMaxRequests && !in.Empty(); ++i) fuzz::SendPropertyRequest(g_targets, in, buffers);
    return 0;
}
