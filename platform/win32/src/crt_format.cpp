// The printf engine behind the wide and 8-bit CRT functions (rules in crt_wide.h). Numbers are
// formatted by the C library's 8-bit snprintf from a rebuilt conversion (its output is ASCII);
// strings and characters are converted and padded here.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "crt_wide.h"
#include "pf/ansi_code_page.h"

namespace {

// Native is the default int size. Pointer comes from a bare 'I' and is read as 64 bits.
enum class Width { Native, Short, Long32, Long64, Pointer };

// One parsed conversion: flags as typed, and width and precision at -1 when absent. forceNarrow
// and forceWide are set by 'h' and by 'l' or 'w', and override the default character width of c
// and s.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    Width length = Width::Native;
    bool forceNarrow = false;
    bool forceWide = false;
};

// Converts a UTF-16 unit to the output's character type. For char output it goes through code page
// 1252, which gives '?' for units the page lacks.
template <typename CharT> CharT Convert(WCHAR c);
template <> WCHAR Convert<WCHAR>(WCHAR c) { return c; }
template <> char Convert<char>(WCHAR c) { return pf::WideToAnsi(c); }

// Widens snprintf's ASCII output unit by unit. The unsigned char cast keeps bytes from
// sign-extending.
template <typename CharT> void AppendAscii(std::basic_string<CharT>& out, const std::string& text) {
    for (char c : text) out.push_back(CharT(static_cast<unsigned char>(c)));
}

// Pads `text` to the field width, on the left unless the '-' flag asks otherwise.
template <typename CharT> void AppendPadded(std::basic_string<CharT>& out, const std::basic_string<CharT>& text, const Conversion& conv) {
    // No padding when the text already fills the width. The '0' flag is not looked at, so strings
    // and characters are padded only with spaces.
    std::size_t pad = conv.width > int(text.size()) ? std::size_t(conv.width) - text.size() : 0;
    bool left = conv.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, CharT(' '));
    out += text;
    if (left) out.append(pad, CharT(' '));
}

// Takes at most precision characters, or runs to the terminator when precision is negative. A null
// pointer prints "(null)", also cut by precision: "%.3s" of null gives "(nu".
template <typename CharT, typename SourceT> std::basic_string<CharT> TakeText(const SourceT* s, int precision) {
    static const char kNull[] = "(null)";
    std::basic_string<CharT> text;
    for (std::size_t i = 0; precision < 0 || i < std::size_t(precision); ++i) {
        // 8-bit sources are decoded through code page 1252 first, and Convert then encodes them
        // for the output.
        WCHAR c = s ? (std::is_same_v<SourceT, char> ? pf::AnsiToWide(char(s[i])) : WCHAR(s[i])) : WCHAR(kNull[i]);
        if ((s && s[i] == 0) || (!s && kNull[i] == 0)) break;
        text.push_back(Convert<CharT>(c));
    }
    return text;
}

// Measures with a null buffer first, then formats into a string of that size. The size + 1 lets
// snprintf write its terminator over the string's own, and a negative count gives an empty string.
std::string Snprintf(const std::string& conversion, auto value) {
    int n = std::snprintf(nullptr, 0, conversion.c_str(), value);
    std::string text(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) std::snprintf(text.data(), text.size() + 1, conversion.c_str(), value);
    return text;
}

// Rebuilds the conversion for the C library from the parsed flags, width and precision plus the
// given length modifier: flags "-", width 8, "ll" and 'd' give "%-8lld".
std::string NumberConversion(const Conversion& conv, const char* length, char type) {
    std::string c = "%" + conv.flags;
    if (conv.width >= 0) c += std::to_string(conv.width);
    if (conv.precision >= 0) c += "." + std::to_string(conv.precision);
    return c + length + type;
}

// The Windows CRT rounds a fixed-point value lying exactly halfway between two results away from
// zero ("%.0f" of 2.5 is "3"); the C library rounds such a tie to even. A tie is nudged by one unit
// in the last place, so that the C library rounds it the Windows way.
double AwayFromZeroOnTies(double v, int precision) {
    if (precision < 0) precision = 6;
    // Infinities, NaN and precisions past 300 pass through unchanged.
    if (!std::isfinite(v) || precision > 300) return v;
    // Prints 48 digits beyond the requested ones. For "%.1f" of 0.25 the digit after the kept one
    // is '5' and every digit after that is '0', so the value is a tie.
    std::string exact = Snprintf("%." + std::to_string(precision + 48) + "f", v);
    std::size_t point = exact.find('.');
    if (point == std::string::npos || exact[point + 1 + std::size_t(precision)] != '5') return v;
    if (exact.find_first_not_of('0', point + 2 + std::size_t(precision)) != std::string::npos) return v;
    // Moving one ulp away from zero makes the C library round the tie away from zero too: 0.25
    // then prints as "0.3".
    return std::nextafter(v, v < 0 ? -HUGE_VAL : HUGE_VAL);
}

