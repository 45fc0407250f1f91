// The mixer device's lines that have no node in the card's filters: the Wave and SW Synth sources
// the Windows audio graph adds to the speakers' destination, and the lines an upper filter on the
// card's wave device brings. Their volume and mute live here, per card, so that the software mixer
// that plays streams on the card can apply them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ntdef.h"

namespace pf::winmm {

enum class VirtualLine { Wave, SwSynth };

struct VirtualLineState {
    DWORD volume[2] = {65535, 65535};  // per channel, 0..65535 as the mixer API gives it
    bool mute = false;
};

// The state of a card's line; Card is the card's topology filter's interface path as SetupAPI lists
// it ("\\?\<instance>#{category}\Topology"). Unknown cards read as full volume, not muted.
VirtualLineState GetVirtualLine(const std::u16string& card, VirtualLine line);
void SetVirtualLine(const std::u16string& card, VirtualLine line, const VirtualLineState& state);
// Forgets every card's virtual line state (a new machine).
void ResetVirtualLines();

// A line an upper filter adds after SW Synth on the speakers' destination: its names and a stereo
// volume and mute that the filter holds.
struct FilterLine {
    std::u16string name;  // at most 15 characters, also the short name
    std::function<VirtualLineState()> get;
    std::function<void(const VirtualLineState&)> set;
};
// Who answers which filter lines a card has; without one, the card's wave filter is asked for the 3D
// audio filter's lines (pf/speaker_filter.h), which only that filter answers. The mixer device asks
// each time it is built, so a filter that starts or stops with the card shows up on the next open.
using FilterLineProvider = std::function<std::vector<FilterLine>(const std::u16string& card)>;
void SetFilterLineProvider(FilterLineProvider provider);

// A failure mixerOpen answers instead of opening (MMSYSERR_NOERROR: none), for tests of programs
// that find no mixer.
void SetMixerOpenFailure(UINT result);

}  // namespace pf::winmm
