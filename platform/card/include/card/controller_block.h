// The controller register block (bank 1): interrupt mask and status, configuration, the MPU-401
// port, the EEPROM port and the GPIO registers. Registers without a behaviour of their own keep
// what was written.
//
// Interrupt status: bits 5 and 7 (MPU-401) are latched and cleared by writing 1s; bit 0 (the
// remote-control event line) and bit 4 (an unmasked multi-track bit pending) follow their sources,
// so writing them changes nothing: they fall when the source is served.
// GPIO data registers read the line levels, not the latch.
// Power-on: every register 0 except the interrupt mask 0xFF (all masked).
#pragma once

#include <array>
#include <cstdint>

#include "card/registers.h"

namespace pf::card {

class Eeprom;
class Gpio;

// The MPU-401 FIFOs (controller 0x0A-0x0E), for the model that comes with the MIDI port. Without
// one the registers keep what was written and both FIFO counts read 0.
class MpuPorts {
public:
    virtual ~MpuPorts() = default;
    virtual std::uint8_t Read(std::uint8_t offset) = 0;
    virtual void Write(std::uint8_t offset, std::uint8_t value) = 0;
    // A read without side effects.
    virtual std::uint8_t Peek(std::uint8_t offset) const { return 0; }
};

class ControllerBlock {
public:
    ControllerBlock(Gpio& gpio, Eeprom& eeprom) : gpio_(gpio), eeprom_(eeprom) { Reset(); }
    void Reset();

    // One byte of a port read; reading the EEPROM status counts down a read in progress.
    std::uint8_t ReadByte(unsigned offset);
    // The same without side effects.
    std::uint8_t PeekByte(unsigned offset) const;
    void WriteByte(unsigned offset, std::uint8_t value);
    // Acts on the whole access once all its bytes are written: a device address of 0xA0 starts an
    // EEPROM read at the byte address as the access left it.
    void EndWrite();

    // Inputs from the rest of the card before an access: the GPIO line levels and the level bits of
    // the interrupt status.
    void SetLineLevels(std::uint32_t levels) { levels_ = levels; }
    void SetLevelStatus(std::uint8_t bits) { levelStatus_ = bits; }
    void RaiseStatus(std::uint8_t bits) { latchedStatus_ |= bits; }
    std::uint8_t Status() const { return latchedStatus_ | levelStatus_; }
    std::uint8_t Mask() const { return regs_[ctl::kInterruptMask]; }

    void SetMpu(MpuPorts* mpu) { mpu_ = mpu; }

private:
    static bool IsMpu(unsigned offset) { return offset >= ctl::kMpuTxCount && offset <= ctl::kMpuFifoControl; }
    static int GpioDataByte(unsigned offset);

    Gpio& gpio_;
    Eeprom& eeprom_;
    MpuPorts* mpu_ = nullptr;
    std::array<std::uint8_t, ctl::kBlockSize> regs_{};
    std::uint32_t levels_ = 0;
    std::uint8_t latchedStatus_ = 0;
    std::uint8_t levelStatus_ = 0;
    bool eepromStart_ = false;
};

}  // namespace pf::card
