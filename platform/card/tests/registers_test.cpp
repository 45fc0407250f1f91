// The register blocks: write-1-to-clear status, the interrupt output, DMA registers, peak meters,
// plain registers and the port log.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

// Each test gets a freshly constructed Card. The helpers read and write the controller bank one
// byte at a time, and the multi-track bank at a width that defaults to one byte.
class CardRegisters : public ::testing::Test {
protected:
    std::uint32_t Ctl(std::uint8_t offset) { return card.Read(Bank::Controller, offset, 1); }
    std::uint32_t Mt(std::uint8_t offset, unsigned width = 1) { return card.Read(Bank::MultiTrack, offset, width); }
    void SetCtl(std::uint8_t offset, std::uint32_t value) { card.Write(Bank::Controller, offset, 1, value); }
    void SetMt(std::uint8_t offset, std::uint32_t value, unsigned width = 1) { card.Write(Bank::MultiTrack, offset, width, value); }

    // No bus memory or clock is attached, so these tests see only register behaviour, never engine
    // movement.
    Card card;
};

TEST_F(CardRegisters, StatusBitsClearByWritingOnes) {
    // 0x8B sets bits 7, 3, 1 and 0 of the block status.
    card.RaiseDmaStatus(0x8B);
    // Writing 0x08 clears only bit 3, leaving 0x83. Writing 0 then clears nothing. Writing 0x81
    // clears bits 7 and 0, leaving 0x02.
    SetMt(mt::kInterruptStatus, 0x08);
    EXPECT_EQ(Mt(mt::kInterruptStatus), 0x83u);
    SetMt(mt::kInterruptStatus, 0x00);
    EXPECT_EQ(Mt(mt::kInterruptStatus), 0x83u);
    SetMt(mt::kInterruptStatus, 0x81);
    EXPECT_EQ(Mt(mt::kInterruptStatus), 0x02u);

    // Writing 0x20 to the controller status clears the transmit bit, so only the receive bit stays
    // latched.
    card.RaiseControllerStatus(ctl::kIntMpuRx | ctl::kIntMpuTx);
    SetCtl(ctl::kInterruptStatus, 0x20);
    EXPECT_EQ(Ctl(ctl::kInterruptStatus), ctl::kIntMpuRx);
    // The multi-track bit follows the block: writing it does nothing, serving the block clears it.
    SetMt(mt::kInterruptMask, 0xFD);
    // The block's bit 1 is still latched from the first write. Unmasking it with 0xFD makes the
    // controller's multi-track bit appear, so that bit reflects latched and unmasked block status,
    // not a latch of its own.
    EXPECT_EQ(Ctl(ctl::kInterruptStatus), std::uint32_t{ctl::kIntMpuRx | ctl::kIntMultiTrack});
    // 0xB0 clears the receive bit but cannot clear the multi-track bit.
    SetCtl(ctl::kInterruptStatus, 0xB0);
    EXPECT_EQ(Ctl(ctl::kInterruptStatus), ctl::kIntMultiTrack);
    // Clearing the block's bit 1 with a one is the only way to drop the controller's multi-track
    // bit, which goes to 0 here.
    SetMt(mt::kInterruptStatus, 0x02);
    EXPECT_EQ(Ctl(ctl::kInterruptStatus), 0u);
}

