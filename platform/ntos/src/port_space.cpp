/*
 * Routes port reads and writes of 1, 2 or 4 bytes to handlers mapped over port ranges that do not
 * overlap, keyed by base in an ordered map. An access that falls outside every range, or hits a
 * range without the needed handler, is counted and its port remembered. Unmapped reads yield all
 * ones, and unmapped writes are dropped.
 */
#include "pf/port_space.h"

#include "ntos/hal.h"
#include "pf/kernel.h"

namespace pf {

namespace {
bool ValidWidth(unsigned width) { return width == 1 || width == 2 || width == 4; }
// Width 4 is special-cased because shifting 1u by 32 is undefined. Width 1 gives 0xFF and width 2
// gives 0xFFFF.
ULONG AllOnes(unsigned width) { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
}  // namespace

bool PortSpace::Map(ULONG_PTR base, ULONG length, ReadHandler read, WriteHandler write) {
    // The test base + length < base refuses a range that would wrap past the top of the port
    // space.
    if (length == 0 || base + length < base) return false;
    std::lock_guard lk(lock_);
    // The first range at or after `base` and the one before it are the only ones that can overlap.
    auto next = ranges_.lower_bound(base);
    if (next != ranges_.end() && next->first < base + length) return false;
    if (next != ranges_.begin()) {
        const Range& before = *std::prev(next)->second;
        // With a range at 0x60 of length 4 already mapped, mapping at 0x62 is refused here, since
        // 0x60 + 4 > 0x62.
        if (before.base + before.length > base) return false;
    }
    // Ranges are held by shared_ptr, so a range that Find returns stays alive while its handler
    // runs outside the lock, even if it is unmapped meanwhile.
    ranges_.emplace(base, std::make_shared<const Range>(Range{base, length, std::move(read), std::move(write)}));
    return true;
}

bool PortSpace::Unmap(ULONG_PTR base) {
    std::lock_guard lk(lock_);
    return ranges_.erase(base) != 0;
}

std::shared_ptr<const PortSpace::Range> PortSpace::Find(ULONG_PTR port, unsigned width) {
    std::lock_guard lk(lock_);
    auto it = ranges_.upper_bound(port);
    if (it == ranges_.begin()) return nullptr;
    const auto& range = std::prev(it)->second;
    // The access must lie wholly inside the range. At base 0x60 with length 4, a 2-byte access at
    // 0x63 gives 3 + 2 > 4 and counts as unmapped.
    if (port - range->base + width > range->length) return nullptr;
    return range;
}

void PortSpace::CountUnmapped(std::atomic<ULONG>& counter, ULONG_PTR port) {
    counter.fetch_add(1);
    lastUnmapped_.store(port);
}

ULONG PortSpace::Read(ULONG_PTR port, unsigned width) {
    // An invalid width reads as 0 and is not counted as unmapped.
    if (!ValidWidth(width)) return 0;
    auto range = Find(port, width);
    if (!range || !range->read) {
        CountUnmapped(unmappedReads_, port);
        return AllOnes(width);
    }
    return range->read(ULONG(port - range->base), width) & AllOnes(width);
}

void PortSpace::Write(ULONG_PTR port, unsigned width, ULONG value) {
    if (!ValidWidth(width)) return;
    auto range = Find(port, width);
    if (!range || !range->write) {
        CountUnmapped(unmappedWrites_, port);
        return;
    }
    range->write(ULONG(port - range->base), width, value & AllOnes(width));
}

}  // namespace pf

namespace {
pf::PortSpace& Ports() { return pf::CurrentKernel().Ports(); }
// The value of the port pointer itself is the port number.
ULONG_PTR PortOf(const void* port) { return reinterpret_cast<ULONG_PTR>(port); }
}  // namespace

UCHAR READ_PORT_UCHAR(PUCHAR port) { return UCHAR(Ports().Read(PortOf(port), 1)); }
USHORT READ_PORT_USHORT(PUSHORT port) { return USHORT(Ports().Read(PortOf(port), 2)); }
ULONG READ_PORT_ULONG(PULONG port) { return Ports().Read(PortOf(port), 4); }
void WRITE_PORT_UCHAR(PUCHAR port, UCHAR value) { Ports().Write(PortOf(port), 1, value); }
void WRITE_PORT_USHORT(PUSHORT port, USHORT value) { Ports().Write(PortOf(port), 2, value); }
void WRITE_PORT_ULONG(PULONG port, ULONG value) { Ports().Write(PortOf(port), 4, value); }
