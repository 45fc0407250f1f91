/*
 * Models the controller's register bank: byte reads and writes are routed by offset to the
 * interrupt status, the MPU ports, the GPIO data, mask and direction bytes and the EEPROM
 * interface, and other offsets are plain storage. ReadByte is the bus path with side effects,
 * while PeekByte only looks. Writing the EEPROM read command only sets a flag; EndWrite, called
 * after the whole access, starts the read from the stored address.
 */
#include "card/controller_block.h"

#include "card/eeprom.h"
#include "card/gpio.h"

namespace pf::card {

namespace {
// The MPU transmit and receive bits stay set until the host writes a 1 to them.
constexpr std::uint8_t kLatchedStatusBits = ctl::kIntMpuTx | ctl::kIntMpuRx;
}  // namespace

void ControllerBlock::Reset() {
    regs_.fill(0);
    // After a reset every interrupt source is masked.
    regs_[ctl::kInterruptMask] = 0xFF;
    latchedStatus_ = 0;
    eepromStart_ = false;
}

// Maps the three GPIO data offsets to byte 0, 1 or 2 of the line levels, and any other offset to
// -1.
int ControllerBlock::GpioDataByte(unsigned offset) {
    switch (offset) {
    case ctl::kGpioData: return 0;
    case ctl::kGpioData + 1: return 1;
    case ctl::kGpioDataHigh: return 2;
    default: return -1;
    }
}

std::uint8_t ControllerBlock::ReadByte(unsigned offset) {
    // Unlike PeekByte, the bus read uses ReadBusy and the MPU's Read, which may have side effects.
    if (offset == ctl::kEepromStatus) return eeprom_.ReadBusy() ? ctl::kEepromBusy : 0;
    if (IsMpu(offset) && mpu_) return mpu_->Read(static_cast<std::uint8_t>(offset));
    return PeekByte(offset);
}

std::uint8_t ControllerBlock::PeekByte(unsigned offset) const {
    if (offset == ctl::kInterruptStatus) return Status();
    if (offset == ctl::kEepromData) return eeprom_.Data();
    if (offset == ctl::kEepromStatus) return eeprom_.Busy() ? ctl::kEepromBusy : 0;
    if (IsMpu(offset) && mpu_) return mpu_->Peek(static_cast<std::uint8_t>(offset));
    if (offset == ctl::kMpuTxCount || offset == ctl::kMpuRxCount) return 0;
    // For example kGpioDataHigh maps to byte 2, bits 16-23 of the levels.
    if (const int b = GpioDataByte(offset); b >= 0) return (levels_ >> (8 * b)) & 0xFF;
    if (offset == ctl::kGpioWriteMask || offset == ctl::kGpioWriteMask + 1) return gpio_.MaskByte(offset - ctl::kGpioWriteMask);
    if (offset == ctl::kGpioWriteMaskHigh) return gpio_.MaskByte(2);
    if (offset >= ctl::kGpioDirection && offset < ctl::kGpioDirection + 4u) return gpio_.DirectionByte(offset - ctl::kGpioDirection);
    return regs_[offset];
}

void ControllerBlock::WriteByte(unsigned offset, std::uint8_t value) {
    if (offset == ctl::kInterruptStatus) {
        // Write-one-to-clear applies only to the latched bits; other bits in the value are
        // ignored, and nothing is stored in regs_.
        latchedStatus_ &= static_cast<std::uint8_t>(~(value & kLatchedStatusBits));
        return;
    }
    if (IsMpu(offset) && mpu_) {
        mpu_->Write(static_cast<std::uint8_t>(offset), value);
        return;
    }
    if (const int b = GpioDataByte(offset); b >= 0) {
        gpio_.WriteDataByte(b, value);
        return;
    }
    if (offset == ctl::kGpioWriteMask || offset == ctl::kGpioWriteMask + 1) {
        gpio_.WriteMaskByte(offset - ctl::kGpioWriteMask, value);
        return;
    }
    if (offset == ctl::kGpioWriteMaskHigh) {
        gpio_.WriteMaskByte(2, value);
        return;
    }
    if (offset >= ctl::kGpioDirection && offset < ctl::kGpioDirection + 4u) {
        gpio_.WriteDirectionByte(offset - ctl::kGpioDirection, value);
        return;
    }
    // Writes to these two offsets are dropped, not stored.
    if (offset == ctl::kEepromData || offset == ctl::kEepromStatus) return;  // read-only
    // The command is stored as well; the read itself waits for EndWrite.
    if (offset == ctl::kEepromDevice && value == ctl::kEepromReadCommand) eepromStart_ = true;
    regs_[offset] = value;
}

void ControllerBlock::EndWrite() {
    if (!eepromStart_) return;
    // Cleared first, so each flagged write starts exactly one read.
    eepromStart_ = false;
    eeprom_.StartRead(regs_[ctl::kEepromAddress]);
}

}  // namespace pf::card
