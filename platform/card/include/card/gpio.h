// The controller's 24 general-purpose lines: the data latch, the write mask and the direction
// register, and the level each line shows once the board's devices are taken into account.
#pragma once

#include <cstdint>

namespace pf::card {

// What the board wires to each line.
namespace line {
inline constexpr int kAc97Data = 0;           // lines 0-7: the AC'97 latch data bus
inline constexpr int kAc97LatchHigh = 8;      // latches the value's high byte
inline constexpr int kAc97LatchLow = 9;       // latches the value's low byte
inline constexpr int kAc97LatchRegister = 10; // latches the register number
inline constexpr int kAc97Strobe = 11;        // writes the latched register
inline constexpr int kDacSelect = 12;         // DAC/ADC codec chip select, active low
inline constexpr int kRemoteEnable = 13;      // remote-control event enable
inline constexpr int kRemoteEvent = 14;       // remote-control event input (front jack on other boards)
inline constexpr int kAc97Reset = 16;         // AC'97 codec reset, active low
inline constexpr int kDataEnable = 17;        // enables the host's driver of the serial data line
inline constexpr int kSerialData = 18;        // open-drain, shared by every serial device
inline constexpr int kSerialClock = 19;
inline constexpr int kDacReset = 20;          // DAC/ADC codec reset, active low
inline constexpr int kReceiverSelect = 22;    // S/PDIF receiver chip select, active low
}  // namespace line

constexpr std::uint32_t LineBit(int n) { return std::uint32_t{1} << n; }
constexpr bool LineIsHigh(std::uint32_t levels, int n) { return (levels >> n) & 1; }

class Gpio {
public:
    static constexpr int kLineCount = 24;
    static constexpr std::uint32_t kAllLines = 0x00FFFFFF;

    Gpio() { Reset(); }
    // Power-on: every line an input, latch and write mask 0.
    void Reset();

    // Register bytes. The data and write-mask registers have three bytes (lines 0-7, 8-15, 16-23);
    // the direction register has four, the top one holding no line.
    // A data write changes only the lines whose write-mask bit is 0; masked lines keep their value.
    void WriteDataByte(int index, std::uint8_t value);
    void WriteMaskByte(int index, std::uint8_t value);
    void WriteDirectionByte(int index, std::uint8_t value);
    std::uint8_t MaskByte(int index) const { return Byte(mask_, index); }
    std::uint8_t DirectionByte(int index) const { return Byte(direction_, index); }

    std::uint32_t Latch() const { return latch_; }
    std::uint32_t WriteMask() const { return mask_; }
    std::uint32_t Direction() const { return direction_; }

    // The level of every line. An output shows its latch; an input shows `inputs` (the board's
    // pull-ups and what devices drive). The serial data line is open-drain with a pull-up: it is low
    // when the host drives a 0 (line an output and its driver enabled by the enable line) or when a
    // device pulls it low (`dataPulledLow`).
    std::uint32_t Levels(std::uint32_t inputs, bool dataPulledLow) const;

private:
    static std::uint8_t Byte(std::uint32_t word, int index) { return (word >> (8 * index)) & 0xFF; }
    static void SetByte(std::uint32_t& word, int index, std::uint8_t value);

    std::uint32_t latch_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t direction_ = 0;
};

}  // namespace pf::card
