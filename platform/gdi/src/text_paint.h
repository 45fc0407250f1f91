// Painting and measuring runs of text with a DC's realised font.
#pragma once

#include <string_view>
#include <vector>

#include "fonts.h"

namespace pf::gdi {

// The pen advance of each character (dx overrides the font's advances where given).
std::vector<int> Advances(RealizedFont& font, std::u16string_view text, const INT* dx, int charExtra);
int Sum(const std::vector<int>& advances);

// A horizontal line under or through text, in surface coordinates.
struct TextLine {
    LONG left;
    LONG right;
    LONG y;
    LONG thickness;
};

// Paints the glyphs of `text` with the cell's top-left corner at surface (x, top), in `pixel`,
// within the DC's clip and `clip` (surface coordinates, when given), with the font's underline and
// strike-out, and `extraLines` (the prefix underlines of DrawText).
void PaintGlyphs(DeviceContext& dc, RealizedFont& font, LONG x, LONG top, std::u16string_view text,
                 const std::vector<int>& advances, const RECT* clip, DWORD pixel,
                 const std::vector<TextLine>& extraLines = {});

}  // namespace pf::gdi
