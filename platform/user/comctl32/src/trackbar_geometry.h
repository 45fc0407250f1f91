// Where a trackbar's channel, thumb and tics lie, from its styles, client size, thumb length and
// range: the one rule the painting, the mouse and the TBM_ queries share.
//
// Along the axis the channel runs from kChannelInset to the client's length less kChannelInset.
// Across it, the thumb (thumb length across, thumb length / 2 + 1 along) keeps kEdge from a side
// without tics and kTickRoom from a side with tics, and the channel (kChannelThickness across, or
// kSelChannelThickness with TBS_ENABLESELRANGE) is centred on the thumb. The thumb's leading
// edge travels from the channel's start to its end less the thumb's breadth, in proportion to
// the position in the range.
#pragma once

#include "windef.h"

namespace pf::comctl {

constexpr int kChannelInset = 8;
constexpr int kChannelThickness = 4;
constexpr int kSelChannelThickness = 12;
constexpr int kEdge = 2;
constexpr int kTickRoom = 8;
constexpr int kTickLength = 3;
constexpr int kDefaultThumbLength = 20;

struct TrackbarLayout {
    bool vertical = false;
    RECT channel{};  // client coordinates, in the trackbar's own orientation
    RECT thumb{};
    int travel = 0;  // pixels the thumb's leading edge moves over the whole range
};

// The thumb's breadth along the axis for a thumb length.
constexpr int ThumbBreadth(int thumbLength) { return thumbLength / 2 + 1; }

TrackbarLayout LayOutTrackbar(DWORD style, int clientWidth, int clientHeight, int thumbLength, LONG min, LONG max,
                              LONG pos);
// The coordinate along the axis of the centre of the thumb at `value`.
int TicCoordinate(const TrackbarLayout& layout, LONG min, LONG max, LONG value);
// The position whose thumb starts at `thumbStart` along the axis, within the range.
LONG PositionAtThumbStart(const TrackbarLayout& layout, LONG min, LONG max, int thumbStart);

}  // namespace pf::comctl
