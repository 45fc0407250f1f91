// The parts of a scroll bar along its length (two arrows, the track on either side of the thumb,
// the thumb) from its range, page and position, and their classic painting: shared by the
// scroll-bar control and a window's own bars.
#pragma once

#include "../window_system.h"

namespace pf::user {

enum class ScrollPart { None, ArrowLess, PageLess, Thumb, PageMore, ArrowMore };

struct ScrollGeometry {
    ScrollGeometry(RECT bar, bool vertical, const ScrollState& state, bool enabled);

    RECT bar;
    bool vertical;
    int arrow;  // length of each arrow button
    int trackStart, trackEnd;
    int thumbStart = 0, thumbLength = 0;  // 0: no thumb (no range, or no room)

    ScrollPart HitTest(POINT p) const;
    RECT PartRect(ScrollPart part) const;
    int Along(POINT p) const { return vertical ? p.y - bar.top : p.x - bar.left; }
    // The position whose thumb starts at `start` (along the bar, from its beginning).
    int PositionAt(int start, const ScrollState& state) const;
    // The thumb's start for a position.
    int ThumbStartFor(int pos, const ScrollState& state) const;
};

// The scroll code of a click on a part (SB_LINEUP ... SB_PAGEDOWN), or -1 for the thumb.
int ScrollCodeOf(ScrollPart part);

// Draws the bar: `pressed` is the part held down by the mouse; `track` fills the track.
void PaintScrollBar(HDC dc, const ScrollGeometry& g, ScrollPart pressed, HBRUSH track, bool enabled, UINT disabledArrows);

}  // namespace pf::user
