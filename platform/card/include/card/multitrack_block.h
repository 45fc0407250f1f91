// The multi-track register block (bank 2): DMA engines, their start, pause, mask and status
// registers, the sample-rate code, routing, the S/PDIF output status and the peak meters.
// Registers without a behaviour of their own keep what was written.
//
// Power-on: every register 0 except the interrupt mask 0xFF (all masked).
//
// Peak meters (index 0x3E, value 0x3F): each meter holds the highest level that passed it since it
// was last read on the bus, and a bus read of the value gives the meter the index names and starts
// it over. The level is the magnitude of the sample word's upper eight bits (0..255). Meters 0-7
// are the multichannel play engine's eight words in its frame order, 8 and 9 the S/PDIF play pair,
// 10 and 11 the record engine's pair, 12 and 13 the digital record engine's, 14-19 the three
// further stereo play engines' pairs.
#pragma once

#include <array>
#include <cstdint>

#include "card/audio_io.h"
#include "card/dma_engine.h"
#include "card/registers.h"

namespace pf::card {

class MultiTrackBlock {
public:
    MultiTrackBlock();
    void Reset();

    // Reads have no side effects here (a test's look at the registers).
    std::uint8_t ReadByte(unsigned offset) const;
    // A read on the bus: as ReadByte, and the peak meter read starts over.
    std::uint8_t BusReadByte(unsigned offset);
    void WriteByte(unsigned offset, std::uint8_t value);

    // Status bits the DMA engines latch; the driver clears them by writing 1s.
    void RaiseStatus(std::uint8_t bits) { status_ |= bits; }
    std::uint8_t Status() const { return status_; }
    // An unmasked status bit is pending: the block's request to the controller.
    bool InterruptPending() const { return (status_ & ~regs_[mt::kInterruptMask]) != 0; }

    DmaEngine& Engine(DmaChannel channel) { return engines_[static_cast<int>(channel)]; }
    const DmaEngine& Engine(DmaChannel channel) const { return engines_[static_cast<int>(channel)]; }

    // A level reached meter i (it keeps the highest); SetPeakMeter holds one as if the audio had
    // reached it (test input).
    void RaisePeakMeter(unsigned index, std::uint8_t level) {
        if (index < meters_.size() && level > meters_[index]) meters_[index] = level;
    }
    void SetPeakMeter(unsigned index, std::uint8_t value);
    // The meter of an output or input (the numbering above).
    static unsigned MeterOf(Output output);
    static unsigned MeterOf(Input input) { return 10 + static_cast<unsigned>(input); }
    // The level of a sample word: its magnitude's upper eight bits.
    static std::uint8_t Level(std::uint32_t word) {
        const auto sample = static_cast<std::int32_t>(word);
        return static_cast<std::uint8_t>((sample < 0 ? ~sample : sample) >> 23);
    }

private:
    std::array<std::uint8_t, mt::kBlockSize> regs_{};
    std::array<DmaEngine, kDmaChannelCount> engines_;
    std::array<std::uint8_t, mt::kPeakMeterCount> meters_{};
    std::uint8_t status_ = 0;
};

}  // namespace pf::card
