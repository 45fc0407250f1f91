// The S/PDIF receiver's register file, written through its serial interface (chip select line 22):
// 24-bit frames of a command byte, the register number and the value. Command 0x20 writes a
// register; frames with any other command are not for this interface's write port and are ignored.
// Every register powers up 0. The receiver has no reset line.
//
// Registers as the board uses them: 1, 2 (input selection), 4, 6.
// Stuck: the receiver holds the shared serial data line low.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "card/device_fault.h"
#include "card/serial_frame_decoder.h"

namespace pf::card {

class SpdifReceiver : public SerialFrameSink {
public:
    static constexpr unsigned kFrameBits = 24;
    static constexpr std::uint8_t kWriteCommand = 0x20;

    struct RegisterWrite {
        std::uint8_t reg;
        std::uint8_t value;
        bool operator==(const RegisterWrite&) const = default;
    };

    void PowerOn() { regs_.fill(0); }
    void SetFault(DeviceFault fault) { fault_ = fault; }
    DeviceFault Fault() const { return fault_; }
    bool HoldsDataLow() const { return fault_ == DeviceFault::Stuck; }

    bool ReceiveFrame(std::uint32_t word) override;

    std::uint8_t Register(std::uint8_t reg) const { return regs_[reg]; }
    const std::vector<RegisterWrite>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

private:
    std::array<std::uint8_t, 256> regs_{};
    std::vector<RegisterWrite> writes_;
    DeviceFault fault_ = DeviceFault::None;
};

}  // namespace pf::card
