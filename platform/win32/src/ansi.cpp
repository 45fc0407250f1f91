/*
 * Converts whole strings between Windows-1252 bytes and UTF-16, one unit per byte, so each result
 * has the input's length. Both directions share kHigh for bytes 0x80-0x9F; every other byte maps
 * to the code point of the same number.
 */
#include "pf/ansi.h"

namespace pf {
namespace {

// 0x80-0x9F of Windows-1252; the five undefined bytes map to the control characters of their number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return char(0x80 + i);
    // A unit that no byte maps to becomes '?', for example U+4E00, or U+0080 itself, since byte
    // 0x80 stands for U+20AC.
    return '?';
}

}  // namespace

std::u16string AnsiToWide(std::string_view s) {
    std::u16string out(s.size(), u'\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        out[i] = (c >= 0x80 && c <= 0x9F) ? kHigh[c - 0x80] : char16_t(c);
    }
    return out;
}

std::string WideToAnsi(std::u16string_view s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = ToAnsi(s[i]);
    return out;
}

}  // namespace pf
