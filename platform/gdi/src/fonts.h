// Real fonts: the faces installed on the machine (font files rendered by FreeType), the font
// mapper that picks one for a LOGFONT as XP's does, and realised fonts with their metrics and a
// cache of rasterised glyphs. Glyphs are rendered without antialiasing: every pixel is in or out.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "font.h"

namespace pf::gdi {

struct Glyph {
    int width = 0;
    int rows = 0;
    int left = 0;  // bitmap origin relative to the pen position and the baseline (y up)
    int top = 0;
    int advance = 0;
    std::vector<BYTE> bits;  // rows * width, 1 where the glyph covers the pixel
};

struct InstalledFace;

class RealizedFont {
public:
    ~RealizedFont();
    const TEXTMETRICW& Metrics() const { return metrics_; }
    const std::u16string& FaceName() const { return faceName_; }
    const Glyph& GlyphOf(char16_t ch);
    int Advance(char16_t ch) { return GlyphOf(ch).advance; }
    bool Underline() const { return underline_; }
    bool StrikeOut() const { return strikeOut_; }
    int UnderlinePosition() const { return underlinePos_; }  // rows below the baseline
    int UnderlineThickness() const { return underlineSize_; }
    int StrikeOutPosition() const { return strikePos_; }     // rows above the baseline
    int StrikeOutThickness() const { return strikeSize_; }

private:
    friend std::shared_ptr<RealizedFont> Realize(const LOGFONTW& lf);
    RealizedFont() = default;

    void* face_ = nullptr;  // FT_Face
    bool symbolMap_ = false;
    bool emboldening_ = false;
    TEXTMETRICW metrics_{};
    std::u16string faceName_;
    bool underline_ = false;
    bool strikeOut_ = false;
    int underlinePos_ = 1, underlineSize_ = 1, strikePos_ = 3, strikeSize_ = 1;
    std::map<char16_t, Glyph> glyphs_;
};

// The face the mapper picks for `lf`: FontSubstitutes first, then the face itself when it is
// installed, then the nearest installed face by charset, pitch and family.
std::u16string MappedFaceName(const LOGFONTW& lf);
// The realised font for `lf` (shared by fonts with the same face, size and style).
std::shared_ptr<RealizedFont> Realize(const LOGFONTW& lf);
// The realised font selected into a DC.
RealizedFont* DcFont(DeviceContext& dc);

// Text in the 8-bit code page (Windows-1252) and UTF-16.
std::u16string FromAnsi(const char* text, int count);

}  // namespace pf::gdi
