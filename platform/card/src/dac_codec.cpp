/*
 * Takes register writes from serial frames, refusing them while reset is held low or a fault is
 * set; pulling reset from high to low powers the device on.
 */
#include "card/dac_codec.h"

namespace pf::card {

void DacCodec::SetResetLine(bool high) {
    if (!high && !resetLow_) PowerOn();
    resetLow_ = !high;
}

bool DacCodec::ReceiveFrame(std::uint32_t word) {
    if (fault_ != DeviceFault::None || resetLow_) return false;
    // Register number from bit 9 up, value from the low nine bits: word 0x0605 gives register 3
    // and value 5.
    const auto reg = static_cast<std::uint8_t>(word >> 9);
    const auto value = static_cast<std::uint16_t>(word & 0x1FF);
    regs_[reg] = value;
    writes_.push_back({reg, value});
    return true;
}

}  // namespace pf::card