// The Windows CRT writes an exponent with at least three digits ("1.0e+000"); the C library with
// two. The number is formatted without its field width, widened, then padded as the flags say.
std::string ThreeDigitExponent(const Conversion& conv, char type, double v) {
    Conversion bare = conv;
    bare.width = -1;
    // Drops the width and the '-' and '0' flags so the exponent can be widened before any padding.
    std::erase_if(bare.flags, [](char f) { return f == '-' || f == '0'; });
    std::string text = Snprintf(NumberConversion(bare, "", type), v);
    std::size_t e = text.find_last_of("eE");
    // Only a two-digit exponent is widened: "1.5e+05" becomes "1.5e+005". A three-digit exponent
    // fails the e + 4 test, and 'g' output without an exponent has no 'e'.
    if (e != std::string::npos && e + 4 == text.size() && (text[e + 1] == '+' || text[e + 1] == '-')) text.insert(e + 2, "0");
    if (conv.width <= int(text.size())) return text;
    std::size_t pad = std::size_t(conv.width) - text.size();
    if (conv.flags.find('-') != std::string::npos) return text + std::string(pad, ' ');
    // Non-finite values are padded with spaces even under the '0' flag.
    if (conv.flags.find('0') == std::string::npos || !std::isfinite(v)) return std::string(pad, ' ') + text;
    // A leading sign or space stays in front of the zeros: "%+016e" of 1.5 gives
    // "+001.500000e+000".
    std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-' || text[0] == ' ') ? 1 : 0;
    return text.insert(digits, pad, '0');
}

