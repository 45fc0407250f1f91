/*
 * Maps a LOGFONT to one of a fixed table of installed font files and builds a realised font from
 * it. Choose tries the registry's or built-in substitute name, then the name as given, then a
 * fallback by charset, pitch and family. Realize opens the chosen file with FreeType under the GDI
 * lock, derives TEXTMETRICW values and underline and strike-out geometry from the face's OS/2,
 * hhea and post tables, and caches the result by face, height and style through weak references.
 * GlyphOf rasterises glyphs on demand into 1-bit bitmaps kept per font. DcFont links this to a
 * DC's selected font, realising it on first use.
 */
#include "fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <tuple>

#include "winreg.h"

namespace pf::gdi {

// One face as the machine has it installed: its name, its files and what the mapper matches on.
struct InstalledFace {
    const char16_t* name;
    const char* regular;
    const char* bold;  // null: bold is emboldened
    BYTE pitchAndFamily;
    BYTE charSet;
};

namespace {

constexpr const char* kWine = "/usr/share/wine/fonts/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The faces, in the mapper's order of preference within a family. fonts-wine has no file for
// "Microsoft Sans Serif"; its MS Sans Serif outline font (with Windows' metrics) serves for both.
// DejaVu stands in for the faces XP maps to that are not installed here (Arial, Times New Roman,
// Courier New).
const InstalledFace kFaces[] = {
    {u"Tahoma", "tahoma.ttf", "tahomabd.ttf", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET},
    {u"Microsoft Sans Serif", "ms_sans_serif.ttf", nullptr, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET},
    {u"MS Sans Serif", "ms_sans_serif.ttf", nullptr, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET},
    {u"System", "system.ttf", nullptr, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET},
    {u"Small Fonts", "small_fonts.ttf", nullptr, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET},
    {u"Courier", "courier.ttf", nullptr, FIXED_PITCH | FF_MODERN, ANSI_CHARSET},
    {u"Fixedsys", "fixedsys.ttf", nullptr, FIXED_PITCH | FF_MODERN, ANSI_CHARSET},
    {u"Symbol", "symbol.ttf", nullptr, VARIABLE_PITCH | FF_DECORATIVE, SYMBOL_CHARSET},
    {u"Marlett", "marlett.ttf", nullptr, VARIABLE_PITCH | FF_DECORATIVE, SYMBOL_CHARSET},
    {u"Wingdings", "wingding.ttf", nullptr, VARIABLE_PITCH | FF_DECORATIVE, SYMBOL_CHARSET},
    {u"Webdings", "webdings.ttf", nullptr, VARIABLE_PITCH | FF_DECORATIVE, SYMBOL_CHARSET},
    {u"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET},
    {u"DejaVu Serif", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET},
    {u"DejaVu Sans Mono", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", FIXED_PITCH | FF_MODERN, ANSI_CHARSET},
};

std::string PathOf(const char* file) {
    // Every file in the table whose name starts with 'D' is a DejaVu file; all others are taken
    // from the Wine folder.
    std::string folder = file[0] == 'D' ? kDejaVu : kWine;
    return folder + file;
}

// XP's FontSubstitutes values that matter here; the machine's registry key overrides them.
const std::pair<const char16_t*, const char16_t*> kSubstitutes[] = {
    {u"MS Shell Dlg", u"Microsoft Sans Serif"},
    {u"MS Shell Dlg 2", u"Tahoma"},
    {u"Helv", u"MS Sans Serif"},
    {u"Helvetica", u"Arial"},
    {u"Times", u"Times New Roman"},
    {u"Tms Rmn", u"MS Serif"},
};

// Folds only ASCII A–Z, so names differing in case outside ASCII do not match.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Linear search of kFaces; the first entry whose name matches wins, so table order decides between
// duplicates.
const InstalledFace* FindFace(std::u16string_view name) {
    for (const InstalledFace& f : kFaces)
        if (SameName(name, f.name)) return &f;
    return nullptr;
}

const InstalledFace* FaceNamed(const char16_t* name) { return FindFace(name); }

std::u16string Substitute(const std::u16string& face) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        WCHAR value[LF_FACESIZE * 2] = {};
        // One WCHAR is held back from the size given to the registry, so the zero-filled buffer
        // always keeps a terminator even when the stored string fills it.
        DWORD size = sizeof value - sizeof(WCHAR), type = 0;
        LONG status = RegQueryValueExW(key, face.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        // Only a non-empty REG_SZ value counts; any other outcome falls through to the built-in
        // table below.
        if (status == ERROR_SUCCESS && type == REG_SZ && value[0]) {
            std::u16string s(value);
            size_t comma = s.find(u',');  // "Face,charset"
            return comma == std::u16string::npos ? s : s.substr(0, comma);
        }
    }
    // Reached only when the registry has no usable value. A name in neither source comes back
    // unchanged, e.g. "Tahoma" stays "Tahoma".
    for (const auto& [from, to] : kSubstitutes)
        if (SameName(face, from)) return to;
    return face;
}

// The nearest installed face when the asked one is not installed: by charset, then by pitch and
// family, as XP's mapper falls back to Arial, Times New Roman or Courier New.
const InstalledFace& Nearest(const LOGFONTW& lf) {
    // Both tests use the documented masks: the high nibble is the family and the low two bits the
    // pitch. Fixed pitch or FF_MODERN wins over FF_ROMAN, so a fixed-pitch roman request gets
    // DejaVu Sans Mono.
    if (lf.lfCharSet == SYMBOL_CHARSET) return *FaceNamed(u"Symbol");
    BYTE family = lf.lfPitchAndFamily & 0xF0, pitch = lf.lfPitchAndFamily & 0x03;
    if (pitch == FIXED_PITCH || family == FF_MODERN) return *FaceNamed(u"DejaVu Sans Mono");
    if (family == FF_ROMAN) return *FaceNamed(u"DejaVu Serif");
    return *FaceNamed(u"DejaVu Sans");
}

const InstalledFace& Choose(const LOGFONTW& lf) {
    // lfFaceName need not be terminated; the copy stops at the first zero or after LF_FACESIZE
    // characters.
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    if (!face.empty()) {
        // The substitute is tried before the name itself, so "MS Shell Dlg" becomes "Microsoft
        // Sans Serif". "Helvetica" becomes "Arial", which is not in the table, so the original
        // name is tried, also fails, and Nearest picks by family, e.g. DejaVu Sans for FF_SWISS.
        std::u16string substituted = Substitute(face);
        if (const InstalledFace* f = FindFace(substituted)) return *f;
        if (const InstalledFace* f = FindFace(face)) return *f;
    } else if (lf.lfCharSet != SYMBOL_CHARSET && (lf.lfPitchAndFamily & 0xF0) == FF_DONTCARE &&
               (lf.lfPitchAndFamily & 3) != FIXED_PITCH) {
        // Only an empty name with FF_DONTCARE, a non-symbol charset and non-fixed pitch gets here;
        // an empty name with any family set goes to Nearest instead.
        return *FaceNamed(u"System");  // no face, no family: the system font
    }
    return Nearest(lf);
}

FT_Library Library() {
    // The library is created once on first use and shared by every face opened afterwards.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return library;
}

constexpr LONG kDefaultCellHeight = 16;  // lfHeight 0
constexpr LONG kLargestPixels = 2048;    // larger requests are realised at this size

// Rounds to the nearest pixel: 1000 font units at 16 ppem in a 2048-unit em gives 7.8125, so 8.
LONG Scale(LONG units, LONG ppem, LONG upem) { return LONG(std::lround(double(units) * ppem / upem)); }

// Cache key for realised fonts: weight is reduced to bold or not, and height is the value after
// the zero default and the clamp, so lfHeight 0 and 16 share one entry.
struct RealizeKey {
    std::u16string face;
    LONG height;
    bool bold;
    bool italic;
    bool underline;
    bool strike;
    BYTE charSet;
    bool operator<(const RealizeKey& o) const {
        return std::tie(face, height, bold, italic, underline, strike, charSet) <
               std::tie(o.face, o.height, o.bold, o.italic, o.underline, o.strike, o.charSet);
    }
};

// Weak references let a realised font be freed once no FontObject holds it; an expired entry stays
// in the map and is overwritten on the next realisation with that key.
std::map<RealizeKey, std::weak_ptr<RealizedFont>>& Realized() {
    static std::map<RealizeKey, std::weak_ptr<RealizedFont>> realized;
    return realized;
}

}  // namespace

// Runs only the mapper; no font file is opened and nothing is cached.
std::u16string MappedFaceName(const LOGFONTW& lf) { return Choose(lf).name; }

namespace {

// A raster face (MS Sans Serif) has glyphs only in its own sizes: as the font mapper does, take
// the largest whose cell fits the requested one, else the smallest.
void SelectRasterSize(FT_Face face, LONG cellHeight) {
    // Example: with strikes of 13, 16 and 20 rows, a cell of 18 selects 16, while a cell of 10
    // fits none and falls back to 13.
    int best = -1, smallest = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Short h = face->available_sizes[i].height;
        if (h < face->available_sizes[smallest].height) smallest = i;
        if (h <= cellHeight && (best < 0 || h > face->available_sizes[best].height)) best = i;
    }
    FT_Select_Size(face, best >= 0 ? best : smallest);
}

}  // namespace

RealizedFont::~RealizedFont() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::shared_ptr<RealizedFont> Realize(const LOGFONTW& lf) {
    GdiGuard lock(GdiLock());
    const InstalledFace& chosen = Choose(lf);
    // FW_SEMIBOLD is 600, so weights of 600 and above are bold and 500 is not.
    bool wantBold = lf.lfWeight >= FW_SEMIBOLD;
    bool systemBold = SameName(chosen.name, u"System");  // the system font is bold only
    LONG height = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
    height = std::clamp<LONG>(height, -kLargestPixels, kLargestPixels);
    RealizeKey key{chosen.name, height, wantBold, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0, lf.lfCharSet};
    // operator[] inserts an empty entry on a miss; lock() then yields null and the font is built
    // below.
    if (auto existing = Realized()[key].lock()) return existing;

    std::shared_ptr<RealizedFont> font(new RealizedFont());
    font->faceName_ = chosen.name;
    // The separate bold file is used only when bold is wanted and the face has one; otherwise the
    // regular file is opened and possibly emboldened.
    const char* file = wantBold && chosen.bold ? chosen.bold : chosen.regular;
    FT_Face face = nullptr;
    // A file that fails to open leaves face null. The font is still returned with metrics from the
    // fallback proportions below, and its glyphs have only an advance.
    if (FT_New_Face(Library(), PathOf(file).c_str(), 0, &face) != 0) face = nullptr;
    font->face_ = face;
    // The System face is not emboldened even when bold is asked for.
    font->emboldening_ = wantBold && !chosen.bold && !systemBold;
    font->underline_ = lf.lfUnderline != 0;
    font->strikeOut_ = lf.lfStrikeOut != 0;

    TEXTMETRICW& tm = font->metrics_;
    LONG upem = face ? face->units_per_EM : 2048;
    TT_OS2* os2 = face ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
    TT_Postscript* post = face ? static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)) : nullptr;
    // Without an OS/2 table, ascent and descent default to 0.9 and 0.2 of the em.
    LONG winAscent = os2 ? os2->usWinAscent : upem * 9 / 10, winDescent = os2 ? os2->usWinDescent : upem / 5;
    LONG ppem;
    // Example with upem 2048, winAscent 2000, winDescent 500: lfHeight -16 gives ppem 16, ascent
    // round(15.625) = 16, descent round(3.9) = 4, height 20 and internal leading 4.
    if (height < 0) {  // character height: the em square
        ppem = -height;
        tm.tmAscent = Scale(winAscent, ppem, upem);
        tm.tmDescent = Scale(winDescent, ppem, upem);
    } else {  // cell height: ascent plus descent
        // Same face with lfHeight 20: ppem round(20 × 2048 / 2500) = 16, ascent 20 × 2000 / 2500 =
        // 16, and descent is the remainder 4, so the cell is exactly the height asked for.
        ppem = std::max<LONG>(1, Scale(height, upem, winAscent + winDescent));
        tm.tmAscent = Scale(winAscent, height, winAscent + winDescent);
        tm.tmDescent = height - tm.tmAscent;
    }
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - ppem);
    tm.tmExternalLeading = 0;
    if (face) {
        TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        if (hhea) {
            // The line gap is reduced by however much the Windows ascent and descent exceed hhea's
            // ascender minus descender (the descender is negative), and a result below zero
            // becomes no external leading.
            LONG gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
            tm.tmExternalLeading = std::max<LONG>(0, Scale(gap, ppem, upem));
        }
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem));
        // For a face without outlines the pixel size set above is replaced by the strike chosen
        // against the cell height just computed.
        if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) SelectRasterSize(face, tm.tmHeight);
        // symbolMap_ is set only when the face really has a Microsoft symbol charmap; GlyphOf
        // relies on it to remap character codes.
        if (chosen.charSet == SYMBOL_CHARSET && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
            font->symbolMap_ = true;
        if (lf.lfItalic) {  // an oblique slant of about 12 degrees
            // The shear is 0x3800 / 0x10000 = 0.21875 of x per unit of y, an angle of about 12.3
            // degrees.
            FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
            FT_Set_Transform(face, &shear, nullptr);
        }
    }
    // Without an OS/2 table the average width is half the em, e.g. 8 at 16 ppem.
    tm.tmAveCharWidth = os2 ? std::max<LONG>(1, Scale(os2->xAvgCharWidth, ppem, upem)) : ppem / 2;
    tm.tmMaxCharWidth = face ? Scale(face->bbox.xMax - face->bbox.xMin, ppem, upem) : ppem;
    // The System face reports FW_BOLD even when a normal weight was asked for.
    tm.tmWeight = wantBold || systemBold ? FW_BOLD : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 0xFF : 0;
    tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
    // TMPF_FIXED_PITCH set means a variable-pitch font, as Windows has it.
    tm.tmPitchAndFamily = BYTE((chosen.pitchAndFamily & 0xF0) | ((chosen.pitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH) |
                               TMPF_VECTOR | TMPF_TRUETYPE);
    tm.tmCharSet = chosen.charSet;
    if (post) {
        // The post table's underline position is negative below the baseline, so it is negated
        // into rows below the baseline; every position and size is at least one row. Without the
        // tables the defaults in the class remain.
        font->underlinePos_ = std::max<LONG>(1, Scale(-post->underlinePosition, ppem, upem));
        font->underlineSize_ = std::max<LONG>(1, Scale(post->underlineThickness, ppem, upem));
    }
    if (os2) {
        font->strikePos_ = std::max<LONG>(1, Scale(os2->yStrikeoutPosition, ppem, upem));
        font->strikeSize_ = std::max<LONG>(1, Scale(os2->yStrikeoutSize, ppem, upem));
    }
    // Keeps the underline inside the descent: with a descent of 4 it sits at most 3 rows below the
    // baseline, and never above row 1.
    font->underlinePos_ = std::min<LONG>(font->underlinePos_, std::max<LONG>(1, tm.tmDescent - 1));
    Realized()[key] = font;
    return font;
}

