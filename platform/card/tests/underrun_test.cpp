// The underrun detector: a play period the driver did not refill before the engine came back to
// it counts once, on its own engine.
#include <gtest/gtest.h>

#include "wave_rig.h"

namespace pf::card::test {
namespace {

// A driver with a double buffer of two periods that, on each interrupt, refills the half the
// engine has just left, as the ASIO engine does.
struct Refill {
    const char* name;
    int refills;  // interrupts served with a refill; -1 for all
    bool fresh;   // new content, or what the half held (silence after silence)
    bool noted;   // the driver says it wrote the half
    std::uint64_t underruns;
};

TEST(CardUnderrun, PeriodsNotRefilledInTimeAreCounted) {
    constexpr std::uint32_t kWords = 64, kPeriods = 10;
    // Ten periods: the engine comes to a new period nine times after the first, the first time to a
    // half it never played.
    const Refill cases[] = {
        {"refilled in time", -1, true, false, 0},
        {"never refilled", 0, true, false, 9},
        {"driver stops after four", 4, true, false, 5},
        {"silence over silence", -1, false, false, 9},
        {"silence over silence, noted", -1, false, true, 0},
    };
    for (const Refill& c : cases) {
        SCOPED_TRACE(c.name);
        WaveRig rig;
        std::uint32_t next = 1, served = 0;
        rig.onInterrupt = [&](std::uint8_t) {
            if (c.refills >= 0 && served >= static_cast<std::uint32_t>(c.refills)) return;
            ++served;
            const std::uint32_t n = rig.Mt(mt::kSpdifPlaySize, 2);
            const std::size_t half = (n + 1) < kWords / 2 ? 0 : kWords / 2;
            for (std::size_t i = 0; i < kWords / 2; ++i) rig.memory->SetWord(half + i, c.fresh ? next++ << 8 : 0);
            if (c.noted) rig.card.NoteBufferWritten(rig.memory->Address(half), 4 * kWords / 2);
        };
        rig.Program(DmaChannel::SpdifPlay, 0, kWords, kWords / 2);
        rig.Unmask(mt::kDmaSpdifPlay);
        rig.Start(mt::kDmaSpdifPlay);
        rig.RunFrames(kPeriods * kWords / 4);
        EXPECT_EQ(rig.card.Underruns(DmaChannel::SpdifPlay), c.underruns);
        EXPECT_EQ(rig.card.Underruns(DmaChannel::MultiChannelPlay), 0u);
    }
}

TEST(CardUnderrun, APartlyRefilledPeriodCountsAsRefilled) {
    WaveRig rig;
    rig.Program(DmaChannel::MultiChannelPlay, 0, 32, 16);  // two periods of two frames
    rig.Start(mt::kDmaPlay);
    rig.RunFrames(3);  // period 0 played, period 1 under way
    rig.memory->SetWord(3, 0x7F000000);
    rig.RunFrames(3);  // back to period 0 with one word new, then to period 1 as it was played
    EXPECT_EQ(rig.card.Underruns(DmaChannel::MultiChannelPlay), 1u);
}

}  // namespace
}  // namespace pf::card::test
