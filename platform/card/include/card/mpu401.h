// The controller's MPU-401 MIDI port in UART mode: the data and command ports, a 16-byte transmit
// FIFO that the serial line drains and a 16-byte receive FIFO that the line fills, both at 31250
// baud (ten bits a byte: 320 us). The registers sit in the controller block at the MPU base
// (ctl::kMpuTxCount .. ctl::kMpuFifoControl); the card routes them here through MpuPorts.
//
// Time: the model holds no clock. The card moves it up to the clock's now (CatchUp) before every
// access and at the deadline NextDeadline names, so the FIFO counts a driver reads are those of the
// moment it reads them.
//
// FIFO control (0x0E): a write with bit 5 set empties both FIFOs and drops a byte being shifted;
// the other bits are kept and read back. The command port (0x0D) keeps the last command; UART mode
// needs none, so commands change no behaviour. A data byte written to a full transmit FIFO is lost,
// as is a byte that arrives at a full receive FIFO; both are counted.
//
// Stuck: the transmit FIFO stops draining (a line that never lets go), for tests of a driver that
// must not wait for it forever.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "card/clock.h"
#include "card/controller_block.h"

namespace pf::card {

class Mpu401 : public MpuPorts {
public:
    static constexpr unsigned kFifoSize = 16;
    static constexpr Clock::Ticks kByteTime = 3200;  // 10 bits at 31250 baud, in 100 ns units
    static constexpr Clock::Ticks kNever = INT64_MAX;
    static constexpr std::uint8_t kFifoReset = 0x20;

    // A byte the line sent, with the time its stop bit ended.
    struct SentByte {
        std::uint8_t value;
        Clock::Ticks at;
        bool operator==(const SentByte&) const = default;
    };

    void Reset(Clock::Ticks now);

    // Port access at the time of the last CatchUp.
    std::uint8_t Read(std::uint8_t offset) override;
    void Write(std::uint8_t offset, std::uint8_t value) override;
    std::uint8_t Peek(std::uint8_t offset) const override;

    // Moves the line up to `now`; true when a byte entered the receive FIFO (the receive interrupt).
    bool CatchUp(Clock::Ticks now);
    // The next time a byte arrives at the receive FIFO, or kNever. The transmit side needs no
    // deadline: nothing is signalled when it drains.
    Clock::Ticks NextDeadline() const;
    // Moves every pending time onto a new clock whose now is `now`.
    void Rebase(Clock::Ticks now);

    // Test input: bytes that start arriving on the MIDI input at `now`, back to back after any
    // still on the line. With `instant` (no clock) they arrive at once.
    void QueueInput(const std::vector<std::uint8_t>& bytes, Clock::Ticks now, bool instant);
    // Every byte the line sent since power-on or the last TakeSent.
    const std::vector<SentByte>& Sent() const { return sent_; }
    std::vector<SentByte> TakeSent();
    void SetStuck(bool stuck, Clock::Ticks now);

    std::uint64_t TxOverruns() const { return txOverruns_; }
    std::uint64_t RxOverruns() const { return rxOverruns_; }
    std::uint8_t LastCommand() const { return command_; }

private:
    struct Arrival {
        std::uint8_t value;
        Clock::Ticks at;
    };
    void StartShifting(Clock::Ticks now);

    Clock::Ticks now_ = 0;
    std::deque<std::uint8_t> tx_;
    std::deque<std::uint8_t> rx_;
    std::deque<Arrival> line_;          // bytes on their way in
    Clock::Ticks txDone_ = kNever;      // when the byte at the head of tx_ has left
    std::vector<SentByte> sent_;
    std::uint8_t command_ = 0;
    std::uint8_t fifoControl_ = 0;
    std::uint8_t lastRead_ = 0;
    bool stuck_ = false;
    std::uint64_t txOverruns_ = 0;
    std::uint64_t rxOverruns_ = 0;
};

}  // namespace pf::card
