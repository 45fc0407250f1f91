// The card's DMA engines at the sample clock: every engine that the start register names moves
// frames between bus memory and the card's outputs and inputs while it is started and not paused.
//
// Frames move lazily: a catch-up moves every running engine to the frame whose sample tick has
// passed, and the card calls one before each port access and at each deadline this model names
// (the next period end of a running engine, or a batch of frames at most: the depth of the card's
// FIFO, so that no engine runs more than a batch behind its sample clock).
//
// Start (0x18): a newly set bit starts its engine at its base address with a whole period ahead;
// a cleared bit stops it where it is. Pause (0x1B): the engine holds its position; a record engine's
// inputs run on. The multichannel play engine's frame has 8, 6, 4 or 2 words (0x19 codes 0-3, the
// low two bits); the others move stereo frames.
//
// Period interrupt: the engine's status bit in 0x00 latches at the sample tick after the frame that
// ended the period, when its bit in the mask 0x03 is clear then (a masked engine latches nothing).
// So an interrupt routine always finds the engine one frame into the next period, and a driver
// that tells the halves of its buffer apart by the remaining count sees the new half.
//
// Not thread safe: the card calls it under its lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "card/audio_io.h"
#include "card/bus_memory.h"
#include "card/multitrack_block.h"
#include "card/play_engine.h"
#include "card/record_engine.h"
#include "card/sample_clock.h"

namespace pf::card {

class DmaModel {
public:
    using Ticks = Clock::Ticks;
    // The most frames an engine moves in one step of the clock.
    static constexpr std::uint64_t kBatchFrames = 32;
    // Each output keeps at most this many samples (about 87 s at 48 kHz) until they are taken.
    static constexpr std::size_t kCaptureLimit = std::size_t{1} << 22;

    explicit DmaModel(MultiTrackBlock& block) : block_(block) {}
    void SetCapturesInHugePages(bool huge) {
        for (PlayEngine& p : play_) p.SetCapturesInHugePages(huge);
    }

    // Power-on: every engine stopped, the clock at the rate the registers give, from `now`.
    void Reset(Ticks now);
    // The time source changed: the clock runs on from `now` with the frames counted so far.
    void Rebase(Ticks now);
    void SetBusMemory(std::shared_ptr<BusMemory> memory) { memory_ = std::move(memory); }
    void SetInputSignal(Input input, InputSignal signal) { inputs_[static_cast<int>(input)] = std::move(signal); }
    // The loopback cable: the ADC's left input records what the first output plays in the same
    // frame (silence while the multichannel play engine does not play), in place of its signal.
    void SetLoopback(bool on) { loopback_ = on; }
    // The S/PDIF input's rate, 0 without a signal; call after a catch-up.
    void SetExternalRate(std::uint32_t hz);

    // Some engine is started and the clock ticks: catch-ups move something.
    bool Started() const;
    // Moves the started engines to the frame due at `now`; true when a status bit was latched.
    bool CatchUp(Ticks now);
    // After a write of `width` bytes at `offset` of the multi-track block, with a catch-up just
    // before it: start bits and the rate.
    void AfterWrite(unsigned offset, unsigned width);
    // When the next catch-up is due; SampleClock::kNever while nothing runs.
    Ticks NextDeadline() const;

    std::uint32_t Rate() const { return clock_.Rate(); }
    const std::vector<std::uint32_t>& Played(Output output) const { return played_[static_cast<int>(output)]; }
    std::vector<std::uint32_t> TakePlayed(Output output) { return std::exchange(played_[static_cast<int>(output)], {}); }
    void ClearPlayed();
    std::uint64_t Underruns(DmaChannel channel) const { return play_[static_cast<int>(channel)].Underruns(); }
    void NoteWritten(std::uint64_t busAddress, std::size_t bytes);

private:
    bool Runs(DmaChannel channel) const;
    bool InterruptsDue() const;
    void FollowStartBits();
    void FollowRate();
    std::uint64_t FramesToPeriodEnd(DmaChannel channel) const;
    unsigned MultiChannelFrameWords() const;

    MultiTrackBlock& block_;
    std::shared_ptr<BusMemory> memory_;
    SampleClock clock_;
    Ticks now_ = 0;            // of the last catch-up
    std::uint64_t frame_ = 0;  // frames of the sample clock the engines have been moved to
    std::uint32_t externalRate_ = 0;
    std::uint8_t started_ = 0;  // the start bits the engines follow
    std::array<PlayEngine, kDmaChannelCount> play_{};
    std::array<RecordEngine, kDmaChannelCount> record_{};
    std::array<std::deque<std::uint64_t>, kDmaChannelCount> interruptsDue_{};  // frame counts
    std::vector<std::uint64_t> periodEnds_;  // scratch of one catch-up
    std::array<InputSignal, kInputCount> inputs_{};
    std::array<std::vector<std::uint32_t>, kOutputCount> played_{};
    bool loopback_ = false;
    std::vector<std::uint32_t> loopTap_;  // the first output's words of one catch-up, from its first frame
    std::uint64_t recordStart_ = 0;       // the frame at which the ADC's record engine started
};

}  // namespace pf::card
