// The MIDI port: the transmit FIFO drains at the MIDI rate, input fills the receive FIFO and raises
// the receive interrupt, full FIFOs lose bytes, a stuck line holds the transmit FIFO, the FIFO reset.
#include <gtest/gtest.h>

#include "card/card.h"
#include "test_clock.h"

namespace pf::card::test {
namespace {

// The time one MIDI byte takes on the line, in clock ticks; every timing expectation below is a
// multiple of it.
constexpr Clock::Ticks kByte = Mpu401::kByteTime;

class CardMidi : public ::testing::Test {
protected:
    // The test clock is attached so the FIFOs move only as it advances. The handler counts rising
    // edges of the interrupt line.
    CardMidi() {
        card.SetClock(&clock);
        card.Write(Bank::Controller, ctl::kInterruptMask, 1, 0x7F);  // only the MPU receive interrupt
        card.SetInterruptHandler([this](bool asserted) { edges += asserted ? 1 : 0; });
    }
    // This runs before the members are destroyed, so the card drops its pointer to clock while
    // clock still exists.
    ~CardMidi() override { card.SetClock(nullptr); }
    std::uint32_t Ctl(std::uint8_t offset) { return card.Read(Bank::Controller, offset, 1); }
    void Send(std::initializer_list<std::uint8_t> bytes) {
        for (auto b : bytes) card.Write(Bank::Controller, ctl::kMpuData, 1, b);
    }

    TestClock clock;
    Card card{CardOptions{.edition = Edition::Tessaly}};
    int edges = 0;
};

TEST_F(CardMidi, TransmitDrainsOneByteEachByteTimeInOrder) {
    // Bytes are written at tick 1000, so the first one is sent at 1000 + kByte and not a tick
    // earlier.
    clock.Advance(1000);
    Send({0x90, 0x3C, 0x64});
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), 3u);
    clock.Advance(kByte - 1);
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), 3u);
    EXPECT_TRUE(card.MidiOut().empty());
    clock.Advance(1);
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), 2u);
    clock.Advance(2 * kByte);
    const std::vector<Mpu401::SentByte> expected{{0x90, 1000 + kByte}, {0x3C, 1000 + 2 * kByte}, {0x64, 1000 + 3 * kByte}};
    EXPECT_EQ(card.MidiOutTimed(), expected);
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), 0u);
    // An idle line starts the next byte when it is written, not on the old rhythm.
    clock.Advance(10 * kByte + 7);
    Send({0xF8});
    clock.Advance(kByte);
    EXPECT_EQ(card.MidiOutTimed().back().at, clock.Now());
}

TEST_F(CardMidi, AByteWrittenToAFullTransmitFifoIsLost) {
    // 17 writes into a 16-entry FIFO: the 17th is dropped and counted as one overrun, and bytes
    // 0-15 go out in order.
    for (int i = 0; i < 17; ++i) Send({static_cast<std::uint8_t>(i)});
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), Mpu401::kFifoSize);
    EXPECT_EQ(card.Mpu().TxOverruns(), 1u);
    clock.Advance(16 * kByte);
    const auto out = card.MidiOut();
    ASSERT_EQ(out.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], i);
}

TEST_F(CardMidi, StuckTransmitFifoHoldsItsBytesUntilReleased) {
    // While stuck, nothing drains even over 100 byte times. Once released, the three held bytes go
    // out within three byte times.
    card.SetMpuStuck(true);
    Send({0xF0, 0x7E, 0xF7});
    clock.Advance(100 * kByte);
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), 3u);
    EXPECT_TRUE(card.MidiOut().empty());
    card.SetMpuStuck(false);
    clock.Advance(3 * kByte);
    EXPECT_EQ(card.MidiOut(), (std::vector<std::uint8_t>{0xF0, 0x7E, 0xF7}));
}