TEST_F(CardRegisters, InterruptOutputFollowsStatusAndBothMasks) {
    std::vector<bool> changes;
    // The handler is called once per change of the line, so the 0xFE write below, which leaves the
    // line low, adds no entry. Reading status from inside the handler checks that the card
    // tolerates being accessed while it reports a change.
    card.SetInterruptHandler([&](bool asserted) {
        changes.push_back(asserted);
        card.Read(Bank::Controller, ctl::kInterruptStatus, 1);  // the handler may touch the card
    });

    card.RaiseDmaStatus(mt::kDmaPlay);    // masked in the block (power-on 0xFF)
    SetMt(mt::kInterruptMask, 0xFE);      // passes the block, masked in the controller
    EXPECT_FALSE(card.InterruptAsserted());
    // 0xEF opens the multi-track bit in the controller, so the line rises and the handler records
    // true.
    SetCtl(ctl::kInterruptMask, 0xEF);
    EXPECT_TRUE(card.InterruptAsserted());
    SetMt(mt::kInterruptStatus, mt::kDmaPlay);
    EXPECT_FALSE(card.InterruptAsserted());

    card.RaiseControllerStatus(ctl::kIntMpuRx);  // masked
    // Going from 0xEF to 0x6F also opens bit 7, and the latched receive interrupt raises the line
    // again. Writing 0xA0 then clears it, giving the second true/false pair.
    SetCtl(ctl::kInterruptMask, 0x6F);
    SetCtl(ctl::kInterruptStatus, 0xA0);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CardRegisters, DmaRegistersReadBackThePosition) {
    struct Case {
        DmaChannel channel;
        std::uint8_t address, size, period;
    };
    const Case cases[] = {
        {DmaChannel::MultiChannelPlay, mt::kPlayAddress, mt::kPlaySize, mt::kPlayPeriod},
        {DmaChannel::Record, mt::kRecordAddress, mt::kRecordSize, mt::kRecordPeriod},
        {DmaChannel::DigitalRecord, mt::kDigitalRecordAddress, mt::kDigitalRecordSize, mt::kDigitalRecordPeriod},
        {DmaChannel::SpdifPlay, mt::kSpdifPlayAddress, mt::kSpdifPlaySize, mt::kSpdifPlayPeriod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channel));
        // Before any transfer, the address, size and period registers read back exactly what was
        // written.
        SetMt(c.address, 0x12340000, 4);
        SetMt(c.size, 0x2FFF, 2);
        SetMt(c.period, 0x17FF, 2);
        EXPECT_EQ(Mt(c.address, 4), 0x12340000u);
        EXPECT_EQ(Mt(c.size, 2), 0x2FFFu);
        EXPECT_EQ(Mt(c.period, 2), 0x17FFu);

        // Once a current position is set, address and size reads return the current values, while
        // BaseAddress, BaseCount and Period keep the programmed ones.
        card.SetDmaPosition(c.channel, 0x12340100, 0x2FBF);
        EXPECT_EQ(Mt(c.address, 4), 0x12340100u);
        EXPECT_EQ(Mt(c.size, 2), 0x2FBFu);
        // A one-byte read at size + 1 returns the high byte of 0x2FBF, which is 0x2F, so the
        // two-byte register is little-endian.
        EXPECT_EQ(Mt(c.size + 1), 0x2Fu);
        EXPECT_EQ(card.Dma(c.channel).BaseAddress(), 0x12340000u);
        EXPECT_EQ(card.Dma(c.channel).BaseCount(), 0x2FFF);
        EXPECT_EQ(card.Dma(c.channel).Period(), 0x17FF);

        // Writing the size reloads the current count as well, so the read shows 0x0BFF rather than
        // the old position.
        SetMt(c.size, 0x0BFF, 2);  // a new size restarts the count
        EXPECT_EQ(Mt(c.size, 2), 0x0BFFu);
    }
}

TEST_F(CardRegisters, PeakMetersReadThroughTheIndex) {
    for (unsigned i = 0; i < mt::kPeakMeterCount; ++i) card.SetPeakMeter(i, static_cast<std::uint8_t>(0x10 + i));
    for (unsigned i = 0; i < mt::kPeakMeterCount; ++i) {
        // The value register returns the meter selected by the index register. An index equal to
        // kPeakMeterCount, one past the last meter, reads 0.
        SetMt(mt::kPeakIndex, i);
        EXPECT_EQ(Mt(mt::kPeakValue), 0x10 + i);
    }
    SetMt(mt::kPeakIndex, mt::kPeakMeterCount);
    EXPECT_EQ(Mt(mt::kPeakValue), 0u);
}

