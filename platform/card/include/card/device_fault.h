// How a device on the card misbehaves, for tests that check the driver's handling of broken boards.
#pragma once

#include <cstdint>

namespace pf::card {

enum class DeviceFault : std::uint8_t {
    None,    // fitted and working
    Absent,  // not fitted: never answers, never drives a line, keeps its power-on state
    Stuck,   // fitted but wedged; each device says how (most hold the serial data line low)
};

}  // namespace pf::card