TEST_F(CardMidi, InputArrivesAtTheMidiRateAndRaisesTheReceiveInterrupt) {
    // Input enters the receive FIFO only after a full byte time. The first byte sets the status
    // bit and raises the line, which is one edge.
    card.MidiIn({0x80, 0x3C, 0x00});
    EXPECT_EQ(Ctl(ctl::kMpuRxCount), 0u);
    EXPECT_FALSE(card.InterruptAsserted());
    clock.Advance(kByte);
    EXPECT_EQ(Ctl(ctl::kMpuRxCount), 1u);
    EXPECT_EQ(Ctl(ctl::kInterruptStatus) & ctl::kIntMpuRx, ctl::kIntMpuRx);
    EXPECT_TRUE(card.InterruptAsserted());
    EXPECT_EQ(edges, 1);
    // Acknowledged, the line falls; the next byte raises it again.
    card.Write(Bank::Controller, ctl::kInterruptStatus, 1, 0xA0);
    EXPECT_FALSE(card.InterruptAsserted());
    clock.Advance(kByte);
    EXPECT_TRUE(card.InterruptAsserted());
    EXPECT_EQ(edges, 2);
    clock.Advance(kByte);
    EXPECT_EQ(Ctl(ctl::kMpuRxCount), 3u);
    // Each data read pops one byte in arrival order, and the count falls to 0 after the third.
    EXPECT_EQ(Ctl(ctl::kMpuData), 0x80u);
    EXPECT_EQ(Ctl(ctl::kMpuData), 0x3Cu);
    EXPECT_EQ(Ctl(ctl::kMpuData), 0x00u);
    EXPECT_EQ(Ctl(ctl::kMpuRxCount), 0u);
}

TEST_F(CardMidi, InputBeyondAFullReceiveFifoIsLost) {
    // 20 bytes into a 16-entry FIFO: bytes 0-15 are kept and the last four are lost as overruns.
    std::vector<std::uint8_t> burst(20);
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i);
    card.MidiIn(burst);
    clock.Advance(20 * kByte);
    EXPECT_EQ(Ctl(ctl::kMpuRxCount), Mpu401::kFifoSize);
    EXPECT_EQ(card.Mpu().RxOverruns(), 4u);
    for (std::uint32_t i = 0; i < Mpu401::kFifoSize; ++i) EXPECT_EQ(Ctl(ctl::kMpuData), i);
}

TEST_F(CardMidi, FifoResetEmptiesBothFifos) {
    // The stuck transmit side keeps its two bytes, and one received byte arrives, so both FIFOs
    // hold data before the reset writes.
    card.SetMpuStuck(true);
    Send({1, 2});
    card.MidiIn({3});
    clock.Advance(kByte);
    card.Write(Bank::Controller, ctl::kMpuFifoControl, 1, 0x21);
    card.Write(Bank::Controller, ctl::kMpuFifoControl, 1, 0x0F);
    EXPECT_EQ(Ctl(ctl::kMpuTxCount), 0u);
    EXPECT_EQ(Ctl(ctl::kMpuRxCount), 0u);
    // The control register reads back the last value written.
    EXPECT_EQ(Ctl(ctl::kMpuFifoControl), 0x0Fu);
    card.Write(Bank::Controller, ctl::kMpuCommand, 1, 0x01);
    EXPECT_EQ(card.Mpu().LastCommand(), 0x01);
}

// Without a clock, input lands in the FIFO at once and output stays queued. Peek inspects
// registers without the side effects of a bus read.
TEST(CardMidiWithoutClock, InputArrivesAtOnceAndOutputWaits) {
    Card card{CardOptions{.edition = Edition::Tessaly}};
    card.MidiIn({0xFE, 0xFE});
    EXPECT_EQ(card.Read(Bank::Controller, ctl::kMpuRxCount, 1), 2u);
    EXPECT_EQ(card.Peek(Bank::Controller, ctl::kInterruptStatus, 1) & ctl::kIntMpuRx, ctl::kIntMpuRx);
    card.Write(Bank::Controller, ctl::kMpuData, 1, 0xFE);
    EXPECT_EQ(card.Peek(Bank::Controller, ctl::kMpuTxCount, 1), 1u);
    EXPECT_TRUE(card.MidiOut().empty());
}

}  // namespace
}  // namespace pf::card::test
