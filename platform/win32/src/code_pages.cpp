// The code pages (winnls.h): the ANSI code page 1252 and UTF-8, and the lead bytes of the
// double-byte code pages.
#include <cstring>
#include <string>

#include "pf/ansi.h"
#include "winbase.h"
#include "winnls.h"

namespace {

constexpr UINT kAnsiCodePage = 1252;

// CP_ACP, CP_THREAD_ACP and 1252 all go through the Windows-1252 table.
bool IsAnsi(UINT codePage) { return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == kAnsiCodePage; }

// UTF-8 to UTF-16; false at the first invalid sequence when `strict`, else it becomes U+FFFD.
bool FromUtf8(std::string_view in, bool strict, std::u16string* out) {
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        // The number of continuation bytes the lead byte announces, for example 2 for 0xE2. A
        // continuation byte, or a lead of 0xF8 or above, gives -1.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        // The whole sequence must fit: a three-byte sequence at i needs i + 2 < size.
        bool valid = extra >= 0 && i + std::size_t(extra) < in.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(in[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            else c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values past U+10FFFF and surrogate code points. C0 80 decodes to
        // 0, which is below kLeast[1] = 0x80.
        if (valid && (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            if (strict) return false;
            *out += u'\xFFFD';
            // Only the lead byte is consumed, so each bad byte gives one U+FFFD and the next byte
            // is read again as a lead.
            ++i;
            continue;
        }
        // Values above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D 0xDE00.
        if (c >= 0x10000) {
            *out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            *out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            *out += char16_t(c);
        }
        i += std::size_t(extra) + 1;
    }
    return true;
}

std::string ToUtf8(std::u16string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        // A high surrogate followed by a low one is joined: 0xD83D 0xDE00 gives U+1F600, which is
        // written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;  // a lone surrogate
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        } else {
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

// Copies a converted text out as the conversion calls do: the count, or 0 with the error.
template <class Char>
int CopyOut(const std::basic_string<Char>& text, Char* out, int size) {
    // A size of 0 asks only for the count needed, and nothing is written.
    if (size == 0) return int(text.size());
    // The count includes a terminator only when the input held one, as it does when inCount is -1.
    // A short buffer receives nothing.
    if (int(text.size()) > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(Char));
    return int(text.size());
}

bool BadArguments(UINT codePage, const void* in, int inCount, const void* out, int outSize) {
    // Rejects a null or empty input, a negative size, a missing buffer for a nonzero size, an
    // input that is also the output, and any code page other than the 1252 ones and UTF-8.
    if (!in || inCount == 0 || outSize < 0 || (outSize > 0 && !out) || in == out || (!IsAnsi(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    return false;
}

}  // namespace

UINT GetACP() { return kAnsiCodePage; }
UINT GetOEMCP() { return 437; }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int inCount, LPWSTR out, int outSize) {
    if (BadArguments(codePage, in, inCount, out, outSize)) return 0;
    // With inCount -1 the text runs up to and including its terminator, so the result counts it.
    const std::string_view text(in, inCount < 0 ? std::strlen(in) + 1 : std::size_t(inCount));
    std::u16string wide;
    if (IsAnsi(codePage)) {
        wide = pf::AnsiToWide(text);
    } else if (!FromUtf8(text, flags & MB_ERR_INVALID_CHARS, &wide)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyOut(wide, out, outSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR in, int inCount, LPSTR out, int outSize, LPCSTR defaultChar,
                        BOOL* usedDefault) {
    if (BadArguments(codePage, in, inCount, out, outSize)) return 0;
    std::size_t length = 0;
    // Counts up to and including the terminator, matching strlen + 1 in MultiByteToWideChar.
    if (inCount < 0)
        while (in[length++]) {}
    const std::u16string_view text(in, inCount < 0 ? length : std::size_t(inCount));
    std::string narrow;
    if (codePage == CP_UTF8) {
        // UTF-8 takes no default character, so passing either argument is an error.
        if (defaultChar || usedDefault) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        narrow = ToUtf8(text);
    } else {
        if (usedDefault) *usedDefault = FALSE;
        narrow = pf::WideToAnsi(text);
        // WideToAnsi's '?' marks a unit with no byte. A '?' that was in the text stays; every
        // other '?' becomes defaultChar and sets usedDefault.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (narrow[i] != '?' || text[i] == u'?') continue;
            narrow[i] = defaultChar ? *defaultChar : '?';
            if (usedDefault) *usedDefault = TRUE;
        }
    }
    return CopyOut(narrow, out, outSize);
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) {
    // The current ANSI code page is the single-byte 1252, so for CP_ACP every byte gives FALSE.
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP) codePage = kAnsiCodePage;
    switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return FALSE;
    }
}

BOOL IsDBCSLeadByte(BYTE b) { return IsDBCSLeadByteEx(CP_ACP, b); }
