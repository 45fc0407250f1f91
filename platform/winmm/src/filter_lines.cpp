// The lines of the 3D audio filter as the mixer device finds them: when no other provider is set,
// the card's wave filter is asked for the filter's line property set. The card's own driver does
// not answer it, so a card without the filter on its stack has no such lines.
#include "filter_lines.h"

#include <cstring>

#include "ks_client.h"
#include "pf/speaker_filter.h"

namespace pf::winmm {
namespace {

KSP_SPEAKERFILTER_LINE LineRequest(ULONG line, ULONG verb) {
    KSP_SPEAKERFILTER_LINE request{};
    request.Property.Set = KSPROPSETID_SpeakerFilterLines;
    request.Property.Id = KSPROPERTY_SPEAKERFILTER_LINE;
    request.Property.Flags = verb;
    request.Line = line;
    return request;
}

bool ReadLine(const std::u16string& devicePath, ULONG line, SPEAKERFILTER_LINE* state) {
    CKsFilter wave;
    if (wave.Open(devicePath, u"Wave") != ERROR_SUCCESS) return false;
    const KSP_SPEAKERFILTER_LINE request = LineRequest(line, KSPROPERTY_TYPE_GET);
    ULONG returned = 0;
    return wave.Request(&request, sizeof request, state, sizeof *state, &returned) == ERROR_SUCCESS &&
           returned == sizeof *state;
}

VirtualLineState StateOf(const SPEAKERFILTER_LINE& line) {
    VirtualLineState state;
    state.volume[0] = line.Volume[0];
    state.volume[1] = line.Volume[1];
    state.mute = line.Mute != 0;
    return state;
}

}  // namespace

std::vector<FilterLine> FilterLinesOnCardStack(const std::u16string& devicePath) {
    std::vector<FilterLine> lines;
    SPEAKERFILTER_LINE state;
    for (ULONG index = 0; ReadLine(devicePath, index, &state); ++index) {
        state.Name[15] = 0;
        FilterLine line;
        line.name = state.Name;
        line.get = [devicePath, index] {
            SPEAKERFILTER_LINE now;
            return ReadLine(devicePath, index, &now) ? StateOf(now) : VirtualLineState{};
        };
        line.set = [devicePath, index](const VirtualLineState& s) {
            CKsFilter wave;
            if (wave.Open(devicePath, u"Wave") != ERROR_SUCCESS) return;
            const KSP_SPEAKERFILTER_LINE request = LineRequest(index, KSPROPERTY_TYPE_SET);
            SPEAKERFILTER_LINE value{};
            value.Volume[0] = s.volume[0];
            value.Volume[1] = s.volume[1];
            value.Mute = s.mute ? 1 : 0;
            ULONG returned = 0;
            wave.Request(&request, sizeof request, &value, sizeof value, &returned);
        };
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace pf::winmm
