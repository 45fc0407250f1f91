/*
 * Models a two-wire I/O expander with four registers reached through a pointer. The first byte
 * after a write address sets the pointer, and later bytes write to the register it names and move
 * it on.
 */
#include "card/io_expander.h"

namespace pf::card {

void IoExpander::PowerOn() {
    regs_ = {0, 0xFF, 0x00, 0xFF};
    pointer_ = 0;
}

std::uint8_t IoExpander::Pins() const {
    const std::uint8_t inputs = regs_[kConfiguration];
    // Pins configured as inputs read high; outputs show the output register.
    return static_cast<std::uint8_t>((regs_[kOutput] & ~inputs) | inputs);
}

void IoExpander::Begin(bool read) { pointerPending_ = !read; }

bool IoExpander::Write(std::uint8_t byte) {
    if (pointerPending_) {
        pointerPending_ = false;
        if (byte > kConfiguration) return false;
        pointer_ = byte;
        return true;
    }
    if (pointer_ > kConfiguration) return false;
    // A write to the input register changes nothing but is still logged and still moves the
    // pointer.
    if (pointer_ != kInput) regs_[pointer_] = byte;
    writes_.push_back({pointer_, byte});
    ++pointer_;
    return true;
}

std::uint8_t IoExpander::Read() {
    if (pointer_ > kConfiguration) return 0xFF;
    // Input reads give the pins with the polarity register's bits inverted.
    const std::uint8_t value = pointer_ == kInput ? static_cast<std::uint8_t>(Pins() ^ regs_[kPolarity]) : regs_[pointer_];
    ++pointer_;
    return value;
}

}  // namespace pf::card
