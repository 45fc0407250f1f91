#include "test_signal.h"

#include <cmath>
#include <numbers>

// 251 Hz is prime to every rate and buffer size the card has, so no tone repeats exactly from one
// half of the play buffer to the next: the card counts a refill that equals what the half held as
// not refilled.
double ToneHz(int channel) { return 251.0 * (channel + 1); }

std::uint32_t TestSignal::Word(int channel, std::int64_t frame) const {
    if (frame >= 0 && std::uint64_t(frame) == marker_) return kMarkerWord;
    constexpr double kAmplitude = 0x7FFFFF / 4.0;  // a quarter of 24-bit full scale
    const double phase = 2 * std::numbers::pi * ToneHz(channel) * double(frame) / rate_;
    const auto sample = std::int32_t(std::lround(kAmplitude * std::sin(phase)));
    return std::uint32_t(sample) << 8;
}

long FindMarker(const std::vector<std::uint32_t>& capture) {
    for (std::size_t i = 0; i < capture.size(); ++i)
        if (capture[i] == kMarkerWord) return long(i);
    return -1;
}
