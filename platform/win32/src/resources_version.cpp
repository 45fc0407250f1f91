// Version information: the VERSIONINFO resource read from a module's file, and VerQueryValue over
// its tree of blocks. Each block is DWORD-aligned: its length (children included), its value's
// length (characters for text, bytes for binary), its type (1 text, 0 binary), its key, then,
// DWORD-aligned, its value and its children.
#include <cstring>
#include <string>
#include <vector>

#include "ansi_code_page.h"
#include "resources_lookup.h"
#include "winbase.h"
#include "winver.h"

namespace {

constexpr WORD kVersionType = 16;
constexpr std::size_t kReadChunk = 64 * 1024;
// The root block's key "VS_VERSION_INFO" ends at byte 38; the two bytes of padding after it say
// whether the block has room for the 8-bit texts (GetFileVersionInfo's own mark).
constexpr std::size_t kAnsiRoomMark = 38;
constexpr WORD kAnsiRoom = 0x4146;

std::size_t AlignDword(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The whole file through the machine's files; false with the last error of the call that failed.
bool ReadWholeFile(LPCWSTR name, std::vector<BYTE>* bytes) {
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (;;) {
        std::size_t had = bytes->size();
        bytes->resize(had + kReadChunk);
        DWORD read = 0;
        if (!ReadFile(file, bytes->data() + had, DWORD(kReadChunk), &read, nullptr)) {
            ok = GetLastError() == ERROR_HANDLE_EOF;
            read = 0;
        }
        bytes->resize(had + read);
        if (read == 0) break;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) SetLastError(error);
    return ok;
}

// The version resource of a module file, copied out of it.
bool VersionResourceOfFile(LPCWSTR name, std::vector<BYTE>* resource) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<BYTE> file;
    if (!ReadWholeFile(name, &file)) return false;
    const BYTE* image;
    std::size_t size;
    if (!pf::ResourceImageOfModuleFile(file.data(), file.size(), &image, &size) || !pf::IsValidResourceImage(image, size)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    DWORD error = 0;
    const BYTE* found = pf::FindInImage(image, size, pf::ResourceName::Ordinal(kVersionType),
                                        pf::ResourceName::Ordinal(VS_VERSION_INFO), 0, &error);
    pf::ResourceRecord record;
    std::size_t next;
    if (!found || !pf::ReadResourceRecord(image, size, std::size_t(found - image), &record, &next)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    resource->assign(record.data, record.data + record.dataSize);
    return true;
}

struct Block {
    std::size_t start = 0, end = 0;  // inside the version resource
    WORD valueLength = 0;
    WORD type = 0;
    std::size_t keyOffset = 0, keyLength = 0;
    std::size_t value = 0, valueBytes = 0;
    std::size_t children = 0;
};

WORD WordAt(const BYTE* base, std::size_t offset) {
    WORD w;
    std::memcpy(&w, base + offset, 2);
    return w;
}

// Reads the block at `start`, which must lie inside [start, limit).
bool ReadBlock(const BYTE* base, std::size_t start, std::size_t limit, Block* block) {
    if (start > limit || limit - start < 6) return false;
    Block b;
    b.start = start;
    WORD length = WordAt(base, start);
    if (length < 6 || length > limit - start) return false;
    b.end = start + length;
    b.valueLength = WordAt(base, start + 2);
    b.type = WordAt(base, start + 4);
    b.keyOffset = start + 6;
    std::size_t p = b.keyOffset;
    for (;; p += 2) {
        if (b.end - p < 2) return false;
        if (WordAt(base, p) == 0) break;
    }
    b.keyLength = (p - b.keyOffset) / 2;
    b.value = AlignDword(p + 2);
    b.valueBytes = b.type == 1 ? std::size_t(b.valueLength) * 2 : b.valueLength;
    if (b.value > b.end || b.valueBytes > b.end - b.value) {
        // A block without a value may end right after its key.
        if (b.valueLength != 0) return false;
        b.value = b.end;
    }
    b.children = AlignDword(b.value + b.valueBytes);
    if (b.children > b.end) b.children = b.end;
    *block = b;
    return true;
}

// Whether the block at `start` (with at least its key's bytes present) has the key `key` exactly.
bool KeyIs(const BYTE* base, std::size_t start, const std::u16string& key) {
    for (std::size_t i = 0; i <= key.size(); ++i)
        if (WordAt(base, start + 6 + 2 * i) != (i < key.size() ? key[i] : 0)) return false;
    return true;
}

// A root block long enough to have the padding after the standard key, and that key.
bool HasAnsiRoomMark(const BYTE* base) {
    return WordAt(base, 0) >= kAnsiRoomMark + 2 && KeyIs(base, 0, u"VS_VERSION_INFO");
}

bool KeyIs(const BYTE* base, const Block& block, const std::u16string& key) {
    if (block.keyLength != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        WCHAR a = WordAt(base, block.keyOffset + 2 * i), b = key[i];
        if (a >= u'a' && a <= u'z') a = WCHAR(a - 32);
        if (b >= u'a' && b <= u'z') b = WCHAR(b - 32);
        if (a != b) return false;
    }
    return true;
}

// Walks `path` ("\StringFileInfo\040904b0\CompanyName") from the root block.
bool FindBlock(const BYTE* base, const std::u16string& path, Block* found) {
    Block block;
    if (!ReadBlock(base, 0, WordAt(base, 0), &block)) return false;
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == u'\\') ++pos;
        if (pos == path.size()) break;
        std::size_t stop = path.find(u'\\', pos);
        std::u16string key = path.substr(pos, stop == std::u16string::npos ? std::u16string::npos : stop - pos);
        pos = stop == std::u16string::npos ? path.size() : stop;
        bool matched = false;
        for (std::size_t child = block.children; child < block.end;) {
            Block candidate;
            if (!ReadBlock(base, child, block.end, &candidate)) return false;
            if (KeyIs(base, candidate, key)) {
                block = candidate;
                matched = true;
                break;
            }
            child = AlignDword(candidate.end);
        }
        if (!matched) return false;
    }
    *found = block;
    return true;
}

bool Query(LPCVOID data, const std::u16string& path, Block* block, LPVOID* buffer, UINT* length) {
    if (!data || !buffer || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BYTE* base = static_cast<const BYTE*>(data);
    if (!FindBlock(base, path, block)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    *buffer = const_cast<BYTE*>(base + block->value);
    *length = block->valueLength;
    return true;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle) {
    if (handle) *handle = 0;
    std::vector<BYTE> resource;
    if (!VersionResourceOfFile(name, &resource)) return 0;
    // The resource, then as much room again for the 8-bit texts VerQueryValueA gives.
    return DWORD(AlignDword(resource.size()) * 2);
}

DWORD GetFileVersionInfoSizeA(LPCSTR name, LPDWORD handle) {
    std::u16string wide = pf::AnsiToWide(name ? name : "");
    return GetFileVersionInfoSizeW(name ? wide.c_str() : nullptr, handle);
}

BOOL GetFileVersionInfoW(LPCWSTR name, DWORD, DWORD length, LPVOID data) {
    std::vector<BYTE> resource;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!VersionResourceOfFile(name, &resource)) return FALSE;
    pf::CopyVersionResource(resource.data(), resource.size(), length, data);
    return TRUE;
}

void pf::CopyVersionResource(const BYTE* resource, std::size_t size, DWORD length, void* data) {
    std::size_t copied = size < length ? size : length;
    if (copied) std::memcpy(data, resource, copied);
    std::memset(static_cast<BYTE*>(data) + copied, 0, length - copied);
    BYTE* block = static_cast<BYTE*>(data);
    // A short buffer holds a shorter root block, so queries stay inside what was copied.
    if (copied >= 2 && WordAt(block, 0) > copied) {
        WORD root = WORD(copied);
        std::memcpy(block, &root, 2);
    } else if (copied < 2) {
        std::memset(block, 0, copied);
    }
    // The padding after the root's key marks the room for 8-bit texts behind a whole copy.
    if (copied < kAnsiRoomMark + 2 || !HasAnsiRoomMark(block)) return;
    WORD root = WordAt(block, 0);
    WORD mark = copied == size && length >= 2 * AlignDword(root) ? kAnsiRoom : 0;
    std::memcpy(block + kAnsiRoomMark, &mark, 2);
}

BOOL GetFileVersionInfoA(LPCSTR name, DWORD handle, DWORD length, LPVOID data) {
    std::u16string wide = pf::AnsiToWide(name ? name : "");
    return GetFileVersionInfoW(name ? wide.c_str() : nullptr, handle, length, data);
}

BOOL VerQueryValueW(LPCVOID data, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    Block block;
    return Query(data, subBlock ? std::u16string(subBlock) : std::u16string(), &block, buffer, length);
}

BOOL VerQueryValueA(LPCVOID data, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    Block block;
    if (!Query(data, pf::AnsiToWide(subBlock ? subBlock : ""), &block, buffer, length)) return FALSE;
    if (block.type != 1) return TRUE;
    // Text goes to the same place in the block's second half, in the code page; only a block that
    // GetFileVersionInfo copied whole into a buffer of GetFileVersionInfoSize's measure has one.
    const BYTE* base = static_cast<const BYTE*>(data);
    if (!HasAnsiRoomMark(base) || WordAt(base, kAnsiRoomMark) != kAnsiRoom) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    char* ansi = reinterpret_cast<char*>(const_cast<BYTE*>(base)) + AlignDword(WordAt(base, 0)) + block.value;
    for (std::size_t i = 0; i < block.valueLength; ++i) ansi[i] = pf::WideToAnsi(WordAt(base, block.value + 2 * i));
    *buffer = ansi;
    return TRUE;
}
