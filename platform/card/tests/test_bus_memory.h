// Bus memory for the card's tests: one block of words at a bus address.
#pragma once

#include <cstdint>
#include <vector>

#include "card/bus_memory.h"

namespace pf::card::test {

// The words*4 bytes sit in one vector that is never resized, so each pointer Map returns stays
// valid for the object's life.
class TestBusMemory : public BusMemory {
public:
    TestBusMemory(std::uint64_t base, std::size_t words) : base_(base), bytes_(words * 4) {}

    std::uint8_t* Map(std::uint64_t busAddress, std::size_t length) override {
        // Refuses a range not wholly inside the block: with base 0x1000 and 4 words, Map(0x100C,
        // 8) ends at 0x1014, past 0x1010, and returns null.
        if (busAddress < base_ || busAddress + length > base_ + bytes_.size()) return nullptr;
        return bytes_.data() + (busAddress - base_);
    }

    std::uint64_t Address(std::size_t word) const { return base_ + 4 * word; }
    std::uint32_t Word(std::size_t i) const {
        const std::uint8_t* p = bytes_.data() + 4 * i;
        // Little-endian: bytes 78 56 34 12 read as 0x12345678.
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }
    void SetWord(std::size_t i, std::uint32_t w) { WriteBusWord(this, Address(i), w); }

private:
    std::uint64_t base_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace pf::card::test
