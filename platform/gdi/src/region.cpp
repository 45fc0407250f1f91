#include "region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pf::gdi {
namespace {

bool Apply(int mode, bool a, bool b) {
    switch (mode) {
    case 1: return a && b;  // RGN_AND
    case 2: return a || b;  // RGN_OR
    case 3: return a != b;  // RGN_XOR
    default: return a && !b;  // RGN_DIFF
    }
}

bool Inside(const std::vector<Span>& spans, size_t& cursor, LONG x) {
    while (cursor < spans.size() && spans[cursor].right <= x) ++cursor;
    return cursor < spans.size() && spans[cursor].left <= x;
}

std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
    std::vector<LONG> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) edges.insert(edges.end(), {s.left, s.right});
    for (const Span& s : b) edges.insert(edges.end(), {s.left, s.right});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Span> out;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        LONG x = edges[i];
        if (!Apply(mode, Inside(a, ca, x), Inside(b, cb, x))) continue;
        if (!out.empty() && out.back().right == x) out.back().right = edges[i + 1];
        else out.push_back({x, edges[i + 1]});
    }
    return out;
}

// The spans of `bands` on row range starting at y (bands sorted; cursor advances).
const std::vector<Span>& SpansAt(const std::vector<Band>& bands, size_t& cursor, LONG y) {
    static const std::vector<Span> none;
    while (cursor < bands.size() && bands[cursor].bottom <= y) ++cursor;
    if (cursor < bands.size() && bands[cursor].top <= y) return bands[cursor].spans;
    return none;
}

// The inset of row `row` (from the top) of an ellipse `w` wide and `h` tall: the number of pixels
// at each end of the row that lie outside it. A pixel is inside when its centre is inside or on
// the ellipse: (2x+1-w)^2 h^2 + (2y+1-h)^2 w^2 <= w^2 h^2. Rows come out symmetric left-right,
// and the caller mirrors the top half to the bottom half, so the corner pixel (0,0) of any
// ellipse of 3 pixels or more is outside.
LONG EllipseInset(LONG w, LONG h, LONG row) {
    // 128-bit products: the sides of a region may be as long as a LONG allows.
    using Wide = __int128;
    Wide w2 = Wide(w) * w, h2 = Wide(h) * h;
    Wide dy = 2 * Wide(row) + 1 - h;
    Wide rest = w2 * h2 - dy * dy * w2;
    if (rest < 0) return -1;  // the row is outside altogether
    auto inside = [&](LONG x) {
        Wide dx = 2 * Wide(x) + 1 - w;
        return dx * dx * h2 <= rest;
    };
    // The smallest x with |2x + 1 - w| <= sqrt(rest / h^2): estimated in floating point, then
    // settled exactly.
    double t = std::sqrt(double(rest) / double(h2));
    LONG x = std::clamp<LONG>(LONG(std::ceil((double(w) - 1.0 - t) / 2.0)), 0, w / 2);
    while (x > 0 && inside(x - 1)) --x;
    while (x <= w / 2 && !inside(x)) ++x;
    return x <= w / 2 ? x : -1;
}

}  // namespace

Region Region::FromRect(const RECT& r) {
    Region region;
    if (r.left < r.right && r.top < r.bottom) region.bands_.push_back({r.top, r.bottom, {{r.left, r.right}}});
    return region;
}

Region Region::RoundRect(const RECT& rect, int ellipseWidth, int ellipseHeight) {
    RECT r = rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    LONG w = r.right - r.left, h = r.bottom - r.top;
    LONG ew = std::clamp<LONG>(std::abs(ellipseWidth), 0, w), eh = std::clamp<LONG>(std::abs(ellipseHeight), 0, h);
    if (ew < 2 || eh < 2) return FromRect(r);
    Region region;
    LONG cornerRows = eh / 2;  // rows of each corner; an odd middle row is a full row
    auto row = [&](LONG y, LONG inset) {
        if (inset < 0) return;
        region.AppendRow(y, y + 1, {{r.left + inset, r.right - inset}});
    };
    for (LONG j = 0; j < cornerRows; ++j) row(r.top + j, EllipseInset(ew, eh, j));
    if (r.top + cornerRows < r.bottom - cornerRows)
        region.AppendRow(r.top + cornerRows, r.bottom - cornerRows, {{r.left, r.right}});
    for (LONG j = cornerRows - 1; j >= 0; --j) row(r.bottom - 1 - j, EllipseInset(ew, eh, j));
    return region;
}

