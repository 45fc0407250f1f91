// Reading the standard compiled-resource (".res") format: a sequence of DWORD-aligned records,
// each a header (data size, header size, type, name, data version, memory flags, language,
// version, characteristics) followed by its data. Type and name are either an ordinal (0xFFFF
// followed by the number) or a zero-terminated UTF-16 name. The reader never copies: records point
// into the image, and every size is checked against the image before it is used.
#pragma once

#include <cstddef>
#include <functional>

#include "ntdef.h"

namespace pf {

// A resource type or name as a record holds it: an ordinal, or UTF-16 text inside the image
// (possibly unaligned, so it is read word by word).
struct ResourceName {
    bool isOrdinal = true;
    WORD ordinal = 0;
    const BYTE* text = nullptr;  // the name's first character
    std::size_t length = 0;      // in characters, without the terminator

    WCHAR At(std::size_t i) const;
    // Names compare as Windows compares them: ordinals by value, text without regard to ASCII case.
    bool Matches(const ResourceName& other) const;
    static ResourceName Ordinal(WORD id);
    // A name given as zero-terminated UTF-16 text ("#123" is the ordinal 123, as Windows reads it).
    static ResourceName FromText(const WCHAR* text);
};

struct ResourceRecord {
    const BYTE* header = nullptr;  // the record's first byte
    ResourceName type;
    ResourceName name;
    DWORD dataVersion = 0;
    WORD memoryFlags = 0;
    WORD language = 0;
    DWORD version = 0;
    DWORD characteristics = 0;
    const BYTE* data = nullptr;
    DWORD dataSize = 0;
};

// Reads the record at `offset` of the image; false when it does not fit or is malformed. `next` is
// the DWORD-aligned offset of the following record.
bool ReadResourceRecord(const BYTE* image, std::size_t size, std::size_t offset, ResourceRecord* record,
                        std::size_t* next);

// Checks the whole image: every record well formed, the first one the empty record the format
// begins with. An image that fails holds no resources at all (half an image is not trusted).
bool IsValidResourceImage(const BYTE* image, std::size_t size);

// Calls `visit` for each record of a valid image, the leading empty record left out, until it
// returns false. Returns false for an invalid image (and visits nothing).
bool ForEachResource(const BYTE* image, std::size_t size, const std::function<bool(const ResourceRecord&)>& visit);

}  // namespace pf