// Walks the format once, copying plain characters. Each conversion takes its va_list arguments in
// order: one for each '*' and one for the value.
template <typename CharT> std::basic_string<CharT> Format(const CharT* format, va_list args) {
    constexpr bool kWide = std::is_same_v<CharT, WCHAR>;
    std::basic_string<CharT> out;
    for (const CharT* p = format; *p; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const CharT* start = p++;
        Conversion conv;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') conv.flags.push_back(char(*p++));
        if (*p == '*') {
            conv.width = va_arg(args, int);
            // A negative '*' width means left alignment, as in C.
            if (conv.width < 0) {
                conv.flags.push_back('-');
                conv.width = -conv.width;
            }
            ++p;
        } else {
            // The digits build on the absent value of -1, so "12" gives 12.
            for (; *p >= '0' && *p <= '9'; ++p) conv.width = (conv.width < 0 ? 0 : conv.width * 10) + (*p - '0');
        }
        if (*p == '.') {
            ++p;
            // A '.' with no digits means precision 0.
            conv.precision = 0;
            if (*p == '*') {
                // A negative '*' precision stays negative, and every later test treats it as
                // absent.
                conv.precision = va_arg(args, int);
                ++p;
            } else {
                for (; *p >= '0' && *p <= '9'; ++p) conv.precision = conv.precision * 10 + (*p - '0');
            }
        }
        // Only one length modifier is read. 'h' also makes c and s narrow, while 'l' and 'w' make
        // them wide. In "%hhd" the second 'h' is taken as the type, so the conversion is printed
        // as it stands.
        if (*p == 'h') {
            conv.length = Width::Short;
            conv.forceNarrow = true;
            ++p;
        } else if (*p == 'l' && p[1] == 'l') {
            conv.length = Width::Long64;
            p += 2;
        } else if (*p == 'l' || *p == 'w') {
            conv.length = Width::Long32;
            conv.forceWide = true;
            ++p;
        } else if (*p == 'I' && p[1] == '6' && p[2] == '4') {
            conv.length = Width::Long64;
            p += 3;
        } else if (*p == 'I' && p[1] == '3' && p[2] == '2') {
            conv.length = Width::Long32;
            p += 3;
        } else if (*p == 'I') {
            conv.length = Width::Pointer;
            ++p;
        }
        CharT type = *p;
        switch (type) {
            case 'd':
            case 'i': {
                // Every value reaches snprintf as long long through "ll", so the length only
                // decides what is read from va_list. 'h' then truncates: "%hd" of 65537 gives 1.
                long long v = conv.length == Width::Long64 || conv.length == Width::Pointer ? va_arg(args, long long) : va_arg(args, int);
                if (conv.length == Width::Short) v = short(v);
                AppendAscii(out, Snprintf(NumberConversion(conv, "ll", char(type)), v));
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                unsigned long long v = conv.length == Width::Long64 || conv.length == Width::Pointer ? va_arg(args, unsigned long long)
                                                                                                      : va_arg(args, unsigned);
                if (conv.length == Width::Short) v = static_cast<unsigned short>(v);
                AppendAscii(out, Snprintf(NumberConversion(conv, "ll", char(type)), v));
                break;
            }
            case 'f':
                // Only 'f' gets the tie adjustment. 'e' and 'g' go through ThreeDigitExponent, and
                // 'a' goes unchanged.
                AppendAscii(out, Snprintf(NumberConversion(conv, "", 'f'), AwayFromZeroOnTies(va_arg(args, double), conv.precision)));
                break;
            case 'e':
            case 'E':
            case 'g':
            case 'G':
                AppendAscii(out, ThreeDigitExponent(conv, char(type), va_arg(args, double)));
                break;
            case 'a':
            case 'A':
                AppendAscii(out, Snprintf(NumberConversion(conv, "", char(type)), va_arg(args, double)));
                break;
            case 'p': {
                // Pointers ignore the parsed flags, width and precision and print 16 upper-case
                // hex digits: 0x1234 gives "0000000000001234".
                Conversion pointer;
                pointer.flags = "0";
                pointer.width = 16;
                AppendAscii(out, Snprintf(NumberConversion(pointer, "ll", 'X'), static_cast<unsigned long long>(
                                                                                   reinterpret_cast<std::uintptr_t>(va_arg(args, void*)))));
                break;
            }
            case 'c':
            case 'C': {
                // Without h, l or w, c and s take the output's own width, and C and S take the
                // other. In the wide function "%s" reads a WCHAR string; in the 8-bit one it reads
                // a char string.
                bool wide = conv.forceWide || (!conv.forceNarrow && ((type == 'c') == kWide));
                int v = va_arg(args, int);
                // A narrow character is a 1252 byte, decoded here before Convert encodes it for
                // the output.
                WCHAR c = wide ? WCHAR(v) : pf::AnsiToWide(char(v));
                AppendPadded(out, std::basic_string<CharT>(1, Convert<CharT>(c)), conv);
                break;
            }
            case 's':
            case 'S': {
                bool wide = conv.forceWide || (!conv.forceNarrow && ((type == 's') == kWide));
                std::basic_string<CharT> text = wide ? TakeText<CharT>(va_arg(args, const WCHAR*), conv.precision)
                                                     : TakeText<CharT>(va_arg(args, const char*), conv.precision);
                AppendPadded(out, text, conv);
                break;
            }
            case '%':
                out.push_back('%');
                break;
            case 0:  // a format ending inside a conversion: the text so far stands
                out.append(start, p);
                return out;
            default:  // not a conversion: printed as it stands
                out.append(start, p + 1);
                break;
        }
    }
    return out;
}

}  // namespace

std::u16string pf::FormatWide(const WCHAR* format, va_list args) { return Format<WCHAR>(format, args); }

std::string pf::FormatNarrow(const char* format, va_list args) { return Format<char>(format, args); }

// Copies at most count units and adds a terminator only when there is room. It returns the length
// when the text fits without a terminator, else -1: for "abc" with count 3, three units are
// copied, none is a terminator, and the result is 3.
int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args) {
    std::u16string text = pf::FormatWide(format, args);
    std::size_t copied = text.size() < count ? text.size() : count;
    std::memcpy(buffer, text.data(), copied * sizeof(WCHAR));
    if (text.size() < count) buffer[text.size()] = 0;
    return text.size() <= count ? int(text.size()) : -1;
}

int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

// The text is formatted before count is checked, so every argument is read even when nothing is
// written.
int swprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = pf::FormatWide(format, args);
    va_end(args);
    // swprintf needs room for the terminator as well. With count 0 nothing is written; text that
    // does not fit leaves an empty string, and both return -1.
    if (count == 0) return -1;
    if (text.size() >= count) {
        buffer[0] = 0;
        return -1;
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return int(text.size());
}
