// The bus-address map the card's DMA engines read and write through. The machine hands the card
// one over its physical memory; tests hand it their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pf::card {

class BusMemory {
public:
    virtual ~BusMemory() = default;
    // Host bytes for `length` bytes at a bus address, or null when the range is not wholly mapped.
    virtual std::uint8_t* Map(std::uint64_t busAddress, std::size_t length) = 0;
    // A bus cycle of the card's that no memory answered (a master abort): the read returns 0, the
    // write goes nowhere. The machine reports it as the bus fault it is.
    virtual void Fault(std::uint64_t busAddress, bool write) { (void)busAddress, (void)write; }
};

// One 32-bit word of bus memory, little-endian; false when the word is not mapped.
inline bool ReadBusWord(BusMemory* memory, std::uint64_t busAddress, std::uint32_t& word) {
    const std::uint8_t* p = memory ? memory->Map(busAddress, 4) : nullptr;
    if (!p) {
        if (memory) memory->Fault(busAddress, false);
        return false;
    }
    word = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return true;
}

inline bool WriteBusWord(BusMemory* memory, std::uint64_t busAddress, std::uint32_t word) {
    std::uint8_t* p = memory ? memory->Map(busAddress, 4) : nullptr;
    if (!p) {
        if (memory) memory->Fault(busAddress, true);
        return false;
    }
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(word >> (8 * i));
    return true;
}

}  // namespace pf::card
