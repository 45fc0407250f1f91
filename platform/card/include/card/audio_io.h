// The card's audio outputs and inputs as the DMA engines feed and read them. Samples are the
// engines' 32-bit words, audio in the upper bits, exactly as they were in bus memory.
#pragma once

#include <cstdint>
#include <functional>

namespace pf::card {

enum class Output : std::uint8_t {
    // The multichannel play engine's frame, in its word order.
    FrontLeft,
    FrontRight,
    RearLeft,
    RearRight,
    Center,
    Lfe,
    BackLeft,
    BackRight,
    // The S/PDIF play engine.
    SpdifLeft,
    SpdifRight,
    // The further stereo play engines have no connector on these boards; their frames are kept
    // under outputs of their own.
    Stereo1Left,
    Stereo1Right,
    Stereo2Left,
    Stereo2Right,
    Stereo3Left,
    Stereo3Right,
};
inline constexpr int kOutputCount = 16;

enum class Input : std::uint8_t {
    AdcLeft,  // the record engine's pair
    AdcRight,
    DigitalLeft,  // the digital record engine's pair
    DigitalRight,
};
inline constexpr int kInputCount = 4;

// A test signal on an input: the word for frame n, counted on the sample clock from the moment
// the record engine was started (paused frames count, they are just not written).
using InputSignal = std::function<std::uint32_t(std::uint64_t frame)>;

}  // namespace pf::card
