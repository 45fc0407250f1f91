// User buffers for requests whose pointers reach the driver untouched (neither-buffered): the
// process-heap blocks a program would pass, and pointers into, across and outside those ranges.
// Everything made for one input is released when the input ends.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_reader.h"
#include "ntdef.h"

namespace fuzz {

enum class Placement : uint8_t {
    Inside,    // the block holds the whole declared length
    Across,    // starts inside a block but the declared length runs past its end
    PastEnd,   // starts past a block's end
    Null,      // a null pointer
    ReadOnly,  // a read-only VirtualAlloc region
    Freed,     // a heap block already freed
    Program,   // the harness's own memory, never a user range
    Count
};

class UserBuffers {
public:
    UserBuffers() = default;
    UserBuffers(const UserBuffers&) = delete;
    UserBuffers& operator=(const UserBuffers&) = delete;
    ~UserBuffers();

    // A heap block of `length` bytes (at least one), filled from the input.
    PUCHAR Block(ULONG length, ByteReader& in);
    // A pointer for a request that declares `length` bytes, placed as `where`; its bytes (where
    // there are any to write) come from the input.
    PVOID Place(Placement where, ULONG length, ByteReader& in);

private:
    std::vector<PVOID> heap_;
    std::vector<PVOID> virtual_;
};

}  // namespace fuzz
