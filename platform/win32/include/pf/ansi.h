// The machine's ANSI code page (Windows-1252) for the 8-bit ("A") calls: bytes 0x80-0x9F are
// Windows-1252's, the others are Latin-1; a character the code page lacks becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace pf {

std::u16string AnsiToWide(std::string_view s);
std::string WideToAnsi(std::u16string_view s);

}  // namespace pf
