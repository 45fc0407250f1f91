// Version information (the version part of "version.dll"): the VERSIONINFO resource of a module
// read from its file, and the values inside it. The constants a script uses are in "winres.h".
#pragma once

#include <cstddef>

#include "windef.h"
#include "winres.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The bytes a caller allocates for GetFileVersionInfo (the resource and room for the 8-bit texts
// VerQueryValueA gives). 0 with ERROR_FILE_NOT_FOUND (no such file), ERROR_BAD_FORMAT (not a
// module) or ERROR_RESOURCE_TYPE_NOT_FOUND (a module without version information). *lpdwHandle is 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" gives the VS_FIXEDFILEINFO; "\StringFileInfo\<language and code page>\<name>" a text value
// (length in characters, with the terminator); "\VarFileInfo\Translation" the language and code
// page pairs (length in bytes). FALSE for a path the block does not have. VerQueryValueA writes a
// text value in the machine's code page into the block's second half, which exists only in a block
// GetFileVersionInfo filled whole in GetFileVersionInfoSize's bytes (else FALSE with
// ERROR_INSUFFICIENT_BUFFER).
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

#ifdef UNICODE
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
#else
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
#endif

namespace pf {
// The compiled resources inside a module's file (its ".rsrc" section); false for a file that is
// not a module or carries none.
bool ResourceImageOfModuleFile(const BYTE* file, std::size_t size, const BYTE** image, std::size_t* imageSize);
// What GetFileVersionInfo puts in the caller's `length` bytes at `data` for a version resource:
// as much of it as fits (the root block shortened to match), the rest zero.
void CopyVersionResource(const BYTE* resource, std::size_t size, DWORD length, void* data);
}  // namespace pf
