// The trackbar's geometry rule (see the header).
#include "trackbar_geometry.h"

#include <algorithm>

#include "commctrl.h"

namespace pf::comctl {
namespace {

// A rectangle from an extent along the axis and one across it.
RECT Oriented(bool vertical, int alongStart, int alongEnd, int acrossStart, int acrossEnd) {
    // Along means y when vertical, so the along extent becomes top and bottom.
    if (vertical) return {acrossStart, alongStart, acrossEnd, alongEnd};
    return {alongStart, acrossStart, alongEnd, acrossEnd};
}

int AlongStart(const TrackbarLayout& layout, const RECT& r) { return layout.vertical ? r.top : r.left; }

}  // namespace

// Worked example (horizontal, default style, client 200×30, thumb length 20, range 0..100, pos
// 50): lo 2, hi 22, thumbAcross 20, breadth 11, channel x 8..192 and y 10..14, travel 173, and the
// thumb starts at 8 + 173·50/100 = 94.
TrackbarLayout LayOutTrackbar(DWORD style, int clientWidth, int clientHeight, int thumbLength, LONG min, LONG max,
                              LONG pos) {
    TrackbarLayout layout;
    layout.vertical = (style & TBS_VERT) != 0;
    const int length = layout.vertical ? clientHeight : clientWidth;
    const int across = layout.vertical ? clientWidth : clientHeight;
    const bool ticks = !(style & TBS_NOTICKS);
    // TBS_TOP and TBS_LEFT are one bit: the tics of the first side across the axis.
    const bool ticksFirst = ticks && (style & (TBS_TOP | TBS_BOTH));
    const bool ticksSecond = ticks && (!(style & TBS_TOP) || (style & TBS_BOTH));
    const int lo = ticksFirst ? kTickRoom : kEdge;
    const int hi = across - (ticksSecond ? kTickRoom : kEdge);
    // When hi − lo ≤ 0 the thumb is 0 across, and so is the channel, whose thickness is limited by
    // it.
    const int thumbAcross = std::max(0, std::min(thumbLength, hi - lo));
    const int breadth = ThumbBreadth(thumbAcross);

    const int channelStart = kChannelInset;
    // A client shorter than twice the inset gets an empty channel rather than an inverted one.
    const int channelEnd = std::max(channelStart, length - kChannelInset);
    const int thickness = std::min(thumbAcross, (style & TBS_ENABLESELRANGE) ? kSelChannelThickness : kChannelThickness);
    const int channelAcross = lo + (thumbAcross - thickness) / 2;
    layout.channel = Oriented(layout.vertical, channelStart, channelEnd, channelAcross, channelAcross + thickness);
    layout.travel = std::max(0, channelEnd - channelStart - breadth);

    const long long range = static_cast<long long>(max) - min;
    // A position outside the range is clamped, so the thumb stays on the channel. An inverted
    // range gives offset 0.
    const long long offset = std::clamp(static_cast<long long>(pos) - min, 0LL, std::max(range, 0LL));
    const int thumbStart = channelStart + (range > 0 ? int(layout.travel * offset / range) : 0);
    layout.thumb = Oriented(layout.vertical, thumbStart, thumbStart + breadth, lo, lo + thumbAcross);
    return layout;
}

int TicCoordinate(const TrackbarLayout& layout, LONG min, LONG max, LONG value) {
    const long long range = static_cast<long long>(max) - min;
    const long long offset = std::clamp(static_cast<long long>(value) - min, 0LL, std::max(range, 0LL));
    const int breadth = layout.vertical ? layout.thumb.bottom - layout.thumb.top : layout.thumb.right - layout.thumb.left;
    // The start is the centre of a thumb at min. In the example above it is 8 + 11/2 = 13, and pos
    // 50 gives 13 + 86 = 99.
    const int start = AlongStart(layout, layout.channel) + breadth / 2;
    return start + (range > 0 ? int(layout.travel * offset / range) : 0);
}

LONG PositionAtThumbStart(const TrackbarLayout& layout, LONG min, LONG max, int thumbStart) {
    const long long range = static_cast<long long>(max) - min;
    // An empty or inverted range, or a channel with no travel, maps every point to min.
    if (range <= 0 || layout.travel <= 0) return min;
    // In the example above, a thumb start of 94 gives moved 86, and (86·100 + 86)/173 = 50.
    const long long moved = std::clamp(thumbStart - AlongStart(layout, layout.channel), 0, layout.travel);
    // Rounded to the nearest position, so that the thumb follows the pointer evenly both ways.
    return LONG(min + (moved * range + layout.travel / 2) / layout.travel);
}

}  // namespace pf::comctl
