// Finding resource records in a module's image, shared by the resource calls.
#pragma once

#include "pf/resource_reader.h"
#include "resourceapi.h"

namespace pf {

// A type or name argument of the W calls: an ordinal (MAKEINTRESOURCE) or text that outlives the
// lookup.
ResourceName ResourceNameOf(LPCWSTR argument);

// The record of (type, name) in a valid image, chosen as FindResourceRecord chooses; null with the
// error FindResourceEx would set in `error`.
const BYTE* FindInImage(const BYTE* image, std::size_t size, const ResourceName& type, const ResourceName& name,
                        WORD exactLanguage, DWORD* error);

// The record of (type, name) in the language `exactLanguage`, or, with `exactLanguage` 0, in the
// first language of Windows' choice the resource has. Null with the last error set as
// FindResourceEx sets it.
HRSRC FindResourceRecord(HMODULE module, const ResourceName& type, const ResourceName& name, WORD exactLanguage);

// The record behind a handle FindResourceRecord gave for this module; false (ERROR_INVALID_HANDLE
// or ERROR_RESOURCE_DATA_NOT_FOUND) for any other handle.
bool RecordOf(HMODULE module, HRSRC handle, ResourceRecord* record);

// Finds (type, name) by Windows' language choice and gives its data; false with the last error set.
bool FindResourceData(HMODULE module, WORD type, LPCWSTR name, const BYTE** data, DWORD* size);

}  // namespace pf
