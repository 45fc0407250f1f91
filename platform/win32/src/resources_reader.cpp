// The ".res" record reader: bounds first, then fields.
#include <cstring>

#include "pf/resource_reader.h"

namespace pf {

namespace {

constexpr std::size_t kFixedHeaderTail = 16;  // data version, memory flags, language, version, characteristics

template <typename T>
T ReadAt(const BYTE* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
std::size_t AlignDword(std::size_t offset) { return (offset + 3) & ~std::size_t(3); }

// Folds only ASCII a–z, so name matching ignores case just for those letters.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c; }

// Reads a type or name field at [pos, end); advances pos past it.
bool ReadName(const BYTE* base, std::size_t end, std::size_t* pos, ResourceName* name) {
    // Needs one WORD. 0xFFFF there means an ordinal, which takes 4 bytes in all.
    if (*pos + 2 > end) return false;
    if (ReadAt<WORD>(base + *pos) == 0xFFFF) {
        if (*pos + 4 > end) return false;
        *name = ResourceName::Ordinal(ReadAt<WORD>(base + *pos + 2));
        *pos += 4;
        return true;
    }
    // A text name points into the header rather than being copied. Its length counts UTF-16 units
    // without the terminator, and pos moves past the terminator, so "ABC" advances 8 bytes.
    name->isOrdinal = false;
    name->ordinal = 0;
    name->text = base + *pos;
    std::size_t length = 0;
    for (std::size_t p = *pos;; p += 2, ++length) {
        if (p + 2 > end) return false;  // no terminator inside the header
        if (ReadAt<WORD>(base + p) == 0) break;
    }
    name->length = length;
    *pos += (length + 1) * 2;
    return true;
}

}  // namespace

WCHAR ResourceName::At(std::size_t i) const { return WCHAR(ReadAt<WORD>(text + 2 * i)); }

// An ordinal matches only an ordinal of equal value. Texts match when they are equally long and
// equal after ASCII case folding.
bool ResourceName::Matches(const ResourceName& other) const {
    if (isOrdinal || other.isOrdinal) return isOrdinal == other.isOrdinal && ordinal == other.ordinal;
    if (length != other.length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (Upper(At(i)) != Upper(other.At(i))) return false;
    return true;
}

ResourceName ResourceName::Ordinal(WORD id) {
    ResourceName name;
    name.isOrdinal = true;
    name.ordinal = id;
    return name;
}

// '#' followed only by decimal digits up to 65535 becomes an ordinal. The loop stops once value
// exceeds 0xFFFF, so "#70000" and a bare "#" stay text names. The text is not copied.
ResourceName ResourceName::FromText(const WCHAR* text) {
    if (text[0] == u'#') {
        DWORD value = 0;
        const WCHAR* p = text + 1;
        for (; *p >= u'0' && *p <= u'9' && value <= 0xFFFF; ++p) value = value * 10 + DWORD(*p - u'0');
        if (*p == 0 && p != text + 1 && value <= 0xFFFF) return Ordinal(WORD(value));
    }
    ResourceName name;
    name.isOrdinal = false;
    name.text = reinterpret_cast<const BYTE*>(text);
    while (text[name.length]) ++name.length;
    return name;
}

// Offsets 0 and 4 hold the data size and header size. The header must be at least 32 bytes and a
// multiple of 4, and it must fit the image with its data after it.
bool ReadResourceRecord(const BYTE* image, std::size_t size, std::size_t offset, ResourceRecord* record,
                        std::size_t* next) {
    if (offset > size || size - offset < 8) return false;
    const BYTE* header = image + offset;
    DWORD dataSize = ReadAt<DWORD>(header);
    DWORD headerSize = ReadAt<DWORD>(header + 4);
    std::size_t room = size - offset;
    if (headerSize < 8 + 4 + 4 + kFixedHeaderTail || headerSize > room || dataSize > room - headerSize) return false;
    if (headerSize % 4 != 0) return false;

    ResourceRecord r;
    r.header = header;
    std::size_t pos = 8;
    if (!ReadName(header, headerSize, &pos, &r.type) || !ReadName(header, headerSize, &pos, &r.name)) return false;
    pos = AlignDword(pos);
    // Two ordinal names end at 16, which is already aligned, so such a header must be exactly 32
    // bytes; any extra bytes reject the record.
    if (pos + kFixedHeaderTail != headerSize) return false;
    r.dataVersion = ReadAt<DWORD>(header + pos);
    r.memoryFlags = ReadAt<WORD>(header + pos + 4);
    r.language = ReadAt<WORD>(header + pos + 6);
    r.version = ReadAt<DWORD>(header + pos + 8);
    r.characteristics = ReadAt<DWORD>(header + pos + 12);
    r.data = header + headerSize;
    r.dataSize = dataSize;
    *record = r;
    // The last record's padding may be missing from the image.
    std::size_t end = offset + headerSize + dataSize;
    *next = end == size ? size : AlignDword(end);
    // A record ending at 13 in a 14-byte image aligns to 16 and is clamped to 14.
    if (*next > size) *next = size;
    return true;
}

// Walks every record, so one malformed record anywhere rejects the whole image.
bool IsValidResourceImage(const BYTE* image, std::size_t size) {
    if (!image || size == 0) return false;
    ResourceRecord first;
    std::size_t offset = 0;
    if (!ReadResourceRecord(image, size, 0, &first, &offset)) return false;
    // The format opens with an empty record of type and name 0, which marks a 32-bit image.
    if (first.dataSize != 0 || !first.type.isOrdinal || first.type.ordinal != 0 || !first.name.isOrdinal ||
        first.name.ordinal != 0)
        return false;
    while (offset < size) {
        ResourceRecord record;
        if (!ReadResourceRecord(image, size, offset, &record, &offset)) return false;
    }
    return true;
}

// Validating first lets the reads below ignore their results. The opening empty record is skipped,
// and a visit returning false stops early but still returns true.
bool ForEachResource(const BYTE* image, std::size_t size, const std::function<bool(const ResourceRecord&)>& visit) {
    if (!IsValidResourceImage(image, size)) return false;
    ResourceRecord record;
    std::size_t offset = 0;
    ReadResourceRecord(image, size, 0, &record, &offset);
    while (offset < size) {
        ReadResourceRecord(image, size, offset, &record, &offset);
        if (!visit(record)) break;
    }
    return true;
}

}  // namespace pf