const Glyph& RealizedFont::GlyphOf(char16_t ch) {
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) return it->second;
    // The entry is created before any FreeType call, so a character that fails to load is also
    // cached, with only the average width as its advance.
    Glyph& g = glyphs_[ch];
    FT_Face face = static_cast<FT_Face>(face_);
    if (!face) {
        g.advance = metrics_.tmAveCharWidth;
        return g;
    }
    // With a symbol charmap, codes below 0x100 are looked up in the 0xF000 block, where symbol
    // fonts place their glyphs.
    FT_UInt index = FT_Get_Char_Index(face, symbolMap_ && ch < 0x100 ? FT_ULong(0xF000 + ch) : FT_ULong(ch));
    // Rendered in monochrome mode so every pixel is on or off; the slant and the pixel size set in
    // Realize apply here.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0) {
        g.advance = metrics_.tmAveCharWidth;
        return g;
    }
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    int extra = emboldening_ ? 1 : 0;  // emboldened glyphs are drawn twice, a pixel apart
    g.width = int(bm.width) + extra;
    g.rows = int(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // The advance is 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel: 450
    // gives 482 >> 6 = 7.
    g.advance = int((slot->advance.x + 32) >> 6) + extra;
    g.bits.assign(size_t(g.width) * size_t(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
        const unsigned char* row = bm.buffer + y * bm.pitch;
        for (int x = 0; x < int(bm.width); ++x) {
            bool on;
            // Mono bitmaps pack eight pixels per byte with the leftmost in the top bit; any other
            // mode is treated as one byte per pixel with a threshold at half coverage.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) on = (row[x >> 3] >> (7 - (x & 7))) & 1;
            else on = row[x] >= 128;
            if (!on) continue;
            g.bits[size_t(y) * g.width + x] = 1;
            // The extra column added to the width keeps this second copy, one pixel to the right,
            // inside the row.
            if (extra) g.bits[size_t(y) * g.width + x + 1] = 1;
        }
    }
    return g;
}

RealizedFont* DcFont(DeviceContext& dc) {
    FontObject* f = FontOf(dc.a.font);
    // A DC with no valid font handle draws with the default font's object.
    if (!f) f = FontOf(DefaultFont());
    if (!f) return nullptr;
    // Realised once per font object; the FontObject's shared pointer owns the result, and the raw
    // pointer returned lives as long as that object keeps it.
    if (!f->realized) f->realized = Realize(f->logfont);
    return f->realized.get();
}

std::u16string FromAnsi(const char* text, int count) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::u16string out;
    if (!text) return out;
    // A negative count means the text is zero-terminated.
    if (count < 0) count = int(std::char_traits<char>::length(text));
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Only bytes 0x80 through 0x9F are looked up in the table; every other byte becomes the
        // code unit with the same value.
        out += c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c);
    }
    return out;
}

}  // namespace pf::gdi
