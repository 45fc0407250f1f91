// The machine's bus-address map as a card's DMA engines see it: the contiguous memory drivers
// allocate, found by bus address.
#pragma once

#include "card/bus_memory.h"
#include "pf/physical_memory.h"

namespace pf {

class CardBusMemory : public card::BusMemory {
public:
    explicit CardBusMemory(PhysicalMemory& physical) : physical_(physical) {}
    std::uint8_t* Map(std::uint64_t busAddress, std::size_t length) override;

private:
    PhysicalMemory& physical_;
};

}  // namespace pf
