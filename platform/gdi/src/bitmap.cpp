// Device-dependent bitmaps and DIB sections, and their bits as the API packs them: 1 bpp MSB
// first, 16 bpp 5-6-5, 24 bpp BGR, 32 bpp BGRX, rows word-aligned.
#include <cstring>

#include "gdi_types.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// 2^26 pixels, at the four bytes each surface pixel takes, is 256 MB.
constexpr long long kMaxPixels = 1LL << 26;  // 256 MB of pixels: larger requests fail as out of memory

// Bytes per packed row, rounded up to whole 16-bit words. For example, width 3 at 24 bpp gives (72
// + 15) / 16 = 5 words, which is 10 bytes, and width 1 at 1 bpp gives 2 bytes.
LONG RowBytes(LONG width, int bits) { return ((width * bits + 15) / 16) * 2; }

bool SupportedDepth(UINT bits) { return bits == 1 || bits == 16 || bits == 24 || bits == 32; }

// Turns one packed pixel into a surface pixel, with red in bits 16-23 and blue in the low byte.
// Any depth other than 1, 16 or 24 is read as 4 raw bytes.
DWORD ReadPixel(const BYTE* row, LONG x, int bits) {
    switch (bits) {
    // Bit 7 of the byte holds the leftmost of its eight pixels; a set bit reads as white and a
    // clear bit as black.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1 ? kWhitePixel : 0;
    case 16: {
        WORD v = WORD(row[2 * x] | (row[2 * x + 1] << 8));
        DWORD r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        // Widens 5- and 6-bit fields to 8 bits by repeating their top bits, so full scale stays
        // full scale: r = 31 gives 248 | 7 = 255, and r = 16 gives 128 | 4 = 132.
        return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    case 24: return DWORD(row[3 * x]) | DWORD(row[3 * x + 1]) << 8 | DWORD(row[3 * x + 2]) << 16;
    default: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
}

// The inverse of ReadPixel. Precision beyond what the depth holds is dropped rather than rounded.
void WritePixel(BYTE* row, LONG x, int bits, DWORD p) {
    switch (bits) {
    case 1:
        // Any non-zero colour bit sets the monochrome bit; the top byte is ignored here.
        if (p & 0x00FFFFFF) row[x >> 3] = BYTE(row[x >> 3] | (0x80 >> (x & 7)));
        else row[x >> 3] = BYTE(row[x >> 3] & ~(0x80 >> (x & 7)));
        break;
    case 16: {
        // Keeps the top 5, 6 and 5 bits of red, green and blue, and stores them low byte first.
        WORD v = WORD(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
        row[2 * x] = BYTE(v);
        row[2 * x + 1] = BYTE(v >> 8);
        break;
    }
    case 24:
        row[3 * x] = BYTE(p);
        row[3 * x + 1] = BYTE(p >> 8);
        row[3 * x + 2] = BYTE(p >> 16);
        break;
    default: std::memcpy(row + 4 * x, &p, 4); break;
    }
}

// Zero sizes pass here; each caller handles them itself. Negative sizes and those above kMaxPixels
// set different error codes.
bool CheckSize(LONG width, LONG height) {
    if (width < 0 || height < 0) return SetLastError(ERROR_INVALID_PARAMETER), false;
    if (static_cast<long long>(width) * height > kMaxPixels) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), false;
    return true;
}

// The new bitmap owns a freshly allocated surface. A bottom-up orientation is passed only for DIB
// sections.
HBITMAP NewBitmap(LONG width, LONG height, int bits, bool bottomUp = false) {
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->pixels = std::make_shared<Surface>(width, height, bottomUp);
    bitmap->bitsPixel = bits;
    Bitmap* raw = bitmap.get();
    HBITMAP h = static_cast<HBITMAP>(Register(std::move(bitmap)));
    (void)raw;
    return h;
}

}  // namespace

// Unpacks API-format bits (rows word-aligned, top row first) into a bitmap.
void StoreBitmapBits(Bitmap& b, const BYTE* bits, size_t size) {
    // DIB sections are unpacked as 32 bpp whatever bitsPixel holds.
    Surface& s = *b.pixels;
    LONG stride = RowBytes(s.Width(), b.dibSection ? 32 : b.bitsPixel);
    int bpp = b.dibSection ? 32 : b.bitsPixel;
    // Stops at the first row that does not lie wholly within size bytes. Rows after it keep their
    // previous pixels.
    for (LONG y = 0; y < s.Height() && size_t(y + 1) * size_t(stride) <= size; ++y) {
        const BYTE* row = bits + size_t(y) * size_t(stride);
        DWORD* out = s.Row(y);
        for (LONG x = 0; x < s.Width(); ++x) out[x] = ReadPixel(row, x, bpp);
    }
}

}  // namespace pf::gdi

