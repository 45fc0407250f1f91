/*
 * Holds an ini file as decoded lines and answers and applies profile queries directly on that
 * list, so comments, blank lines and spacing that an edit does not touch survive a round trip.
 * Decode picks UTF-16 or ANSI by the byte-order mark and splits on LF, and Encode rejoins with
 * CR-LF in the same encoding. No index is kept: every query and edit reclassifies trimmed lines
 * through KindOf, and Find gives the section's span that FindKey, Value, Set and the removers then
 * work within, so each call rescans the lines and sees earlier edits.
 */
#include "profile_text.h"

#include "pf/ansi.h"
#include "pf/drive.h"

namespace pf {
namespace {

// Only space and tab count, so a CR left inside a line (one not directly before LF) stays part of
// its text.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Names compare through UpperFileName, so case is folded as that function folds it and names
// differing only in case are one name.
bool SameName(const std::u16string& a, const std::u16string& b) { return UpperFileName(a) == UpperFileName(b); }

enum class LineKind { Blank, Comment, Section, Entry };

// Expects an already trimmed line and looks only at its first character, so "[a" with no "]" is
// still a section and "x;y" is an entry.
LineKind KindOf(const std::u16string& trimmed) {
    if (trimmed.empty()) return LineKind::Blank;
    if (trimmed[0] == u';') return LineKind::Comment;
    if (trimmed[0] == u'[') return LineKind::Section;
    return LineKind::Entry;
}

std::u16string SectionName(const std::u16string& trimmed) {
    const std::size_t close = trimmed.find(u']');
    // For "[ Boot ]x", close is 7, substr(1, 6) gives " Boot ", trimmed to "Boot", and text after
    // "]" is ignored; without "]" everything after "[" is the name.
    return TrimBlanks(trimmed.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
}

// With no "=", find gives npos and the whole line is the key, which is how a bare key line is
// named.
std::u16string KeyOf(const std::u16string& trimmed) { return TrimBlanks(trimmed.substr(0, trimmed.find(u'='))); }

std::u16string ValueOf(const std::u16string& trimmed) {
    const std::size_t equals = trimmed.find(u'=');
    // Only the first "=" splits, so "a=b=c" has the value "b=c"; a line without "=" has an empty
    // value.
    return equals == std::u16string::npos ? std::u16string() : TrimBlanks(trimmed.substr(equals + 1));
}

}  // namespace

std::u16string TrimBlanks(const std::u16string& s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

ProfileText ProfileText::Decode(const std::string& bytes) {
    ProfileText text;
    std::u16string all;
    // The two mark bytes are only tested here; the decoding loop starts after them, and Encode
    // writes them back when wide is set.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.wide = true;
        // Bytes pair up low then high, so 41 00 gives u'A'; an odd last byte fails the i + 1 test
        // and is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            all += char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else {
        all = AnsiToWide(std::string_view(bytes));
    }
    std::u16string line;
    for (char16_t c : all) {
        if (c == u'\n') {
            // Only a CR directly before the LF is removed, which undoes the CR-LF that Encode
            // writes.
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            text.lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without a line end is kept, but nothing follows a final LF, so "a\n" gives one
    // line and a decode-encode round trip does not add an empty line.
    if (!line.empty()) text.lines.push_back(line);
    return text;
}

std::string ProfileText::Encode() const {
    std::u16string all;
    // Every line, the last included, gets CR-LF, so a file whose last line had no line end gains
    // one when written.
    for (const auto& line : lines) all += line + u"\r\n";
    if (!wide) return WideToAnsi(all);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : all) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

std::optional<ProfileText::Range> ProfileText::Find(const std::u16string& section) const {
    // Both sides are trimmed, so " Boot " finds "[Boot]".
    const std::u16string wanted = TrimBlanks(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string trimmed = TrimBlanks(lines[i]);
        // The first matching header wins; a later section with an equal name is never reached by
        // any lookup or edit.
        if (KindOf(trimmed) != LineKind::Section || !SameName(SectionName(trimmed), wanted)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && KindOf(TrimBlanks(lines[end])) != LineKind::Section) ++end;
        // An empty section gives first == end, which every loop over the range handles as no
        // lines.
        return Range{i, i + 1, end};
    }
    return std::nullopt;
}

std::size_t ProfileText::FindKey(const Range& range, const std::u16string& key) const {
    const std::u16string wanted = TrimBlanks(key);
    for (std::size_t i = range.first; i < range.end; ++i) {
        const std::u16string trimmed = TrimBlanks(lines[i]);
        // Comment lines are skipped, and the first entry with an equal key is the one returned.
        if (KindOf(trimmed) == LineKind::Entry && SameName(KeyOf(trimmed), wanted)) return i;
    }
    return std::u16string::npos;
}

std::vector<std::u16string> ProfileText::SectionNames() const {
    std::vector<std::u16string> names;
    for (const auto& line : lines) {
        const std::u16string trimmed = TrimBlanks(line);
        // Names come out trimmed, in file order and as spelled, with a repeated section listed
        // once for each header.
        if (KindOf(trimmed) == LineKind::Section) names.push_back(SectionName(trimmed));
    }
    return names;
}

std::optional<std::vector<std::u16string>> ProfileText::KeyNames(const std::u16string& section) const {
    auto lines = SectionLines(section);
    if (!lines) return std::nullopt;
    // The local lines shadows the member; each "key=value" from SectionLines is cut back to its
    // key, and a bare key stays whole.
    for (auto& line : *lines) line = KeyOf(line);
    return lines;
}

std::optional<std::vector<std::u16string>> ProfileText::SectionLines(const std::u16string& section) const {
    const auto range = Find(section);
    if (!range) return std::nullopt;
    std::vector<std::u16string> result;
    for (std::size_t i = range->first; i < range->end; ++i) {
        const std::u16string trimmed = TrimBlanks(lines[i]);
        if (KindOf(trimmed) != LineKind::Entry) continue;
        // "a = b" becomes "a=b", while a line without "=" is returned trimmed as it stands.
        result.push_back(trimmed.find(u'=') == std::u16string::npos ? trimmed : KeyOf(trimmed) + u"=" + ValueOf(trimmed));
    }
    return result;
}

std::optional<std::u16string> ProfileText::Value(const std::u16string& section, const std::u16string& key) const {
    const auto range = Find(section);
    if (!range) return std::nullopt;
    const std::size_t at = FindKey(*range, key);
    if (at == std::u16string::npos) return std::nullopt;
    return ValueOf(TrimBlanks(lines[at]));
}

void ProfileText::Set(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    const auto range = Find(section);
    if (!range) {
        // A missing section is appended at the end of the file with its header and the entry; the
        // names are trimmed but the value is stored as given.
        lines.push_back(u"[" + TrimBlanks(section) + u"]");
        lines.push_back(TrimBlanks(key) + u"=" + value);
        return;
    }
    if (const std::size_t at = FindKey(*range, key); at != std::u16string::npos) {
        lines[at] = KeyOf(TrimBlanks(lines[at])) + u"=" + value;  // the key keeps its spelling
        return;
    }
    // Steps back over trailing blank lines so the entry goes after the section's last non-blank
    // line, which may be a comment. For "[A]", "x=1", "", "[B]", the end is 3, after moves to 2,
    // and the blank line stays between the new entry and "[B]"; in an empty section the entry goes
    // right after the header.
    std::size_t after = range->end;
    while (after > range->first && KindOf(TrimBlanks(lines[after - 1])) == LineKind::Blank) --after;
    lines.insert(lines.begin() + std::ptrdiff_t(after), TrimBlanks(key) + u"=" + value);
}

void ProfileText::RemoveKey(const std::u16string& section, const std::u16string& key) {
    const auto range = Find(section);
    if (!range) return;
    // Only the first matching line goes; a later duplicate of the key then becomes the one found.
    if (const std::size_t at = FindKey(*range, key); at != std::u16string::npos)
        lines.erase(lines.begin() + std::ptrdiff_t(at));
}

void ProfileText::RemoveSection(const std::u16string& section) {
    // Erases from the header through the line before the next header, so the section's comments
    // and blank lines go with it.
    if (const auto range = Find(section))
        lines.erase(lines.begin() + std::ptrdiff_t(range->header), lines.begin() + std::ptrdiff_t(range->end));
}

}  // namespace pf
