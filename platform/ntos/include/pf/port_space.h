// The I/O port space of the simulated PC, as the HAL's port routines see it. A device maps a range
// [base, base + length) with a read and a write handler; each access of width 1, 2 or 4 goes to the
// range that holds all of its bytes, with the offset from the range's base. An access that no range
// holds reads all ones (nothing drives the bus) and a write to it is dropped; both are counted so
// that tests can see a driver reaching past its resources.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "ntdef.h"

namespace pf {

class PortSpace {
public:
    using ReadHandler = std::function<ULONG(ULONG offset, unsigned width)>;
    using WriteHandler = std::function<void(ULONG offset, unsigned width, ULONG value)>;

    // False (and nothing mapped) when the range is empty, wraps or overlaps a mapped one.
    bool Map(ULONG_PTR base, ULONG length, ReadHandler read, WriteHandler write);
    // False when no range starts at `base`. Accesses already under way finish on the old handlers.
    bool Unmap(ULONG_PTR base);

    // Handlers run outside the space's lock, so a handler may use the port space itself.
    ULONG Read(ULONG_PTR port, unsigned width);
    void Write(ULONG_PTR port, unsigned width, ULONG value);

    ULONG UnmappedReads() const { return unmappedReads_.load(); }
    ULONG UnmappedWrites() const { return unmappedWrites_.load(); }
    // The port of the last access that no range held (0 before the first).
    ULONG_PTR LastUnmappedPort() const { return lastUnmapped_.load(); }

private:
    struct Range {
        ULONG_PTR base;
        ULONG length;
        ReadHandler read;
        WriteHandler write;
    };
    std::shared_ptr<const Range> Find(ULONG_PTR port, unsigned width);
    void CountUnmapped(std::atomic<ULONG>& counter, ULONG_PTR port);

    std::mutex lock_;
    std::map<ULONG_PTR, std::shared_ptr<const Range>> ranges_;  // by base
    std::atomic<ULONG> unmappedReads_{0};
    std::atomic<ULONG> unmappedWrites_{0};
    std::atomic<ULONG_PTR> lastUnmapped_{0};
};

}  // namespace pf
