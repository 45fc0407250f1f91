// The DAC/ADC codec's and the S/PDIF receiver's serial write interfaces, driven as the driver does.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

// InitLines puts the serial lines in their starting state before each test. The driver is declared
// after the card it drives so that it is constructed after it.
class CardSerialFrames : public ::testing::Test {
protected:
    void SetUp() override { driver.InitLines(); }

    // Codec frames are checked at 16 bits and receiver frames at 24.
    static void ExpectAllAccepted(const std::vector<SerialFrame>& log, unsigned bits) {
        for (const SerialFrame& f : log) {
            EXPECT_TRUE(f.WellFormed()) << int(f.faults);
            EXPECT_TRUE(f.accepted);
            EXPECT_EQ(f.bits, bits);
        }
    }

    Card card;
    BoardDriver driver{card};
};

TEST_F(CardSerialFrames, CodecFramesLandInItsRegisterFile) {
    // Registers up to 127 with values up to 0x1FF fill a 16-bit frame: a 7-bit register above a
    // 9-bit value.
    const std::vector<DacCodec::RegisterWrite> writes = {{0, 0x1FF}, {9, 0x100}, {23, 0x12}, {23, 0x1A}, {25, 0x2C}, {27, 0x77}, {127, 0x001}};
    for (const auto& w : writes) driver.CodecWrite(w.reg, w.value);

    // Writes keeps every frame in order, including both writes to register 23, while Register
    // holds only the last value, 0x1A.
    EXPECT_EQ(card.Dac().Writes(), writes);
    EXPECT_EQ(card.Dac().Register(0), 0x1FF);
    EXPECT_EQ(card.Dac().Register(23), 0x1A);
    EXPECT_EQ(card.Dac().Register(127), 0x001);
    ASSERT_EQ(card.DacSerial().Log().size(), writes.size());
    ExpectAllAccepted(card.DacSerial().Log(), 16);
    // The shared lines carried no traffic for the other interfaces.
    EXPECT_TRUE(card.ReceiverSerial().Log().empty());
    EXPECT_TRUE(card.TwoWire().Log().empty());
}

TEST_F(CardSerialFrames, ReceiverFramesLandInItsRegisterFile) {
    const std::vector<SpdifReceiver::RegisterWrite> writes = {{1, 0x80}, {2, 0x01}, {4, 0x41}, {6, 0x05}, {2, 0x00}, {0xFF, 0xA5}};
    for (const auto& w : writes) driver.ReceiverWrite(w.reg, w.value);

    EXPECT_EQ(card.Receiver().Writes(), writes);
    EXPECT_EQ(card.Receiver().Register(2), 0x00);
    EXPECT_EQ(card.Receiver().Register(4), 0x41);
    ASSERT_EQ(card.ReceiverSerial().Log().size(), writes.size());
    ExpectAllAccepted(card.ReceiverSerial().Log(), 24);
    EXPECT_TRUE(card.DacSerial().Log().empty());
    EXPECT_TRUE(card.TwoWire().Log().empty());
}

TEST_F(CardSerialFrames, FramesOfTheWrongLengthAreFlagged) {
    // A short frame is dropped; a long one leaves its last bits in the shift register.
    struct Case {
        int select;
        int bits;
        std::uint32_t word;
        std::uint8_t fault;
        bool taken;
    };
    // The accepted word is the last 16 or 24 bits shifted in. For the codec, 0x0AAA splits into
    // register 0x0AAA >> 9 = 5 and value 0x0AAA & 0x1FF = 0xAA. For the receiver, 0x200241 gives a
    // leading byte of 0x20, register 2 and value 0x41. Frames of 15, 16 or 23 bits are too short
    // for their device and are dropped.
    const Case cases[] = {
        {line::kDacSelect, 15, 0x0AAA, SerialFault::TooFewBits, false},
        {line::kDacSelect, 17, 0x10AAA, SerialFault::ExtraBits, true},
        {line::kDacSelect, 40, 0x2E120AAA, SerialFault::ExtraBits, true},
        {line::kReceiverSelect, 16, 0x0241, SerialFault::TooFewBits, false},
        {line::kReceiverSelect, 23, 0x200241, SerialFault::TooFewBits, false},
        {line::kReceiverSelect, 25, 0x1200241, SerialFault::ExtraBits, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "select line " << c.select << ", " << c.bits << " bits");
        Card board;
        BoardDriver d(board);
        d.InitLines();
        d.SerialWrite(c.select, c.word, c.bits);

        const bool dac = c.select == line::kDacSelect;
        auto& decoder = dac ? board.DacSerial() : board.ReceiverSerial();
        ASSERT_EQ(decoder.Log().size(), 1u);
        EXPECT_EQ(decoder.Log()[0].bits, c.bits);
        EXPECT_EQ(decoder.Log()[0].faults, c.fault);
        EXPECT_EQ(decoder.Log()[0].accepted, c.taken);
        using DacWrites = std::vector<DacCodec::RegisterWrite>;
        using ReceiverWrites = std::vector<SpdifReceiver::RegisterWrite>;
        if (dac) EXPECT_EQ(board.Dac().Writes(), (c.taken ? DacWrites{{5, 0xAA}} : DacWrites{}));
        else EXPECT_EQ(board.Receiver().Writes(), (c.taken ? ReceiverWrites{{2, 0x41}} : ReceiverWrites{}));
    }
}

