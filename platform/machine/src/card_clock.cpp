#include "pf/card_clock.h"

#include <vector>

namespace pf {

CardClock::CardClock(Scheduler& scheduler) : scheduler_(scheduler), state_(std::make_shared<State>()) {}

CardClock::~CardClock() {
    std::vector<std::uint64_t> entries;
    {
        std::lock_guard lk(state_->lock);
        state_->alive = false;
        for (const auto& [token, entry] : state_->pending)
            if (entry) entries.push_back(entry);
        state_->pending.clear();
    }
    for (std::uint64_t entry : entries) scheduler_.Cancel(entry);
}

CardClock::Ticks CardClock::Now() const { return scheduler_.Now(); }

void CardClock::Schedule(Ticks due, std::function<void()> callback) {
    // The scheduler fires actions under the dispatcher lock, and an action takes the state's lock:
    // the state's lock is therefore never held while calling into the scheduler.
    auto state = state_;
    std::uint64_t token;
    {
        std::lock_guard lk(state->lock);
        token = state->nextToken++;
        state->pending.emplace(token, 0);
    }
    const std::uint64_t entry = scheduler_.ScheduleAt(
        due, [state, token, callback = std::move(callback)](std::unique_lock<std::mutex>& dispatcher) {
            {
                std::lock_guard own(state->lock);
                if (!state->alive || state->pending.erase(token) == 0) return;
            }
            dispatcher.unlock();
            callback();
            dispatcher.lock();
        });
    std::lock_guard lk(state->lock);
    if (auto it = state->pending.find(token); it != state->pending.end()) it->second = entry;
}

}  // namespace pf
