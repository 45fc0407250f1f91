// The two-wire bus and its devices (I/O expander, remote-control controller), driven as the driver does.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

class CardTwoWire : public ::testing::Test {
protected:
    explicit CardTwoWire(CardOptions options = {.edition = Edition::Tessaly}) : card(options) {}
    void SetUp() override {
        driver.InitLines();
        driver.Write(Bank::Controller, ctl::kInterruptMask, 0xFE);
    }

    const TwoWireTransaction& OnlyTransaction() {
        EXPECT_EQ(card.TwoWire().Log().size(), 1u);
        return card.TwoWire().Log().at(0);
    }
    bool EventLineHigh() { return (driver.Read(Bank::Controller, ctl::kGpioData + 1) >> 6) & 1; }

    Card card;
    BoardDriver driver{card};
};

TEST_F(CardTwoWire, ExpanderTakesTheDriversWrites) {
    EXPECT_TRUE(driver.TwWrite(0x40, {3, 0}));
    EXPECT_TRUE(driver.TwWrite(0x40, {1, 0x0D}));

    EXPECT_EQ(card.Expander().Writes(), (std::vector<IoExpander::RegisterWrite>{{3, 0}, {1, 0x0D}}));
    EXPECT_EQ(card.Expander().Pins(), 0x0D);
    ASSERT_EQ(card.TwoWire().Log().size(), 2u);
    for (const TwoWireTransaction& t : card.TwoWire().Log()) {
        EXPECT_TRUE(t.WellFormed()) << int(t.faults);
        EXPECT_EQ(t.address, 0x40);
    }
    EXPECT_EQ(card.TwoWire().Log()[1].data, (std::vector<std::uint8_t>{1, 0x0D}));
    // Nothing of it reached the serial write interfaces on the same lines.
    EXPECT_TRUE(card.DacSerial().Log().empty());
    EXPECT_TRUE(card.ReceiverSerial().Log().empty());
}

TEST_F(CardTwoWire, ExpanderReadsBackTheSelectedRegister) {
    driver.TwWrite(0x40, {3, 0xF0});  // low four pins outputs
    driver.TwWrite(0x40, {1, 0x05});
    const std::pair<std::uint8_t, std::uint8_t> expected[] = {
        {IoExpander::kInput, 0xF5},  // inputs float high, outputs show the latch
        {IoExpander::kOutput, 0x05},
        {IoExpander::kPolarity, 0x00},
        {IoExpander::kConfiguration, 0xF0},
    };
    for (auto [reg, value] : expected) {
        driver.TwWrite(0x40, {reg});
        std::uint8_t byte = 0;
        EXPECT_EQ(driver.TwRead(0x40, &byte, 1), 1);
        EXPECT_EQ(byte, value) << int(reg);
        const TwoWireTransaction& read = card.TwoWire().Log().back();
        EXPECT_TRUE(read.WellFormed()) << int(read.faults);
        EXPECT_EQ(read.address, 0x41);
        EXPECT_EQ(read.data, std::vector<std::uint8_t>{value});
    }
}

TEST_F(CardTwoWire, RemoteCommandRaisesTheEventLineUntilTheDriverServesIt) {
    EXPECT_TRUE(driver.TwWrite(0x32, {0x6B, 0x86}));
    EXPECT_EQ(card.Remote().SetupRegister(0x6B), 0x86);

    std::vector<bool> interrupts;
    card.SetInterruptHandler([&](bool asserted) { interrupts.push_back(asserted); });
    EXPECT_FALSE(EventLineHigh());
    card.InjectRemoteCommand(0x5C);
    card.InjectRemoteCommand(0x17);

    for (std::uint8_t expected : {0x5C, 0x17}) {
        // The interrupt routine sees the event line, drops the enable line; the remote DPC reads the
        // byte and raises the enable line again.
        EXPECT_TRUE(EventLineHigh());
        EXPECT_EQ(driver.Read(Bank::Controller, ctl::kInterruptStatus), ctl::kIntRemote);
        EXPECT_TRUE(card.InterruptAsserted());
        driver.SetLine(line::kRemoteEnable, false);
        EXPECT_FALSE(EventLineHigh());
        EXPECT_FALSE(card.InterruptAsserted());

        std::uint8_t command = 0;
        EXPECT_EQ(driver.TwRead(0x32, &command, 1), 1);
        EXPECT_EQ(command, expected);
        driver.SetLine(line::kRemoteEnable, true);
    }
    EXPECT_FALSE(EventLineHigh());
    EXPECT_EQ(interrupts, (std::vector<bool>{true, false, true, false}));
    for (const TwoWireTransaction& t : card.TwoWire().Log()) EXPECT_TRUE(t.WellFormed()) << int(t.faults);
}

