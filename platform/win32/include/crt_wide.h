// The CRT's printf family as the Windows CRT formats it, for UTF-16 (WCHAR) and 8-bit strings.
//
// In the wide functions "%s" and "%c" take a wide string or character and "%S" and "%C" a narrow
// one; in the 8-bit functions the other way round. "%hs"/"%hc" are always narrow, "%ls"/"%lc" and
// "%ws"/"%wc" always wide. Narrow text meets wide text through the machine's ANSI code page. "l"
// is 32 bits (Windows' long), "ll" and "I64" 64 bits, "I" the pointer's width; "%p" is the
// pointer in 16 upper-case hex digits. A null string prints as "(null)".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "ntdef.h"

// Writes at most count characters; a terminator only if the text is shorter. Returns the length,
// or -1 when the text did not fit in count characters.
int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args);
int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);
// Always terminates; -1 and an empty buffer when the text and its terminator do not fit.
int swprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);

namespace pf {
// The whole formatted text, however long.
std::u16string FormatWide(const WCHAR* format, va_list args);
std::string FormatNarrow(const char* format, va_list args);
}  // namespace pf
