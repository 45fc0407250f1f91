/*
 * Builds AC'97 codec register writes from GPIO lines: the low eight lines carry a byte, three
 * latch lines each capture it on their falling edge as register number, low byte or high byte, and
 * a rising strobe line joins the three latched parts into one codec write, which is logged with
 * its faults and whether the codec took it.
 */
#include "card/ac97_latch.h"

#include "card/ac97_codec.h"
#include "card/gpio.h"

namespace pf::card {

namespace {
// Latch line of each part, in the order register number, low byte, high byte.
constexpr int kPartLines[3] = {line::kAc97LatchRegister, line::kAc97LatchLow, line::kAc97LatchHigh};
}  // namespace

void Ac97Latch::Reset() {
    // Idle levels are all high, so the first fall of a latch line is seen as an edge.
    levels_ = Gpio::kAllLines;
    for (Part& p : parts_) p = {};
}

void Ac97Latch::Update(std::uint32_t levels) {
    const std::uint32_t before = levels_;
    levels_ = levels;
    // Data that changed in the same update as a latch line fell was not stable before the edge;
    // that latch gets NoSetupTime.
    const bool dataChanged = ((before ^ levels) & 0xFF) != 0;

    for (int i = 0; i < 3; ++i) {
        const int n = kPartLines[i];
        if (LineIsHigh(before, n) && !LineIsHigh(levels, n))
            parts_[i] = {static_cast<std::uint8_t>(levels & 0xFF), true, dataChanged ? Ac97LatchFault::NoSetupTime : std::uint8_t{0}};
    }

    // Only a rising strobe, low before and high now, sends a write.
    if (LineIsHigh(before, line::kAc97Strobe) || !LineIsHigh(levels, line::kAc97Strobe)) return;
    Ac97LatchWrite w;
    w.reg = parts_[0].value;
    w.value = static_cast<std::uint16_t>(parts_[2].value << 8 | parts_[1].value);
    for (Part& p : parts_) {
        w.faults |= p.faults;
        // A part not latched since the last strobe still supplies its old value but marks the
        // write MissingLatch; clearing fresh makes each strobe need new latches.
        if (!p.fresh) w.faults |= Ac97LatchFault::MissingLatch;
        p.fresh = false;
    }
    // Logged even when the codec refuses it, with accepted false.
    w.accepted = codec_.WriteRegister(w.reg, w.value);
    log_.push_back(w);
}

}  // namespace pf::card
