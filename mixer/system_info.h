// What the mixer control panel asks about the machine: Windows Vista, WOW64, file versions, the
// name of Windows, the DirectX version and the preferred wave devices. Every text is cut to the
// caller's buffer (counted in characters) and always terminated.
#pragma once

#include "windef.h"
#include "winreg.h"

// The version of a file as GetFileVersion fills it.
struct QV_FILE_VERSION {
    DWORD major;     // high word of the fixed file version's most significant double word
    DWORD minor;     // its low word
    DWORD build;     // high word of the least significant double word
    DWORD revision;  // its low word
};

class CQVSystemInfo {
public:
    virtual ~CQVSystemInfo() = default;

    // NT 6.x, whatever the minor version.
    static BOOL IsVista();
    // A 32-bit program on 64-bit Windows: the file-system redirection can be turned off (and is
    // turned on again at once).
    static BOOL IsWow64();
    // 1 with the record (at least 16 bytes) filled from path's version information, or the running
    // program's for a null path; 0 otherwise.
    static BOOL GetFileVersion(void* record, UINT size, LPCWSTR path);
    // "5.22.03.32" and 1, or "unknown" and 0; 0 untouched for a null text or a count below 10.
    static BOOL GetFileVersionString(LPWSTR text, UINT count, LPCWSTR path);
    static BOOL GetWindowsName(LPWSTR text, UINT count);
    static BOOL GetDirectXVersion(LPWSTR text, UINT count);
    // The Sound Mapper's playback and record devices, else wave device 0's names; either may be null.
    static BOOL GetWaveMapperDevices(LPWSTR playback, UINT playbackCount, LPWSTR record, UINT recordCount);
};

namespace qvtext {
// Copies at most count - 1 characters of source and terminates; nothing for a null or empty buffer.
void CopyBounded(LPWSTR target, UINT count, LPCWSTR source);
// A string value read with a byte limit of the buffer and always terminated; false when the value
// is missing, not a string or longer than the buffer.
bool ReadRegistryText(HKEY key, LPCWSTR name, LPWSTR text, UINT count);
// Up to `wanted` decimal numbers separated by dots, read as "%d.%d.%d.%d" reads them: the fields
// that are not there stay 0. Returns the number read.
int ScanDottedNumbers(LPCWSTR text, int* numbers, int wanted);
}  // namespace qvtext
