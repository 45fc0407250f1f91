// The .reg text format: parser and writer (see regfile.h).
#include "regfile.h"

#include <cstdio>

namespace pf::regfile {
namespace {

// Both header lines are compared after Trim, so spaces or tabs around them are accepted.
// Everything after the header reads the same under either one.
constexpr std::u16string_view kHeader5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kHeader4 = u"REGEDIT4";
// Hex lists wrap when a line reaches this many characters (as regedit does: lines of at most 80).
constexpr size_t kMaxHexLine = 77;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by range. A lone surrogate such as 0xD800
// falls in the 3-byte branch and becomes ED A0 80, which is how WTF-8 carries it.
void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns the value of an ASCII hex digit of either case, or -1, which the parse loops use as
// their stop signal.
int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds only ASCII A-Z. That is enough for Match, whose keywords are lower-case ASCII.
char16_t AsciiLower(char16_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// --- Writing ------------------------------------------------------------------------------------

std::u16string Quote(std::u16string_view s) {
    // Only backslash and double quote are escaped, the two escapes ParseQuoted undoes; e.g. a"b\c
    // is written as "a\"b\\c".
    std::u16string out = u"\"";
    for (char16_t c : s) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// REG_SZ bytes that read back exactly from a quoted string.
bool IsPlainString(const std::vector<BYTE>& data) {
    // Needs at least the two-byte terminator and whole UTF-16 units. E.g. bytes 41 00 00 00 give n
    // = 2: unit 0 is 'A' and unit 1 is the terminator, so the result is true.
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    size_t n = data.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        // The last unit decides: it must be the terminator. So data ending in a second NUL fails
        // at the first one, and data without a terminator ends with a non-zero unit; both go out
        // as hex(1).
        if (i == n - 1) return c == 0;
        if (c == 0 || c == u'\r' || c == u'\n') return false;
        if (IsHighSurrogate(c)) {
            // A high surrogate needs its low half before the terminator unit, so the terminator
            // can never serve as the second half of a pair.
            if (i + 1 >= n - 1) return false;
            char16_t d = static_cast<char16_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (!IsLowSurrogate(d)) return false;
            ++i;
        } else if (IsLowSurrogate(c)) {
            return false;
        }
    }
    return false;
}

void WriteHex(std::string& line, ULONG type, const std::vector<BYTE>& data) {
    char buf[32];
    if (type == REG_BINARY) {
        line += "hex:";
    } else {
        // The type is printed in lower-case hex without leading zeros, e.g. hex(2): for
        // REG_EXPAND_SZ and hex(b): for REG_QWORD; ParseValue reads these digits back as hex.
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(type));
        line += buf;
    }
    size_t lineLen = line.size();  // `line` holds this value's text only
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        line += buf;
        // The last byte gets no comma and never triggers a wrap, so a list never ends with a
        // dangling '\'.
        if (i + 1 == data.size()) break;
        line += ',';
        // Worked example: "@=hex:" is 6 characters and each byte with its comma adds 3. After the
        // 24th comma the count is 78, which is at least 77, so the line ends with '\' at 79
        // characters; continuation lines start with two spaces and count from 2.
        lineLen += 3;
        if (lineLen >= kMaxHexLine) {
            line += "\\\n  ";
            lineLen = 2;
        }
    }
}

void WriteValue(std::string& out, const Value& v) {
    // The default value is written as @; any other name goes through Quote and then UTF-8, where
    // lone surrogates become WTF-8.
    std::string line = v.name.empty() ? std::string("@") : ToUtf8(Quote(v.name));
    line += '=';
    if (v.remove) {
        line += '-';
    } else if (v.type == REG_SZ && IsPlainString(v.data)) {
        std::u16string text;
        // The loop stops two bytes early, so the terminator that IsPlainString demanded is not
        // part of the quoted text.
        for (size_t i = 0; i + 2 < v.data.size(); i += 2)
            text += static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
        line += ToUtf8(Quote(text));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char buf[32];
        // data[3] is widened to DWORD before the shift because a BYTE promotes to int, and 0x80 or
        // more shifted by 24 would leave int's range.
        DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        line += buf;
    } else {
        // Any other type takes the hex form, as do a REG_DWORD whose size is not 4 and a REG_SZ
        // that fails IsPlainString.
        WriteHex(line, v.type, v.data);
    }
    out += line;
    out += '\n';
}

// --- Parsing ------------------------------------------------------------------------------------

class Parser {
public:
    // Holds the decoded text, a cursor p_ and the 1-based line number line_. Sections are appended
    // to *out_ as they are read, and values always go to the last one.
    Parser(std::u16string text, std::vector<Section>* out) : t_(std::move(text)), out_(out) {}

