#include "test_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// One cycle of the sine in kSteps steps, one entry more for the step past the last; between steps
// the tone is interpolated on a straight line, within three thousandths of a 24-bit step of the sine
// itself. A host fills every output sample of every period from this, so it must be cheap.
constexpr int kSteps = 1 << 16;

const std::array<double, kSteps + 1>& SineCycle() {
    static const auto table = [] {
        std::array<double, kSteps + 1> t{};
        for (int i = 0; i <= kSteps; ++i) t[std::size_t(i)] = std::sin(2 * std::numbers::pi * i / kSteps);
        return t;
    }();
    return table;
}

}  // namespace

// 251 Hz is prime to every rate and buffer size the card has, so no tone repeats exactly from one
// half of the play buffer to the next: the card counts a refill that equals what the half held as
// not refilled.
double ToneHz(int channel) { return 251.0 * (channel + 1); }

// Tone and rate are whole numbers of hertz: where a tone is in its cycle at a frame is the whole
// number (tone × frame) mod rate, out of `rate`, exact however long the session runs.
TestSignal::TestSignal(double sampleRate, std::uint64_t markerFrame)
    : rate_(std::max<std::int64_t>(1, std::llround(sampleRate))), marker_(markerFrame), stepsPerCycle_(double(kSteps) / double(rate_)) {}

std::int64_t TestSignal::CycleAt(int channel, std::int64_t frame) const {
    const std::int64_t cycle = std::int64_t(ToneHz(channel)) * frame % rate_;
    return cycle < 0 ? cycle + rate_ : cycle;
}

std::uint32_t TestSignal::ToneWord(std::int64_t cycle) const {
    constexpr double kAmplitude = 0x7FFFFF / 4.0;  // a quarter of 24-bit full scale
    const double at = double(cycle) * stepsPerCycle_;
    const auto step = std::min(std::size_t(at), std::size_t{kSteps - 1});
    const auto& sine = SineCycle();
    const double value = kAmplitude * (sine[step] + (sine[step + 1] - sine[step]) * (at - double(step)));
    const auto sample = std::int32_t(value < 0 ? value - 0.5 : value + 0.5);  // to the nearest, halves away from 0
    return std::uint32_t(sample) << 8;
}

std::uint32_t TestSignal::Word(int channel, std::int64_t frame) const {
    if (frame >= 0 && std::uint64_t(frame) == marker_) return kMarkerWord;
    return ToneWord(CycleAt(channel, frame));
}

void TestSignal::Fill(int channel, std::int64_t firstFrame, std::size_t count, std::uint32_t* words) const {
    const std::int64_t tone = std::int64_t(ToneHz(channel));
    std::int64_t cycle = CycleAt(channel, firstFrame);
    for (std::size_t j = 0; j < count; ++j) {
        const std::int64_t frame = firstFrame + std::int64_t(j);
        words[j] = frame >= 0 && std::uint64_t(frame) == marker_ ? kMarkerWord : ToneWord(cycle);
        cycle += tone;
        if (cycle >= rate_) cycle -= rate_;
    }
}

long FindMarker(const std::vector<std::uint32_t>& capture) {
    for (std::size_t i = 0; i < capture.size(); ++i)
        if (capture[i] == kMarkerWord) return long(i);
    return -1;
}
