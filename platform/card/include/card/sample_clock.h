// The card's sample clock: the frame count over machine time at the rate the rate registers (or
// the S/PDIF input) give. A rate change keeps the frames counted so far and runs on from there.
#pragma once

#include <cstdint>
#include <limits>

#include "card/clock.h"

namespace pf::card {

class SampleClock {
public:
    using Ticks = Clock::Ticks;
    static constexpr Ticks kTicksPerSecond = 10'000'000;
    static constexpr Ticks kNever = std::numeric_limits<Ticks>::max();

    // The internal clock's rate for a rate code (multi-track 0x01 bits 0-3) and the high-rate bit
    // (0x02 bit 3). Codes 12 and 14 need the high-rate bit for 176.4 and 192 kHz and run at 88.2 and
    // 96 kHz without it; the other codes ignore the bit. Code 13 is unused and runs at 48 kHz as
    // code 0 does.
    static std::uint32_t InternalRate(std::uint8_t code, bool highRate);
    // The rate multi-track 0x01 and 0x02 select: the internal rate, or with 0x01 bit 4 the S/PDIF
    // input's rate (0 without a signal: the clock stands).
    static std::uint32_t SelectedRate(std::uint8_t rateRegister, std::uint8_t rateMode, std::uint32_t externalRate);

    // From `now` on the clock runs at `hz` (0 stands), `frames` being the count at `now`.
    void Restart(Ticks now, std::uint64_t frames, std::uint32_t hz);
    std::uint32_t Rate() const { return rate_; }
    // Frames whose sample tick has passed by `t`.
    std::uint64_t FramesAt(Ticks t) const;
    // The machine time at which the count reaches `frames`; kNever while the clock stands.
    Ticks TimeOfFrame(std::uint64_t frames) const;

private:
    Ticks epoch_ = 0;
    std::uint64_t base_ = 0;
    std::uint32_t rate_ = 0;
};

}  // namespace pf::card