Region Region::Ellipse(const RECT& rect) {
    return RoundRect(rect, std::abs(rect.right - rect.left), std::abs(rect.bottom - rect.top));
}

Region Region::Polygon(const POINT* points, int count, bool winding) {
    Region region;
    if (!points || count < 3) return region;
    LONG top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    // A pixel is inside when its centre is: each row is sampled at y + 0.5 (doubled coordinates).
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (LONG y = top; y < bottom; ++y) {
        xs.clear();
        double sy = y + 0.5;
        for (int i = 0; i < count; ++i) {
            POINT a = points[i], b = points[(i + 1) % count];
            if (a.y == b.y) continue;
            int dir = a.y < b.y ? 1 : -1;
            if (dir < 0) std::swap(a, b);
            if (sy < a.y || sy >= b.y) continue;
            xs.push_back({a.x + (sy - a.y) * double(b.x - a.x) / double(b.y - a.y), dir});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        std::vector<Span> spans;
        int inside = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            inside += winding ? xs[i].dir : 1;
            bool in = winding ? inside != 0 : (inside & 1) != 0;
            if (!in) continue;
            // pixels whose centre x + 0.5 lies in [xs[i], xs[i+1])
            LONG x0 = LONG(std::ceil(xs[i].x - 0.5)), x1 = LONG(std::ceil(xs[i + 1].x - 0.5));
            if (x0 >= x1) continue;
            if (!spans.empty() && spans.back().right >= x0) spans.back().right = std::max(spans.back().right, x1);
            else spans.push_back({x0, x1});
        }
        region.AppendRow(y, y + 1, std::move(spans));
    }
    return region;
}

void Region::AppendRow(LONG top, LONG bottom, std::vector<Span> spans) {
    if (spans.empty() || top >= bottom) return;
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back({top, bottom, std::move(spans)});
}

RECT Region::Box() const {
    if (bands_.empty()) return RECT{0, 0, 0, 0};
    RECT box{bands_.front().spans.front().left, bands_.front().top, bands_.front().spans.back().right,
             bands_.back().bottom};
    for (const Band& b : bands_) {
        box.left = std::min(box.left, b.spans.front().left);
        box.right = std::max(box.right, b.spans.back().right);
    }
    return box;
}

int Region::Complexity() const {
    if (bands_.empty()) return 1;                                   // NULLREGION
    return bands_.size() == 1 && bands_[0].spans.size() == 1 ? 2 : 3;  // SIMPLEREGION : COMPLEXREGION
}

bool Region::Contains(LONG x, LONG y) const {
    for (const Band& b : bands_) {
        if (y < b.top) return false;
        if (y >= b.bottom) continue;
        for (const Span& s : b.spans)
            if (x >= s.left && x < s.right) return true;
        return false;
    }
    return false;
}

bool Region::Overlaps(const RECT& rect) const {
    bool any = false;
    ForEachRect(rect, [&](LONG, LONG, LONG, LONG) { any = true; });
    return any;
}

void Region::Offset(LONG dx, LONG dy) {
    for (Band& b : bands_) {
        b.top += dy;
        b.bottom += dy;
        for (Span& s : b.spans) {
            s.left += dx;
            s.right += dx;
        }
    }
}

bool Region::operator==(const Region& other) const {
    if (bands_.size() != other.bands_.size()) return false;
    for (size_t i = 0; i < bands_.size(); ++i) {
        const Band &a = bands_[i], &b = other.bands_[i];
        if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans) return false;
    }
    return true;
}

Region Region::Eroded(LONG w, LONG h) const {
    Region out = *this;
    for (LONG d = 1; d <= w; ++d)
        for (LONG sign : {-1, 1}) {
            Region shifted = *this;
            shifted.Offset(sign * d, 0);
            out = Combine(out, shifted, 1);
        }
    for (LONG d = 1; d <= h; ++d)
        for (LONG sign : {-1, 1}) {
            Region shifted = *this;
            shifted.Offset(0, sign * d);
            out = Combine(out, shifted, 1);
        }
    return out;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
    std::vector<LONG> ys;
    for (const Region* r : {&a, &b})
        for (const Band& band : r->bands_) ys.insert(ys.end(), {band.top, band.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<Span>& sa = SpansAt(a.bands_, ca, ys[i]);
        const std::vector<Span>& sb = SpansAt(b.bands_, cb, ys[i]);
        if (sa.empty() && sb.empty()) continue;
        out.AppendRow(ys[i], ys[i + 1], CombineSpans(sa, sb, mode));
    }
    return out;
}

}  // namespace pf::gdi
