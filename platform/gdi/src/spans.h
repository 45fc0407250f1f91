// Collects pixels row by row into a region, so that a shape paints each pixel once (a line
// through R2_XORPEN must not invert a pixel twice).
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "region.h"

namespace pf::gdi {

class SpanCollector {
public:
    void Add(LONG y, LONG left, LONG right) {
        if (left < right) rows_[y].push_back({left, right});
    }
    void AddPixel(LONG x, LONG y) { Add(y, x, x + 1); }
    void AddRegion(const Region& r, LONG dx, LONG dy) {
        for (const Band& b : r.Bands())
            for (LONG y = b.top; y < b.bottom; ++y)
                for (const Span& s : b.spans) Add(y + dy, s.left + dx, s.right + dx);
    }
    Region ToRegion() {
        Region region;
        for (auto& [y, spans] : rows_) {
            std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
            std::vector<Span> merged;
            for (const Span& s : spans) {
                if (!merged.empty() && merged.back().right >= s.left) merged.back().right = std::max(merged.back().right, s.right);
                else merged.push_back(s);
            }
            region.AppendRow(y, y + 1, std::move(merged));
        }
        return region;
    }
    bool Empty() const { return rows_.empty(); }

private:
    std::map<LONG, std::vector<Span>> rows_;
};

}  // namespace pf::gdi
