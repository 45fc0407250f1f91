// Record engines: the test signal on their inputs lands in bus memory frame by frame, wrapping,
// with a period interrupt each period; paused frames pass without being written.
#include <gtest/gtest.h>

#include "wave_rig.h"

namespace pf::card::test {
namespace {

std::uint32_t Left(std::uint64_t n) { return 0x11000000u | static_cast<std::uint32_t>(n << 8); }
std::uint32_t Right(std::uint64_t n) { return 0x22000000u | static_cast<std::uint32_t>(n << 8); }

struct RecordCase {
    const char* name;
    DmaChannel channel;
    Input left, right;
};
const RecordCase kRecordCases[] = {
    {"ADC", DmaChannel::Record, Input::AdcLeft, Input::AdcRight},
    {"digital input", DmaChannel::DigitalRecord, Input::DigitalLeft, Input::DigitalRight},
};

TEST(CardRecord, EnginesWriteTheirInputSignalIntoBusMemory) {
    constexpr std::uint32_t kFrames = 40, kPeriodFrames = 10, kRunFrames = 100;  // two and a half laps
    constexpr std::size_t kFirst = 0x100;
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        WaveRig rig;
        rig.card.SetInputSignal(c.left, Left);
        rig.card.SetInputSignal(c.right, Right);
        rig.memory->SetWord(kFirst - 1, 0xDEADBEEF);
        rig.memory->SetWord(kFirst + 2 * kFrames, 0xDEADBEEF);
        rig.Program(c.channel, kFirst, 2 * kFrames, 2 * kPeriodFrames);
        rig.Unmask(RegistersOf(c.channel).bit);
        rig.Start(RegistersOf(c.channel).bit);
        rig.RunFrames(kRunFrames);
        // Read as a driver reads it: the position first, which brings the engine up to now.
        EXPECT_EQ(rig.Mt(RegistersOf(c.channel).size, 2), 2 * kFrames - 1 - 2 * (kRunFrames % kFrames));

        // Frames 80-99 overwrote the first half on the third lap; the second holds frames 60-79.
        for (std::uint32_t slot = 0; slot < kFrames; ++slot) {
            const std::uint64_t n = slot < kRunFrames % kFrames ? 2 * kFrames + slot : kFrames + slot;
            EXPECT_EQ(rig.memory->Word(kFirst + 2 * slot), Left(n)) << "frame slot " << slot;
            EXPECT_EQ(rig.memory->Word(kFirst + 2 * slot + 1), Right(n)) << "frame slot " << slot;
        }
        EXPECT_EQ(rig.memory->Word(kFirst - 1), 0xDEADBEEFu);
        EXPECT_EQ(rig.memory->Word(kFirst + 2 * kFrames), 0xDEADBEEFu);
        EXPECT_EQ(rig.interrupts, std::vector<std::uint8_t>(9, RegistersOf(c.channel).bit));
    }
}

TEST(CardRecord, InputsRunOnWhileTheEngineIsPaused) {
    WaveRig rig;
    rig.card.SetInputSignal(Input::AdcLeft, Left);  // the right input has no signal: it records 0
    for (std::size_t i = 0; i < 64; ++i) rig.memory->SetWord(i, 0xFFFFFFFF);
    rig.Program(DmaChannel::Record, 0, 64, 64);
    rig.Start(mt::kDmaRecord);
    rig.RunFrames(3);
    rig.Pause(mt::kDmaRecord);
    rig.RunFrames(100);
    rig.Resume(mt::kDmaRecord);
    rig.RunFrames(2);
    EXPECT_EQ(rig.Mt(mt::kRecordSize, 2), 63u - 10u);
    const std::vector<std::uint32_t> expected = {Left(0), 0, Left(1), 0, Left(2), 0, Left(103), 0, Left(104), 0, 0xFFFFFFFF};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rig.memory->Word(i), expected[i]) << "word " << i;
}

TEST(CardRecord, TheMeasurementWindowCountsTheExternalRate) {
    // The driver's external-rate count over a 250 ms window: half-buffer interrupts plus the frames
    // into the current half, from the remaining count.
    constexpr std::uint32_t kBytes = 0x6000;
    for (std::uint32_t hz : {32000u, 44100u, 48000u, 96000u}) {
        SCOPED_TRACE(hz);
        WaveRig rig;
        rig.card.SetExternalInputRate(hz);
        rig.SetMt(mt::kRate, mt::kRateFromSpdif);
        rig.Program(DmaChannel::Record, 0, kBytes / 4, kBytes / 8);
        rig.Unmask(mt::kDmaRecord);
        rig.Start(mt::kDmaRecord);
        rig.clock.Advance(TestClock::kSecond / 4);
        const std::uint32_t count = rig.Mt(mt::kRecordSize, 2);
        const std::uint64_t frames = std::uint64_t{kBytes / 16} * rig.interrupts.size() + (kBytes - 4 - 4 * count) % (kBytes / 2) / 8;
        EXPECT_EQ(frames, hz / 4);
    }
}

TEST(CardRecord, TheLoopbackCableRecordsWhatTheFirstOutputPlaysInTheSameFrame) {
    CardOptions options;
    options.loopbackCable = true;
    WaveRig rig(options);
    rig.card.SetInputSignal(Input::AdcLeft, Left);  // the cable takes the left input's place
    rig.card.SetInputSignal(Input::AdcRight, Right);
    // Play: eight-word frames of 16 frames at word 0; record: 64 frames at word 0x1000.
    constexpr std::size_t kRecord = 0x1000;
    for (std::uint32_t f = 0; f < 16; ++f)
        for (std::uint32_t k = 0; k < 8; ++k) rig.memory->SetWord(8 * f + k, (k + 1) << 24 | f);
    rig.Program(DmaChannel::MultiChannelPlay, 0, 8 * 16, 8 * 8);
    rig.Program(DmaChannel::Record, kRecord, 2 * 64, 2 * 32);
    rig.Start(mt::kDmaRecord);
    rig.RunFrames(5);  // the record engine runs five frames ahead
    rig.Start(mt::kDmaPlay);
    rig.RunFrames(20);
    rig.Pause(mt::kDmaPlay);
    rig.RunFrames(3);  // a paused output plays nothing
    rig.Resume(mt::kDmaPlay);
    rig.RunFrames(10);
    rig.Mt(mt::kRecordSize, 2);  // up to now
    std::vector<std::uint32_t> expected(5, 0);
    for (std::uint32_t f = 0; f < 20; ++f) expected.push_back(1u << 24 | f % 16);
    expected.insert(expected.end(), 3, 0);
    for (std::uint32_t f = 20; f < 30; ++f) expected.push_back(1u << 24 | f % 16);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(rig.memory->Word(kRecord + 2 * r), expected[r]) << "record frame " << r;
        EXPECT_EQ(rig.memory->Word(kRecord + 2 * r + 1), Right(r)) << "record frame " << r;
    }
}

}  // namespace
}  // namespace pf::card::test
