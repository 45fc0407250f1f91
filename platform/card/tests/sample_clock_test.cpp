// The sample clock: the rate the rate registers and the S/PDIF input give, counted as the frames
// an engine moves over machine time.
#include <gtest/gtest.h>

#include <memory>

#include "wave_rig.h"

namespace pf::card::test {
namespace {

// Frames the S/PDIF play engine moves in one second of machine time.
std::size_t FramesInOneSecond(WaveRig& rig) {
    // The buffer is 512 words, or 256 two-word frames, and wraps freely. The left S/PDIF output
    // gets one sample per frame, so its sample count equals the frames moved.
    rig.Program(DmaChannel::SpdifPlay, 0, 512, 128);
    rig.Start(mt::kDmaSpdifPlay);
    rig.clock.Advance(TestClock::kSecond);
    return rig.card.PlayedSamples(Output::SpdifLeft).size();
}

TEST(CardSampleClock, RateRegistersAndTheSpdifInputSetTheFrameRate) {
    struct Case {
        std::uint8_t rate, mode;
        std::uint32_t external, hz;
    };
    // Codes 12 and 14 double to 176400 and 192000 only with mode 8, and code 8 stays 44100 with
    // it. With the 0x10 bit set, the S/PDIF input's rate is used whatever the low bits or the
    // mode. An input rate of 0 leaves the engine at 0 Hz, and an input that is present is ignored
    // unless 0x10 selects it.
    const Case cases[] = {
        {6, 0, 0, 8000},     {3, 0, 0, 9600},    {10, 0, 0, 11025},  {2, 0, 0, 12000},  {5, 0, 0, 16000},
        {9, 0, 0, 22050},    {1, 0, 0, 24000},   {4, 0, 0, 32000},   {8, 0, 0, 44100},  {0, 0, 0, 48000},
        {15, 0, 0, 64000},   {11, 0, 0, 88200},  {7, 0, 0, 96000},   {12, 8, 0, 176400}, {14, 8, 0, 192000},
        {12, 0, 0, 88200},   {14, 0, 0, 96000},  {13, 0, 0, 48000},  {8, 8, 0, 44100},   // the high bit alone
        {0x10, 0, 48000, 48000}, {0x17, 0, 44100, 44100}, {0x10, 8, 32000, 32000},      // the S/PDIF input
        {0x10, 0, 0, 0},                                                                 // no signal: it stands
        {7, 0, 44100, 96000},                                                            // input there, not chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << int(c.rate) << " mode " << int(c.mode) << " in " << c.external);
        WaveRig rig;
        rig.card.SetExternalInputRate(c.external);
        rig.SetMt(mt::kRate, c.rate);
        rig.SetMt(mt::kRateMode, c.mode);
        // Both the reported rate and the frames actually moved in one second of machine time must
        // match.
        EXPECT_EQ(rig.card.SampleRate(), c.hz);
        EXPECT_EQ(FramesInOneSecond(rig), c.hz);
    }
}

TEST(CardSampleClock, RateChangesTakeEffectWhereTheyHappen) {
    WaveRig rig;
    rig.Program(DmaChannel::SpdifPlay, 0, 512, 128);
    rig.Start(mt::kDmaSpdifPlay);
    const auto played = [&] { return rig.card.PlayedSamples(Output::SpdifLeft).size(); };
    rig.clock.Advance(TestClock::kSecond / 2);
    // With no rate written, the card runs at 48000 Hz, so half a second moves 24000 frames.
    EXPECT_EQ(played(), 24000u);
    rig.SetMt(mt::kRate, 7);  // 96 kHz
    rig.clock.Advance(TestClock::kSecond / 4);
    EXPECT_EQ(played(), 24000u + 24000u);
    rig.card.SetExternalInputRate(44100);
    rig.SetMt(mt::kRate, mt::kRateFromSpdif);
    rig.clock.Advance(TestClock::kSecond);
    EXPECT_EQ(played(), 48000u + 44100u);
    // With the input selected and its signal gone, no frames move, the position register is
    // frozen, and no deadline is left pending.
    rig.card.SetExternalInputRate(0);  // the signal goes: the engine stands where it is
    const std::uint32_t remaining = rig.Mt(mt::kSpdifPlaySize, 2);
    rig.clock.Advance(TestClock::kSecond);
    EXPECT_EQ(played(), 92100u);
    EXPECT_EQ(rig.Mt(mt::kSpdifPlaySize, 2), remaining);
    EXPECT_EQ(rig.clock.Pending(), 0u) << "a standing clock has no deadline";
    // When the signal returns, playing resumes at the new rate: half a second at 32000 Hz adds
    // 16000 frames.
    rig.card.SetExternalInputRate(32000);
    rig.clock.Advance(TestClock::kSecond / 2);
    EXPECT_EQ(played(), 92100u + 16000u);
}

TEST(CardSampleClock, FrameTicksAreExactOnTheMachineClock) {
    for (std::uint32_t hz : {8000u, 11025u, 44100u, 48000u, 176400u, 192000u}) {
        SampleClock clock;
        clock.Restart(12345, 1000, hz);
        // The checks run from one frame past 1000 up to an hour of frames plus 7. TimeOfFrame must
        // give the first tick at which FramesAt reaches the count, with no rounding drift.
        for (std::uint64_t frames : {1001ull, 1002ull, 1000ull + hz - 1, 1000ull + hz, 1000ull + 3600ull * hz + 7}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, frame " << frames);
            const SampleClock::Ticks t = clock.TimeOfFrame(frames);
            EXPECT_EQ(clock.FramesAt(t), frames);
            EXPECT_EQ(clock.FramesAt(t - 1), frames - 1);
        }
    }
}

TEST(CardSampleClock, DeadlinesOfACardUnclockedOrGoneDoNothing) {
    TestClock clock;
    auto memory = std::make_shared<TestBusMemory>(WaveRig::kBus, 64);
    auto card = std::make_unique<Card>();
    card->SetClock(&clock);
    card->SetBusMemory(memory);
    card->Write(Bank::MultiTrack, mt::kSpdifPlayAddress, 4, static_cast<std::uint32_t>(WaveRig::kBus));
    // 63 is the 64-word buffer's length less one, the form the size register holds.
    card->Write(Bank::MultiTrack, mt::kSpdifPlaySize, 2, 63);
    card->Write(Bank::MultiTrack, mt::kDmaStart, 1, mt::kDmaSpdifPlay);
    clock.Advance(TestClock::kSecond / 100);
    // Ten milliseconds at the default 48000 Hz is 480 frames.
    EXPECT_EQ(card->PlayedSamples(Output::SpdifLeft).size(), 480u);

    card->SetClock(nullptr);  // the engine stands where it is
    const std::uint32_t remaining = card->Read(Bank::MultiTrack, mt::kSpdifPlaySize, 2);
    clock.Advance(TestClock::kSecond / 100);
    EXPECT_EQ(card->PlayedSamples(Output::SpdifLeft).size(), 480u);
    EXPECT_EQ(card->Read(Bank::MultiTrack, mt::kSpdifPlaySize, 2), remaining);

    card->SetClock(&clock);  // and runs on from there
    clock.Advance(TestClock::kSecond / 100);
    EXPECT_EQ(card->PlayedSamples(Output::SpdifLeft).size(), 960u);

    // Deadlines scheduled for the destroyed card stay queued on the clock. Advancing the clock
    // runs them without touching the card and leaves the queue empty.
    card.reset();  // deadlines still pending reach no card
    EXPECT_GT(clock.Pending(), 0u);
    clock.Advance(TestClock::kSecond);
    EXPECT_EQ(clock.Pending(), 0u);
}

}  // namespace
}  // namespace pf::card::test