TEST_F(CardRegisters, OtherRegistersKeepWhatWasWritten) {
    struct Case {
        Bank bank;
        std::uint8_t offset;
        unsigned width;
        std::uint32_t value;
    };
    const Case cases[] = {
        {Bank::Controller, ctl::kControl, 1, 0x5A},   {Bank::Controller, ctl::kSystemConfig, 1, 0x0B},
        {Bank::Controller, ctl::kAcLinkConfig, 1, 0x80}, {Bank::Controller, ctl::kI2sConfig, 1, 0xF9},
        {Bank::Controller, ctl::kSpdifConfig, 1, 0x83}, {Bank::Controller, 0x1C, 2, 0xBEEF},
        {Bank::MultiTrack, mt::kRate, 1, 0x18},        {Bank::MultiTrack, mt::kRateMode, 1, 0x08},
        {Bank::MultiTrack, mt::kDmaStart, 1, 0x83},    {Bank::MultiTrack, mt::kPlayChannels, 1, 0x03},
        {Bank::MultiTrack, mt::kDmaFifo, 1, 0xF7},     {Bank::MultiTrack, mt::kDmaPause, 1, 0x02},
        {Bank::MultiTrack, 0x16, 2, 0x0000},           {Bank::MultiTrack, 0x1E, 1, 0x00},
        {Bank::MultiTrack, mt::kRouting, 4, 0x12345678}, {Bank::MultiTrack, mt::kSpdifStatus, 2, 0xA002},
        {Bank::MultiTrack, 0x7C, 4, 0xCAFEF00D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bank) << ":" << std::hex << int(c.offset));
        // Offsets without a named constant (0x1C, 0x16, 0x1E, 0x7C) are included so that unnamed
        // registers also hold their values.
        card.Write(c.bank, c.offset, c.width, c.value);
        EXPECT_EQ(card.Read(c.bank, c.offset, c.width), c.value);
    }
    // Wide registers are little-endian bytes.
    EXPECT_EQ(Mt(mt::kRouting + 1), 0x56u);
    // Writing only byte 0 of 0x12345678 replaces its low byte, giving 0x12345600.
    SetMt(mt::kRouting, 0x00, 1);
    EXPECT_EQ(Mt(mt::kRouting, 4), 0x12345600u);
    // Power-on values.
    card.PowerOnReset();
    EXPECT_EQ(Ctl(ctl::kInterruptMask), 0xFFu);
    EXPECT_EQ(Mt(mt::kInterruptMask), 0xFFu);
    EXPECT_EQ(Mt(mt::kRouting, 4), 0u);
}

TEST_F(CardRegisters, EveryAccessIsLogged) {
    // The log is cleared first so that only the accesses below are compared.
    card.Ports().Clear();
    SetMt(mt::kRouting, 0x3E, 1);
    Mt(mt::kRouting, 4);
    // The write and the read beyond the block are both logged. The read returns all ones. Peek is
    // not logged, which is why exactly four entries are expected.
    card.Write(Bank::Controller, ctl::kBlockSize - 1, 2, 0xFFFF);  // runs past the block: no effect
    EXPECT_EQ(card.Read(Bank::MultiTrack, mt::kBlockSize, 4), 0xFFFFFFFFu);
    EXPECT_EQ(card.Peek(Bank::Controller, ctl::kGpioWriteMaskHigh, 1), 0u);

    const std::vector<PortAccess> expected = {
        {Bank::MultiTrack, mt::kRouting, 1, true, 0x3E},
        {Bank::MultiTrack, mt::kRouting, 4, false, 0x3E},
        {Bank::Controller, ctl::kBlockSize - 1, 2, true, 0xFFFF},
        {Bank::MultiTrack, mt::kBlockSize, 4, false, 0xFFFFFFFF},
    };
    EXPECT_EQ(card.Ports().Entries(), expected);
    // WritesTo keeps only the writes to one bank and offset, and excludes reads.
    EXPECT_EQ(card.Ports().WritesTo(Bank::MultiTrack, mt::kRouting), (std::vector<std::uint32_t>{0x3E}));
}

TEST_F(CardRegisters, WriteObserverActsOnTheCardItSees) {
    // As the DMA model will: the observer reads the start bits and latches a period at once.
    SetMt(mt::kInterruptMask, 0xFE);
    SetCtl(ctl::kInterruptMask, 0xEF);
    std::vector<bool> interrupts;
    card.SetInterruptHandler([&](bool asserted) { interrupts.push_back(asserted); });
    std::vector<std::uint32_t> startSeen;
    // The observer sees the value already stored, since Peek returns 0x03 for the first start
    // write. A status bit it raises reaches the interrupt handler before SetMt returns.
    card.SetWriteObserver([&](const PortAccess& a) {
        if (a.bank != Bank::MultiTrack || a.offset != mt::kDmaStart) return;
        startSeen.push_back(card.Peek(Bank::MultiTrack, mt::kDmaStart, 1));
        if (startSeen.back() & mt::kDmaPlay) card.RaiseDmaStatus(mt::kDmaPlay);
    });

    SetMt(mt::kDmaStart, 0x03);
    EXPECT_EQ(interrupts, std::vector<bool>{true});
    // The status is cleared before the second start write. That write stops play, so the observer
    // raises nothing and the only further change is the line falling.
    SetMt(mt::kInterruptStatus, mt::kDmaPlay);
    SetMt(mt::kDmaStart, 0x00);
    EXPECT_EQ(startSeen, (std::vector<std::uint32_t>{0x03, 0x00}));
    EXPECT_EQ(interrupts, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace pf::card::test
