/*
 * Decodes a three-wire serial bus from sampled line levels: select is active low, each rising
 * clock shifts in one data bit, and deselecting ends a frame. Frames are checked against the
 * expected bit count, passed to the sink when usable, and logged with their faults.
 */
#include "card/serial_frame_decoder.h"

#include <algorithm>

namespace pf::card {

void SerialFrameDecoder::Reset() {
    current_ = {};
    bits_ = 0;
    // All three lines idle high.
    select_ = data_ = clock_ = true;
}

void SerialFrameDecoder::Update(bool select, bool data, bool clock) {
    const bool selected = !select;
    const bool wasSelected = !select_;
    if (selected && !wasSelected) {
        current_ = {};
        bits_ = 0;
    }
    if (selected) {
        if (clock && !clock_) {
            current_.word = (current_.word << 1) | (data ? 1u : 0u);
            ++bits_;
        } else if (clock && clock_ && data != data_) {
            current_.faults |= SerialFault::DataChangedWhileClockHigh;
        }
    }
    if (!selected && wasSelected) EndFrame();
    select_ = select;
    data_ = data;
    clock_ = clock;
}

void SerialFrameDecoder::EndFrame() {
    // Selecting and deselecting without a clock carries nothing (the board pulses selects to reset
    // the interfaces).
    if (bits_ == 0) return;
    // The count is capped to fit the log's byte.
    current_.bits = static_cast<std::uint8_t>(std::min(bits_, 255u));
    if (bits_ < frameBits_) current_.faults |= SerialFault::TooFewBits;
    if (bits_ > frameBits_) current_.faults |= SerialFault::ExtraBits;
    if (!(current_.faults & (SerialFault::TooFewBits | SerialFault::DataChangedWhileClockHigh))) {
        // Extra bits still reach the sink: only the low frameBits_ bits, the last shifted in, are
        // kept, so a 26-bit frame expected as 24 bits loses its first two.
        const std::uint32_t word = frameBits_ < 32 ? current_.word & ((1u << frameBits_) - 1) : current_.word;
        current_.accepted = sink_.ReceiveFrame(word);
    }
    log_.push_back(current_);
    current_ = {};
    bits_ = 0;
}

}  // namespace pf::card
