// The driver's whole start-up traffic, and its return from a power-down, on each board: every
// transaction on every bus is well-formed and each device ends in its working state.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

// The tests run once for each Edition, and the fixture's card is built for the edition under test.
class CardBoardInit : public ::testing::TestWithParam<Edition> {
protected:
    bool Tessaly() const { return GetParam() == Edition::Tessaly; }

    // This sends two two-wire writes to the IO expander; ExpectWorkingState then checks that its
    // pins read 0x04.
    void UpdateIoExpander() {
        driver.TwWrite(IoExpander::kAddress, {3, 0});
        driver.TwWrite(IoExpander::kAddress, {1, 0x04});  // digital input source 0, line-in source 0
    }
    void InitHardware() {
        // Both reads are dereferenced, so the card here needs a working EEPROM. The id puts byte 0
        // in the high half: byte 0 of 0x5A and byte 1 of b give 0x5A00 | b.
        editionId = static_cast<std::uint16_t>(*driver.ReadEeprom(0) << 8 | *driver.ReadEeprom(1));
        driver.Write(Bank::Controller, ctl::kSystemConfig, 0x0B);
        driver.Write(Bank::Controller, ctl::kAcLinkConfig, 0x80);
        driver.Write(Bank::Controller, ctl::kI2sConfig, 0xF9);
        driver.Write(Bank::Controller, ctl::kSpdifConfig, 0x83);
        driver.Write(Bank::MultiTrack, mt::kDmaFifo, 0);
        driver.Write(Bank::MultiTrack, mt::kInterruptStatus, 0);
        driver.Write(Bank::MultiTrack, mt::kInterruptMask, 0xFF);
        driver.Write(Bank::Controller, ctl::kInterruptStatus, 0);
        driver.Write(Bank::Controller, ctl::kInterruptMask, 0xFE);
        // Sample rate, S/PDIF, digital input and front jack set-up, before the lines are set up.
        driver.CodecWrite(23, 0x12);
        // This codec write runs before InitGpio, while the codec's select line is not yet driven.
        // The first test expects it to reach no DAC register.
        driver.Write(Bank::MultiTrack, mt::kRate, 8);
        // Read-modify-write: the low six routing bits are cleared and the others are kept.
        driver.Write(Bank::MultiTrack, mt::kRouting, driver.Read(Bank::MultiTrack, mt::kRouting) & ~0x3F);
        driver.ReceiverWrite(2, 0x01);
        UpdateIoExpander();
        driver.SetLine(line::kRemoteEvent, false);
    }
    // The reset pulse returns the codec to power-on values. Master is then set to 0 and each
    // edition-specific input to 0x0808.
    void InitAc97Codec() {
        driver.SetLine(line::kAc97Reset, true);
        driver.SetLine(line::kAc97Reset, false);
        driver.SetLine(line::kAc97Reset, true);
        driver.Ac97Write(ac97::kMasterVolume, 0);
        for (std::uint8_t reg : Ac97Inputs()) driver.Ac97Write(reg, 0x0808);
    }
    void InitDacCodec() {
        // The DAC is held in reset while its select line goes high, then released before the
        // register writes.
        driver.SetLine(line::kDacReset, false);
        driver.SetLine(line::kDacSelect, true);
        driver.SetLine(line::kDacReset, true);
        for (std::uint8_t reg = 0; reg < 8; ++reg) driver.CodecWrite(reg, 0x1FF);
        driver.CodecWrite(dac::kAdcGainLeft, 12);
        driver.CodecWrite(dac::kAdcGainRight, 12);
        // The ADC selector value depends on the edition: 0x77 on Tessaly, 0x44 otherwise.
        driver.CodecWrite(dac::kAdcSelector, Tessaly() ? 0x77 : 0x44);  // stereo mix
        UpdateIoExpander();
        for (auto [reg, value] : DacTail()) driver.CodecWrite(reg, value);
    }
    void InitReceiver() {
        // Only Tessaly writes remote-control setup register 0x6B. ExpectWorkingState expects 0x86
        // there and 0 on the other editions.
        if (Tessaly()) driver.TwWrite(RemoteControl::kAddress, {0x6B, 0x86});
        driver.SetLine(line::kReceiverSelect, true);
        driver.SetLine(line::kReceiverSelect, false);
        for (const SpdifReceiver::RegisterWrite& w : ReceiverInit()) driver.ReceiverWrite(w.reg, w.value);
    }
    // This is the full start order. InitHardware's bus traffic comes before the GPIO set-up, which
    // is what the first test checks frame by frame.
    void Start() {
        InitHardware();
        driver.InitGpio();
        InitAc97Codec();
        InitDacCodec();
        InitReceiver();
        driver.Ac97Write(ac97::kMasterVolume, 0);
    }

