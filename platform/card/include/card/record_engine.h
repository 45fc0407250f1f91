// A record engine's motion: stereo frames from its two inputs into its buffer in bus memory at
// the sample clock, left word first.
#pragma once

#include <cstdint>
#include <vector>

#include "card/audio_io.h"
#include "card/bus_memory.h"
#include "card/dma_walk.h"

namespace pf::card {

class RecordEngine {
public:
    static constexpr unsigned kFrameWords = 2;

    void Start(DmaEngine& regs) {
        walk_.Start(regs);
        frame_ = 0;
    }
    // Records `frames` frames; an input without a signal records 0. Each frame in which a period
    // ended adds its index to `periodEnds`. `peaks`, when given, raises peaks[0] and peaks[1] to the
    // highest levels the left and right words had.
    void Record(DmaEngine& regs, BusMemory* memory, std::uint64_t frames, const InputSignal& left,
                const InputSignal& right, std::vector<std::uint64_t>& periodEnds, std::uint8_t* peaks = nullptr);
    // Frames that pass while the engine is paused: the inputs run on, nothing is written.
    void Skip(std::uint64_t frames) { frame_ += frames; }
    std::uint64_t FramesToPeriodEnd() const { return walk_.FramesToPeriodEnd(kFrameWords); }

private:
    DmaWalk walk_;
    std::uint64_t frame_ = 0;  // sample-clock frames since the start
    std::vector<std::uint32_t> stretch_;  // the words of one stretch of a Record
};

}  // namespace pf::card
