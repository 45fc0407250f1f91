// The text of an initialisation (".ini") file as the profile functions read and change it.
//
// A file is lines: "[name]" starts a section (blanks around the name are dropped, a missing "]"
// ends the name at the line's end), a line whose first non-blank is ';' is a comment, and any other
// line of a section is "key=value" (blanks around both dropped) or a key alone. Sections and keys
// compare without case; the first of two equal names is the one found. Lines before the first
// section belong to none. The file is 8-bit (the ANSI code page) unless it starts with the UTF-16
// little-endian byte-order mark; it keeps its encoding when written back, with CR-LF line ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pf {

class ProfileText {
public:
    // Decodes a file's bytes (garbage and missing line ends are lines like any other).
    static ProfileText Decode(const std::string& bytes);
    std::string Encode() const;

    std::vector<std::u16string> SectionNames() const;
    // The keys of a section in file order; nullopt when there is no such section.
    std::optional<std::vector<std::u16string>> KeyNames(const std::u16string& section) const;
    // The section's lines as GetPrivateProfileSection gives them ("key=value", blanks dropped).
    std::optional<std::vector<std::u16string>> SectionLines(const std::u16string& section) const;
    // The value as stored (blanks dropped, quotes kept); nullopt for a missing section or key.
    std::optional<std::u16string> Value(const std::u16string& section, const std::u16string& key) const;

    // Sets a key (replacing its line where it is, else after the section's last entry, else in a new
    // section at the end), removes a key, removes a section with its lines.
    void Set(const std::u16string& section, const std::u16string& key, const std::u16string& value);
    void RemoveKey(const std::u16string& section, const std::u16string& key);
    void RemoveSection(const std::u16string& section);

    bool wide = false;  // UTF-16 with a byte-order mark
    std::vector<std::u16string> lines;

private:
    struct Range {
        std::size_t header, first, end;  // the "[...]" line, its first line after, one past its last
    };
    std::optional<Range> Find(const std::u16string& section) const;
    // The line of `key` within the section, or npos.
    std::size_t FindKey(const Range& range, const std::u16string& key) const;
};

// Blanks (space and tab) dropped from both ends.
std::u16string TrimBlanks(const std::u16string& s);

}  // namespace pf
