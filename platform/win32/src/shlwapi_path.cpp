// The shell's path helpers (shlwapi.h), written once over both character widths.
#include <cstring>
#include <string>

#include "shlwapi.h"
#include "winbase.h"

namespace {

// Both backslash and forward slash count as separators.
template <class Char>
bool IsSeparator(Char c) {
    return c == Char('\\') || c == Char('/');
}

template <class Char>
std::size_t Length(const Char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Points just past the last separator or colon that is followed by a non-separator:
// "C:\\dir\\a.txt" gives "a.txt", while trailing separators are skipped, so "C:\\dir\\" gives
// "dir\\"; a null path gives null.
template <class Char>
Char* FindFileName(const Char* path) {
    if (!path) return nullptr;
    const Char* name = path;
    for (const Char* p = path; *p; ++p)
        if ((IsSeparator(*p) || *p == Char(':')) && p[1] && !IsSeparator(p[1])) name = p + 1;
    return const_cast<Char*>(name);
}

// The length of the root ("C:\", "\" or "C:") the path starts with.
template <class Char>
std::size_t RootLength(const Char* path) {
    if (path[0] && path[1] == Char(':')) return IsSeparator(path[2]) ? 3 : 2;
    return IsSeparator(path[0]) ? 1 : 0;
}

// Cuts at the last separator after the root, but never into the root itself: "C:\\a\\b" becomes
// "C:\\a", "C:\\a" becomes "C:\\", "abc" becomes "" and "C:\\" alone returns FALSE unchanged.
template <class Char>
BOOL RemoveFileSpec(Char* path) {
    if (!path || !*path) return FALSE;
    const std::size_t root = RootLength(path), n = Length(path);
    std::size_t cut = root;
    for (std::size_t i = root; i < n; ++i)
        if (IsSeparator(path[i])) cut = i;
    if (cut >= n) return FALSE;
    path[cut] = 0;
    return TRUE;
}

template <class Char>
BOOL Append(Char* path, const Char* more) {
    // Leading separators of `more` are dropped, and a backslash is added only when the path is
    // non-empty, does not already end in one and `more` has text left.
    if (!path || !more) return FALSE;
    while (IsSeparator(*more)) ++more;
    std::size_t n = Length(path);
    const bool separator = n > 0 && !IsSeparator(path[n - 1]) && *more;
    // Fails and leaves the path untouched when the result plus its terminator would not fit in
    // MAX_PATH.
    if (n + (separator ? 1 : 0) + Length(more) >= MAX_PATH) return FALSE;
    if (separator) path[n++] = Char('\\');
    for (; *more; ++more) path[n++] = *more;
    path[n] = 0;
    return TRUE;
}

}  // namespace

LPWSTR PathFindFileNameW(LPCWSTR path) { return FindFileName(path); }
LPSTR PathFindFileNameA(LPCSTR path) { return FindFileName(path); }
BOOL PathRemoveFileSpecW(LPWSTR path) { return RemoveFileSpec(path); }
BOOL PathRemoveFileSpecA(LPSTR path) { return RemoveFileSpec(path); }
BOOL PathAppendW(LPWSTR path, LPCWSTR more) { return Append(path, more); }
BOOL PathAppendA(LPSTR path, LPCSTR more) { return Append(path, more); }
// Any readable attributes count, so directories exist too.
BOOL PathFileExistsW(LPCWSTR path) { return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
BOOL PathFileExistsA(LPCSTR path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
