// The shell's light-weight path helpers, as the system's programs use them. Paths are Windows
// paths ("\" or "/" between names); buffers given to the changing helpers hold MAX_PATH characters.
#pragma once

#include "ntdef.h"
#include "windef.h"

// The name after the last separator (or after "C:"), the path itself when it has none.
LPWSTR PathFindFileNameW(LPCWSTR pszPath);
LPSTR PathFindFileNameA(LPCSTR pszPath);
// Cuts the last name and its separator ("C:\a\b" to "C:\a", "C:\a" to "C:\"); TRUE when it cut.
BOOL PathRemoveFileSpecW(LPWSTR pszPath);
BOOL PathRemoveFileSpecA(LPSTR pszPath);
// Joins `pszMore` to the path with one "\" between them; FALSE (the path unchanged) when the result
// would not fit MAX_PATH characters.
BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
BOOL PathAppendA(LPSTR pszPath, LPCSTR pszMore);
// Whether a file or folder of that name exists on the drive.
BOOL PathFileExistsW(LPCWSTR pszPath);
BOOL PathFileExistsA(LPCSTR pszPath);

#ifdef UNICODE
#define PathFindFileName PathFindFileNameW
#define PathRemoveFileSpec PathRemoveFileSpecW
#define PathAppend PathAppendW
#define PathFileExists PathFileExistsW
#else
#define PathFindFileName PathFindFileNameA
#define PathRemoveFileSpec PathRemoveFileSpecA
#define PathAppend PathAppendA
#define PathFileExists PathFileExistsA
#endif
