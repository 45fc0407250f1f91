// The peak meters of the card's mixer: each follows the audio that passes its channel, holds the
// highest level until it is read on the bus, and starts over with that read.
#include <gtest/gtest.h>

#include "wave_rig.h"

namespace pf::card::test {
namespace {

// The meters as a driver reads them: index, then value.
std::vector<std::uint32_t> ReadMeters(WaveRig& rig) {
    std::vector<std::uint32_t> values;
    for (unsigned i = 0; i < mt::kPeakMeterCount; ++i) {
        rig.SetMt(mt::kPeakIndex, i);
        values.push_back(rig.Mt(mt::kPeakValue));
    }
    return values;
}

TEST(CardPeakMeters, EachMeterHoldsTheHighestLevelOfItsChannelUntilItIsRead) {
    WaveRig rig;
    // Eight channels: word k of every frame at level 16 (k + 1), the left one negative; S/PDIF
    // plays one loud frame among quiet ones.
    constexpr std::uint32_t kFrames = 32;
    for (std::uint32_t f = 0; f < kFrames; ++f)
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint32_t magnitude = (16 * (k + 1)) << 23;
            rig.memory->SetWord(f * 8 + k, k == 0 ? std::uint32_t(-std::int32_t(magnitude) - 1) : magnitude);
        }
    constexpr std::size_t kSpdif = 0x1000;
    for (std::uint32_t w = 0; w < 2 * kFrames; ++w) rig.memory->SetWord(kSpdif + w, w == 9 ? 0x7FFFFF00 : 0x00800000);
    rig.SetMt(mt::kPlayChannels, mt::kPlay8Channels);
    rig.Program(DmaChannel::MultiChannelPlay, 0, kFrames * 8, kFrames * 4);
    rig.Program(DmaChannel::SpdifPlay, kSpdif, kFrames * 2, kFrames);
    // The record engine's inputs: left at half scale, right silent.
    rig.card.SetInputSignal(Input::AdcLeft, [](std::uint64_t) { return 0x40000000u; });
    rig.Program(DmaChannel::Record, 0x2000, 64, 32);
    rig.acknowledge = true;
    EXPECT_EQ(ReadMeters(rig), std::vector<std::uint32_t>(mt::kPeakMeterCount, 0));  // nothing has played

    rig.Start(mt::kDmaPlay | mt::kDmaSpdifPlay | mt::kDmaRecord);
    rig.RunFrames(kFrames);
    rig.Stop(mt::kDmaPlay | mt::kDmaSpdifPlay | mt::kDmaRecord);
    std::vector<std::uint32_t> expected(mt::kPeakMeterCount, 0);
    for (unsigned k = 0; k < 8; ++k) expected[k] = 16 * (k + 1);
    expected[MultiTrackBlock::MeterOf(Output::SpdifLeft)] = 1;
    expected[MultiTrackBlock::MeterOf(Output::SpdifRight)] = 255;  // word 9 is a right word
    expected[MultiTrackBlock::MeterOf(Input::AdcLeft)] = 128;
    EXPECT_EQ(ReadMeters(rig), expected);
    // Each read started its meter over; nothing played since.
    EXPECT_EQ(ReadMeters(rig), std::vector<std::uint32_t>(mt::kPeakMeterCount, 0));
    // A look at the registers that is no bus read leaves the meter as it is.
    rig.card.SetPeakMeter(3, 77);
    rig.card.Write(Bank::MultiTrack, mt::kPeakIndex, 1, 3);
    EXPECT_EQ(rig.card.Peek(Bank::MultiTrack, mt::kPeakValue, 1), 77u);
    EXPECT_EQ(rig.Mt(mt::kPeakValue), 77u);
    EXPECT_EQ(rig.Mt(mt::kPeakValue), 0u);
}

}  // namespace
}  // namespace pf::card::test
