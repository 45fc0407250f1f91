// The lines an upper filter on the card's stack holds, asked of the card's wave filter.
#pragma once

#include <string>
#include <vector>

#include "pf/mixer_lines.h"

namespace pf::winmm {

// `devicePath` is the card's interface path without its subdevice ("\\?\<instance>#{category}").
std::vector<FilterLine> FilterLinesOnCardStack(const std::u16string& devicePath);

}  // namespace pf::winmm
