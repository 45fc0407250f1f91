// A machine clock for the card's tests: time moves only when the test moves it, and each deadline
// runs at its own time, in order, as the machine's virtual clock runs them.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "card/clock.h"

namespace pf::card::test {

class TestClock : public Clock {
public:
    static constexpr Ticks kSecond = 10'000'000;

    Ticks Now() const override { return now_; }
    void Schedule(Ticks due, std::function<void()> callback) override {
        pending_.emplace(std::make_pair(due, sequence_++), std::move(callback));
    }

    void RunUntil(Ticks until) {
        while (!pending_.empty() && pending_.begin()->first.first <= until) {
            auto node = pending_.extract(pending_.begin());
            if (node.key().first > now_) now_ = node.key().first;
            node.mapped()();
        }
        if (until > now_) now_ = until;
    }
    void Advance(Ticks ticks) { RunUntil(now_ + ticks); }
    std::size_t Pending() const { return pending_.size(); }

private:
    Ticks now_ = 0;
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<Ticks, std::uint64_t>, std::function<void()>> pending_;
};

}  // namespace pf::card::test