TEST_F(CardTwoWire, StopInsideAByteIsFlagged) {
    driver.TwStart();
    for (int bit : {0, 1, 0, 0}) {
        driver.TwSetLines(bit, 0);
        driver.TwSetLines(bit, 1);
        driver.TwSetLines(bit, 0);
    }
    driver.TwStop();
    const TwoWireTransaction& t = OnlyTransaction();
    EXPECT_EQ(t.faults, TwoWireFault::BrokenByte);
    EXPECT_EQ(t.addressBits, 4);
    EXPECT_TRUE(card.Expander().Writes().empty());
}

TEST_F(CardTwoWire, RejectedRegisterIsNotAcknowledged) {
    EXPECT_FALSE(driver.TwWrite(0x40, {7, 0x55}));
    const TwoWireTransaction& t = OnlyTransaction();
    EXPECT_EQ(t.faults, TwoWireFault::NoAck);
    EXPECT_EQ(t.data, (std::vector<std::uint8_t>{7}));  // the driver stopped after the refused byte
    EXPECT_EQ(card.Expander().Register(IoExpander::kOutput), 0xFF);
}

TEST_F(CardTwoWire, ReadEndedWithAnAcknowledgeIsFlagged) {
    // After the acknowledge the controller sends the next command; its top bit 1 leaves the line
    // free for the STOP, which then cuts that byte.
    card.InjectRemoteCommand(0x42);
    card.InjectRemoteCommand(0xC0);
    driver.TwStart();
    ASSERT_TRUE(driver.TwSendByte(0x33));
    driver.TwReceiveByte(false);  // acknowledged: the controller goes on sending
    driver.TwSetLines(1, 0);
    driver.TwStop();
    EXPECT_NE(card.TwoWire().Log().at(0).faults & TwoWireFault::BrokenByte, 0);
}

// Devices that are missing or wedged, on the boards they belong to.
TEST(CardTwoWireFaults, MissingDevicesDoNotAcknowledge) {
    struct Case {
        CardOptions options;
        std::uint8_t address;
    };
    const Case cases[] = {
        {{.edition = Edition::Tessaly, .ioExpander = DeviceFault::Absent}, 0x40},
        {{.edition = Edition::Tessaly, .remoteControl = DeviceFault::Absent}, 0x32},
        {{.edition = Edition::Dravo}, 0x32},  // not fitted on this board
        {{.edition = Edition::Lumo}, 0x32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << int(c.address) << " on " << int(c.options.edition));
        Card card(c.options);
        BoardDriver driver(card);
        driver.InitLines();
        card.InjectRemoteCommand(0x11);

        EXPECT_FALSE(driver.TwWrite(c.address, {1, 0x0C}));
        std::uint8_t buffer = 0x77;
        EXPECT_EQ(driver.TwRead(c.address, &buffer, 1), 0xFF);
        EXPECT_EQ(buffer, 0x77);
        // Without the remote-control controller its event line stays low.
        const bool remoteFitted = c.options.edition == Edition::Tessaly && c.address != 0x32;
        EXPECT_EQ(card.LineHigh(line::kRemoteEvent), remoteFitted);

        // Each attempt ends after the refused address.
        ASSERT_EQ(card.TwoWire().Log().size(), 2u);
        for (const TwoWireTransaction& t : card.TwoWire().Log()) {
            EXPECT_EQ(t.faults, TwoWireFault::NoAck);
            EXPECT_TRUE(t.data.empty());
        }
        EXPECT_EQ(card.TwoWire().Log()[0].address, c.address);
        EXPECT_EQ(card.TwoWire().Log()[1].address, c.address | 1);
    }
}

TEST(CardTwoWireFaults, StuckDeviceHoldsTheDataLineLow) {
    for (Device device : {Device::IoExpander, Device::RemoteControl}) {
        SCOPED_TRACE(int(device));
        Card card({.edition = Edition::Tessaly});
        BoardDriver driver(card);
        driver.InitLines();
        card.SetFault(device, DeviceFault::Stuck);

        // No START gets through; the driver reads its own acknowledge and zeros off the held line.
        EXPECT_TRUE(driver.TwWrite(0x40, {1, 0x0C}));
        std::uint8_t buffer = 0x77;
        EXPECT_EQ(driver.TwRead(0x32, &buffer, 1), 1);
        EXPECT_EQ(buffer, 0x00);
        EXPECT_FALSE(card.LineHigh(line::kSerialData));
        EXPECT_TRUE(card.TwoWire().Log().empty());
        EXPECT_TRUE(card.Expander().Writes().empty());
    }
}

}  // namespace
}  // namespace pf::card::test
