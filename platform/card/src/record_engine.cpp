/*
 * Fills a record DMA buffer with stereo frames taken from two input signals, walking the buffer in
 * period-bounded stretches and reporting the frames whose last word ended a period. frame_ counts
 * the frames recorded so far, so each signal is asked for its sample by absolute frame number.
 */
#include "card/record_engine.h"

#include <algorithm>

#include "card/dma_buffer.h"
#include "card/multitrack_block.h"

namespace pf::card {

void RecordEngine::Record(DmaEngine& regs, BusMemory* memory, std::uint64_t frames, const InputSignal& left,
                          const InputSignal& right, std::vector<std::uint64_t>& periodEnds, std::uint8_t* peaks) {
    DmaBuffer buffer(memory, regs);
    // In stretches that end at a period's end or at the buffer's end, as the play engines move.
    const std::uint64_t total = frames * kFrameWords;
    for (std::uint64_t moved = 0; moved < total;) {
        const std::uint32_t at = regs.PositionWords();
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - moved, walk_.WordsInStretch(regs)));
        stretch_.resize(count);
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint64_t word = moved + j;
            // Even words take the left signal and odd words the right; an empty signal records 0.
            const InputSignal& input = word % kFrameWords ? right : left;
            stretch_[j] = input ? input(frame_ + word / kFrameWords) : 0;
        }
        buffer.Write(at, count, stretch_.data());
        if (peaks)
            for (std::uint32_t j = 0; j < count; ++j) {
                std::uint8_t& peak = peaks[(moved + j) % kFrameWords];
                peak = std::max(peak, MultiTrackBlock::Level(stretch_[j]));
            }
        moved += count;
        // (moved - 1) / kFrameWords is the frame, counted within this call, that holds the word
        // ending the period.
        if (walk_.Advance(regs, count)) periodEnds.push_back((moved - 1) / kFrameWords);
    }
    frame_ += frames;
}

}  // namespace pf::card
