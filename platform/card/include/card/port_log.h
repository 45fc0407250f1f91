// The record of the card's port accesses, for tests to read and clear: the last kKept of them at
// least (older ones are dropped in batches, so a long run does not grow it without bound).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "card/registers.h"

namespace pf::card {

struct PortAccess {
    Bank bank;
    std::uint32_t offset;
    std::uint8_t width;  // 1, 2 or 4 bytes
    bool write;
    std::uint32_t value;  // written, or returned to the reader

    bool operator==(const PortAccess&) const = default;
};

class PortLog {
public:
    static constexpr std::size_t kKept = std::size_t(1) << 20;

    void Record(const PortAccess& access) {
        if (!enabled_) return;
        // At twice the bound the older half goes: the cost per access stays constant and the
        // entries stay in order in one vector.
        if (entries_.size() >= 2 * kKept) entries_.erase(entries_.begin(), entries_.end() - kKept);
        entries_.push_back(access);
    }
    const std::vector<PortAccess>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }
    // Long runs (audio streaming) can switch the record off.
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The values written to one register (same bank and offset, any width), in order.
    std::vector<std::uint32_t> WritesTo(Bank bank, std::uint32_t offset) const {
        std::vector<std::uint32_t> values;
        for (const PortAccess& a : entries_)
            if (a.write && a.bank == bank && a.offset == offset) values.push_back(a.value);
        return values;
    }

private:
    std::vector<PortAccess> entries_;
    bool enabled_ = true;
};

}  // namespace pf::card
