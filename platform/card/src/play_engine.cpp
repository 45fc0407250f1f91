#include "card/play_engine.h"

#include <algorithm>

namespace pf::card {

void PlayEngine::Start(DmaEngine& regs) {
    walk_.Start(regs);
    Forget(regs);
}

void PlayEngine::Forget(const DmaEngine& regs) {
    base_ = regs.BaseAddress();
    lastPlayed_.assign(regs.BufferWords(), 0);
    played_.assign(regs.BufferWords(), false);
}

void PlayEngine::Play(DmaEngine& regs, BusMemory* memory, std::uint64_t frames, unsigned frameWords,
                      std::span<std::vector<std::uint32_t>> outputs, std::size_t captureLimit,
                      std::vector<std::uint64_t>& periodEnds) {
    const DmaBuffer buffer(memory, regs);
    // The base or size may have been written since the start: the walk restarted on a new buffer.
    if (base_ != regs.BaseAddress() || played_.size() != buffer.Words()) Forget(regs);
    // Captures grow to their limit in place: moving one copies megabytes while the machine's clock
    // waits, a stall of milliseconds on the real-time clock.
    for (auto& output : outputs)
        if (output.capacity() < captureLimit) output.reserve(captureLimit);
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (unsigned k = 0; k < outputs.size(); ++k) {
            const bool keep = outputs[k].size() < captureLimit;
            if (k >= frameWords) {
                if (keep) outputs[k].push_back(0);
                continue;
            }
            const std::uint32_t at = regs.PositionWords();
            const std::uint32_t word = buffer.Read(at);
            if (keep) outputs[k].push_back(word);
            lastPlayed_[at] = word;
            played_[at] = true;
            if (walk_.Step(regs)) {
                periodEnds.push_back(f);
                CheckNextPeriod(regs, buffer);
            }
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
        if (a >= base && index < played_.size()) played_[index] = false;
    }
}

}  // namespace pf::card
