// The banded-rectangle region model: horizontal bands, top to bottom, each a sorted list of
// disjoint half-open x-spans; adjacent bands with equal spans are merged, so equal areas have
// equal representations (EqualRgn compares them directly).
#pragma once

#include <vector>

#include "windef.h"

namespace pf::gdi {

struct Span {
    LONG left;
    LONG right;  // exclusive
    bool operator==(const Span&) const = default;
};

struct Band {
    LONG top;
    LONG bottom;  // exclusive
    std::vector<Span> spans;
};

class Region {
public:
    Region() = default;
    static Region FromRect(const RECT& rect);  // an empty region for an empty rectangle
    static Region RoundRect(const RECT& rect, int ellipseWidth, int ellipseHeight);
    static Region Ellipse(const RECT& rect);
    static Region Polygon(const POINT* points, int count, bool winding);

    bool Empty() const { return bands_.empty(); }
    RECT Box() const;
    int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool Contains(LONG x, LONG y) const;
    bool Overlaps(const RECT& rect) const;
    void Offset(LONG dx, LONG dy);
    const std::vector<Band>& Bands() const { return bands_; }
    bool operator==(const Region& other) const;

    // mode: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
    static Region Combine(const Region& a, const Region& b, int mode);
    Region Intersected(const RECT& rect) const { return Combine(*this, FromRect(rect), 1); }
    // The pixels whose neighbours up to `w` columns left and right and `h` rows up and down are
    // all in the region: what stays when a frame w wide and h high is taken off its edges.
    Region Eroded(LONG w, LONG h) const;

    // Appends a band below the last one (rows must come in order); merges it with the last band
    // when it continues it with the same spans.
    void AppendRow(LONG top, LONG bottom, std::vector<Span> spans);

    // Calls f(y0, y1, left, right) for every rectangle of the region that meets `clip`.
    template <class F>
    void ForEachRect(const RECT& clip, F&& f) const {
        for (const Band& band : bands_) {
            if (band.bottom <= clip.top) continue;
            if (band.top >= clip.bottom) break;
            LONG y0 = band.top > clip.top ? band.top : clip.top;
            LONG y1 = band.bottom < clip.bottom ? band.bottom : clip.bottom;
            for (const Span& s : band.spans) {
                if (s.right <= clip.left) continue;
                if (s.left >= clip.right) break;
                f(y0, y1, s.left > clip.left ? s.left : clip.left, s.right < clip.right ? s.right : clip.right);
            }
        }
    }

private:
    std::vector<Band> bands_;
};

}  // namespace pf::gdi
