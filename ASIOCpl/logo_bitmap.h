// The panel's logo in the skin's light colour: the logo bitmap (black lettering on white) ANDed
// over a fill of the palette's light colour (flat skin) or of the skin's gradient between two of its
// shades, so that the lettering stays black (the static's transparent colour) and the rest takes the
// fill.
#pragma once

#include "CoolAddOn.h"

// The composed bitmap, for a static to own; null when the logo cannot be loaded. `reference` is the
// DC the bitmaps are made compatible with (the dialog's window DC).
HBITMAP ComposeLogo(HINSTANCE instance, UINT id, const CCoolAddOn& skin, CDC* reference);
