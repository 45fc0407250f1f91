// The time source the card's later models (DMA engines at the sample clock, FIFO timing) run on.
// The machine provides it; the card only holds the pointer.
#pragma once

#include <cstdint>
#include <functional>

namespace pf::card {

class Clock {
public:
    // Machine time in 100 ns units.
    using Ticks = std::int64_t;

    virtual ~Clock() = default;
    virtual Ticks Now() const = 0;
    // Runs `callback` once when the machine clock reaches `due`.
    virtual void Schedule(Ticks due, std::function<void()> callback) = 0;
};

}  // namespace pf::card
