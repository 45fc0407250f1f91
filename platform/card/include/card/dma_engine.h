// The registers of one DMA engine in the multi-track block: a 32-bit bus address, a 16-bit size
// and a 16-bit period, both in 32-bit words minus 1. Reads of the address and size return the
// current address and the remaining count: the words left to the end of the buffer minus 1, so
// BaseCount() at the first word and 0 at the last. Writing the address or the size reloads both,
// so the walk restarts at the base; the DMA model moves them while the engine runs (SetPosition).
#pragma once

#include <cstdint>

namespace pf::card {

enum class DmaChannel : std::uint8_t {
    MultiChannelPlay,  // start bit 0x01
    Record,            // record from the ADC, start bit 0x02
    DigitalRecord,     // record from the digital input, start bit 0x04
    SpdifPlay,         // the S/PDIF engine (second play stream or the mirror), start bit 0x80
    StereoPlay1,       // the further stereo play engines, start bits 0x10, 0x20 and 0x40
    StereoPlay2,
    StereoPlay3,
};
inline constexpr int kDmaChannelCount = 7;

class DmaEngine {
public:
    DmaEngine(std::uint8_t addressReg, std::uint8_t sizeReg, std::uint8_t periodReg, std::uint8_t startBit)
        : addressReg_(addressReg), sizeReg_(sizeReg), periodReg_(periodReg), startBit_(startBit) {}

    void Reset();
    // True when `offset` is one of this engine's register bytes.
    bool Owns(unsigned offset) const;
    std::uint8_t ReadByte(unsigned offset) const;
    void WriteByte(unsigned offset, std::uint8_t value);

    std::uint8_t StartBit() const { return startBit_; }
    std::uint32_t BaseAddress() const { return baseAddress_; }
    std::uint32_t CurrentAddress() const { return currentAddress_; }
    std::uint16_t BaseCount() const { return baseCount_; }
    std::uint16_t RemainingCount() const { return remaining_; }
    std::uint16_t Period() const { return period_; }
    // The buffer's length in words, and the word the walk is at (0 for the base).
    std::uint32_t BufferWords() const { return std::uint32_t{baseCount_} + 1; }
    std::uint32_t PositionWords() const { return remaining_ <= baseCount_ ? baseCount_ - remaining_ : 0; }
    void SetPositionWords(std::uint32_t words) {
        SetPosition(baseAddress_ + 4 * words, static_cast<std::uint16_t>(baseCount_ - words));
    }

    void SetPosition(std::uint32_t currentAddress, std::uint16_t remainingCount) {
        currentAddress_ = currentAddress;
        remaining_ = remainingCount;
    }

private:
    static std::uint8_t Byte(std::uint32_t word, unsigned index) { return (word >> (8 * index)) & 0xFF; }

    std::uint8_t addressReg_, sizeReg_, periodReg_, startBit_;
    std::uint32_t baseAddress_ = 0, currentAddress_ = 0;
    std::uint16_t baseCount_ = 0, remaining_ = 0, period_ = 0;
};

}  // namespace pf::card
