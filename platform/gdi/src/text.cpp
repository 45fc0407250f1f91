// Fonts and single-line text: CreateFontIndirect, TextOut, ExtTextOut, extents and metrics.
#include <algorithm>
#include <cstring>

#include "fonts.h"
#include "raster.h"
#include "text_paint.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// Only a copy of the LOGFONTW is stored behind the new handle, so any field values are accepted
// here.
HFONT NewFont(const LOGFONTW& lf) {
    auto f = std::make_unique<FontObject>();
    f->logfont = lf;
    return static_cast<HFONT>(Register(std::move(f)));
}

LOGFONTW WideOf(const LOGFONTA& la) {
    LOGFONTW lw{};
    // The fields before lfFaceName have the same layout in both structures, so they are copied as
    // raw bytes and only the face name needs converting.
    std::memcpy(&lw, &la, offsetof(LOGFONTA, lfFaceName));
    // strnlen stops at LF_FACESIZE bytes even when the ANSI name has no terminator.
    std::u16string face = FromAnsi(la.lfFaceName, int(strnlen(la.lfFaceName, LF_FACESIZE)));
    // At most LF_FACESIZE-1 characters are copied into the zeroed lw, so the wide name always ends
    // in a terminator.
    std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lw.lfFaceName);
    return lw;
}

// Where a run of `width` starts, its cell's top, for the DC's text alignment; updates the
// current position with TA_UPDATECP.
POINT AlignedOrigin(DeviceContext& dc, const TEXTMETRICW& tm, int x, int y, int width) {
    UINT align = dc.a.textAlign;
    // With TA_UPDATECP the x and y arguments are ignored, and the run starts at the DC's current
    // position in logical coordinates.
    if (align & TA_UPDATECP) {
        x = dc.a.position.x;
        y = dc.a.position.y;
    }
    LONG sx = dc.SurfaceX(x), sy = dc.SurfaceY(y);
    // TA_CENTER's bits include TA_RIGHT's, so this mask picks left, right or centre. For a
    // 40-pixel run, right alignment moves the start 40 pixels left and centring moves it 20.
    switch (align & TA_CENTER) {
    case TA_RIGHT: sx -= width; break;
    case TA_CENTER: sx -= width / 2; break;
    default: break;
    }
    // The result is the cell's top. Baseline alignment lifts it by the ascent, bottom alignment by
    // the full height, and top alignment needs no change.
    switch (align & TA_BASELINE) {
    case TA_BASELINE: sy -= tm.tmAscent; break;
    case TA_BOTTOM: sy -= tm.tmHeight; break;
    default: break;
    }
    // The current position moves past the run by its width: leftwards for right alignment,
    // rightwards for left. Centred text leaves it where it was.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_RIGHT) dc.a.position.x = x - width;
        else if ((align & TA_CENTER) != TA_CENTER) dc.a.position.x = x + width;
    }
    return POINT{sx, sy};
}

// The shared path of all TextOut and ExtTextOut forms, run under one lock. It measures the run,
// places it, fills the background and then paints the glyphs.
BOOL TextOutAt(HDC hdc, int x, int y, UINT options, const RECT* rect, std::u16string_view text, const INT* dx) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    RealizedFont* font = DcFont(*dc);
    if (!font) return FALSE;
    const TEXTMETRICW& tm = font->Metrics();
    // A given dx replaces each advance outright, and then charExtra is not added. Without dx, two
    // 7-pixel characters with charExtra 1 give a width of 16.
    std::vector<int> advances = Advances(*font, text, dx, dc->a.charExtra);
    int width = Sum(advances);
    POINT at = AlignedOrigin(*dc, tm, x, y, width);
    RECT clip{};
    // The rectangle clips the text only with ETO_CLIPPED; otherwise it matters only for
    // ETO_OPAQUE.
    bool clipped = rect && (options & ETO_CLIPPED);
    if (rect) clip = NormalizedRect(dc->SurfaceRect(*rect));
    // ETO_OPAQUE fills the normalised rectangle with the background colour whatever the mode.
    if (rect && (options & ETO_OPAQUE)) FillSurfaceRect(*dc, clip, SolidPattern(TargetPixel(*dc, dc->a.bk)), 0xF0);
    // An empty run still gets its opaque rectangle, which is why this check comes after the fill.
    if (text.empty()) return TRUE;
    // In OPAQUE mode, the cell behind the glyphs is filled first. It is the run's width by
    // tmHeight from the aligned origin, trimmed to the clip rectangle when clipping applies.
    if (dc->a.bkMode == OPAQUE) {
        RECT cell{at.x, at.y, at.x + width, at.y + tm.tmHeight};
        if (clipped) cell = IntersectRects(cell, clip);
        FillSurfaceRect(*dc, cell, SolidPattern(TargetPixel(*dc, dc->a.bk)), 0xF0);
    }
    PaintGlyphs(*dc, *font, at.x, at.y, text, advances, clipped ? &clip : nullptr, TargetPixel(*dc, dc->a.text));
    return TRUE;
}

// The width is the sum of the font's advances plus character extra, and the height is tmHeight.
// Alignment and dx play no part.
BOOL Extent(HDC hdc, std::u16string_view text, LPSIZE size) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!size) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    RealizedFont* font = DcFont(*dc);
    if (!font) return FALSE;
    size->cx = Sum(Advances(*font, text, nullptr, dc->a.charExtra));
    size->cy = font->Metrics().tmHeight;
    return TRUE;
}

