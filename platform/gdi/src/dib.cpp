// Device-independent bitmaps: bits described by a BITMAPINFO (1, 4, 8, 16, 24 or 32 bits per
// pixel, bottom-up or top-down, rows DWORD-aligned) to and from bitmaps and DCs.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "gdi_types.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

// Describes the DIB's pixel layout after validation. height is always positive, and the row order
// is kept separately in topDown.
struct DibFormat {
    LONG width = 0;
    LONG height = 0;  // rows
    bool topDown = false;
    int bits = 0;
    // The bytes in one row, rounded up to a multiple of 4.
    size_t stride = 0;
    // Colours as 0x00RRGGBB. For 1, 4 and 8 bits this always holds exactly 2^bits entries, so any
    // index read from a row is in range.
    std::vector<DWORD> palette;  // pixels
    // Red, green and blue masks for 16 and 32 bits. They default to 5-5-5 for 16 bits, are
    // replaced by 8-8-8 for 32-bit BI_RGB, or are read after the header for BI_BITFIELDS.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
};

// Validates the header and derives the row layout, palette and masks. It returns nullopt for a
// null or short header, non-positive sizes, a plane count other than 1, an unsupported depth or an
// unsupported compression. The colour table or masks are read directly after biSize bytes of
// header.
std::optional<DibFormat> FormatOf(const BITMAPINFO* bmi) {
    if (!bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    DibFormat f;
    f.width = h.biWidth;
    // A negative biHeight means the rows are stored top-down. For example, -20 gives height 20
    // with topDown set.
    f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.topDown = h.biHeight < 0;
    f.bits = h.biBitCount;
    // The product is taken in 64 bits so it cannot overflow. The image is capped at 2^26 pixels.
    if (f.width <= 0 || f.height <= 0 || h.biPlanes != 1 || (long long)f.width * f.height > (1LL << 26))
        return std::nullopt;
    if (f.bits != 1 && f.bits != 4 && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return std::nullopt;
    // BI_BITFIELDS is accepted only for 16 and 32 bits. Everything else must be uncompressed.
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (f.bits == 16 || f.bits == 32)))
        return std::nullopt;
    // Each row is padded to whole DWORDs. For example, width 10 at 1 bit gives (10+31)/32*4 = 4
    // bytes, and width 3 at 24 bits gives (72+31)/32*4 = 12 bytes.
    f.stride = ((size_t(f.width) * size_t(f.bits) + 31) / 32) * 4;
    const BYTE* after = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
    if (f.bits <= 8) {
        // biClrUsed of 0 means a full table. Larger counts are capped at 2^bits, so at most that
        // many RGBQUADs are read.
        DWORD colours = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << f.bits) : 1u << f.bits;
        const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(after);
        for (DWORD i = 0; i < colours; ++i)
            f.palette.push_back(DWORD(q[i].rgbRed) << 16 | DWORD(q[i].rgbGreen) << 8 | q[i].rgbBlue);
        // A short table is padded with black so pixel indices past biClrUsed still resolve.
        f.palette.resize(size_t(1) << f.bits, 0);
    } else if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(f.masks, after, sizeof f.masks);
    } else if (f.bits == 32) {
        f.masks[0] = 0xFF0000;
        f.masks[1] = 0xFF00;
        f.masks[2] = 0xFF;
    }
    return f;
}

// The header and what follows it: the colour table or the three masks.
size_t InfoSize(const BITMAPINFOHEADER& h) {
    size_t size = h.biSize;
    // Must match what FormatOf reads. For example, a 4-bit header with biClrUsed 0 adds 16*4 = 64
    // bytes, and BI_BITFIELDS adds the three 4-byte masks.
    if (h.biBitCount <= 8) size += (h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount) * 4;
    else if (h.biCompression == BI_BITFIELDS) size += 12;
    return size;
}

// Scales the channel picked out by mask to 0..255. For example, mask 0x7C00 gives a shift of 10
// and a max of 31, so a field of 31 becomes 255 and 16 becomes 131. A zero mask gives 0.
DWORD FromMask(DWORD v, DWORD mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    DWORD max = mask >> shift;
    return ((v & mask) >> shift) * 255 / max;
}

