/*
 * Accepts serial frames whose top bits carry the write command, storing the low byte into the
 * register named by the next byte and logging each write.
 */
#include "card/spdif_receiver.h"

namespace pf::card {

bool SpdifReceiver::ReceiveFrame(std::uint32_t word) {
    if (fault_ != DeviceFault::None || (word >> 16) != kWriteCommand) return false;
    const auto reg = static_cast<std::uint8_t>(word >> 8);
    const auto value = static_cast<std::uint8_t>(word);
    regs_[reg] = value;
    writes_.push_back({reg, value});
    return true;
}

}  // namespace pf::card