    bool Run() {
        // Header: the first non-blank line.
        SkipBlank();
        // Taken before ReadLine, because ReadLine moves line_ past the header.
        int headerLine = line_;
        std::u16string header = Trim(ReadLine());
        if (header != kHeader5 && header != kHeader4) return Fail("missing header line", headerLine);
        while (true) {
            SkipBlank();
            if (AtEnd()) return true;
            char16_t c = t_[p_];
            // A comment is recognised only as the first non-blank character of a line. A ';' after
            // a value is rejected by ExpectLineEnd.
            if (c == u';') {
                ReadLine();
            } else if (c == u'[') {
                if (!ParseSection()) return false;
            } else if (c == u'"' || c == u'@') {
                if (out_->empty()) return Fail("value outside a section");
                if (!ParseValue(out_->back())) return false;
            } else {
                return Fail("unexpected text");
            }
        }
    }

    std::string error;

private:
    bool AtEnd() const { return p_ >= t_.size(); }
    bool AtLineEnd() const { return AtEnd() || t_[p_] == u'\n' || t_[p_] == u'\r'; }

    bool Fail(const std::string& what, int line = 0) {
        error = "line " + std::to_string(line ? line : line_) + ": " + what;
        return false;
    }

    void SkipSpaces() {
        while (!AtEnd() && (t_[p_] == u' ' || t_[p_] == u'\t')) ++p_;
    }
    // Consumes one line end (CRLF, LF or CR).
    void EatNewline() {
        // A lone CR also counts as a line end, and line_ grows only when a line end was consumed.
        if (AtEnd()) return;
        if (t_[p_] == u'\r') {
            ++p_;
            if (!AtEnd() && t_[p_] == u'\n') ++p_;
        } else if (t_[p_] == u'\n') {
            ++p_;
        } else {
            return;
        }
        ++line_;
    }
    void SkipBlank() {
        while (true) {
            SkipSpaces();
            // Returns at the first non-space character of a non-blank line, so indented headers,
            // sections and values are accepted.
            if (AtEnd() || (t_[p_] != u'\r' && t_[p_] != u'\n')) return;
            EatNewline();
        }
    }
    std::u16string ReadLine() {
        size_t start = p_;
        while (!AtLineEnd()) ++p_;
        std::u16string s = t_.substr(start, p_ - start);
        EatNewline();
        return s;
    }
    static std::u16string Trim(std::u16string s) {
        while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
        size_t i = 0;
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
        return s.substr(i);
    }

    bool ParseSection() {
        int at = line_;
        std::u16string l = Trim(ReadLine());
        // rfind takes the last ']', so a key name may itself hold ']', and text after the last one
        // is dropped. E.g. "[HKCU\A]b]" gives the path HKCU\A]b.
        size_t close = l.rfind(u']');
        if (close == std::u16string::npos) return Fail("section without ']'", at);
        Section s;
        s.line = at;
        // Starts at 1 because the caller saw '[' at p_ and Trim removed only spaces before it.
        s.path = l.substr(1, close - 1);
        if (!s.path.empty() && s.path[0] == u'-') {
            s.remove = true;
            s.path.erase(0, 1);
        }
        // Both "[]" and "[-]" fail here.
        if (s.path.empty()) return Fail("empty section name", at);
        out_->push_back(std::move(s));
        return true;
    }