DWORD ReadDibPixel(const DibFormat& f, const BYTE* row, LONG x) {
    switch (f.bits) {
    // The most significant bit is the leftmost pixel. For example, x = 10 reads byte 1, bit 5.
    case 1: return f.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    // An even x is the high nibble and an odd x is the low nibble.
    case 4: return f.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    case 8: return f.palette[row[x]];
    case 16: {
        // 16-bit pixels are stored low byte first.
        DWORD v = DWORD(row[2 * x] | row[2 * x + 1] << 8);
        return FromMask(v, f.masks[0]) << 16 | FromMask(v, f.masks[1]) << 8 | FromMask(v, f.masks[2]);
    }
    // Bytes are stored blue, green, red, which yields 0x00RRGGBB.
    case 24: return DWORD(row[3 * x]) | DWORD(row[3 * x + 1]) << 8 | DWORD(row[3 * x + 2]) << 16;
    default: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        // The plain 8-8-8 layout already matches the surface format, so it skips the per-channel
        // scaling.
        if (f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF) return v;
        return FromMask(v, f.masks[0]) << 16 | FromMask(v, f.masks[1]) << 8 | FromMask(v, f.masks[2]);
    }
    }
}

// Rows of the DIB top to bottom: `scan` counts from the DIB's first row in memory.
LONG SurfaceRowOf(const DibFormat& f, LONG scan, LONG surfaceHeight) {
    // For a bottom-up DIB of height 4, scan 0 lands on surface row 3.
    return f.topDown ? scan : surfaceHeight - 1 - scan;
}

}  // namespace

// Decodes a DIB into a new 32-bit surface (top row first).
std::shared_ptr<Surface> DecodeDib(const BITMAPINFO* bmi, const void* bits, size_t size) {
    std::optional<DibFormat> f = FormatOf(bmi);
    // The buffer must hold every row at full stride, padding included.
    if (!f || !bits || size < f->stride * size_t(f->height)) return nullptr;
    auto s = std::make_shared<Surface>(f->width, f->height);
    for (LONG scan = 0; scan < f->height; ++scan) {
        const BYTE* row = static_cast<const BYTE*>(bits) + size_t(scan) * f->stride;
        DWORD* out = s->Row(SurfaceRowOf(*f, scan, f->height));
        for (LONG x = 0; x < f->width; ++x) out[x] = ReadDibPixel(*f, row, x);
    }
    return s;
}

HBITMAP CreateBitmapFromDib(const BITMAPINFO* bmi, const void* bits, size_t size) {
    std::shared_ptr<Surface> pixels = DecodeDib(bmi, bits, size);
    if (!pixels) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // A black-and-white 1-bit DIB becomes a monochrome bitmap; every other one takes the display's
    // depth.
    auto b = std::make_unique<Bitmap>();
    // The colour test runs only for 1-bit DIBs. Both loops stop at the first pixel that is neither
    // black nor kWhitePixel, ignoring the top byte.
    bool mono = bmi->bmiHeader.biBitCount == 1;
    for (int y = 0; mono && y < pixels->Height(); ++y)
        for (int x = 0; mono && x < pixels->Width(); ++x) mono = (pixels->Row(y)[x] & 0xFFFFFF) == 0 || (pixels->Row(y)[x] & 0xFFFFFF) == kWhitePixel;
    b->pixels = pixels;
    b->bitsPixel = mono ? 1 : DisplayBitsPerPixel();
    return static_cast<HBITMAP>(Register(std::move(b)));
}

}  // namespace pf::gdi

using namespace pf::gdi;

// Writes lines scan lines, starting at scan start, into the bitmap. bits points at scan start, not
// at the DIB's first row. It returns the number of rows written, and rows that fall outside the
// bitmap are skipped without being counted. The HDC is not used.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
    GdiGuard lock(GdiLock());
    Bitmap* b = BitmapOf(hbm);
    if (!b) return SetInvalidHandle(), 0;
    std::optional<DibFormat> f = FormatOf(bmi);
    if (!f || !bits || usage != DIB_RGB_COLORS || b->stock) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    Surface& s = *b->pixels;
    LONG copied = 0;
    // The loop stops at the DIB's height even when lines asks for more.
    for (LONG i = 0; i < LONG(lines) && LONG(start) + i < f->height; ++i) {
        LONG scan = LONG(start) + i;
        // The row is placed using the DIB's own height, so a bottom-up DIB taller than the bitmap
        // loses its lowest rows through the bounds check below.
        LONG y = SurfaceRowOf(*f, scan, f->height);
        if (y < 0 || y >= s.Height()) continue;
        const BYTE* row = static_cast<const BYTE*>(bits) + size_t(i) * f->stride;
        DWORD* out = s.Row(y);
        for (LONG x = 0; x < std::min<LONG>(f->width, s.Width()); ++x) {
            DWORD p = ReadDibPixel(*f, row, x);
            if (b->mono()) {
                // A monochrome bitmap thresholds on the sum of the channels. For example,
                // (200,100,90) sums to 390, which is at least 384, so the pixel becomes white.
                int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                p = sum >= 3 * 128 ? kWhitePixel : 0;
            }
            out[x] = p;
        }
        ++copied;
    }
    return copied;
}

