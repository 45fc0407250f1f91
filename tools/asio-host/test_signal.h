// The multichannel test signal an ASIO session plays: a tone of its own on every output channel,
// and one marker frame at a known sample position, so that where the marker shows up in a card
// output's capture tells the output latency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The marker's word: full scale, which no tone reaches (they stay at a quarter of it).
inline constexpr std::uint32_t kMarkerWord = 0x7FFFFF00;

// The tone of output channel `channel` in Hz: 251 Hz apart, 251 Hz for the first.
double ToneHz(int channel);

class TestSignal {
public:
    // `sampleRate` is a whole number of hertz, as every rate of the card is.
    TestSignal(double sampleRate, std::uint64_t markerFrame);
    // The 32-bit word (24-bit audio in the upper bits) channel `channel` carries at sample position
    // `frame`: the marker at the marker frame on every channel, the channel's tone elsewhere (also
    // before position 0, for the blocks a host primes its buffers with).
    std::uint32_t Word(int channel, std::int64_t frame) const;
    // Word(channel, firstFrame + j) for j from 0 to count - 1, at a fraction of the cost.
    void Fill(int channel, std::int64_t firstFrame, std::size_t count, std::uint32_t* words) const;
    std::uint64_t MarkerFrame() const { return marker_; }

private:
    std::int64_t CycleAt(int channel, std::int64_t frame) const;
    std::uint32_t ToneWord(std::int64_t cycle) const;

    std::int64_t rate_;
    std::uint64_t marker_;
    double stepsPerCycle_;  // sine table steps per unit of the cycle count
};

// Index of the first marker word in a capture; -1 when there is none.
long FindMarker(const std::vector<std::uint32_t>& capture);
