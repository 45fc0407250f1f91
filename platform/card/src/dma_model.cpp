/*
 * Drives the card's DMA engines from a sample clock. CatchUp works out how many frames the clock
 * has run since the last call and lets each started, unpaused engine move that many, in the
 * wiring's order: it fills output captures, raises peak meters and queues period interrupts.
 * Register writes reach it through AfterWrite, which follows the start bits and the rate.
 * NextDeadline gives the time of the next due interrupt or period end, so the caller knows when to
 * catch up again. With loopback set, the multichannel play engine's first output feeds the record
 * engine's left input.
 */
#include "card/dma_model.h"

#include <algorithm>

namespace pf::card {

namespace {
// Each engine, what it moves and where its frames go or come from.
struct EngineWiring {
    DmaChannel channel;
    bool play;
    int first;  // first output (play) or input (record) of its frame
    int count;  // outputs or inputs
};
// Order matters: the multichannel play engine comes before Record, so the loop tap is filled
// before the record engine reads it.
constexpr EngineWiring kWiring[] = {
    {DmaChannel::MultiChannelPlay, true, static_cast<int>(Output::FrontLeft), 8},
    {DmaChannel::Record, false, static_cast<int>(Input::AdcLeft), 2},
    {DmaChannel::DigitalRecord, false, static_cast<int>(Input::DigitalLeft), 2},
    {DmaChannel::SpdifPlay, true, static_cast<int>(Output::SpdifLeft), 2},
    {DmaChannel::StereoPlay1, true, static_cast<int>(Output::Stereo1Left), 2},
    {DmaChannel::StereoPlay2, true, static_cast<int>(Output::Stereo2Left), 2},
    {DmaChannel::StereoPlay3, true, static_cast<int>(Output::Stereo3Left), 2},
};

// Channel values double as indexes into play_, record_ and interruptsDue_.
int Index(DmaChannel channel) { return static_cast<int>(channel); }
// True when a write of width bytes at offset covers reg; a 4-byte write at 0x10 touches 0x10 to
// 0x13.
bool Touches(unsigned offset, unsigned width, unsigned reg) { return reg >= offset && reg < offset + width; }
}  // namespace

// frame_ carries on: only the queued interrupts and play counts clear, and the clock restarts at
// the current frame with the rate the registers now select.
void DmaModel::Reset(Ticks now) {
    now_ = now;
    started_ = 0;
    for (auto& due : interruptsDue_) due.clear();
    for (PlayEngine& p : play_) p.ResetCounts();
    clock_.Restart(now, frame_, SampleClock::SelectedRate(block_.ReadByte(mt::kRate), block_.ReadByte(mt::kRateMode), externalRate_));
}

// Keeps the rate but moves the epoch to now, so time before now adds no frames.
void DmaModel::Rebase(Ticks now) {
    now_ = now;
    clock_.Restart(now, frame_, clock_.Rate());
}

void DmaModel::SetExternalRate(std::uint32_t hz) {
    externalRate_ = hz;
    FollowRate();
}

bool DmaModel::Runs(DmaChannel channel) const {
    const std::uint8_t bit = block_.Engine(channel).StartBit();
    // An engine runs only while its start bit is set and its pause bit is clear.
    return (started_ & bit) && !(block_.ReadByte(mt::kDmaPause) & bit);
}

bool DmaModel::InterruptsDue() const {
    for (const auto& due : interruptsDue_)
        if (!due.empty()) return true;
    return false;
}

// Queued interrupts keep the model counted as started after its engines stop, but a zero rate
// stops time for it.
bool DmaModel::Started() const { return (started_ != 0 || InterruptsDue()) && clock_.Rate() != 0; }

unsigned DmaModel::MultiChannelFrameWords() const {
    // Eight words a frame, fewer when bits of kPlay2Channels are set in the channel register.
    return 8 - 2 * (block_.ReadByte(mt::kPlayChannels) & mt::kPlay2Channels);
}

bool DmaModel::CatchUp(Ticks now) {
    now_ = std::max(now_, now);
    const std::uint64_t first = frame_;
    // The max keeps the frame count from going back when the clock was restarted or time runs
    // backwards.
    frame_ = std::max(frame_, clock_.FramesAt(now_));
    const std::uint64_t frames = frame_ - first;
    if (frames == 0) return false;

    // The cable's signal for this catch-up: the play engine moves first (the wiring's order), so
    // the record engine finds every frame the first output played in it.
    loopTap_.clear();
    const InputSignal cable = [this, first](std::uint64_t n) {
        // Frames past what the tap holds read as silence.
        const std::uint64_t at = recordStart_ + n - first;
        return at < loopTap_.size() ? loopTap_[at] : 0u;
    };
    for (const EngineWiring& w : kWiring) {
        DmaEngine& regs = block_.Engine(w.channel);
        const int i = Index(w.channel);
        if (!(started_ & regs.StartBit())) continue;
        if (!Runs(w.channel)) {
            // A paused record engine is told to skip the frames; a paused play engine does
            // nothing.
            if (!w.play) record_[i].Skip(frames);
            continue;
        }
        periodEnds_.clear();
        // The card's mixer meters what passes it.
        std::uint8_t peaks[8] = {};
        if (w.play) {
            // Every engine but the multichannel one moves two words a frame.
            const unsigned words = w.channel == DmaChannel::MultiChannelPlay ? MultiChannelFrameWords() : 2;
            const bool tapped = loopback_ && w.channel == DmaChannel::MultiChannelPlay;
            play_[i].Play(regs, memory_.get(), frames, words, std::span(played_).subspan(w.first, w.count), kCaptureLimit,
                          periodEnds_, tapped ? &loopTap_ : nullptr, peaks);
            // Only as many meters are raised as the frame has words.
            for (unsigned k = 0; k < words && k < unsigned(w.count); ++k)
                block_.RaisePeakMeter(MultiTrackBlock::MeterOf(static_cast<Output>(w.first + int(k))), peaks[k]);
        } else {
            const bool cabled = loopback_ && w.channel == DmaChannel::Record;
            record_[i].Record(regs, memory_.get(), frames, cabled ? cable : inputs_[w.first], inputs_[w.first + 1],
                              periodEnds_, peaks);
            for (int k = 0; k < 2; ++k)
                block_.RaisePeakMeter(MultiTrackBlock::MeterOf(static_cast<Input>(w.first + k)), peaks[k]);
        }
        // Frame `first + f` ended a period: the interrupt comes with the frame after it.
        for (std::uint64_t f : periodEnds_) interruptsDue_[i].push_back(first + f + 2);
    }

    // Every entry due by frame_ is used up; for a masked engine it is dropped without raising a
    // status bit.
    std::uint8_t raised = 0;
    for (const EngineWiring& w : kWiring) {
        auto& due = interruptsDue_[Index(w.channel)];
        const std::uint8_t bit = block_.Engine(w.channel).StartBit();
        for (; !due.empty() && due.front() <= frame_; due.pop_front())
            if (!(block_.ReadByte(mt::kInterruptMask) & bit)) raised |= bit;
    }
    block_.RaiseStatus(raised);
    return raised != 0;
}

void DmaModel::AfterWrite(unsigned offset, unsigned width) {
    if (Touches(offset, width, mt::kDmaStart)) FollowStartBits();
    if (Touches(offset, width, mt::kRate) || Touches(offset, width, mt::kRateMode)) FollowRate();
}

void DmaModel::FollowStartBits() {
    const std::uint8_t now = block_.ReadByte(mt::kDmaStart);
    // Only bits going from clear to set restart an engine; engines already running keep their
    // place.
    const std::uint8_t starting = now & ~started_;
    for (const EngineWiring& w : kWiring) {
        DmaEngine& regs = block_.Engine(w.channel);
        if (!(starting & regs.StartBit())) continue;
        // A restart drops interrupts that the old run left queued.
        interruptsDue_[Index(w.channel)].clear();
        if (w.play) play_[Index(w.channel)].Start(regs);
        else record_[Index(w.channel)].Start(regs);
        // The loopback cable uses this frame to line the tap up with the recording.
        if (w.channel == DmaChannel::Record) recordStart_ = frame_;
    }
    started_ = 0;
    // Only start bits that belong to an engine are kept, so other bits in the register are
    // ignored.
    for (const EngineWiring& w : kWiring) started_ |= now & block_.Engine(w.channel).StartBit();
}

void DmaModel::FollowRate() {
    const std::uint32_t rate = SampleClock::SelectedRate(block_.ReadByte(mt::kRate), block_.ReadByte(mt::kRateMode), externalRate_);
    // Restarting on an unchanged rate would still move the epoch and drop the part of a frame
    // already elapsed.
    if (rate != clock_.Rate()) clock_.Restart(now_, frame_, rate);
}

std::uint64_t DmaModel::FramesToPeriodEnd(DmaChannel channel) const {
    const int i = Index(channel);
    if (channel == DmaChannel::Record || channel == DmaChannel::DigitalRecord) return record_[i].FramesToPeriodEnd();
    return play_[i].FramesToPeriodEnd(channel == DmaChannel::MultiChannelPlay ? MultiChannelFrameWords() : 2);
}

DmaModel::Ticks DmaModel::NextDeadline() const {
    if (clock_.Rate() == 0) return SampleClock::kNever;
    bool moving = false;
    // A model that is moving wakes at least every kBatchFrames frames, even with nothing due.
    std::uint64_t next = frame_ + kBatchFrames;
    for (const EngineWiring& w : kWiring) {
        if (const auto& due = interruptsDue_[Index(w.channel)]; !due.empty()) {
            moving = true;
            next = std::min(next, due.front());
        }
        if (!Runs(w.channel)) continue;
        moving = true;
        // One frame past the period's end, when that period's interrupt falls due.
        next = std::min(next, frame_ + FramesToPeriodEnd(w.channel) + 1);
    }
    return moving ? clock_.TimeOfFrame(next) : SampleClock::kNever;
}

void DmaModel::ClearPlayed() {
    for (auto& samples : played_) samples.clear();
}

void DmaModel::NoteWritten(std::uint64_t busAddress, std::size_t bytes) {
    // A host write clears the played marks in each play buffer it overlaps, so the underrun check
    // treats those words as new.
    for (const EngineWiring& w : kWiring)
        if (w.play) play_[Index(w.channel)].NoteWritten(block_.Engine(w.channel), busAddress, bytes);
}

}  // namespace pf::card
