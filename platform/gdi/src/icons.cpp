// Icons and cursors: their images, DrawIconEx and the system's stock icons.
#include <cstring>
#include <map>

#include "blit.h"
#include "gdi_types.h"
#include "pf/gdi_control.h"
#include "winbase.h"
#include "winuser_paint.h"

namespace pf::gdi {
// Decodes a DIB into a 32-bit surface; a null result is treated as an invalid image.
std::shared_ptr<Surface> DecodeDib(const BITMAPINFO* bmi, const void* bits, size_t size);

namespace {

// An icon or cursor as stored behind its handle: a mask plus either a colour image or a monochrome
// XOR image, always both of width by height.
struct Icon {
    bool isIcon = true;
    POINT hotspot{0, 0};
    int width = 0;
    int height = 0;
    std::shared_ptr<Surface> mask;   // width x height, white where the destination shows through
    std::shared_ptr<Surface> colour; // null for a monochrome icon: its XOR image is in xorMono
    std::shared_ptr<Surface> xorMono;
    bool alpha = false;              // the colour image carries alpha
    // Stock icons stay in the table for good; DestroyIcon leaves them and LiveIcons does not count
    // them.
    bool stock = false;
};

struct IconTable {
    std::map<HICON, Icon> icons;
    ULONG_PTR next = 1;
};

IconTable& Icons() {
    // The table is allocated once and never freed, so it remains usable while other statics are
    // destroyed.
    static IconTable* table = new IconTable;
    return *table;
}

HICON Enter(Icon icon) {
    IconTable& t = Icons();
    // Handles step by 16 from 0x30000010 and are never reused, since next only grows; a destroyed
    // handle stays unknown to Find.
    HICON h = reinterpret_cast<HICON>(0x30000000 + (t.next++ << 4));
    t.icons.emplace(h, std::move(icon));
    return h;
}

// The pointer stays valid until that handle is erased, as std::map does not move its elements.
Icon* Find(HICON h) {
    auto it = Icons().icons.find(h);
    return it == Icons().icons.end() ? nullptr : &it->second;
}

// A deep copy, so the icon keeps its pixels when the caller's bitmap later changes or is deleted;
// a null surface stays null.
std::shared_ptr<Surface> Copy(const std::shared_ptr<Surface>& s) { return s ? std::make_shared<Surface>(*s) : nullptr; }

// Any pixel with a non-zero top byte marks the image as carrying alpha.
bool HasAlpha(const Surface& s) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.Row(y)[x] >> 24) return true;
    return false;
}

// Returns a new registered bitmap holding a copy of the surface, which the caller then owns.
HBITMAP BitmapOfSurface(const Surface& s, bool mono) {
    auto b = std::make_unique<Bitmap>();
    b->pixels = std::make_shared<Surface>(s);
    b->bitsPixel = mono ? 1 : 32;
    return static_cast<HBITMAP>(Register(std::move(b)));
}

// The layer's drawings of the system icons on a 32 x 32 image.
Icon StockIcon(WORD id) {
    Icon icon;
    icon.width = icon.height = 32;
    icon.mask = std::make_shared<Surface>(32, 32);
    icon.colour = std::make_shared<Surface>(32, 32);
    icon.stock = true;
    // Ids 32512 and 32517 get a rectangle with a dark caption bar across its top rows; the others
    // get a disc.
    Region shape = id == 32512 || id == 32517 ? Region::FromRect(RECT{2, 4, 30, 28}) : Region::Ellipse(RECT{1, 1, 31, 31});
    DWORD fill = id == 32513 ? 0xD42020 : id == 32515 ? 0xF0C800 : id == 32512 || id == 32517 ? 0xFFFFFF : 0x2060D0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A pixel inside the shape but outside the shape shrunk by one pixel forms a one-pixel
            // black outline.
            bool in = shape.Contains(x, y), edge = in && !shape.Eroded(1, 1).Contains(x, y);
            icon.mask->Row(y)[x] = in ? 0 : kWhitePixel;
            DWORD p = !in ? 0 : edge ? 0x000000 : fill;
            if ((id == 32512 || id == 32517) && in && !edge && y < 9) p = 0x0A246A;  // a caption bar
            icon.colour->Row(y)[x] = p;
        }
    return icon;
}

