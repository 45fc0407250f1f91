// A play engine's motion: frames from its buffer in bus memory to its outputs at the sample
// clock, and the underrun detector.
//
// Underrun: when a period ends the engine is about to play the next one. That period was not
// refilled in time when every word of it was played before and still holds the value it was
// played with: the driver wrote nothing new there since the engine last played it. Each such
// period counts once. Words never played since the start count as new. A client that refills a
// period with what it held already (silence after silence) tells the card (NoteWritten), and the
// words it names count as new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "card/bus_memory.h"
#include "card/dma_buffer.h"
#include "card/dma_walk.h"

namespace pf::card {

class PlayEngine {
public:
    void Start(DmaEngine& regs);
    // Plays `frames` frames of `frameWords` words; word k of a frame goes to outputs[k], outputs the
    // frame does not carry play 0; an output holding `captureLimit` samples keeps no more. Each frame
    // in which a period ended adds its index to `periodEnds`. `tap`, when given, gets word 0 of
    // every frame played, whatever the captures hold. `peaks`, when given, raises peaks[k] to the
    // highest level word k of a frame had (MultiTrackBlock::Level).
    void Play(DmaEngine& regs, BusMemory* memory, std::uint64_t frames, unsigned frameWords,
              std::span<std::vector<std::uint32_t>> outputs, std::size_t captureLimit,
              std::vector<std::uint64_t>& periodEnds, std::vector<std::uint32_t>* tap = nullptr,
              std::uint8_t* peaks = nullptr);
    std::uint64_t FramesToPeriodEnd(unsigned frameWords) const { return walk_.FramesToPeriodEnd(frameWords); }

    // The captures this engine reserves are advised to the host as huge pages (CardOptions).
    void SetCapturesInHugePages(bool huge) { hugeCaptures_ = huge; }

    void NoteWritten(const DmaEngine& regs, std::uint64_t busAddress, std::size_t bytes);
    std::uint64_t Underruns() const { return underruns_; }
    void ResetCounts() { underruns_ = 0; }

private:
    void CheckNextPeriod(const DmaEngine& regs, const DmaBuffer& buffer);
    void Forget(const DmaEngine& regs);

    DmaWalk walk_;
    std::uint64_t base_ = 0;                 // the buffer the record below is of
    std::vector<std::uint32_t> lastPlayed_;  // per buffer word, the value it was played with
    std::vector<std::uint8_t> played_;       // per buffer word, 1 once played and not written since
    std::vector<std::uint32_t> stretch_;     // the words of one stretch of a Play
    std::uint64_t underruns_ = 0;
    bool hugeCaptures_ = false;
};

}  // namespace pf::card