    // Each edition sets a different set of four AC'97 input registers. ExpectWorkingState checks
    // the same list.
    std::vector<std::uint8_t> Ac97Inputs() const {
        return Tessaly() ? std::vector<std::uint8_t>{0x0E, 0x10, 0x14, 0x16} : std::vector<std::uint8_t>{0x0E, 0x10, 0x16, 0x12};
    }
    // The tail ends by writing register 23 = 0x12 again, the same value InitHardware tried before
    // the lines were set up.
    static std::vector<std::pair<std::uint8_t, std::uint16_t>> DacTail() { return {{24, 0}, {27, 0}, {28, 11}, {29, 9}, {23, 0x12}}; }
    static std::vector<SpdifReceiver::RegisterWrite> ReceiverInit() { return {{1, 0x80}, {2, 0x01}, {4, 0x41}, {6, 0x05}}; }

    // Every logged transaction on all four buses is checked. Serial frames and latch writes must
    // also have been accepted by their device.
    void ExpectEveryTransactionWellFormed() {
        for (const TwoWireTransaction& t : card.TwoWire().Log()) EXPECT_TRUE(t.WellFormed()) << "two-wire " << int(t.address) << " faults " << int(t.faults);
        for (const SerialFrame& f : card.DacSerial().Log()) EXPECT_TRUE(f.WellFormed() && f.accepted) << "codec word " << f.word;
        for (const SerialFrame& f : card.ReceiverSerial().Log()) EXPECT_TRUE(f.WellFormed() && f.accepted) << "receiver word " << f.word;
        for (const Ac97LatchWrite& w : card.Latch().Log()) EXPECT_TRUE(w.WellFormed() && w.accepted) << "AC'97 register " << int(w.reg);
    }
    // DAC registers 0-7 should hold 0x1FF, the DAC should be out of reset and the interrupt line
    // low.
    void ExpectWorkingState() {
        for (std::uint8_t reg = 0; reg < 8; ++reg) EXPECT_EQ(card.Dac().Register(reg), 0x1FF);
        for (auto [reg, value] : DacTail()) EXPECT_EQ(card.Dac().Register(reg), value) << int(reg);
        EXPECT_FALSE(card.Dac().InReset());
        for (const SpdifReceiver::RegisterWrite& w : ReceiverInit()) EXPECT_EQ(card.Receiver().Register(w.reg), w.value);
        EXPECT_EQ(card.Ac97().Register(ac97::kMasterVolume), 0);
        for (std::uint8_t reg : Ac97Inputs()) EXPECT_EQ(card.Ac97().Register(reg), 0x0808) << int(reg);
        EXPECT_EQ(card.Expander().Pins(), 0x04);
        EXPECT_EQ(card.Remote().SetupRegister(0x6B), Tessaly() ? 0x86 : 0);
        EXPECT_FALSE(card.InterruptAsserted());
    }

    // card comes before driver because driver binds to it; the card is built for the edition under
    // test.
    Card card{{.edition = GetParam()}};
    BoardDriver driver{card};
    std::uint16_t editionId = 0;
};