// One icon pixel over one destination pixel.
DWORD Compose(const Icon& icon, UINT flags, DWORD d, int ix, int iy) {
    // A mask pixel that is not black lets the destination show through.
    bool keep = icon.mask->Row(iy)[ix] & 0xFFFFFF;
    DWORD image = icon.colour ? icon.colour->Row(iy)[ix] : (icon.xorMono->Row(iy)[ix] & 0xFFFFFF);
    // The alpha blend is used only when both DI_MASK and DI_IMAGE are set, and it ignores the
    // mask. Per channel it rounds: alpha 128 with image 255 over a destination of 0 gives (255 ×
    // 128 + 127) / 255 = 128.
    if (icon.alpha && (flags & DI_NORMAL) == DI_NORMAL) {
        DWORD a = image >> 24, out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((image >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a) + 127) / 255) << shift;
        return out;
    }
    if (flags & DI_MASK) d = keep ? d : 0;
    // With the mask the image is XORed onto the masked destination, as Windows composes icons;
    // without it the image replaces the destination.
    if (flags & DI_IMAGE) d = (flags & DI_MASK) ? (d ^ (image & 0xFFFFFF)) : (image & 0xFFFFFF);
    return d;
}

}  // namespace

HICON SystemIcon(WORD id) {
    // Ids outside 32512 to 32517 have no drawing here; each valid id is built on first request,
    // and later calls return the same handle.
    if (id < 32512 || id > 32517) return nullptr;
    GdiGuard lock(GdiLock());
    static std::map<WORD, HICON> stock;
    HICON& h = stock[id];
    if (!h) h = Enter(StockIcon(id));
    return h;
}

ULONG LiveIcons() {
    GdiGuard lock(GdiLock());
    ULONG n = 0;
    for (auto& [h, icon] : Icons().icons) n += icon.stock ? 0 : 1;
    return n;
}

}  // namespace pf::gdi

using namespace pf::gdi;

HICON CreateIconIndirect(PICONINFO info) {
    GdiGuard lock(GdiLock());
    if (!info) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    Bitmap* mask = BitmapOf(info->hbmMask);
    Bitmap* colour = BitmapOf(info->hbmColor);
    if (!mask || (info->hbmColor && !colour)) return SetInvalidHandle(), nullptr;
    Icon icon;
    icon.isIcon = info->fIcon != 0;
    icon.hotspot = POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
    icon.width = mask->pixels->Width();
    // The colour image and mask are trimmed to the dimensions both bitmaps share, but the mask is
    // copied whole.
    if (colour) {
        icon.height = std::min(mask->pixels->Height(), colour->pixels->Height());
        icon.width = std::min(icon.width, colour->pixels->Width());
        icon.colour = Copy(colour->pixels);
        icon.alpha = HasAlpha(*icon.colour);
        icon.mask = Copy(mask->pixels);
    } else {
        // AND above XOR.
        icon.height = mask->pixels->Height() / 2;
        if (icon.height == 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
        icon.mask = std::make_shared<Surface>(icon.width, icon.height);
        icon.xorMono = std::make_shared<Surface>(icon.width, icon.height);
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                icon.mask->Row(y)[x] = mask->pixels->Row(y)[x];
                icon.xorMono->Row(y)[x] = mask->pixels->Row(y + icon.height)[x];
            }
    }
    if (icon.width <= 0 || icon.height <= 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return Enter(std::move(icon));
}

HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL fIcon, DWORD, int, int, UINT) {
    GdiGuard lock(GdiLock());
    if (!bits) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    POINT hotspot{0, 0};
    if (!fIcon) {  // a cursor starts with its hotspot
        if (size < 4) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
        // The hotspot is two little-endian 16-bit values ahead of the bitmap header.
        hotspot = POINT{bits[0] | bits[1] << 8, bits[2] | bits[3] << 8};
        bits += 4;
        size -= 4;
    }
    if (size < sizeof(BITMAPINFOHEADER)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, bits, sizeof h);
    // biHeight counts the XOR and AND images together, so at least two rows are needed and half of
    // it is the icon's height.
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight <= 1 || h.biWidth > 1024 || h.biHeight > 2048)
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    LONG width = h.biWidth, height = h.biHeight / 2;
    // Images of 8 bits or fewer have a palette of 4-byte entries: biClrUsed of them, or 2 to the
    // bit count when that is zero.
    size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
    size_t infoSize = h.biSize + colours * 4;
    size_t xorStride = ((size_t(width) * h.biBitCount + 31) / 32) * 4, andStride = ((size_t(width) + 31) / 32) * 4;
    // Rows are padded to 32 bits. For 32 × 32 at 4 bits: palette 16 entries so infoSize 40 + 64 =
    // 104, xorStride 16, andStride 4, needing 104 + 512 + 128 = 744 bytes.
    if (infoSize + xorStride * height + andStride * height > size) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    std::vector<BYTE> info(infoSize);
    std::memcpy(info.data(), bits, infoSize);
    // The copied header gets the halved height so the decoder reads only the XOR image.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biHeight = height;
    std::shared_ptr<Surface> colour = DecodeDib(reinterpret_cast<BITMAPINFO*>(info.data()), bits + infoSize, xorStride * height);
    if (!colour) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    Icon icon;
    icon.isIcon = fIcon != 0;
    icon.hotspot = hotspot;
    icon.width = width;
    icon.height = height;
    icon.colour = colour;
    icon.alpha = h.biBitCount == 32 && HasAlpha(*colour);
    icon.mask = std::make_shared<Surface>(width, height);
    const BYTE* andBits = bits + infoSize + xorStride * height;
    // The AND mask is stored bottom-up with the leftmost pixel in each byte's top bit; a set bit
    // becomes white, where the destination shows through.
    for (LONG scan = 0; scan < height; ++scan)  // bottom-up rows
        for (LONG x = 0; x < width; ++x)
            icon.mask->Row(height - 1 - scan)[x] = (andBits[size_t(scan) * andStride + (x >> 3)] >> (7 - (x & 7))) & 1 ? kWhitePixel : 0;
    return Enter(std::move(icon));
}

HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL fIcon, DWORD version) {
    // The extra arguments of CreateIconFromResourceEx are ignored there, so passing zeros changes
    // nothing.
    return CreateIconFromResourceEx(bits, size, fIcon, version, 0, 0, 0);
}

BOOL GetIconInfo(HICON h, PICONINFO info) {
    GdiGuard lock(GdiLock());
    Icon* icon = Find(h);
    if (!icon) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    info->fIcon = icon->isIcon;
    // Icons report their centre as hotspot; only cursors report the stored one.
    info->xHotspot = icon->isIcon ? DWORD(icon->width / 2) : DWORD(icon->hotspot.x);
    info->yHotspot = icon->isIcon ? DWORD(icon->height / 2) : DWORD(icon->hotspot.y);
    // Both branches hand out new bitmaps that the caller owns; a monochrome icon's mask and XOR
    // images are joined again into one double-height mask.
    if (icon->colour) {
        info->hbmMask = BitmapOfSurface(*icon->mask, true);
        info->hbmColor = BitmapOfSurface(*icon->colour, false);
    } else {
        Surface both(icon->width, icon->height * 2);
        for (int y = 0; y < icon->height; ++y)
            for (int x = 0; x < icon->width; ++x) {
                both.Row(y)[x] = icon->mask->Row(y)[x];
                both.Row(y + icon->height)[x] = icon->xorMono->Row(y)[x];
            }
        info->hbmMask = BitmapOfSurface(both, true);
        info->hbmColor = nullptr;
    }
    return TRUE;
}

BOOL DestroyIcon(HICON h) {
    GdiGuard lock(GdiLock());
    Icon* icon = Find(h);
    if (!icon) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    // A stock handle is kept but the call still succeeds.
    if (!icon->stock) Icons().icons.erase(h);
    return TRUE;
}

HICON CopyIcon(HICON h) {
    GdiGuard lock(GdiLock());
    Icon* icon = Find(h);
    if (!icon) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
    // The copy shares the original's surfaces through the shared pointers; clearing stock lets it
    // be destroyed and counted.
    Icon copy = *icon;
    copy.stock = false;
    return Enter(std::move(copy));
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON h, int cx, int cy, UINT, HBRUSH, UINT flags) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    Icon* icon = Find(h);
    if (!dc || !icon) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    if (cx < 0 || cy < 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // A zero size means 32 with DI_DEFAULTSIZE, else the icon's own size.
    if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? 32 : icon->width;
    if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? 32 : icon->height;
    // Flags with neither DI_MASK nor DI_IMAGE set are drawn as DI_NORMAL.
    if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
    // The destination rectangle is mapped onto the whole icon, so a size other than the icon's
    // scales it; the source origin is then reset to the icon's top-left.
    BlitGeometry g = Geometry(*dc, x, y, cx, cy, nullptr, 0, 0, icon->width, icon->height);
    g.srcX0 = 0;
    g.srcY0 = 0;
    // The blank surface only satisfies the blit walker; the lambda ignores the source pixel it
    // passes and reads the icon through Compose.
    Surface ignored(icon->width, icon->height);
    ForEachBlitPixel(*dc, g, ignored, [&](DWORD& d, DWORD, LONG px, LONG py) {
        DWORD out = Compose(*icon, flags, d & 0x00FFFFFF, g.SourceX(px), g.SourceY(py));
        // On a monochrome DC the composed colour is reduced to the target's black or white.
        d = dc->mono ? TargetPixel(*dc, ColorOf(out)) : out;
    });
    return TRUE;
}

// Always draws at 32 × 32, so icons of other sizes are scaled.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 32, 32, 0, nullptr, DI_NORMAL); }