using namespace pf::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    GdiGuard lock(GdiLock());
    if (!CheckSize(width, height)) return nullptr;
    // The size check runs first, so a negative or oversized request reports its own error even if
    // the depth is also unsupported.
    if (planes != 1 || !SupportedDepth(bitsPerPixel)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // A zero width or height returns the shared default bitmap after validation, and any bits
    // passed in are ignored.
    if (width == 0 || height == 0) return DefaultBitmap();  // Windows hands out its 1x1 monochrome bitmap
    HBITMAP h = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
    // Without bits, the new surface is left as constructed.
    if (h && bits)
        StoreBitmapBits(*BitmapOf(h), static_cast<const BYTE*>(bits),
                        size_t(((width * int(bitsPerPixel) + 15) / 16) * 2) * size_t(height));
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    // The null check needs no lock, so it comes before taking one.
    if (!bm) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiGuard lock(GdiLock());
    if (!CheckSize(bm->bmWidth, bm->bmHeight)) return nullptr;
    if (bm->bmPlanes != 1 || !SupportedDepth(bm->bmBitsPixel)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    if (bm->bmWidth == 0 || bm->bmHeight == 0) return DefaultBitmap();
    HBITMAP h = NewBitmap(bm->bmWidth, bm->bmHeight, bm->bmBitsPixel);
    if (h && bm->bmBits) {
        // The caller's rows are bmWidthBytes apart; repack them word-aligned.
        LONG stride = ((bm->bmWidth * bm->bmBitsPixel + 15) / 16) * 2;
        // When the caller's rows are narrower than a packed row, the bitmap is returned without
        // any of its bits stored.
        if (bm->bmWidthBytes < stride) return h;
        // Each row copies only its first stride bytes, so any padding the caller has beyond that
        // is dropped.
        std::vector<BYTE> packed(size_t(stride) * size_t(bm->bmHeight));
        for (LONG y = 0; y < bm->bmHeight; ++y)
            std::memcpy(packed.data() + size_t(y) * stride, static_cast<const BYTE*>(bm->bmBits) + size_t(y) * bm->bmWidthBytes,
                        size_t(stride));
        StoreBitmapBits(*BitmapOf(h), packed.data(), packed.size());
    }
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), nullptr;
    if (!CheckSize(width, height)) return nullptr;
    if (width == 0 || height == 0) return DefaultBitmap();
    // A bitmap compatible with a window or screen DC takes the display depth. One for a memory DC
    // takes the depth of the bitmap selected in it, and DIB sections count as 32.
    int bits = DisplayBitsPerPixel();
    if (dc->memory) {
        Bitmap* selected = BitmapOf(dc->a.bitmap);
        if (selected) bits = selected->dibSection ? 32 : selected->bitsPixel;
    }
    return NewBitmap(width, height, bits);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD offset) {
    GdiGuard lock(GdiLock());
    // Cleared first, so every failure leaves the caller's pointer null.
    if (bits) *bits = nullptr;
    if (!bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // The layer's DIB sections are 32-bit, the layout of its surfaces, so the bits are the pixels.
    if (h.biBitCount != 32 || h.biPlanes != 1 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) ||
        section)
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    LONG width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // CheckSize's own error code is overwritten here, so any failure reports an invalid parameter.
    if (width <= 0 || height <= 0 || !CheckSize(width, height)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // A positive biHeight marks a bottom-up DIB and a negative one a top-down DIB; both give a
    // surface |biHeight| rows high.
    HBITMAP hbm = NewBitmap(width, height, 32, h.biHeight > 0);
    if (!hbm) return nullptr;
    Bitmap* b = BitmapOf(hbm);
    b->dibSection = true;
    b->dibHeader = h;
    // The stored header is a plain BITMAPINFOHEADER, even when the caller passed a larger header.
    b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    // For example, 10 x -20 gives 10 * 20 * 4 = 800 bytes.
    b->dibHeader.biSizeImage = DWORD(width) * DWORD(height) * 4;
    if (bits) *bits = b->pixels->Bits();
    return hbm;
}

LONG GetBitmapBits(HBITMAP hbm, LONG size, LPVOID bits) {
    GdiGuard lock(GdiLock());
    Bitmap* b = BitmapOf(hbm);
    if (!b) return SetInvalidHandle(), 0;
    const Surface& s = *b->pixels;
    int bpp = b->dibSection ? 32 : b->bitsPixel;
    LONG stride = RowBytes(s.Width(), bpp);
    LONG total = stride * s.Height();
    // With no buffer, returns the size that a full copy needs.
    if (!bits) return total;
    if (size <= 0) return 0;
    // Only whole rows are written. For a 10 x 4 bitmap at 24 bpp (stride 30, total 120), size 100
    // gives 3 rows and returns 90.
    LONG rows = std::min<LONG>(s.Height(), size / stride);
    BYTE* out = static_cast<BYTE*>(bits);
    // Zeroes the part of the buffer a full copy would cover first, so row padding, and bytes past
    // the last whole row, come out as 0.
    std::memset(out, 0, size_t(std::min(size, total)));
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < s.Width(); ++x) WritePixel(out + size_t(y) * stride, x, bpp, s.Row(y)[x]);
    return rows * stride;
}

LONG SetBitmapBits(HBITMAP hbm, DWORD size, const void* bits) {
    GdiGuard lock(GdiLock());
    Bitmap* b = BitmapOf(hbm);
    if (!b) return SetInvalidHandle(), 0;
    // Stock bitmaps are never written; this returns 0 without setting an error.
    if (!bits || b->stock) return 0;
    Surface& s = *b->pixels;
    LONG stride = RowBytes(s.Width(), b->dibSection ? 32 : b->bitsPixel);
    // The size is capped at 0x7FFFFFFF before the LONG conversion so that a huge DWORD cannot turn
    // negative. For example, 100 bytes at stride 30 stores 3 rows and returns 90.
    LONG rows = std::min<LONG>(s.Height(), LONG(std::min<DWORD>(size, 0x7FFFFFFF) / DWORD(stride)));
    StoreBitmapBits(*b, static_cast<const BYTE*>(bits), size_t(rows) * size_t(stride));
    return rows * stride;
}

BOOL GetBitmapDimensionEx(HBITMAP hbm, LPSIZE size) {
    GdiGuard lock(GdiLock());
    Bitmap* b = BitmapOf(hbm);
    if (!b) return SetInvalidHandle(), FALSE;
    // A null size pointer still succeeds.
    if (size) *size = b->dimension;
    return TRUE;
}