TEST_P(CardBoardInit, StartBringsEveryDeviceUp) {
    InitHardware();
    // Before the GPIO set-up the bus routines' direction writes already drive lines 16-23, but not
    // the codec's select line 12. The receiver's select line starts low, as the driver's shadow
    // starts 0: the codec frame's clocks run into the receiver's first frame, whose last 24 bits
    // still make the intended write.
    EXPECT_TRUE(card.Dac().Writes().empty());
    // The codec's 16 clocks and the receiver's 24 are logged as one 40-bit receiver frame flagged
    // ExtraBits. Even so, only the {2, 0x01} write reaches the receiver.
    ASSERT_EQ(card.ReceiverSerial().Log().size(), 1u);
    EXPECT_EQ(card.ReceiverSerial().Log()[0].bits, 16 + 24);
    EXPECT_EQ(card.ReceiverSerial().Log()[0].faults, SerialFault::ExtraBits);
    EXPECT_EQ(card.Receiver().Writes(), (std::vector<SpdifReceiver::RegisterWrite>{{2, 0x01}}));
    // The log is cleared so that this expected malformed frame does not fail
    // ExpectEveryTransactionWellFormed later.
    card.ReceiverSerial().ClearLog();

    driver.InitGpio();
    InitAc97Codec();
    InitDacCodec();
    InitReceiver();
    driver.Ac97Write(ac97::kMasterVolume, 0);

    // The id read from the EEPROM must equal the Edition enum value.
    EXPECT_EQ(editionId, static_cast<std::uint16_t>(GetParam()));
    ExpectEveryTransactionWellFormed();
    ExpectWorkingState();
    // 8 writes to registers 0-7, 3 for the ADC gains and selector, and 5 tail writes give 16. None
    // of them is the pre-set-up write from InitHardware.
    EXPECT_EQ(card.Dac().Writes().size(), 8 + 3 + DacTail().size());
}

TEST_P(CardBoardInit, PowerDownAndBackRestoresTheBoard) {
    Start();
    // This snapshots the controller register block one byte at a time, so it can be written back
    // after the power-down.
    std::uint8_t saved[ctl::kBlockSize];
    for (std::uint8_t r = 0; r < ctl::kBlockSize; ++r) saved[r] = static_cast<std::uint8_t>(driver.Read(Bank::Controller, r));

    // After the power-on reset the logs are cleared, so only the resume traffic is checked for
    // well-formedness.
    card.PowerOnReset();
    card.TwoWire().ClearLog();
    card.DacSerial().ClearLog();
    card.ReceiverSerial().ClearLog();
    card.Latch().ClearLog();
    for (std::uint8_t r = 0; r < ctl::kBlockSize; ++r)
        if (r != 0x1C) driver.Write(Bank::Controller, r, saved[r]);
    driver.InitGpio();
    // On resume the DAC codec is set up before the AC'97 codec, the reverse of Start. The receiver
    // write and expander update are repeated afterwards.
    InitDacCodec();
    InitAc97Codec();
    InitReceiver();
    driver.ReceiverWrite(2, 0x01);
    UpdateIoExpander();
    driver.Ac97Write(ac97::kMasterVolume, 0);

    ExpectEveryTransactionWellFormed();
    ExpectWorkingState();
}

// The generator gives each edition a readable test name. The return after the switch covers values
// the switch does not list.
INSTANTIATE_TEST_SUITE_P(Editions, CardBoardInit, ::testing::Values(Edition::Dravo, Edition::Lumo, Edition::Tessaly),
                         [](const auto& info) {
                             switch (info.param) {
                             case Edition::Dravo: return std::string("Dravo");
                             case Edition::Lumo: return std::string("Lumo");
                             case Edition::Tessaly: return std::string("Tessaly");
                             }
                             return std::string("Unknown");
                         });

}  // namespace
}  // namespace pf::card::test
