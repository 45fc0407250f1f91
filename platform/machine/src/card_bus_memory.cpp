#include "pf/card_bus_memory.h"

namespace pf {

std::uint8_t* CardBusMemory::Map(std::uint64_t busAddress, std::size_t length) {
    return physical_.Map(ULONGLONG{busAddress}, SIZE_T{length});
}

}  // namespace pf
