// The machine's ANSI code page (Windows-1252) for the 8-bit calls: names given to the A functions
// and strings they return.
#pragma once

#include <string>

#include "ntdef.h"

namespace pf {
WCHAR AnsiToWide(char c);
// '?' for a character the code page does not have.
char WideToAnsi(WCHAR c);
std::u16string AnsiToWide(const char* text);
}  // namespace pf
