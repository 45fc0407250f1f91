/*
 * Converts between virtual time and frame counts at the selected sample rate. Restart fixes an
 * epoch and the frame count at that moment, and later counts follow from the elapsed time times
 * the rate.
 */
#include "card/sample_clock.h"

#include <array>

#include "card/registers.h"

namespace pf::card {

namespace {
// Indexed by the masked rate code; the high-rate flag changes only codes 12 and 14.
constexpr std::array<std::uint32_t, 16> kRateByCode = {
    48000, 24000, 12000, 9600, 32000, 16000, 8000, 96000, 44100, 22050, 11025, 88200, 88200, 48000, 96000, 64000,
};
}  // namespace

std::uint32_t SampleClock::InternalRate(std::uint8_t code, bool highRate) {
    code &= mt::kRateCodeMask;
    if (highRate && code == 12) return 176400;
    if (highRate && code == 14) return 192000;
    return kRateByCode[code];
}

std::uint32_t SampleClock::SelectedRate(std::uint8_t rateRegister, std::uint8_t rateMode, std::uint32_t externalRate) {
    // The S/PDIF bit selects the external rate, which may be 0.
    if (rateRegister & mt::kRateFromSpdif) return externalRate;
    return InternalRate(rateRegister, (rateMode & mt::kRateHigh) != 0);
}

void SampleClock::Restart(Ticks now, std::uint64_t frames, std::uint32_t hz) {
    epoch_ = now;
    base_ = frames;
    rate_ = hz;
}

// Whole seconds and the rest are taken apart so that the products stay far inside 64 bits.
std::uint64_t SampleClock::FramesAt(Ticks t) const {
    if (t <= epoch_ || rate_ == 0) return base_;
    const auto elapsed = static_cast<std::uint64_t>(t - epoch_);
    const std::uint64_t seconds = elapsed / kTicksPerSecond, rest = elapsed % kTicksPerSecond;
    // Rounds down: 1.5 seconds at 48000 Hz gives base + 48000 + 24000.
    return base_ + seconds * rate_ + rest * rate_ / kTicksPerSecond;
}

SampleClock::Ticks SampleClock::TimeOfFrame(std::uint64_t frames) const {
    // A zero rate or a frame already reached gives the epoch or kNever without dividing.
    if (frames <= base_) return epoch_;
    if (rate_ == 0) return kNever;
    const std::uint64_t ahead = frames - base_;
    const std::uint64_t seconds = ahead / rate_, rest = ahead % rate_;
    // Rounds up, so FramesAt of the returned time is at least frames.
    const std::uint64_t restTicks = (rest * kTicksPerSecond + rate_ - 1) / rate_;
    return epoch_ + static_cast<Ticks>(seconds * kTicksPerSecond + restTicks);
}

}  // namespace pf::card
