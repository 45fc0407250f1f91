// FindResource, FindResourceEx, LoadResource, LockResource, SizeofResource and FreeResource.
#include <string>

#include "ansi_code_page.h"
#include "resources_lookup.h"
#include "winbase.h"

namespace {

// The A calls' names: ordinals pass as they are, text is held here while the lookup runs.
struct AnsiName {
    std::u16string text;
    LPCWSTR argument;
    explicit AnsiName(LPCSTR name)
        : argument(IS_INTRESOURCE(name) ? reinterpret_cast<LPCWSTR>(name) : nullptr) {
        if (!argument) {
            text = pf::AnsiToWide(name);
            argument = text.c_str();
        }
    }
};

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    if (!type || !name) {
        SetLastError(!type ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return pf::FindResourceRecord(module, pf::ResourceNameOf(type), pf::ResourceNameOf(name), language);
}

}  // namespace

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    return Find(module, type, name, language);
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return Find(module, type, name, 0); }

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    AnsiName wideType(type), wideName(name);
    return Find(module, wideType.argument, wideName.argument, language);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceExA(module, type, name, 0); }

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    pf::ResourceRecord record;
    if (!resource || !pf::RecordOf(module, resource, &record)) return nullptr;
    return const_cast<BYTE*>(record.data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    pf::ResourceRecord record;
    if (!resource || !pf::RecordOf(module, resource, &record)) return 0;
    return record.dataSize;
}

// Resources stay with their module; freeing one does nothing and reports FALSE, as on Win32.
BOOL FreeResource(HGLOBAL) { return FALSE; }
