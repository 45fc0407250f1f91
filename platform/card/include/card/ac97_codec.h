// The AC'97 codec's register file: 64 16-bit registers at even numbers 0x00-0x7E, with the
// AC'97 power-on values (every volume muted). It is written through the board's 8-bit latch
// (see ac97_latch.h) and held in reset while the reset line is low.
//
// Writing any value to register 0x00 resets the register file, as AC'97 codecs do.
// Stuck: the codec never leaves reset and drops every write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "card/device_fault.h"

namespace pf::card {

namespace ac97 {
inline constexpr std::uint8_t kReset = 0x00;
inline constexpr std::uint8_t kMasterVolume = 0x02;
inline constexpr std::uint8_t kHeadphoneVolume = 0x04;
inline constexpr std::uint8_t kMonoVolume = 0x06;
inline constexpr std::uint8_t kPhoneVolume = 0x0C;
inline constexpr std::uint8_t kMicVolume = 0x0E;
inline constexpr std::uint8_t kLineInVolume = 0x10;
inline constexpr std::uint8_t kCdVolume = 0x12;
inline constexpr std::uint8_t kVideoVolume = 0x14;
inline constexpr std::uint8_t kAuxVolume = 0x16;
inline constexpr std::uint8_t kPcmOutVolume = 0x18;
inline constexpr std::uint8_t kRecordGain = 0x1C;
inline constexpr std::uint8_t kPowerStatus = 0x26;
}  // namespace ac97

class Ac97Codec {
public:
    struct RegisterWrite {
        std::uint8_t reg;
        std::uint16_t value;
        bool operator==(const RegisterWrite&) const = default;
    };

    Ac97Codec() { PowerOn(); }
    void PowerOn();
    void SetFault(DeviceFault fault) { fault_ = fault; }
    DeviceFault Fault() const { return fault_; }

    // Level of the reset line; low holds the codec in reset at its power-on values.
    void SetResetLine(bool high);
    bool InReset() const { return resetLow_ || fault_ == DeviceFault::Stuck; }

    // A strobed latch write; false when the codec did not take it (absent, in reset, no such register).
    bool WriteRegister(std::uint8_t reg, std::uint16_t value);

    std::uint16_t Register(std::uint8_t reg) const { return regs_[(reg & 0x7E) / 2]; }
    const std::vector<RegisterWrite>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

private:
    std::array<std::uint16_t, 64> regs_{};
    std::vector<RegisterWrite> writes_;
    DeviceFault fault_ = DeviceFault::None;
    bool resetLow_ = false;
};

}  // namespace pf::card
