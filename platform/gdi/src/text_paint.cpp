/*
 * Turns a run of text into per-character pen advances and paints its glyph bitmaps and lines onto
 * the DC's surface. Sum totals the same advances that PaintGlyphs steps through, so painted
 * positions agree with the measured width. Painting visits each clip rectangle that meets a
 * bounding box around the run.
 */
#include "text_paint.h"

#include <algorithm>

#include "raster.h"

namespace pf::gdi {

std::vector<int> Advances(RealizedFont& font, std::u16string_view text, const INT* dx, int charExtra) {
    std::vector<int> out(text.size());
    // dx entries are used exactly as given, without charExtra.
    for (size_t i = 0; i < text.size(); ++i) out[i] = dx ? dx[i] : font.Advance(text[i]) + charExtra;
    return out;
}

int Sum(const std::vector<int>& advances) {
    long long total = 0;
    for (int a : advances) total += a;
    // The total is summed in 64 bits and clamped to half of each int bound, so a large dx array
    // cannot wrap it; a total of 3,000,000,000 becomes INT32_MAX / 2.
    return int(std::clamp<long long>(total, INT32_MIN / 2, INT32_MAX / 2));
}

void PaintGlyphs(DeviceContext& dc, RealizedFont& font, LONG x, LONG top, std::u16string_view text,
                 const std::vector<int>& advances, const RECT* clip, DWORD pixel,
                 const std::vector<TextLine>& extraLines) {
    Surface* s = dc.surface.get();
    if (!s || text.empty()) return;
    const TEXTMETRICW& tm = font.Metrics();
    LONG baseline = top + tm.tmAscent;
    LONG width = Sum(advances);
    // Everything the run may touch: the cell, glyphs overhanging it, and the lines.
    RECT box{x - tm.tmMaxCharWidth, top - tm.tmHeight, x + width + tm.tmMaxCharWidth, top + 2 * tm.tmHeight};
    // Extra lines may reach past the run, so the box widens sideways to cover them.
    for (const TextLine& l : extraLines) box = RECT{std::min(box.left, l.left), box.top, std::max(box.right, l.right), box.bottom};
    if (clip) box = IntersectRects(box, *clip);
    // If the box misses the clip rectangle entirely, nothing is painted.
    if (IsEmptyRect(box)) return;

    std::vector<TextLine> lines = extraLines;
    if (font.Underline()) lines.push_back({x, x + width, baseline + font.UnderlinePosition(), font.UnderlineThickness()});
    if (font.StrikeOut())
        lines.push_back({x, x + width, baseline - font.StrikeOutPosition(), font.StrikeOutThickness()});

    // The callback runs once per clip rectangle inside box, giving rows y0..y1 and columns x0..x1.
    // Each call replays the whole run with the pen restarted at x.
    dc.Clip().ForEachRect(box, [&](LONG y0, LONG y1, LONG x0, LONG x1) {
        LONG pen = x;
        for (size_t i = 0; i < text.size(); ++i) {
            const Glyph& g = font.GlyphOf(text[i]);
            // Each bitmap is placed by its left offset from the pen and its top above the
            // baseline.
            LONG gx = pen + g.left, gy = baseline - g.top;
            pen += advances[i];
            // The glyph rectangle is intersected with the clip rectangle. Non-zero bitmap bytes
            // within it are set to pixel, and zero bytes leave the surface as it was.
            LONG fromY = std::max<LONG>(y0, gy), toY = std::min<LONG>(y1, gy + g.rows);
            LONG fromX = std::max<LONG>(x0, gx), toX = std::min<LONG>(x1, gx + g.width);
            for (LONG y = fromY; y < toY; ++y) {
                const BYTE* bits = g.bits.data() + size_t(y - gy) * size_t(g.width);
                DWORD* row = s->Row(y);
                for (LONG px = fromX; px < toX; ++px)
                    if (bits[px - gx]) row[px] = pixel;
            }
        }
        for (const TextLine& l : lines) {
            LONG fromY = std::max<LONG>(y0, l.y), toY = std::min<LONG>(y1, l.y + l.thickness);
            LONG fromX = std::max<LONG>(x0, l.left), toX = std::min<LONG>(x1, l.right);
            // std::max(fromX, toX) keeps the fill range from running backwards when the line lies
            // outside the clip rectangle.
            for (LONG y = fromY; y < toY; ++y) std::fill(s->Row(y) + fromX, s->Row(y) + std::max(fromX, toX), pixel);
        }
    });
}

}  // namespace pf::gdi
