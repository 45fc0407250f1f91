// The walk every DMA engine makes through its buffer, one 32-bit word after another: the position the
// address and remaining-count registers read back, the wrap after the last word and the count down
// to the next period end. The period counter runs on across the wrap; it reloads from the period
// register (words minus 1) each time a period ends, so a new period length takes effect then.
#pragma once

#include <cstdint>

#include "card/dma_engine.h"

namespace pf::card {

class DmaWalk {
public:
    // A started engine begins at its base with a whole period ahead.
    void Start(DmaEngine& regs) {
        regs.SetPositionWords(0);
        periodLeft_ = std::uint32_t{regs.Period()} + 1;
    }
    // Words before the current period ends, the word that ends it included.
    std::uint32_t WordsToPeriodEnd() const { return periodLeft_; }
    // Frames of `frameWords` words before the current period ends, the frame that ends it included.
    std::uint64_t FramesToPeriodEnd(unsigned frameWords) const { return (periodLeft_ + frameWords - 1) / frameWords; }
    // Words the engine moves in one stretch from its position: up to its period's end or its
    // buffer's end, whichever comes first (at least one).
    std::uint32_t WordsInStretch(const DmaEngine& regs) const {
        const std::uint32_t toBufferEnd = regs.BufferWords() - regs.PositionWords();
        return periodLeft_ < toBufferEnd ? periodLeft_ : toBufferEnd;
    }
    // The engine has moved `words` words (at most WordsInStretch) from its position: on past them;
    // true when the last of them ended a period.
    bool Advance(DmaEngine& regs, std::uint32_t words) {
        const std::uint32_t next = regs.PositionWords() + words;
        regs.SetPositionWords(next < regs.BufferWords() ? next : 0);
        periodLeft_ -= words;
        if (periodLeft_ != 0) return false;
        periodLeft_ = std::uint32_t{regs.Period()} + 1;
        return true;
    }

private:
    std::uint32_t periodLeft_ = 1;
};

}  // namespace pf::card
