// The multi-track register block (bank 2): DMA engines, their start, pause, mask and status
// registers, the sample-rate code, routing, the S/PDIF output status and the peak meters.
// Registers without a behaviour of their own keep what was written.
//
// Power-on: every register 0 except the interrupt mask 0xFF (all masked).
#pragma once

#include <array>
#include <cstdint>

#include "card/dma_engine.h"
#include "card/registers.h"

namespace pf::card {

class MultiTrackBlock {
public:
    MultiTrackBlock();
    void Reset();

    // Reads have no side effects here.
    std::uint8_t ReadByte(unsigned offset) const;
    void WriteByte(unsigned offset, std::uint8_t value);

    // Status bits the DMA engines latch; the driver clears them by writing 1s.
    void RaiseStatus(std::uint8_t bits) { status_ |= bits; }
    std::uint8_t Status() const { return status_; }
    // An unmasked status bit is pending: the block's request to the controller.
    bool InterruptPending() const { return (status_ & ~regs_[mt::kInterruptMask]) != 0; }

    DmaEngine& Engine(DmaChannel channel) { return engines_[static_cast<int>(channel)]; }
    const DmaEngine& Engine(DmaChannel channel) const { return engines_[static_cast<int>(channel)]; }

    // The level meter i reads through the index and value registers (test input).
    void SetPeakMeter(unsigned index, std::uint8_t value);

private:
    std::array<std::uint8_t, mt::kBlockSize> regs_{};
    std::array<DmaEngine, kDmaChannelCount> engines_;
    std::array<std::uint8_t, mt::kPeakMeterCount> meters_{};
    std::uint8_t status_ = 0;
};

}  // namespace pf::card
