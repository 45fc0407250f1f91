// Play engines: frames from bus memory to the right outputs in the card's order, bit for bit,
// wrapping, a period interrupt each period, pause and stop, and the positions as a driver reads them.
#include <gtest/gtest.h>

#include <algorithm>

#include "wave_rig.h"

namespace pf::card::test {
namespace {

constexpr int kFirstAnalog = static_cast<int>(Output::FrontLeft);

struct PlayCase {
    const char* name;
    DmaChannel channel;
    std::uint8_t channelCode;  // multi-track 0x19, for the multichannel engine
    unsigned frameWords;
    int firstOutput, outputs;  // the outputs the engine feeds
};
const PlayCase kPlayCases[] = {
    {"8 channels", DmaChannel::MultiChannelPlay, mt::kPlay8Channels, 8, kFirstAnalog, 8},
    {"6 channels", DmaChannel::MultiChannelPlay, mt::kPlay6Channels, 6, kFirstAnalog, 8},
    {"4 channels", DmaChannel::MultiChannelPlay, mt::kPlay4Channels, 4, kFirstAnalog, 8},
    {"2 channels", DmaChannel::MultiChannelPlay, mt::kPlay2Channels, 2, kFirstAnalog, 8},
    {"S/PDIF", DmaChannel::SpdifPlay, 0, 2, static_cast<int>(Output::SpdifLeft), 2},
    {"stereo 1", DmaChannel::StereoPlay1, 0, 2, static_cast<int>(Output::Stereo1Left), 2},
    {"stereo 2", DmaChannel::StereoPlay2, 0, 2, static_cast<int>(Output::Stereo2Left), 2},
    {"stereo 3", DmaChannel::StereoPlay3, 0, 2, static_cast<int>(Output::Stereo3Left), 2},
};

// A word no other word of the test repeats, audio in the upper 24 bits.
std::uint32_t Sample(std::size_t word) { return 0x5A000000u ^ static_cast<std::uint32_t>(word << 8); }

TEST(CardPlayback, EnginesPlayTheirBufferBitExactlyIntoTheirOutputs) {
    constexpr std::uint32_t kFrames = 48, kPeriodFrames = 16, kRunFrames = 120;  // two and a half laps
    for (const PlayCase& c : kPlayCases) {
        SCOPED_TRACE(c.name);
        WaveRig rig;
        const std::uint32_t words = kFrames * c.frameWords;
        for (std::size_t i = 0; i < words; ++i) rig.memory->SetWord(i, Sample(i));
        rig.SetMt(mt::kPlayChannels, c.channelCode);
        rig.Program(c.channel, 0, words, kPeriodFrames * c.frameWords);
        rig.Unmask(RegistersOf(c.channel).bit);
        rig.Start(RegistersOf(c.channel).bit);
        rig.RunFrames(kRunFrames);

        for (int o = 0; o < kOutputCount; ++o) {
            SCOPED_TRACE(testing::Message() << "output " << o);
            const std::vector<std::uint32_t> played = rig.card.PlayedSamples(static_cast<Output>(o));
            if (o < c.firstOutput || o >= c.firstOutput + c.outputs) {
                EXPECT_TRUE(played.empty());
                continue;
            }
            const unsigned k = o - c.firstOutput;
            std::vector<std::uint32_t> expected(kRunFrames, 0);
            if (k < c.frameWords)
                for (std::uint32_t f = 0; f < kRunFrames; ++f) expected[f] = Sample((f * c.frameWords + k) % words);
            EXPECT_EQ(played, expected);
        }
        // Periods end after frames 16, 32, ... 112; each interrupt comes with the frame after.
        EXPECT_EQ(rig.interrupts, std::vector<std::uint8_t>(7, RegistersOf(c.channel).bit));
    }
}

TEST(CardPlayback, PeriodsAndWrapsInsideAFrameKeepEveryWordInOrder) {
    // 6 channels from a 50-word buffer with 14-word periods: the buffer wraps and periods end in
    // the middle of frames, and every word still reaches its output once, in order.
    constexpr std::uint32_t kWords = 50, kPeriodWords = 14, kRunFrames = 40;
    WaveRig rig;
    for (std::size_t i = 0; i < kWords; ++i) rig.memory->SetWord(i, Sample(i));
    rig.SetMt(mt::kPlayChannels, mt::kPlay6Channels);
    rig.Program(DmaChannel::MultiChannelPlay, 0, kWords, kPeriodWords);
    rig.Unmask(mt::kDmaPlay);
    std::vector<std::uint64_t> interruptFrames;
    rig.onInterrupt = [&](std::uint8_t) { interruptFrames.push_back(rig.ticks.FramesAt(rig.clock.Now())); };
    rig.Start(mt::kDmaPlay);
    rig.RunFrames(kRunFrames);

    for (unsigned k = 0; k < 8; ++k) {
        std::vector<std::uint32_t> expected(kRunFrames, 0);
        if (k < 6)
            for (std::uint32_t f = 0; f < kRunFrames; ++f) expected[f] = Sample((6 * f + k) % kWords);
        EXPECT_EQ(rig.card.PlayedSamples(static_cast<Output>(kFirstAnalog + int(k))), expected) << "output " << k;
    }
    // Period n ends with word 14n - 1, in frame (14n - 1) / 6; its interrupt comes with the frame after.
    std::vector<std::uint64_t> expected;
    for (std::uint64_t n = 1; (kPeriodWords * n - 1) / 6 + 2 <= kRunFrames; ++n) expected.push_back((kPeriodWords * n - 1) / 6 + 2);
    EXPECT_EQ(interruptFrames, expected);
    EXPECT_EQ(rig.Mt(mt::kPlaySize, 2), kWords - 1 - 6 * kRunFrames % kWords);
}

TEST(CardPlayback, EnginesStartedTogetherPlayInStep) {
    // The multichannel engine and the S/PDIF engine carrying a copy of the front pair, as the driver
    // programs them: the copy's buffer a quarter as long, the same period register.
    WaveRig rig;
    constexpr std::uint32_t kFrames = 32;
    for (std::size_t f = 0; f < kFrames; ++f)
        for (std::size_t k = 0; k < 8; ++k) {
            rig.memory->SetWord(8 * f + k, Sample(8 * f + k));
            if (k < 2) rig.memory->SetWord(0x1000 + 2 * f + k, Sample(8 * f + k));
        }
    rig.Program(DmaChannel::MultiChannelPlay, 0, 8 * kFrames, 64);
    rig.Program(DmaChannel::SpdifPlay, 0x1000, 2 * kFrames, 64);
    rig.Unmask(mt::kDmaPlay | mt::kDmaSpdifPlay);
    rig.Start(mt::kDmaPlay | mt::kDmaSpdifPlay);
    rig.RunFrames(3 * kFrames + 5);
    EXPECT_EQ(rig.card.PlayedSamples(Output::SpdifLeft), rig.card.PlayedSamples(Output::FrontLeft));
    EXPECT_EQ(rig.card.PlayedSamples(Output::SpdifRight), rig.card.PlayedSamples(Output::FrontRight));
    EXPECT_EQ(rig.card.PlayedSamples(Output::FrontLeft).size(), 3 * kFrames + 5);
    // Every 8 frames the multichannel engine, every 32 the copy, whose periods end together with
    // every fourth of the other's: 12 interrupts, 3 of them for both.
    EXPECT_EQ(std::count(rig.interrupts.begin(), rig.interrupts.end(), mt::kDmaPlay), 9);
    EXPECT_EQ(std::count(rig.interrupts.begin(), rig.interrupts.end(), mt::kDmaPlay | mt::kDmaSpdifPlay), 3);
    EXPECT_EQ(rig.interrupts.size(), 12u);
}

TEST(CardPlayback, TheInterruptFindsTheEngineInTheNextPeriod) {
    // As the ASIO engine reads it: the remaining count, 0xFFFF as 0 and n + 1 otherwise, rounded
    // down to whole frames; below half the buffer means the engine plays the second half.
    WaveRig rig;
    constexpr std::uint32_t kBlock = 64, kWords = 16 * kBlock;
    rig.SetMt(mt::kPlayChannels, mt::kPlay8Channels);
    rig.Program(DmaChannel::MultiChannelPlay, 0, kWords, 8 * kBlock);
    rig.Unmask(mt::kDmaPlay);
    std::vector<int> playingHalf;
    rig.onInterrupt = [&](std::uint8_t) {
        const std::uint32_t n = rig.Mt(mt::kPlaySize, 2);
        const std::uint32_t left = (n == 0xFFFF ? 0 : n + 1) / 8 * 8;
        playingHalf.push_back(left < kWords / 2 ? 1 : 0);
    };
    rig.Start(mt::kDmaPlay);
    rig.RunFrames(4 * kBlock + 1);
    EXPECT_EQ(playingHalf, (std::vector<int>{1, 0, 1, 0}));
}

TEST(CardPlayback, PositionRegistersReadBackAsTheDriverReadsThem) {
    constexpr std::uint32_t kWords = 96, kFirst = 0x40;
    WaveRig rig;
    rig.SetMt(mt::kPlayChannels, mt::kPlay6Channels);
    rig.Program(DmaChannel::MultiChannelPlay, kFirst, kWords, 48);
    rig.Start(mt::kDmaPlay);
    const std::uint32_t base = static_cast<std::uint32_t>(rig.memory->Address(kFirst));
    std::uint64_t frames = 0;
    // Frames moved so far, and the word the engine is at: words left to the end minus 1 in 0x14,
    // the current bus address in 0x10.
    for (std::uint64_t step : {0, 1, 3, 11, 1, 15, 40}) {
        rig.RunFrames(step);
        frames += step;
        const std::uint32_t at = static_cast<std::uint32_t>(frames * 6 % kWords);
        SCOPED_TRACE(testing::Message() << frames << " frames");
        EXPECT_EQ(rig.Mt(mt::kPlaySize, 2), kWords - 1 - at);
        EXPECT_EQ(rig.Mt(mt::kPlayAddress, 4), base + 4 * at);
    }
    EXPECT_EQ(rig.card.Dma(DmaChannel::MultiChannelPlay).BaseCount(), kWords - 1) << "the size register stays";
}

TEST(CardPlayback, PauseHoldsThePositionAndStopEndsTheWalk) {
    WaveRig rig;
    constexpr std::uint32_t kWords = 64;
    for (std::size_t i = 0; i < kWords; ++i) rig.memory->SetWord(i, Sample(i));
    rig.Program(DmaChannel::SpdifPlay, 0, kWords, 16);
    rig.Unmask(mt::kDmaSpdifPlay);
    rig.Start(mt::kDmaSpdifPlay);
    rig.RunFrames(5);
    rig.Pause(mt::kDmaSpdifPlay);
    const std::uint32_t address = rig.Mt(mt::kSpdifPlayAddress, 4), remaining = rig.Mt(mt::kSpdifPlaySize, 2);
    rig.RunFrames(1000);
    EXPECT_EQ(rig.Mt(mt::kSpdifPlayAddress, 4), address);
    EXPECT_EQ(rig.Mt(mt::kSpdifPlaySize, 2), remaining);
    EXPECT_TRUE(rig.interrupts.empty());
    EXPECT_EQ(rig.card.PlayedSamples(Output::SpdifLeft).size(), 5u);

    rig.Resume(mt::kDmaSpdifPlay);  // on from where it held
    rig.RunFrames(4);
    std::vector<std::uint32_t> expected;
    for (std::size_t f = 0; f < 9; ++f) expected.push_back(Sample(2 * f));
    EXPECT_EQ(rig.card.PlayedSamples(Output::SpdifLeft), expected);
    EXPECT_EQ(rig.interrupts.size(), 1u) << "the first period ended with frame 8";

    rig.Stop(mt::kDmaSpdifPlay);  // stops where it is; a new start begins at the base
    const std::uint32_t stoppedAt = rig.Mt(mt::kSpdifPlaySize, 2);
    rig.RunFrames(100);
    EXPECT_EQ(rig.Mt(mt::kSpdifPlaySize, 2), stoppedAt);
    EXPECT_EQ(rig.card.PlayedSamples(Output::SpdifLeft).size(), 9u);
    EXPECT_EQ(rig.clock.Pending(), 0u) << "nothing runs, nothing is due";
    rig.Start(mt::kDmaSpdifPlay);
    EXPECT_EQ(rig.Mt(mt::kSpdifPlaySize, 2), kWords - 1);
    rig.RunFrames(1);
    EXPECT_EQ(rig.card.PlayedSamples(Output::SpdifLeft).back(), Sample(0));
}

TEST(CardPlayback, MaskedInterruptsDoNotAssertTheLine) {
    struct Case {
        const char* name;
        std::uint8_t engineMask, controllerMask;
        bool latched, asserted;
    };
    const Case cases[] = {
        {"both open", 0xFE, 0xEF, true, true},
        {"engine masked", 0xFF, 0xEF, false, false},
        {"another engine open", 0x7D, 0xEF, false, false},
        {"controller masks the block", 0xFE, 0xFF, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveRig rig;
        rig.acknowledge = false;
        rig.Program(DmaChannel::MultiChannelPlay, 0, 64, 16);
        rig.SetMt(mt::kInterruptMask, c.engineMask);
        rig.card.Write(Bank::Controller, ctl::kInterruptMask, 1, c.controllerMask);
        rig.Start(mt::kDmaPlay);
        rig.RunFrames(10);
        EXPECT_EQ((rig.card.Peek(Bank::MultiTrack, mt::kInterruptStatus, 1) & mt::kDmaPlay) != 0, c.latched);
        EXPECT_EQ((rig.card.Peek(Bank::Controller, ctl::kInterruptStatus, 1) & ctl::kIntMultiTrack) != 0,
                  c.latched && !(c.engineMask & mt::kDmaPlay));
        EXPECT_EQ(rig.card.InterruptAsserted(), c.asserted);
        EXPECT_EQ(rig.line, c.asserted);
    }
}

}  // namespace
}  // namespace pf::card::test