    // A quoted string at p_ (the opening quote); may span lines.
    bool ParseQuoted(std::u16string* out) {
        ++p_;
        while (true) {
            if (AtEnd()) return Fail("unterminated string");
            char16_t c = t_[p_++];
            if (c == u'"') return true;
            if (c == u'\n') ++line_;
            // A string may hold line ends. CRLF counts once, at its LF, and a lone CR counts on
            // its own, so later errors still report the right line.
            if (c == u'\r' && (AtEnd() || t_[p_] != u'\n')) ++line_;
            if (c == u'\\' && !AtEnd() && (t_[p_] == u'\\' || t_[p_] == u'"')) c = t_[p_++];
            *out += c;
        }
    }

    bool Match(std::u16string_view word) {
        // The size check keeps the loop inside t_. Match consumes only on success, so a failed
        // "dword:" leaves p_ in place for "hex".
        if (t_.size() - p_ < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (AsciiLower(t_[p_ + i]) != word[i]) return false;
        p_ += word.size();
        return true;
    }

    bool ExpectLineEnd() {
        SkipSpaces();
        if (!AtLineEnd()) return Fail("unexpected text after value");
        EatNewline();
        return true;
    }

    bool ParseValue(Section& s) {
        Value v;
        if (t_[p_] == u'@') {
            ++p_;
        } else if (!ParseQuoted(&v.name)) {
            return false;
        }
        SkipSpaces();
        if (AtEnd() || t_[p_] != u'=') return Fail("'=' expected after value name");
        ++p_;
        SkipSpaces();
        if (AtEnd()) return Fail("value data expected");
        // "name"=- marks a removal, and the line must then end.
        if (t_[p_] == u'-') {
            ++p_;
            v.remove = true;
        } else if (t_[p_] == u'"') {
            std::u16string text;
            if (!ParseQuoted(&text)) return false;
            // Quoted data always becomes REG_SZ as UTF-16LE plus terminator, e.g. "ab" gives 61 00
            // 62 00 00 00.
            v.type = REG_SZ;
            for (char16_t c : text) {
                v.data.push_back(static_cast<BYTE>(c & 0xFF));
                v.data.push_back(static_cast<BYTE>(c >> 8));
            }
            v.data.push_back(0);
            v.data.push_back(0);
        } else if (Match(u"dword:")) {
            DWORD d = 0;
            int digits = 0;
            // Digits are counted past 8 and such a count is then refused. E.g. dword:2a gives
            // 0x2a, stored as 2a 00 00 00, while nine digits fail.
            for (int h; !AtEnd() && (h = HexDigit(t_[p_])) >= 0; ++p_, ++digits) d = (d << 4) | h;
            if (digits < 1 || digits > 8) return Fail("dword: needs 1 to 8 hex digits");
            v.type = REG_DWORD;
            v.data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16),
                      static_cast<BYTE>(d >> 24)};
        } else if (Match(u"hex")) {
            // Plain hex: is REG_BINARY, and hex(n): carries the type number in hex, e.g. hex(7):
            // is REG_MULTI_SZ.
            v.type = REG_BINARY;
            if (!AtEnd() && t_[p_] == u'(') {
                ++p_;
                ULONG type = 0;
                int digits = 0;
                for (int h; !AtEnd() && (h = HexDigit(t_[p_])) >= 0; ++p_, ++digits) type = (type << 4) | h;
                if (digits < 1 || digits > 8 || AtEnd() || t_[p_] != u')') return Fail("bad hex(type)");
                ++p_;
                v.type = type;
            }
            if (AtEnd() || t_[p_] != u':') return Fail("':' expected after hex");
            ++p_;
            if (!ParseHexList(&v.data)) return false;
            s.values.push_back(std::move(v));
            return true;  // the list consumed its line end
        } else {
            return Fail("unknown value data");
        }
        if (!ExpectLineEnd()) return false;
        s.values.push_back(std::move(v));
        return true;
    }

