/*
 * Maps single characters between code page 1252 and UTF-16, and a zero-terminated 8-bit string to
 * UTF-16. kHigh covers 0x80-0x9F, and a 0 entry means the byte stands for the control character of
 * its own number.
 */
#include "ansi_code_page.h"

namespace pf {

namespace {

// 0x80-0x9F of code page 1252; 0 marks the five bytes it leaves undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

WCHAR AnsiToWide(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80] ? kHigh[byte - 0x80] : WCHAR(byte);
    return WCHAR(byte);
}

char WideToAnsi(WCHAR c) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return char(c);
    if (c < 0xA0 && kHigh[c - 0x80] == 0) return char(c);  // the undefined bytes round-trip
    // Only units above 0xFF, or units in 0x80-0x9F whose byte is defined, reach the search. U+0080
    // finds no entry and gives '?'.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return char(0x80 + i);
    return '?';
}

std::u16string AnsiToWide(const char* text) {
    std::u16string wide;
    // The terminator ends the loop and is not stored.
    for (; *text; ++text) wide += AnsiToWide(*text);
    return wide;
}

}  // namespace pf
