/*
 * Models the card's GPIO block: a data latch, a write mask and a direction word, each written a
 * byte at a time. Levels joins them with the outside inputs to give the lines the host reads back,
 * and works out the shared serial data line on its own.
 */
#include "card/gpio.h"

namespace pf::card {

void Gpio::Reset() {
    latch_ = 0;
    mask_ = 0;
    direction_ = 0;
}

void Gpio::SetByte(std::uint32_t& word, int index, std::uint8_t value) {
    const int shift = 8 * index;
    word = (word & ~(std::uint32_t{0xFF} << shift)) | (std::uint32_t{value} << shift);
}

void Gpio::WriteDataByte(int index, std::uint8_t value) {
    // Mask bits that are set keep the latched bit, so only unmasked bits take the new value.
    const std::uint8_t keep = MaskByte(index);
    SetByte(latch_, index, (Byte(latch_, index) & keep) | (value & ~keep));
}

void Gpio::WriteMaskByte(int index, std::uint8_t value) { SetByte(mask_, index, value); }

void Gpio::WriteDirectionByte(int index, std::uint8_t value) { SetByte(direction_, index, value); }

std::uint32_t Gpio::Levels(std::uint32_t inputs, bool dataPulledLow) const {
    const std::uint32_t outputs = direction_ & kAllLines;
    std::uint32_t levels = ((latch_ & outputs) | (inputs & ~outputs)) & kAllLines;

    // The data line reads low when a device pulls it low, or when the host drives it as an output,
    // enables it and latches a 0; otherwise it floats high.
    const bool hostDrives = LineIsHigh(direction_, line::kSerialData) && LineIsHigh(levels, line::kDataEnable);
    const bool low = dataPulledLow || (hostDrives && !LineIsHigh(latch_, line::kSerialData));
    const std::uint32_t data = LineBit(line::kSerialData);
    return low ? levels & ~data : levels | data;
}

}  // namespace pf::card