    // Comma-separated bytes up to the end of the line; a '\' at a line end continues the list.
    bool ParseHexList(std::vector<BYTE>* out) {
        bool needByte = false;  // after a comma
        while (true) {
            SkipSpaces();
            // An empty list, hex: with nothing after it, yields no bytes.
            if (AtLineEnd()) {
                EatNewline();
                return true;
            }
            char16_t c = t_[p_];
            // The '\' must be the last non-blank character. The next line's leading spaces are
            // then skipped by SkipSpaces at the top of the loop.
            if (c == u'\\') {
                ++p_;
                SkipSpaces();
                if (!AtLineEnd()) return Fail("'\\' must end the line in a hex list");
                EatNewline();
                continue;
            }
            int hi = HexDigit(c);
            if (hi < 0) return Fail("hex byte expected");
            // Two bytes without a comma between them fail, e.g. "01 02". A single digit is taken
            // as a whole byte, so "1" gives 01.
            if (!out->empty() && !needByte) return Fail("',' expected between hex bytes");
            ++p_;
            int lo = AtEnd() ? -1 : HexDigit(t_[p_]);
            if (lo >= 0) {
                ++p_;
                out->push_back(static_cast<BYTE>((hi << 4) | lo));
            } else {
                out->push_back(static_cast<BYTE>(hi));
            }
            needByte = false;
            SkipSpaces();
            if (!AtEnd() && t_[p_] == u',') {
                ++p_;
                needByte = true;
            }
        }
    }

    std::u16string t_;
    size_t p_ = 0;
    int line_ = 1;
    std::vector<Section>* out_;
};

// The byte-order mark picks the decoding. FF FE means little endian and FE FF big endian; in both
// cases the mark is skipped and an odd trailing byte is dropped. Otherwise an optional UTF-8 mark
// is removed and the rest is decoded as UTF-8, so UTF-16 without a mark is read as UTF-8.
std::u16string DecodeFile(std::string_view b) {
    auto u8 = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    std::u16string out;
    if (b.size() >= 2 && u8(0) == 0xFF && u8(1) == 0xFE) {
        for (size_t i = 2; i + 1 < b.size(); i += 2) out += static_cast<char16_t>(u8(i) | (u8(i + 1) << 8));
        return out;
    }
    if (b.size() >= 2 && u8(0) == 0xFE && u8(1) == 0xFF) {
        for (size_t i = 2; i + 1 < b.size(); i += 2) out += static_cast<char16_t>((u8(i) << 8) | u8(i + 1));
        return out;
    }
    if (b.size() >= 3 && u8(0) == 0xEF && u8(1) == 0xBB && u8(2) == 0xBF) b.remove_prefix(3);
    return FromUtf8(b);
}

}  // namespace

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            // Worked example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
            // the four bytes F0 9F 98 80.
            AppendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendCodePoint(out, c);  // unpaired surrogates too (WTF-8)
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
        } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
            // An overlong 3-byte form gives U+FFFD but still consumes three bytes. Encoded
            // surrogates (ED A0..BF xx) pass and become lone units, which is the WTF-8 reading.
            if (cp < 0x800) cp = 0xFFFD;
        } else if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        } else {
            // A stray continuation byte or a cut-off sequence gives one U+FFFD for its lead byte,
            // and decoding resumes at the next byte.
            cp = 0xFFFD, len = 1;
        }
        i += len;
        // Code points above U+FFFF are split into a surrogate pair.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

NTSTATUS Parse(std::string_view fileBytes, std::vector<Section>* out, std::string* error) {
    std::vector<Section> sections;
    // The parser fills a local vector, so *out is left untouched when parsing fails.
    Parser parser(DecodeFile(fileBytes), &sections);
    if (!parser.Run()) {
        if (error) *error = parser.error;
        return STATUS_REGISTRY_CORRUPT;
    }
    *out = std::move(sections);
    return STATUS_SUCCESS;
}

std::string Write(const std::vector<Section>& sections) {
    // Always emits the version 5.00 header and a blank line, then each section in the given order
    // followed by a blank line. A removed section is written as [-path] and its values are still
    // written.
    std::string out = ToUtf8(kHeader5);
    out += "\n\n";
    for (const Section& s : sections) {
        out += s.remove ? "[-" : "[";
        out += ToUtf8(s.path);
        out += "]\n";
        for (const Value& v : s.values) WriteValue(out, v);
        out += '\n';
    }
    return out;
}

}  // namespace pf::regfile