// A null pointer or a negative count gives an empty view, so no view is built over absent text.
std::u16string_view WideText(LPCWSTR text, int count) {
    if (!text) return {};
    if (count < 0) count = 0;
    return std::u16string_view(text, size_t(count));
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

// Only the pointer is checked; the structure's values are stored as given.
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return NewFont(*lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    LOGFONTW w = WideOf(*lf);
    return NewFont(w);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
    // The aggregate follows LOGFONTW's field order. The DWORD flags keep only their low byte, and
    // the face name starts zeroed.
    LOGFONTW lf{height, width, escapement, orientation, weight, BYTE(italic), BYTE(underline), BYTE(strikeOut),
                BYTE(charSet), BYTE(outPrecision), BYTE(clipPrecision), BYTE(quality), BYTE(pitchAndFamily), {}};
    // Copying stops at the terminator or after LF_FACESIZE-1 characters, so the name stays
    // terminated.
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
    // A null face stays null for CreateFontW, which then leaves the face name empty.
    std::u16string wide = FromAnsi(face, face ? -1 : 0);
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, face ? wide.c_str() : nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    // Null text counts as empty rather than failing, so ETO_OPAQUE still fills the rectangle.
    if (!text) count = 0;
    // Counts above 0x100000 are refused before any conversion, which also keeps the int cast below
    // positive.
    if (count > 0x100000) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return TextOutAt(hdc, x, y, options, rect, WideText(text, int(count)), dx);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
    if (!text) count = 0;
    if (count > 0x100000) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // The ANSI text is widened first, and dx is then indexed per wide character.
    std::u16string wide = FromAnsi(text, int(count));
    return TextOutAt(hdc, x, y, options, rect, wide, dx);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    // Unlike ExtTextOut, a negative count, or null text with a nonzero count, fails here. Null
    // text with a zero count draws nothing and succeeds when the DC has a font.
    if (count < 0 || (!text && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    if (count < 0 || (!text && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    if (count < 0 || (!text && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return Extent(hdc, WideText(text, count), size);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    if (count < 0 || (!text && count > 0)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    std::u16string wide = FromAnsi(text, count);
    return Extent(hdc, wide, size);
}

// The non-32 forms measure exactly as the 32 forms do.
BOOL GetTextExtentPointW(HDC hdc, LPCWSTR text, int count, LPSIZE size) { return GetTextExtentPoint32W(hdc, text, count, size); }
BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size) { return GetTextExtentPoint32A(hdc, text, count, size); }

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!tm) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    RealizedFont* font = DcFont(*dc);
    if (!font) return FALSE;
    *tm = font->Metrics();
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    TEXTMETRICW w{};
    if (!tm) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (!GetTextMetricsW(hdc, &w)) return FALSE;
    // Fields before tmFirstChar have the same layout and are copied raw. From there on the ANSI
    // structure holds single-byte characters, so those fields are set to fixed values and the rest
    // are copied one by one.
    std::memcpy(tm, &w, offsetof(TEXTMETRICA, tmFirstChar));
    tm->tmFirstChar = 0x1E;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = w.tmItalic;
    tm->tmUnderlined = w.tmUnderlined;
    tm->tmStruckOut = w.tmStruckOut;
    tm->tmPitchAndFamily = w.tmPitchAndFamily;
    tm->tmCharSet = w.tmCharSet;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), 0;
    RealizedFont* font = DcFont(*dc);
    if (!font) return 0;
    const std::u16string& name = font->FaceName();
    // With no buffer, the size needed including the terminator is returned. With a buffer, the
    // return is the count copied, not counting the terminator.
    if (!face) return int(name.size()) + 1;
    if (count <= 0) return 0;
    // For a 10-character name and count 4, three characters and a terminator are written and 3 is
    // returned.
    int n = std::min<int>(count - 1, int(name.size()));
    std::copy_n(name.begin(), n, face);
    face[n] = 0;
    return n;
}

int GetTextFaceA(HDC hdc, int count, LPSTR face) {
    WCHAR wide[LF_FACESIZE] = {};
    // The name is fetched wide into a fixed LF_FACESIZE buffer. A result of 0 means failure or an
    // empty name, and both return 0.
    int n = GetTextFaceW(hdc, LF_FACESIZE, wide);
    if (n == 0) return 0;
    if (!face) return n + 1;
    if (count <= 0) return 0;
    int m = std::min(count - 1, n);
    // Characters below 0x100 are narrowed directly; any wider character becomes '?'.
    for (int i = 0; i < m; ++i) face[i] = wide[i] < 0x100 ? char(wide[i]) : '?';
    face[m] = 0;
    return m;
}

BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    // last is capped at 0xFFFF because each code is cast to char16_t. The widths array must hold
    // last-first+1 entries.
    if (!widths || last < first || last > 0xFFFF) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    RealizedFont* font = DcFont(*dc);
    if (!font) return FALSE;
    // Unlike Advances, character extra is not added to these widths.
    for (UINT c = first; c <= last; ++c) widths[c - first] = font->Advance(char16_t(c));
    return TRUE;
}

// Accepts any arguments and always returns 0.
int Escape(HDC, int, int, LPCSTR, LPVOID) { return 0; }
