/*
 * Models a MIDI UART with transmit and receive FIFOs on a virtual clock. Written bytes queue in
 * tx_ and leave one byte time apart into sent_, each with its stop-bit time. Incoming bytes wait
 * on line_ with their arrival times and move into rx_ as CatchUp reaches them, counting an overrun
 * when rx_ is full. Callers catch up before reading or writing, use NextDeadline to learn when
 * input next arrives, and call Rebase when the clock's origin moves.
 */
#include "card/mpu401.h"

#include <utility>

#include "card/registers.h"

namespace pf::card {

void Mpu401::Reset(Clock::Ticks now) {
    now_ = now;
    tx_.clear();
    rx_.clear();
    line_.clear();
    txDone_ = kNever;
    command_ = 0;
    fifoControl_ = 0;
    lastRead_ = 0;
    stuck_ = false;
}

// txDone_ is the stop-bit time of the byte at tx_'s head; an empty FIFO or a stuck line parks it
// at kNever.
void Mpu401::StartShifting(Clock::Ticks now) { txDone_ = !tx_.empty() && !stuck_ ? now + kByteTime : kNever; }

bool Mpu401::CatchUp(Clock::Ticks now) {
    if (now < now_) now = now_;
    // Each byte's stop bit ends one byte time after the previous one's, or after it entered an idle line.
    while (txDone_ <= now) {
        sent_.push_back({tx_.front(), txDone_});
        tx_.pop_front();
        // The next byte starts at the previous one's stop bit rather than at now, so a long gap
        // still sends the backlog correctly spaced.
        StartShifting(txDone_);
    }
    bool received = false;
    while (!line_.empty() && line_.front().at <= now) {
        if (rx_.size() < kFifoSize) {
            rx_.push_back(line_.front().value);
            received = true;
        } else {
            // A byte arriving at a full FIFO is dropped.
            ++rxOverruns_;
        }
        line_.pop_front();
    }
    now_ = now;
    return received;
}

void Mpu401::Rebase(Clock::Ticks now) {
    const Clock::Ticks shift = now - now_;
    for (auto& a : line_) a.at += shift;
    if (txDone_ != kNever) txDone_ += shift;
    now_ = now;
}

// Only input arrivals make deadlines; finished transmissions are picked up at the next CatchUp.
Clock::Ticks Mpu401::NextDeadline() const { return line_.empty() ? kNever : line_.front().at; }

std::uint8_t Mpu401::Peek(std::uint8_t offset) const {
    switch (offset) {
    case ctl::kMpuTxCount: return static_cast<std::uint8_t>(tx_.size());
    case ctl::kMpuRxCount: return static_cast<std::uint8_t>(rx_.size());
    // With the FIFO empty, the data register repeats the last byte read.
    case ctl::kMpuData: return rx_.empty() ? lastRead_ : rx_.front();
    case ctl::kMpuCommand: return command_;
    case ctl::kMpuFifoControl: return fifoControl_;
    default: return 0;
    }
}

std::uint8_t Mpu401::Read(std::uint8_t offset) {
    const std::uint8_t value = Peek(offset);
    if (offset == ctl::kMpuData && !rx_.empty()) {
        rx_.pop_front();
        lastRead_ = value;
    }
    return value;
}

void Mpu401::Write(std::uint8_t offset, std::uint8_t value) {
    switch (offset) {
    case ctl::kMpuData:
        if (tx_.size() >= kFifoSize) {
            ++txOverruns_;
            return;
        }
        tx_.push_back(value);
        // Only a byte entering an empty FIFO starts shifting; later bytes follow from CatchUp.
        if (tx_.size() == 1) StartShifting(now_);
        return;
    case ctl::kMpuCommand: command_ = value; return;
    case ctl::kMpuFifoControl:
        // The reset bit clears both FIFOs and is not kept in the register.
        fifoControl_ = static_cast<std::uint8_t>(value & ~kFifoReset);
        if (value & kFifoReset) {
            tx_.clear();
            rx_.clear();
            txDone_ = kNever;
        }
        return;
    default: return;  // the counts are read-only
    }
}

void Mpu401::QueueInput(const std::vector<std::uint8_t>& bytes, Clock::Ticks now, bool instant) {
    // New input queues after what is already waiting, or starts at now on an idle line: three
    // bytes on an idle line arrive one, two and three byte times after now unless instant.
    Clock::Ticks at = line_.empty() || line_.back().at < now ? now : line_.back().at;
    for (const std::uint8_t b : bytes) {
        if (!instant) at += kByteTime;
        line_.push_back({b, at});
    }
}

std::vector<Mpu401::SentByte> Mpu401::TakeSent() { return std::exchange(sent_, {}); }

void Mpu401::SetStuck(bool stuck, Clock::Ticks now) {
    // Catches up first, so bytes due before the change are still sent.
    CatchUp(now);
    if (stuck == stuck_) return;
    stuck_ = stuck;
    // A byte caught half-way starts again from the beginning once the line is free.
    StartShifting(now_);
}

}  // namespace pf::card
