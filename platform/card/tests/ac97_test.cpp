// The AC'97 codec behind the board's 8-bit latch, driven as the driver does.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

// Fixture for the AC'97 tests. SetUp runs InitLines, so every test starts with the GPIO set up,
// the AC'97 reset line pulsed and left high, and both chip selects and the DAC reset high.
class CardAc97 : public ::testing::Test {
protected:
    void SetUp() override { driver.InitLines(); }

    Card card;
    // The driver keeps a reference to card, so card must be declared first: members are
    // initialised in declaration order.
    BoardDriver driver{card};
};

TEST_F(CardAc97, PowersUpWithEveryVolumeMuted) {
    // Each pair is an AC'97 register and the value it should hold straight after power-on.
    // Register 0x20 should read zero.
    const std::pair<std::uint8_t, std::uint16_t> defaults[] = {
        {ac97::kMasterVolume, 0x8000}, {ac97::kMicVolume, 0x8008}, {ac97::kLineInVolume, 0x8808},
        {ac97::kCdVolume, 0x8808},     {ac97::kVideoVolume, 0x8808}, {ac97::kAuxVolume, 0x8808},
        {ac97::kPcmOutVolume, 0x8808}, {ac97::kRecordGain, 0x8000},  {0x20, 0x0000},
    };
    // The register is streamed as int so that a failure prints its number rather than a character.
    for (auto [reg, value] : defaults) EXPECT_EQ(card.Ac97().Register(reg), value) << int(reg);
}

TEST_F(CardAc97, LatchWritesLandInTheRegisterFile) {
    // Ac97Write sends each entry as register latch, low-byte latch, high-byte latch, then strobe.
    // The codec's Writes() log must match this vector entry for entry, in order.
    const std::vector<Ac97Codec::RegisterWrite> writes = {
        {0x02, 0x0000}, {0x0E, 0x0808}, {0x10, 0x1F00}, {0x12, 0x8000}, {0x14, 0x00FF}, {0x16, 0xA5A5}, {0x7E, 0x1234}};
    for (const auto& w : writes) driver.Ac97Write(w.reg, w.value);

    EXPECT_EQ(card.Ac97().Writes(), writes);
    for (const auto& w : writes) EXPECT_EQ(card.Ac97().Register(w.reg), w.value) << int(w.reg);
    // Each Ac97Write must leave exactly one entry in the latch log, and that entry must be
    // well-formed and accepted.
    ASSERT_EQ(card.Latch().Log().size(), writes.size());
    for (const Ac97LatchWrite& w : card.Latch().Log()) {
        EXPECT_TRUE(w.WellFormed()) << int(w.faults);
        EXPECT_TRUE(w.accepted);
    }
}

TEST_F(CardAc97, ResetPulseAndResetRegisterRestorePowerOnValues) {
    driver.Ac97Write(ac97::kMasterVolume, 0x0101);
    // Taking reset low puts the codec back to its power-on values straight away, before the line
    // comes back up.
    driver.SetLine(line::kAc97Reset, false);
    EXPECT_EQ(card.Ac97().Register(ac97::kMasterVolume), 0x8000);
    driver.Ac97Write(ac97::kMasterVolume, 0x0202);  // held in reset
    EXPECT_FALSE(card.Latch().Log().back().accepted);
    driver.SetLine(line::kAc97Reset, true);
    EXPECT_EQ(card.Ac97().Register(ac97::kMasterVolume), 0x8000);

    driver.Ac97Write(ac97::kMicVolume, 0x0000);
    // A write to the reset register, whatever its value, also restores the power-on values, so mic
    // volume goes from 0x0000 back to 0x8008.
    driver.Ac97Write(ac97::kReset, 0x0000);
    EXPECT_EQ(card.Ac97().Register(ac97::kMicVolume), 0x8008);
}

TEST_F(CardAc97, SkippedOrRushedLatchStepsAreFlagged) {
    // This leaves the latched register at 0x10 and the latched high byte at 0x04. The
    // low-byte-only strobe below therefore writes 0x04 << 8 | 0x33 = 0x0433.
    driver.Ac97Write(0x10, 0x0404);

    // A strobe with only the low byte latched again writes the stale register and high byte.
    driver.WriteGpio(0x33, 0xFF);
    driver.Pulse(line::kAc97LatchLow);
    driver.Pulse(line::kAc97Strobe);
    EXPECT_EQ(card.Latch().Log().back().faults, Ac97LatchFault::MissingLatch);
    EXPECT_EQ(card.Ac97().Register(0x10), 0x0433);

    // Data moving in the very write that closes the register latch.
    driver.SetLine(line::kAc97LatchRegister, true);
    driver.WriteGpio(0x12, 0x4FF);  // line 10 low and the data at once
    driver.WriteGpio(0x01, 0xFF);
    driver.Pulse(line::kAc97LatchLow);
    driver.Pulse(line::kAc97LatchHigh);
    driver.Pulse(line::kAc97Strobe);
    EXPECT_EQ(card.Latch().Log().back().faults, Ac97LatchFault::NoSetupTime);
}

// Both Absent and Stuck are checked. The driver's latch traffic is still well-formed, but the
// codec accepts none of it and master volume keeps 0x8000.
TEST(CardAc97Faults, BrokenCodecTakesNoWrites) {
    for (DeviceFault fault : {DeviceFault::Absent, DeviceFault::Stuck}) {
        Card card({.ac97Codec = fault});
        BoardDriver driver(card);
        driver.InitLines();
        driver.Ac97Write(ac97::kMasterVolume, 0x0000);

        ASSERT_EQ(card.Latch().Log().size(), 1u);
        EXPECT_TRUE(card.Latch().Log()[0].WellFormed());
        EXPECT_FALSE(card.Latch().Log()[0].accepted);
        EXPECT_EQ(card.Ac97().Register(ac97::kMasterVolume), 0x8000);
    }
}

}  // namespace
}  // namespace pf::card::test
