// LoadString: string tables are blocks of 16 counted UTF-16 strings (a WORD length, no
// terminator); block id/16 + 1 holds string id, at index id % 16; a length of 0 is a string the
// table does not have. The language is chosen per block, as Windows chooses it.
#include <cstring>

#include "ansi_code_page.h"
#include "pf/resource_data.h"
#include "resources_lookup.h"
#include "winbase.h"

namespace {

constexpr WORD kStringTable = 6;

// Finds string `id`: its first character inside the module and its length. False with
// ERROR_RESOURCE_NAME_NOT_FOUND (or the lookup's error) for a string the module does not have.
bool FindString(HINSTANCE module, UINT id, const BYTE** text, WORD* length) {
    const BYTE* block;
    DWORD size;
    WORD blockId = WORD((LOWORD(id) >> 4) + 1);
    if (!pf::FindResourceData(module, kStringTable, MAKEINTRESOURCEW(blockId), &block, &size)) return false;
    if (pf::FindStringInBlock(block, size, id & 15, text, length)) return true;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

WCHAR CharAt(const BYTE* text, std::size_t i) {
    WCHAR c;
    std::memcpy(&c, text + 2 * i, 2);
    return c;
}

}  // namespace

bool pf::FindStringInBlock(const BYTE* block, DWORD size, UINT index, const BYTE** text, WORD* length) {
    DWORD pos = 0;
    for (UINT i = 0; i < 16; ++i) {
        WORD count;
        if (size - pos < 2) return false;
        std::memcpy(&count, block + pos, 2);
        if (size - pos - 2 < DWORD(count) * 2) return false;  // a length past the block's end
        if (i == index) {
            if (count == 0) return false;
            *text = block + pos + 2;
            *length = count;
            return true;
        }
        pos += 2 + DWORD(count) * 2;
    }
    return false;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BYTE* text = nullptr;
    WORD length = 0;
    bool found = FindString(module, id, &text, &length);
    if (bufferMax == 0) {
        // The caller gets the string where the module holds it (never terminated).
        if (!found) return 0;
        const WCHAR* inModule = reinterpret_cast<const WCHAR*>(text);
        std::memcpy(buffer, &inModule, sizeof inModule);
        return length;
    }
    int copied = found ? (length < bufferMax - 1 ? length : bufferMax - 1) : 0;
    for (int i = 0; i < copied; ++i) buffer[i] = CharAt(text, i);
    buffer[copied] = 0;
    return copied;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BYTE* text = nullptr;
    WORD length = 0;
    bool found = FindString(module, id, &text, &length);
    int copied = found ? (length < bufferMax - 1 ? length : bufferMax - 1) : 0;
    for (int i = 0; i < copied; ++i) buffer[i] = pf::WideToAnsi(CharAt(text, i));
    buffer[copied] = 0;
    return copied;
}
