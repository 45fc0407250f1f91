// Resource lookup by type, name and language over a module's image.
#include "resources_lookup.h"

#include <climits>

#include "winbase.h"

namespace pf {

namespace {

// The last language tried, as LANGID 0x0409.
constexpr WORD kEnglishUnitedStates = 0x0409;

bool ValidImage(HMODULE module, const BYTE** image, std::size_t* size) {
    // A failure to get the image and an image that fails validation are both reported as
    // ERROR_RESOURCE_DATA_NOT_FOUND.
    if (ModuleResourceImage(module, image, size) && IsValidResourceImage(*image, *size)) return true;
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
}

}  // namespace

ResourceName ResourceNameOf(LPCWSTR argument) {
    // An ordinal argument carries its number in the pointer value itself.
    if (IS_INTRESOURCE(argument)) return ResourceName::Ordinal(WORD(reinterpret_cast<ULONG_PTR>(argument)));
    return ResourceName::FromText(argument);
}

const BYTE* FindInImage(const BYTE* image, std::size_t size, const ResourceName& type, const ResourceName& name,
                        WORD exactLanguage, DWORD* error) {
    // Windows' order of languages: its choice, that language's neutral entry, English; failing
    // all, the first language the resource has.
    WORD choice[3] = {exactLanguage, 0, 0};
    int choices = 1;
    if (exactLanguage == 0) {
        LANGID preferred = PreferredResourceLanguage();
        choice[0] = preferred;
        // The preferred language's neutral entry: for 0x0407, MAKELANGID(0x07, 0) is 0x0007.
        choice[1] = MAKELANGID(PRIMARYLANGID(preferred), 0);
        choice[2] = kEnglishUnitedStates;
        choices = 3;
    }
    bool typeSeen = false, nameSeen = false;
    const BYTE* first = nullptr;
    const BYTE* best = nullptr;
    int bestRank = INT_MAX;
    ForEachResource(image, size, [&](const ResourceRecord& record) {
        if (!record.type.Matches(type)) return true;
        typeSeen = true;
        if (!record.name.Matches(name)) return true;
        nameSeen = true;
        if (!first) first = record.header;
        // Only ranks better than the current best are tested, so a later record can only improve
        // the choice, and on equal rank the first record stays.
        for (int rank = 0; rank < choices && rank < bestRank; ++rank)
            if (record.language == choice[rank]) {
                best = record.header;
                bestRank = rank;
            }
        // Returning false ends the walk once the top choice is found; otherwise every record is
        // visited.
        return bestRank != 0;
    });
    // The first record of any language is used only when no language was asked for.
    if (!best && exactLanguage == 0) best = first;
    if (!best)
        *error = !typeSeen ? ERROR_RESOURCE_TYPE_NOT_FOUND
                 : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                             : ERROR_RESOURCE_LANG_NOT_FOUND;
    return best;
}

HRSRC FindResourceRecord(HMODULE module, const ResourceName& type, const ResourceName& name, WORD exactLanguage) {
    const BYTE* image;
    std::size_t size;
    if (!ValidImage(module, &image, &size)) return nullptr;
    DWORD error = 0;
    const BYTE* found = FindInImage(image, size, type, name, exactLanguage, &error);
    if (!found) SetLastError(error);
    // The handle is the record's header pointer, null when nothing matched.
    return reinterpret_cast<HRSRC>(const_cast<BYTE*>(found));
}

bool RecordOf(HMODULE module, HRSRC handle, ResourceRecord* record) {
    const BYTE* image;
    std::size_t size;
    if (!ValidImage(module, &image, &size)) return false;
    // A handle is accepted only when some record of this module's image has that very header, so a
    // handle from another module fails with ERROR_INVALID_HANDLE.
    const BYTE* wanted = reinterpret_cast<const BYTE*>(handle);
    bool found = false;
    ForEachResource(image, size, [&](const ResourceRecord& r) {
        if (r.header != wanted) return true;
        *record = r;
        found = true;
        return false;
    });
    if (!found) SetLastError(ERROR_INVALID_HANDLE);
    return found;
}

bool FindResourceData(HMODULE module, WORD type, LPCWSTR name, const BYTE** data, DWORD* size) {
    // The type is an ordinal, and language 0 applies the default language order.
    HRSRC found = FindResourceRecord(module, ResourceName::Ordinal(type), ResourceNameOf(name), 0);
    ResourceRecord record;
    if (!found || !RecordOf(module, found, &record)) return false;
    *data = record.data;
    *size = record.dataSize;
    return true;
}

}  // namespace pf
