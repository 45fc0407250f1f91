// The card's time source on the machine clock: the sample clock and FIFO timing of a simulated card
// advance with the scheduler's time, virtual or real.
#pragma once

#include <memory>
#include <mutex>
#include <map>

#include "card/clock.h"
#include "pf/scheduler.h"

namespace pf {

class CardClock : public card::Clock {
public:
    explicit CardClock(Scheduler& scheduler);
    // Callbacks not yet run are cancelled; one already running finishes.
    ~CardClock() override;
    CardClock(const CardClock&) = delete;
    CardClock& operator=(const CardClock&) = delete;

    Ticks Now() const override;
    // The callback runs on the thread that moves the clock, without the dispatcher lock (it may take
    // the card's lock and raise the card's interrupt, which takes the dispatcher lock).
    void Schedule(Ticks due, std::function<void()> callback) override;

private:
    // Shared with the scheduled actions, so that one that fires as the clock goes away sees it gone.
    struct State {
        std::mutex lock;
        bool alive = true;
        std::uint64_t nextToken = 1;
        std::map<std::uint64_t, std::uint64_t> pending;  // token -> scheduler entry (0 while being set)
    };

    Scheduler& scheduler_;
    std::shared_ptr<State> state_;
};

}  // namespace pf
