#include "card/play_engine.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "card/multitrack_block.h"

namespace pf::card {

namespace {

// Reserves a capture's whole size, in huge pages where asked and the host gives them: a capture's
// pages are first touched one by one as the engine plays, and on the virtual clock a fault per 4 KiB
// page costs more than the words written into it.
void ReserveCapture(std::vector<std::uint32_t>& capture, std::size_t words, bool huge) {
    capture.reserve(words);
    if (!huge) return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(capture.data());
    const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (begin + capture.capacity() * sizeof(std::uint32_t)) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // only advice
}

}  // namespace

void PlayEngine::Start(DmaEngine& regs) {
    walk_.Start(regs);
    Forget(regs);
}

void PlayEngine::Forget(const DmaEngine& regs) {
    base_ = regs.BaseAddress();
    lastPlayed_.assign(regs.BufferWords(), 0);
    played_.assign(regs.BufferWords(), 0);
}

void PlayEngine::Play(DmaEngine& regs, BusMemory* memory, std::uint64_t frames, unsigned frameWords,
                      std::span<std::vector<std::uint32_t>> outputs, std::size_t captureLimit,
                      std::vector<std::uint64_t>& periodEnds, std::vector<std::uint32_t>* tap, std::uint8_t* peaks) {
    const DmaBuffer buffer(memory, regs);
    // The base or size may have been written since the start: the walk restarted on a new buffer.
    if (base_ != regs.BaseAddress() || played_.size() != buffer.Words()) Forget(regs);
    // Captures grow to their limit in place: moving one copies megabytes while the machine's clock
    // waits, a stall of milliseconds on the real-time clock.
    for (auto& output : outputs)
        if (output.capacity() < captureLimit) ReserveCapture(output, captureLimit, hugeCaptures_);
    // Outputs past the frame's words play 0.
    for (std::size_t k = frameWords; k < outputs.size(); ++k) {
        const std::size_t room = captureLimit - std::min(captureLimit, outputs[k].size());
        outputs[k].resize(outputs[k].size() + std::min<std::uint64_t>(frames, room), 0);
    }
    // The words move in stretches that end at a period's end or at the buffer's end, so that the
    // check of the next period comes after exactly the word that ended this one.
    const std::uint64_t total = frames * frameWords;
    for (std::uint64_t moved = 0; moved < total;) {
        const std::uint32_t at = regs.PositionWords();
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - moved, walk_.WordsInStretch(regs)));
        stretch_.resize(count);
        buffer.Read(at, count, stretch_.data());
        // Word j of the stretch goes to output (first + j) mod frameWords.
        const auto first = static_cast<unsigned>(moved % frameWords);
        for (unsigned k = 0; k < frameWords && k < outputs.size(); ++k) {
            std::vector<std::uint32_t>& output = outputs[k];
            std::size_t j = (k + frameWords - first) % frameWords;
            if (j >= count) continue;
            const std::size_t words = (count - j + frameWords - 1) / frameWords;
            const std::size_t size = output.size(), kept = std::min(words, captureLimit - std::min(captureLimit, size));
            output.resize(size + kept);
            for (std::size_t i = 0; i < kept; ++i, j += frameWords) output[size + i] = stretch_[j];
        }
        if (tap)
            for (std::size_t j = (frameWords - first) % frameWords; j < count; j += frameWords) tap->push_back(stretch_[j]);
        if (peaks)
            for (std::uint32_t j = 0, k = first; j < count; ++j, k = k + 1 == frameWords ? 0 : k + 1)
                peaks[k] = std::max(peaks[k], MultiTrackBlock::Level(stretch_[j]));
        std::copy(stretch_.begin(), stretch_.end(), lastPlayed_.begin() + at);
        std::fill_n(played_.begin() + at, count, std::uint8_t{1});
        moved += count;
        if (walk_.Advance(regs, count)) {
            periodEnds.push_back((moved - 1) / frameWords);
            CheckNextPeriod(regs, buffer);
        }
    }
}

void PlayEngine::CheckNextPeriod(const DmaEngine& regs, const DmaBuffer& buffer) {
    const std::uint32_t words = std::min(walk_.WordsToPeriodEnd(), buffer.Words());
    std::uint32_t at = regs.PositionWords();
    for (std::uint32_t i = 0; i < words; ++i) {
        if (!played_[at] || buffer.Read(at) != lastPlayed_[at]) return;
        if (++at == buffer.Words()) at = 0;
    }
    ++underruns_;
}

void PlayEngine::NoteWritten(const DmaEngine& regs, std::uint64_t busAddress, std::size_t bytes) {
    const std::uint64_t base = regs.BaseAddress(), end = base + std::uint64_t{regs.BufferWords()} * 4;
    const std::uint64_t from = std::max(busAddress, base), to = std::min(busAddress + bytes, end);
    for (std::uint64_t a = from & ~std::uint64_t{3}; a < to; a += 4) {
        const auto index = static_cast<std::size_t>((a - base) / 4);
        if (a >= base && index < played_.size()) played_[index] = 0;
    }
}

}  // namespace pf::card
