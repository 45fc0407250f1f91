// The 8-bit I/O expander on the two-wire bus at address 0x40, whose pins switch the board's
// analogue input paths. Four registers: 0 input (read-only, the pin levels), 1 output latch,
// 2 polarity inversion of the input register, 3 configuration (1 = pin is an input). Power-on:
// output latch 0xFF, polarity 0, configuration 0xFF (all inputs; the pins then float high).
//
// A write transaction's first byte selects a register; each further byte writes the selected
// register and moves to the next. A read returns the selected register and moves on the same way.
// A register number above 3 is not acknowledged; writes to the input register are acknowledged and
// ignored.
// Stuck: the expander holds the serial data line low.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "card/device_fault.h"
#include "card/two_wire_bus.h"

namespace pf::card {

class IoExpander : public TwoWireDevice {
public:
    static constexpr std::uint8_t kAddress = 0x40;
    static constexpr std::uint8_t kInput = 0, kOutput = 1, kPolarity = 2, kConfiguration = 3;

    struct RegisterWrite {
        std::uint8_t reg;
        std::uint8_t value;
        bool operator==(const RegisterWrite&) const = default;
    };

    IoExpander() { PowerOn(); }
    void PowerOn();
    void SetFault(DeviceFault fault) { fault_ = fault; }
    DeviceFault Fault() const { return fault_; }

    std::uint8_t Address() const override { return kAddress; }
    bool Present() const override { return fault_ != DeviceFault::Absent; }
    bool HoldsDataLow() const override { return fault_ == DeviceFault::Stuck; }
    void Begin(bool read) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;

    std::uint8_t Register(std::uint8_t reg) const { return reg < 4 ? regs_[reg] : 0; }
    // The levels of the eight pins: outputs show the latch, inputs float high.
    std::uint8_t Pins() const;
    const std::vector<RegisterWrite>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

private:
    std::array<std::uint8_t, 4> regs_{};
    std::vector<RegisterWrite> writes_;
    DeviceFault fault_ = DeviceFault::None;
    std::uint8_t pointer_ = 0;
    bool pointerPending_ = false;  // the next written byte selects the register
};

}  // namespace pf::card