// Either reports the bitmap's format or copies rows out into a 1, 24 or 32-bit DIB. Rows are
// counted from the DIB's first row in memory, as in SetDIBits, and the return value is the number
// of rows filled.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
    GdiGuard lock(GdiLock());
    Bitmap* b = BitmapOf(hbm);
    if (!b || !DcOf(hdc)) return SetInvalidHandle(), 0;
    if (!bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return SetLastError(ERROR_INVALID_PARAMETER), 0;
    Surface& s = *b->pixels;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    // A null bits with biBitCount 0 fills in the header from the bitmap and returns 1.
    if (!bits && h.biBitCount == 0) {  // the caller asks for the bitmap's format
        h.biWidth = s.Width();
        h.biHeight = s.Height();
        h.biPlanes = 1;
        h.biBitCount = WORD(b->mono() ? 1 : 32);
        h.biCompression = BI_RGB;
        // For example, a monochrome bitmap 10 pixels wide and 5 high gives 4 bytes per row times 5
        // rows, which is 20.
        h.biSizeImage = DWORD(((s.Width() * h.biBitCount + 31) / 32) * 4 * s.Height());
        return 1;
    }
    // Only the layer's own formats are written: 1 bpp (black and white) and 24 or 32 bpp.
    if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    // The two-entry table is written before FormatOf reads it. Bit 0 is described as black and bit
    // 1 as white, which matches the bits set below.
    if (h.biBitCount == 1) {
        bmi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        (&bmi->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
    }
    std::optional<DibFormat> f = FormatOf(bmi);
    if (!f) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    LONG rows = std::min<LONG>(f->height, s.Height());
    if (!bits) {
        // A null bits with a format given reports the image size and returns the number of rows
        // that could be copied.
        h.biSizeImage = DWORD(f->stride * size_t(f->height));
        return rows;
    }
    LONG copied = 0;
    for (LONG i = 0; i < LONG(lines) && LONG(start) + i < rows; ++i) {
        LONG y = SurfaceRowOf(*f, LONG(start) + i, f->height);
        BYTE* row = static_cast<BYTE*>(bits) + size_t(i) * f->stride;
        // Each row is cleared first, so padding bytes and skipped rows come back as zero.
        std::memset(row, 0, f->stride);
        if (y < 0 || y >= s.Height()) continue;
        const DWORD* in = s.Row(y);
        for (LONG x = 0; x < std::min<LONG>(f->width, s.Width()); ++x) {
            DWORD p = in[x];
            if (f->bits == 1) {
                // Any pixel that is not pure black sets its bit.
                if (p & 0x00FFFFFF) row[x >> 3] = BYTE(row[x >> 3] | (0x80 >> (x & 7)));
            } else if (f->bits == 24) {
                row[3 * x] = BYTE(p);
                row[3 * x + 1] = BYTE(p >> 8);
                row[3 * x + 2] = BYTE(p >> 16);
            } else {
                // A 0x00RRGGBB DWORD stored little-endian is already blue, green, red, 0.
                std::memcpy(row + 4 * x, &p, 4);
            }
        }
        ++copied;
    }
    return copied;
}

// Makes a bitmap of the header's size and fills it from bits only when the CBM_INIT flag is set.
// Without a DC, the bitmap uses the display depth. The result of SetDIBits is ignored, so the
// bitmap is returned even if filling fails.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
    GdiGuard lock(GdiLock());
    if (!header) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HDC screen = hdc ? hdc : nullptr;
    HBITMAP hbm = screen ? CreateCompatibleBitmap(screen, header->biWidth, height)
                         : CreateBitmap(header->biWidth, height, 1, UINT(DisplayBitsPerPixel()), nullptr);
    if (hbm && (init & 4 /* CBM_INIT */) && bits && bmi) SetDIBits(hdc, hbm, 0, UINT(height), bits, bmi, usage);
    return hbm;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
    std::optional<DibFormat> f = FormatOf(bmi);
    if (!DcOf(hdc)) return SetInvalidHandle(), 0;
    if (!f || !bits || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    // The band of scan lines given is decoded whole, then copied as a blit.
    LONG bandLines = std::min<LONG>(LONG(lines), f->height - LONG(start));
    if (bandLines <= 0) return 0;
    std::vector<BYTE> info(InfoSize(bmi->bmiHeader));
    std::memcpy(info.data(), bmi, info.size());
    // The copied header describes only the band, with the same orientation, so DecodeDib reads
    // exactly bandLines rows from bits.
    reinterpret_cast<BITMAPINFO*>(info.data())->bmiHeader.biHeight = f->topDown ? -bandLines : bandLines;
    std::shared_ptr<Surface> pixels =
        DecodeDib(reinterpret_cast<BITMAPINFO*>(info.data()), bits, f->stride * size_t(bandLines));
    if (!pixels) return 0;
    // The band is decoded into a temporary 32-bit bitmap in a memory DC so that BitBlt can do the
    // clipping and mapping.
    HDC mem = CreateCompatibleDC(hdc);
    auto b = std::make_unique<Bitmap>();
    b->pixels = pixels;
    b->bitsPixel = 32;
    HBITMAP hbm = static_cast<HBITMAP>(Register(std::move(b)));
    if (!mem || !hbm) {
        if (mem) DeleteDC(mem);
        if (hbm) DeleteObject(hbm);
        return 0;
    }
    HGDIOBJ old = SelectObject(mem, hbm);
    // Source coordinates count from the DIB's lower-left corner for bottom-up bits.
    LONG bandTop = f->topDown ? LONG(start) : f->height - LONG(start) - bandLines;
    // ySrc is converted to top-first coordinates within the band. For a bottom-up DIB with height
    // 100, start 0, 10 band lines, ySrc 0 and height 10, bandTop is 90, so sy = (100-0-10)-90 = 0.
    LONG sy = f->topDown ? ySrc - bandTop : (f->height - ySrc - LONG(height)) - bandTop;
    BitBlt(hdc, xDest, yDest, int(width), int(height), mem, xSrc, sy, SRCCOPY);
    // The old bitmap is reselected before the temporary one is deleted, and the DC is deleted
    // last.
    SelectObject(mem, old);
    DeleteObject(hbm);
    DeleteDC(mem);
    return bandLines;
}

// Decodes the whole DIB into a temporary 32-bit bitmap and stretches the source rectangle onto the
// DC with rop. It returns the absolute source height rather than a row count.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
    std::optional<DibFormat> f = FormatOf(bmi);
    if (!DcOf(hdc)) return SetInvalidHandle(), 0;
    if (!f || !bits || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    std::shared_ptr<Surface> pixels = DecodeDib(bmi, bits, f->stride * size_t(f->height));
    if (!pixels) return 0;
    HDC mem = CreateCompatibleDC(hdc);
    auto b = std::make_unique<Bitmap>();
    b->pixels = pixels;
    b->bitsPixel = 32;
    HBITMAP hbm = static_cast<HBITMAP>(Register(std::move(b)));
    if (!mem || !hbm) {
        if (mem) DeleteDC(mem);
        if (hbm) DeleteObject(hbm);
        return 0;
    }
    HGDIOBJ old = SelectObject(mem, hbm);
    // Source coordinates count from the lower-left corner of a bottom-up DIB.
    int sy = f->topDown ? ySrc : f->height - ySrc - srcHeight;
    // For example, a bottom-up DIB of height 50 with ySrc 10 and srcHeight 20 starts at top-first
    // row 20.
    StretchBlt(hdc, xDest, yDest, destWidth, destHeight, mem, xSrc, sy, srcWidth, srcHeight, rop);
    SelectObject(mem, old);
    DeleteObject(hbm);
    DeleteDC(mem);
    return srcHeight < 0 ? -srcHeight : srcHeight;
}
