// A card on a test clock with test bus memory, programmed as the driver programs its engines, and
// an interrupt routine that records and acknowledges each multi-track interrupt.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "card/card.h"
#include "card/sample_clock.h"
#include "test_bus_memory.h"
#include "test_clock.h"

namespace pf::card::test {

struct EngineRegisters {
    DmaChannel channel;
    std::uint8_t address, size, period, bit;
};
inline constexpr EngineRegisters kEngineRegisters[] = {
    {DmaChannel::MultiChannelPlay, mt::kPlayAddress, mt::kPlaySize, mt::kPlayPeriod, mt::kDmaPlay},
    {DmaChannel::Record, mt::kRecordAddress, mt::kRecordSize, mt::kRecordPeriod, mt::kDmaRecord},
    {DmaChannel::DigitalRecord, mt::kDigitalRecordAddress, mt::kDigitalRecordSize, mt::kDigitalRecordPeriod,
     mt::kDmaDigitalRecord},
    {DmaChannel::SpdifPlay, mt::kSpdifPlayAddress, mt::kSpdifPlaySize, mt::kSpdifPlayPeriod, mt::kDmaSpdifPlay},
    {DmaChannel::StereoPlay1, 0x50, 0x54, 0x56, mt::kDmaStereoPlay1},
    {DmaChannel::StereoPlay2, 0x60, 0x64, 0x66, mt::kDmaStereoPlay2},
    {DmaChannel::StereoPlay3, 0x70, 0x74, 0x76, mt::kDmaStereoPlay3},
};
inline const EngineRegisters& RegistersOf(DmaChannel channel) { return kEngineRegisters[static_cast<int>(channel)]; }

class WaveRig {
public:
    static constexpr std::uint64_t kBus = 0x2000'0000;
    static constexpr std::size_t kWords = 0x8000;

    explicit WaveRig(const CardOptions& options = {}) : card(options) {
        card.SetClock(&clock);
        card.SetBusMemory(memory);
        ticks.Restart(0, 0, card.SampleRate());
        card.SetInterruptHandler([this](bool asserted) {
            line = asserted;
            if (!asserted || !acknowledge) return;
            const auto status = static_cast<std::uint8_t>(Mt(mt::kInterruptStatus));
            interrupts.push_back(status);
            SetMt(mt::kInterruptStatus, status);
            if (onInterrupt) onInterrupt(status);
        });
    }
    ~WaveRig() { card.SetInterruptHandler(nullptr); }

    std::uint32_t Mt(std::uint8_t offset, unsigned width = 1) { return card.Read(Bank::MultiTrack, offset, width); }
    void SetMt(std::uint8_t offset, std::uint32_t value, unsigned width = 1) { card.Write(Bank::MultiTrack, offset, width, value); }

    // Base at word `first` of the test memory, `words` long, a period every `periodWords`; the
    // registers hold words minus 1.
    void Program(DmaChannel channel, std::size_t first, std::uint32_t words, std::uint32_t periodWords) {
        const EngineRegisters& r = RegistersOf(channel);
        SetMt(r.address, static_cast<std::uint32_t>(memory->Address(first)), 4);
        SetMt(r.size, words - 1, 2);
        SetMt(r.period, periodWords - 1, 2);
    }
    // Both interrupt masks open for these engines.
    void Unmask(std::uint8_t bits) {
        SetMt(mt::kInterruptMask, Mt(mt::kInterruptMask) & ~bits);
        card.Write(Bank::Controller, ctl::kInterruptMask, 1, 0xFF & ~ctl::kIntMultiTrack);
    }
    void Start(std::uint8_t bits) { SetMt(mt::kDmaStart, Mt(mt::kDmaStart) | bits); }
    void Stop(std::uint8_t bits) { SetMt(mt::kDmaStart, Mt(mt::kDmaStart) & ~bits); }
    void Pause(std::uint8_t bits) { SetMt(mt::kDmaPause, Mt(mt::kDmaPause) | bits); }
    void Resume(std::uint8_t bits) { SetMt(mt::kDmaPause, Mt(mt::kDmaPause) & ~bits); }
    // The rate registers, and the tick grid the test runs frames on follows them.
    void SetRate(std::uint8_t rate, std::uint8_t mode = 0) {
        SetMt(mt::kRate, rate);
        SetMt(mt::kRateMode, mode);
        ticks.Restart(clock.Now(), 0, card.SampleRate());
    }

    // Moves the machine clock on to the tick of the `frames`-th sample frame from now.
    void RunFrames(std::uint64_t frames) { clock.RunUntil(ticks.TimeOfFrame(ticks.FramesAt(clock.Now()) + frames)); }

    TestClock clock;
    std::shared_ptr<TestBusMemory> memory = std::make_shared<TestBusMemory>(kBus, kWords);
    Card card;
    SampleClock ticks;  // the card's sample ticks, as the test expects them
    bool line = false;
    bool acknowledge = true;
    std::vector<std::uint8_t> interrupts;  // the status each interrupt found
    std::function<void(std::uint8_t status)> onInterrupt;
};

}  // namespace pf::card::test