TEST_F(CardSerialFrames, DataMovingWhileTheClockIsHighIsFlagged) {
    // This runs the frame by hand: clock low, data low, select low, then 16 clock pulses.
    driver.SetLine(line::kSerialClock, false);
    driver.TwDriveData(0);
    driver.SetLine(line::kDacSelect, false);
    for (int i = 0; i < 16; ++i) {
        driver.SetLine(line::kSerialClock, false);
        driver.SetLine(line::kSerialClock, true);
        if (i == 5) driver.SetLine(line::kSerialData, true);  // late: the clock is already high
    }
    driver.SetLine(line::kSerialClock, false);
    driver.SetLine(line::kDacSelect, true);

    ASSERT_EQ(card.DacSerial().Log().size(), 1u);
    EXPECT_EQ(card.DacSerial().Log()[0].faults, SerialFault::DataChangedWhileClockHigh);
    // A frame with that fault is logged but never reaches the codec's register file.
    EXPECT_TRUE(card.Dac().Writes().empty());
}

TEST_F(CardSerialFrames, SelectPulseWithoutClockIsNoFrame) {
    // Dropping and raising select with no clock edges in between produces no logged frame on
    // either interface.
    driver.SetLine(line::kReceiverSelect, false);
    driver.SetLine(line::kReceiverSelect, true);
    driver.SetLine(line::kDacSelect, false);
    driver.SetLine(line::kDacSelect, true);
    EXPECT_TRUE(card.ReceiverSerial().Log().empty());
    EXPECT_TRUE(card.DacSerial().Log().empty());
}

TEST_F(CardSerialFrames, ReceiverIgnoresFramesWithAnotherCommand) {
    // The leading byte is 0x21 instead of the 0x20 the receiver takes. The frame is well formed
    // but ignored, so register 2 keeps its 0.
    driver.SerialWrite(line::kReceiverSelect, 0x210203, 24);
    ASSERT_EQ(card.ReceiverSerial().Log().size(), 1u);
    EXPECT_TRUE(card.ReceiverSerial().Log()[0].WellFormed());
    EXPECT_FALSE(card.ReceiverSerial().Log()[0].accepted);
    EXPECT_EQ(card.Receiver().Register(2), 0);
}

TEST_F(CardSerialFrames, CodecResetLineClearsAndHoldsTheCodec) {
    driver.CodecWrite(3, 0x155);
    // Holding reset low clears the codec's registers. Frames sent during reset are logged but
    // refused until reset is released.
    driver.SetLine(line::kDacReset, false);
    EXPECT_TRUE(card.Dac().InReset());
    EXPECT_EQ(card.Dac().Register(3), 0);
    driver.CodecWrite(4, 0x0AA);
    EXPECT_FALSE(card.DacSerial().Log().back().accepted);

    driver.SetLine(line::kDacReset, true);
    driver.CodecWrite(4, 0x0AA);
    EXPECT_TRUE(card.DacSerial().Log().back().accepted);
    EXPECT_EQ(card.Dac().Register(4), 0x0AA);
}

TEST_F(CardSerialFrames, BrokenDevicesTakeNoFrames) {
    // A stuck device holds the shared data line low, so every frame, also the other device's, reads 0.
    struct Case {
        Device device;
        DeviceFault fault;
        std::vector<DacCodec::RegisterWrite> dacWrites;
        std::vector<SpdifReceiver::RegisterWrite> receiverWrites;
    };
    // An absent codec still lets the receiver's frame through. A stuck codec holds data low, so
    // the receiver's frame arrives as all zeros with the wrong leading byte and is refused. A
    // stuck receiver turns the codec's frame into a zero-valued write to register 0.
    const Case cases[] = {
        {Device::DacCodec, DeviceFault::Absent, {}, {{1, 0x80}}},
        {Device::DacCodec, DeviceFault::Stuck, {}, {}},
        {Device::SpdifReceiver, DeviceFault::Absent, {{5, 0x1F0}}, {}},
        {Device::SpdifReceiver, DeviceFault::Stuck, {{0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << int(c.device) << ", fault " << int(c.fault));
        Card broken;
        BoardDriver d(broken);
        d.InitLines();
        broken.SetFault(c.device, c.fault);
        d.CodecWrite(5, 0x1F0);
        d.ReceiverWrite(1, 0x80);

        EXPECT_EQ(broken.Dac().Writes(), c.dacWrites);
        EXPECT_EQ(broken.Receiver().Writes(), c.receiverWrites);
        // Once the host releases the data line, only a stuck device keeps it low. Each interface
        // still logs exactly one frame, whether it was taken or not.
        d.TwDriveData(1);  // the host releases the line
        EXPECT_EQ(broken.LineHigh(line::kSerialData), c.fault != DeviceFault::Stuck);
        EXPECT_EQ(broken.DacSerial().Log().size(), 1u);
        EXPECT_EQ(broken.ReceiverSerial().Log().size(), 1u);
    }
}

}  // namespace
}  // namespace pf::card::test
