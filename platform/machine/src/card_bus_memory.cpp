/*
 * Maps the bus addresses a card uses for DMA straight onto the simulated physical memory. DMA to
 * an address that no memory maps becomes a bug check naming the slot, the direction and the
 * address.
 */
#include "pf/card_bus_memory.h"

#include <cstdio>

#include "pf/bugcheck.h"

namespace pf {

namespace {
constexpr ULONG kDriverVerifierDmaViolation = 0xE6;
}  // namespace

std::uint8_t* CardBusMemory::Map(std::uint64_t busAddress, std::size_t length) {
    return physical_.Map(ULONGLONG{busAddress}, SIZE_T{length});
}

void CardBusMemory::Fault(std::uint64_t busAddress, bool write) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "bus fault: the card in slot %zu %s bus address 0x%llX by DMA, which no memory maps", slot_,
                  write ? "wrote" : "read", static_cast<unsigned long long>(busAddress));
    // The address and slot also go to the bug check as its parameters; snprintf cuts the text at
    // 159 characters.
    BugCheck(kDriverVerifierDmaViolation, text, ULONG_PTR(busAddress), ULONG_PTR(slot_));
}

}  // namespace pf
