// Scroll-bar geometry and painting.
#include "scroll_geometry.h"

#include <algorithm>

#include "control_support.h"

namespace pf::user {

namespace {

// The positions a thumb can take: min .. max - page + 1.
int LastPosition(const ScrollState& s) { return std::max(s.min, s.max - std::max<int>(int(s.page) - 1, 0)); }

}  // namespace

// Lays out the two arrows, each as long as the bar is thick but never more than half its length,
// with the track between them. For example, a vertical bar 17 wide and 200 tall gets arrows of 17
// and a track from 17 to 183, which is 166 pixels.
ScrollGeometry::ScrollGeometry(RECT r, bool vert, const ScrollState& s, bool enabled) : bar(r), vertical(vert) {
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    arrow = std::min(thickness, length / 2);
    trackStart = arrow;
    trackEnd = length - arrow;
    int track = trackEnd - trackStart;
    int range = s.max - s.min + 1;
    int minThumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    // An early return leaves thumbStart and thumbLength at zero, meaning no thumb. That happens
    // when the bar is disabled, the range is empty, the track is shorter than the minimum thumb,
    // or the page covers the whole range (page 101 for 0..100).
    if (!enabled || s.max <= s.min || track < minThumb || (s.page && UINT(range) <= s.page)) return;
    // The thumb is proportional to the page: a track of 166, page 10 and range 101 give 166*10/101
    // = 16, raised to the system minimum if smaller. With no page the thumb takes the minimum. The
    // 64-bit product keeps large ranges from overflowing.
    thumbLength = s.page ? std::max(minThumb, int(int64_t(track) * int64_t(s.page) / range)) : minThumb;
    thumbLength = std::min(thumbLength, track);
    thumbStart = ThumbStartFor(s.pos, s);
}

// Maps pos linearly from min..LastPosition onto trackStart..trackStart+room, truncating. With
// 0..100 and page 10, the last position is 91; with room 150, pos 45 starts at 17 + 150*45/91 =
// 91.
int ScrollGeometry::ThumbStartFor(int pos, const ScrollState& s) const {
    int span = LastPosition(s) - s.min;
    int room = trackEnd - trackStart - thumbLength;
    // With a single position the thumb sits at the start, and the division below is never by zero.
    if (span <= 0) return trackStart;
    return trackStart + int(int64_t(room) * (std::clamp(pos, s.min, LastPosition(s)) - s.min) / span);
}

// Inverts ThumbStartFor, rounding to the nearest position by adding room/2. Start 91 gives offset
// 74 and (74*91+75)/150 = 45, which round-trips the example above.
int ScrollGeometry::PositionAt(int start, const ScrollState& s) const {
    int span = LastPosition(s) - s.min;
    int room = trackEnd - trackStart - thumbLength;
    // With no room to travel, every start maps to min, and the zero divisor is avoided.
    if (room <= 0) return s.min;
    // Dragging past either end pins the result to min or to the last position.
    int offset = std::clamp(start - trackStart, 0, room);
    return s.min + int((int64_t(offset) * span + room / 2) / room);
}

ScrollPart ScrollGeometry::HitTest(POINT p) const {
    if (!PtInRect(&bar, p)) return ScrollPart::None;
    int at = Along(p);
    if (at < trackStart) return ScrollPart::ArrowLess;
    if (at >= trackEnd) return ScrollPart::ArrowMore;
    // With no thumb the track reacts to nothing, so a click there does nothing.
    if (!thumbLength) return ScrollPart::None;
    if (at < thumbStart) return ScrollPart::PageLess;
    if (at >= thumbStart + thumbLength) return ScrollPart::PageMore;
    return ScrollPart::Thumb;
}

RECT ScrollGeometry::PartRect(ScrollPart part) const {
    int from = 0, to = 0;
    int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    switch (part) {
    case ScrollPart::ArrowLess: from = 0, to = arrow; break;
    case ScrollPart::ArrowMore: from = length - arrow, to = length; break;
    // With no thumb, PageLess spans the whole track and PageMore is empty, so the track is filled
    // once.
    case ScrollPart::PageLess: from = trackStart, to = thumbLength ? thumbStart : trackEnd; break;
    case ScrollPart::PageMore: from = thumbLength ? thumbStart + thumbLength : trackEnd, to = trackEnd; break;
    case ScrollPart::Thumb: from = thumbStart, to = thumbStart + thumbLength; break;
    case ScrollPart::None: return RECT{};
    }
    if (vertical) return RECT{bar.left, bar.top + from, bar.right, bar.top + to};
    return RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

int ScrollCodeOf(ScrollPart part) {
    switch (part) {
    case ScrollPart::ArrowLess: return SB_LINEUP;
    case ScrollPart::ArrowMore: return SB_LINEDOWN;
    case ScrollPart::PageLess: return SB_PAGEUP;
    case ScrollPart::PageMore: return SB_PAGEDOWN;
    default: return -1;
    }
}

void PaintScrollBar(HDC dc, const ScrollGeometry& g, ScrollPart pressed, HBRUSH track, bool enabled, UINT disabledArrows) {
    DrawArrowButton(dc, g.PartRect(ScrollPart::ArrowLess), g.vertical ? Arrow::Up : Arrow::Left,
                    pressed == ScrollPart::ArrowLess, enabled && !(disabledArrows & ESB_DISABLE_UP));
    DrawArrowButton(dc, g.PartRect(ScrollPart::ArrowMore), g.vertical ? Arrow::Down : Arrow::Right,
                    pressed == ScrollPart::ArrowMore, enabled && !(disabledArrows & ESB_DISABLE_DOWN));
    for (ScrollPart page : {ScrollPart::PageLess, ScrollPart::PageMore}) {
        RECT r = g.PartRect(page);
        // Empty halves are skipped, such as PageMore when there is no thumb or the thumb sits at
        // the end.
        if (r.left < r.right && r.top < r.bottom)
            FillRect(dc, &r, pressed == page ? GetSysColorBrush(COLOR_3DDKSHADOW) : track);
    }
    if (g.thumbLength) {
        RECT thumb = g.PartRect(ScrollPart::Thumb);
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

}  // namespace pf::user
