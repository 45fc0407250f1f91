// Bitmaps, icons and cursors as their resources hold them.
#include <cstdint>
#include <cstdlib>

#include "byte_cursor.h"
#include "pf/resource_data.h"
#include "resources_lookup.h"
#include "winbase.h"

namespace pf {

namespace {

// The resource type ordinals RT_CURSOR, RT_BITMAP, RT_ICON, RT_GROUP_CURSOR and RT_GROUP_ICON.
constexpr WORD kCursor = 1, kBitmap = 2, kIcon = 3, kGroupCursor = 12, kGroupIcon = 14;
// The BI_RGB, BI_RLE8, BI_RLE4 and BI_BITFIELDS compression values.
constexpr DWORD kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
// Used for a requested width or height of 0.
constexpr int kStandardIconSize = 32;

// Sets ERROR_INVALID_DATA and returns false so that it can end an expression such as "||
// Invalid()".
bool Invalid() {
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

// Reads a DIB's header and colour table, and, unless the caller sizes the pixels itself (icon
// images, whose height covers the mask too), checks that its pixels fit.
bool ParseDib(const BYTE* data, DWORD size, BitmapData* bitmap, bool sizePixels) {
    ByteCursor in(data, size);
    // Only headerSize >= 40 is required, so larger headers are accepted and the colour table is
    // found at headerSize.
    DWORD headerSize = in.Dword();
    BitmapData b;
    b.width = in.Read<LONG>();
    b.height = in.Read<LONG>();
    WORD planes = in.Word();
    b.bitCount = in.Word();
    b.compression = in.Dword();
    DWORD imageSize = in.Dword();
    in.Skip(8);  // resolution
    DWORD used = in.Dword();
    // Width must be 1 to 0x8000; height may be negative (rows top-down) but not zero and at most
    // 0x10000 either way.
    if (!in.Ok() || headerSize < 40 || headerSize > size || planes != 1 || b.width <= 0 || b.width > 0x8000 ||
        b.height == 0 || std::labs(long(b.height)) > 0x10000)
        return false;
    switch (b.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    if (b.bitCount <= 8) {
        // A used count of 0 means the full table, so 8 bits gives 256 entries, and a larger count
        // fails.
        DWORD most = DWORD(1) << b.bitCount;
        b.colourCount = used == 0 ? most : used;
        if (b.colourCount > most) return false;
    } else {
        // Above 8 bits per pixel the table is optional and capped at 256 entries.
        b.colourCount = used;
        if (used > 256) return false;
    }
    DWORD tableBytes = b.colourCount * 4;
    if (b.compression == kBitfields) {
        if (b.bitCount != 16 && b.bitCount != 32) return false;
        // With a 40-byte header the three DWORD masks sit between the header and the colour table,
        // 12 bytes the table size must cover; larger headers hold them inside.
        if (headerSize == 40) tableBytes += 12;  // the masks follow a plain header
    } else if (b.compression == kRle8 || b.compression == kRle4) {
        // RLE8 needs 8 bits and RLE4 needs 4, and either must be stored bottom-up, with a positive
        // height.
        if (b.bitCount != (b.compression == kRle8 ? 8 : 4) || b.height < 0) return false;
    } else if (b.compression != kRgb) {
        return false;
    }
    // headerSize <= size was checked above, so this subtraction cannot wrap.
    if (tableBytes > size - headerSize) return false;
    b.info = data;
    b.infoSize = headerSize + tableBytes;
    b.colours = data + headerSize;
    b.bits = data + b.infoSize;
    DWORD available = size - b.infoSize;
    // Without sizing, every byte after the table goes to the caller, who splits it.
    if (!sizePixels) {
        b.bitsSize = available;
    } else if (b.compression == kRle8 || b.compression == kRle4) {
        // Compressed pixels cannot be sized from the dimensions, so the header's image size is
        // taken and must fit.
        if (imageSize == 0 || imageSize > available) return false;
        b.bitsSize = imageSize;
    } else {
        // Rows pad to whole DWORDs: width 10 at 24 bits is 240 bits, (240 + 31) / 32 * 4 = 32
        // bytes, so a height of 5 needs 160. The 64-bit arithmetic keeps the largest allowed width
        // and height from overflowing.
        std::uint64_t stride = (std::uint64_t(b.width) * b.bitCount + 31) / 32 * 4;
        std::uint64_t bytes = stride * std::uint64_t(std::labs(long(b.height)));
        if (bytes > available) return false;
        b.bitsSize = DWORD(bytes);
    }
    *bitmap = b;
    return true;
}

struct GroupEntry {
    int width, height;
    WORD bitCount;
    WORD id;
};

// The group directory entry nearest cx by cy, then with the most colours.
bool ChooseFromGroup(const BYTE* data, DWORD size, bool cursor, int cx, int cy, WORD* id) {
    ByteCursor in(data, size);
    in.Word();
    WORD type = in.Word();
    WORD count = in.Word();
    // The directory header's first WORD is reserved; its type must be 1 for icons or 2 for
    // cursors, and an empty group fails.
    if (!in.Ok() || type != (cursor ? 2 : 1) || count == 0) return false;
    if (cx == 0) cx = kStandardIconSize;
    if (cy == 0) cy = kStandardIconSize;
    bool chosen = false;
    GroupEntry best{};
    for (WORD i = 0; i < count; ++i) {
        GroupEntry e;
        if (cursor) {
            e.width = in.Word();
            // Cursor entries hold WORD sizes; icon entries hold byte sizes where 0 stands for 256,
            // then two skipped bytes and a skipped planes WORD.
            e.height = in.Word() / 2;  // a cursor entry gives the doubled DIB height
            in.Word();
        } else {
            e.width = in.Byte();
            e.height = in.Byte();
            in.Skip(2);
            in.Word();
            if (e.width == 0) e.width = 256;
            if (e.height == 0) e.height = 256;
        }
        e.bitCount = in.Word();
        // Skips the image's byte count; the id is the ordinal of the RT_ICON or RT_CURSOR resource
        // holding the image.
        in.Dword();
        e.id = in.Word();
        if (!in.Ok()) return false;
        // The distance adds the width and height differences. Asking for 32 by 32, entries of 16
        // by 16 and 48 by 48 both score 32, the one with more bits per pixel wins, and on equal
        // bits the earlier entry stays.
        int distance = std::abs(e.width - cx) + std::abs(e.height - cy);
        int bestDistance = std::abs(best.width - cx) + std::abs(best.height - cy);
        // On the first entry best is still zeroed, but !chosen takes it whatever bestDistance
        // says.
        if (!chosen || distance < bestDistance || (distance == bestDistance && e.bitCount > best.bitCount)) {
            best = e;
            chosen = true;
        }
    }
    *id = best.id;
    return true;
}

bool LoadFromGroup(HINSTANCE module, LPCWSTR name, bool cursor, int cx, int cy, IconImageData* image) {
    const BYTE* group;
    DWORD groupSize;
    if (!FindResourceData(module, cursor ? kGroupCursor : kGroupIcon, name, &group, &groupSize)) return false;
    WORD id;
    // A group that is found but malformed is reported as ERROR_INVALID_DATA, while a missing group
    // keeps the lookup's error.
    if (!ChooseFromGroup(group, groupSize, cursor, cx, cy, &id)) return Invalid();
    const BYTE* data;
    DWORD size;
    // The image is looked up by the chosen id, with the language again picked by the default
    // order.
    if (!FindResourceData(module, cursor ? kCursor : kIcon, MAKEINTRESOURCEW(id), &data, &size)) return false;
    if (!ParseIconImage(data, size, cursor, image)) return Invalid();
    image->resourceId = id;
    return true;
}

}  // namespace

bool ParseBitmapData(const BYTE* data, DWORD size, BitmapData* bitmap) {
    // A null pointer fails before parsing, and the pixels are sized and checked in full.
    return data && ParseDib(data, size, bitmap, true);
}

bool LoadBitmapData(HINSTANCE module, LPCWSTR name, BitmapData* bitmap) {
    const BYTE* data;
    DWORD size;
    if (!FindResourceData(module, kBitmap, name, &data, &size)) return false;
    return ParseBitmapData(data, size, bitmap) || Invalid();
}

bool ParseIconImage(const BYTE* data, DWORD size, bool cursor, IconImageData* image) {
    if (!data) return false;
    IconImageData result;
    if (cursor) {
        ByteCursor in(data, size);
        // A cursor image starts with its hotspot as two WORDs; they are removed so the rest parses
        // like an icon image. Ok() fails on fewer than 4 bytes, before size could wrap.
        result.hotspot.x = in.Word();
        result.hotspot.y = in.Word();
        if (!in.Ok()) return false;
        data += 4;
        size -= 4;
    }
    result.data = data;
    result.size = size;
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A PNG image is passed through whole, without a DIB to check.
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        result.png = true;
        *image = result;
        return true;
    }
    // The DIB's height covers the colour rows and the mask's; the colour part has half of them.
    ByteCursor header(data, size);
    // Skips headerSize and width to reach the height.
    header.Skip(8);
    LONG doubled = header.Read<LONG>();
    // The height must be positive and even to split into colour rows and mask rows.
    if (!header.Ok() || doubled <= 0 || doubled % 2 != 0) return false;
    // Only uncompressed images are taken, since the colour and mask sizes below come from the
    // dimensions.
    if (!ParseDib(data, size, &result.colour, false) || result.colour.compression != kRgb) return false;
    LONG height = doubled / 2;
    // The mask has 1 bit per pixel. For 32 by 32 at 32 bits, doubled is 64 and height 32, the
    // colour part is 128 * 32 = 4096 bytes and the mask 4 * 32 = 128, so 4224 bytes must follow
    // the header and table.
    std::uint64_t colourStride = (std::uint64_t(result.colour.width) * result.colour.bitCount + 31) / 32 * 4;
    std::uint64_t maskStride = (std::uint64_t(result.colour.width) + 31) / 32 * 4;
    std::uint64_t colourBytes = colourStride * std::uint64_t(height);
    std::uint64_t maskBytes = maskStride * std::uint64_t(height);
    // ParseDib already checked that infoSize fits within size, so this cannot wrap.
    std::uint64_t available = size - result.colour.infoSize;
    if (colourBytes + maskBytes > available) return false;
    // The returned colour bitmap carries the real image height, not the doubled one.
    result.colour.height = height;
    result.colour.bitsSize = DWORD(colourBytes);
    // The mask rows follow the colour rows directly.
    result.mask = result.colour.bits + colourBytes;
    result.maskSize = DWORD(maskBytes);
    *image = result;
    return true;
}

bool LoadIconData(HINSTANCE module, LPCWSTR name, int cx, int cy, IconImageData* image) {
    return LoadFromGroup(module, name, false, cx, cy, image);
}

bool LoadCursorData(HINSTANCE module, LPCWSTR name, int cx, int cy, IconImageData* image) {
    return LoadFromGroup(module, name, true, cx, cy, image);
}

}  // namespace pf
