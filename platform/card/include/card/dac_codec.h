// The DAC/ADC codec's register file, written through its serial interface (chip select line 12):
// 16-bit frames, the register number in the top 7 bits and a 9-bit value below. Every register
// powers up 0; the reset line (line 20, active low) holds the codec at those values and makes it
// ignore frames.
//
// Registers as the board uses them: 0-9 DAC attenuation, 23 speed mode, 24, 27 ADC input selector,
// 25 and 26 ADC gain left and right, 28, 29.
// Stuck: the codec holds the shared serial data line low.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "card/device_fault.h"
#include "card/serial_frame_decoder.h"

namespace pf::card {

namespace dac {
inline constexpr std::uint8_t kAttenuation0 = 0;  // 0-9, one per DAC channel
inline constexpr std::uint8_t kSpeedMode = 23;
inline constexpr std::uint8_t kAdcGainLeft = 25;
inline constexpr std::uint8_t kAdcGainRight = 26;
inline constexpr std::uint8_t kAdcSelector = 27;
}  // namespace dac

class DacCodec : public SerialFrameSink {
public:
    static constexpr unsigned kFrameBits = 16;
    static constexpr unsigned kRegisterCount = 128;

    struct RegisterWrite {
        std::uint8_t reg;
        std::uint16_t value;
        bool operator==(const RegisterWrite&) const = default;
    };

    void PowerOn() { regs_.fill(0); }
    void SetFault(DeviceFault fault) { fault_ = fault; }
    DeviceFault Fault() const { return fault_; }
    bool HoldsDataLow() const { return fault_ == DeviceFault::Stuck; }

    // Level of the reset line; low resets the codec and holds it in reset.
    void SetResetLine(bool high);
    bool InReset() const { return resetLow_; }

    bool ReceiveFrame(std::uint32_t word) override;

    std::uint16_t Register(unsigned reg) const { return regs_[reg % kRegisterCount]; }
    const std::vector<RegisterWrite>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

private:
    std::array<std::uint16_t, kRegisterCount> regs_{};
    std::vector<RegisterWrite> writes_;
    DeviceFault fault_ = DeviceFault::None;
    bool resetLow_ = false;
};

}  // namespace pf::card
