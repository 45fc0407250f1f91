// The GPIO registers: write mask, direction, line levels and the open-drain serial data line.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

class CardGpio : public ::testing::Test {
protected:
    std::uint32_t ReadLines() {
        return card.Read(Bank::Controller, ctl::kGpioData, 2) | card.Read(Bank::Controller, ctl::kGpioDataHigh, 1) << 16;
    }

    Card card;
};

TEST_F(CardGpio, MaskedLinesKeepTheirValue) {
    struct Case {
        std::uint32_t mask;   // 0x16 (lines 0-15) and 0x1F (lines 16-23)
        std::uint32_t value;  // written to 0x14 and 0x1E
        std::uint32_t latch;  // expected, from a latch of 0x5A5A5A
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0xFFFFFF},
        {0xFFFFFF, 0x000000, 0x5A5A5A},
        {0x00FF00, 0x123456, 0x125A56},
        {0xF0000F, 0x000000, 0x50000A},
        {0x040000, 0xFFFFFF, 0xFBFFFF},  // only the serial data line held
    };
    card.Write(Bank::Controller, ctl::kGpioDirection, 4, 0xFFFFFFFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask << " value " << c.value);
        card.Write(Bank::Controller, ctl::kGpioWriteMask, 2, 0);
        card.Write(Bank::Controller, ctl::kGpioWriteMaskHigh, 1, 0);
        card.Write(Bank::Controller, ctl::kGpioData, 2, 0x5A5A);
        card.Write(Bank::Controller, ctl::kGpioDataHigh, 1, 0x5A);

        card.Write(Bank::Controller, ctl::kGpioWriteMask, 2, c.mask & 0xFFFF);
        card.Write(Bank::Controller, ctl::kGpioWriteMaskHigh, 1, c.mask >> 16);
        card.Write(Bank::Controller, ctl::kGpioData, 2, c.value & 0xFFFF);
        card.Write(Bank::Controller, ctl::kGpioDataHigh, 1, c.value >> 16);

        EXPECT_EQ(card.Lines().Latch(), c.latch);
        EXPECT_EQ(card.Read(Bank::Controller, ctl::kGpioWriteMask, 2) | card.Read(Bank::Controller, ctl::kGpioWriteMaskHigh, 1) << 16, c.mask);
    }
    // The byte register of lines 8-15 writes through the same mask.
    card.Write(Bank::Controller, ctl::kGpioWriteMask, 2, 0x0F00);
    card.Write(Bank::Controller, ctl::kGpioData + 1, 1, 0x00);
    EXPECT_EQ(card.Lines().Latch() & 0xFF00, 0x0F00u);  // lines 8-11 kept, 12-15 cleared
}

TEST_F(CardGpio, InputsShowTheBoardOutputsTheLatch) {
    EXPECT_EQ(ReadLines(), Gpio::kAllLines);  // power-on: all inputs, pulled up
    card.Write(Bank::Controller, ctl::kGpioData, 2, 0x0000);
    card.Write(Bank::Controller, ctl::kGpioDataHigh, 1, 0x00);
    EXPECT_EQ(ReadLines(), Gpio::kAllLines);  // the latch does not reach input lines

    card.Write(Bank::Controller, ctl::kGpioDirection, 4, 0xFFDFFFFF);
    EXPECT_EQ(card.Read(Bank::Controller, ctl::kGpioDirection + 2, 1), 0xDFu);
    EXPECT_EQ(ReadLines(), LineBit(21) | LineBit(line::kSerialData));  // line 21 an input; data line not driven
}

TEST_F(CardGpio, SerialDataLineIsOpenDrain) {
    struct Case {
        bool output;     // direction of line 18
        bool enable;     // line 17
        bool latch;      // line 18's latch
        bool devicePull; // a wedged device holds it low
        bool level;
    };
    const Case cases[] = {
        {true, true, false, false, false},  {true, true, true, false, true},   {true, false, false, false, true},
        {false, true, false, false, true},  {false, false, true, true, false}, {true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output << c.enable << c.latch << c.devicePull);
        Card board;
        board.SetFault(Device::IoExpander, c.devicePull ? DeviceFault::Stuck : DeviceFault::None);
        board.Write(Bank::Controller, ctl::kGpioDirection, 4, 0xFFDBFFFF | (c.output ? LineBit(line::kSerialData) : 0));
        board.Write(Bank::Controller, ctl::kGpioDataHigh, 1, (c.enable ? 0x02 : 0) | (c.latch ? 0x04 : 0));
        EXPECT_EQ(board.LineHigh(line::kSerialData), c.level);
        EXPECT_EQ((board.Read(Bank::Controller, ctl::kGpioDataHigh, 1) >> 2) & 1, c.level);
    }
}

}  // namespace
}  // namespace pf::card::test
