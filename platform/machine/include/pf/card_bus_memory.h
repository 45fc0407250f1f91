// The machine's bus-address map as a card's DMA engines see it: the contiguous memory drivers
// allocate, found by bus address. A DMA cycle to an address nothing maps stops the machine, as
// the DMA checks of the driver verifier stop Windows (0xE6): the driver gave the card an address
// of no buffer of its own, or one it has freed.
#pragma once

#include "card/bus_memory.h"
#include "pf/physical_memory.h"

namespace pf {

class CardBusMemory : public card::BusMemory {
public:
    explicit CardBusMemory(PhysicalMemory& physical, std::size_t slot) : physical_(physical), slot_(slot) {}
    std::uint8_t* Map(std::uint64_t busAddress, std::size_t length) override;
    [[noreturn]] void Fault(std::uint64_t busAddress, bool write) override;

private:
    PhysicalMemory& physical_;
    std::size_t slot_;
};

}  // namespace pf
