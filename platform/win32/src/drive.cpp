/*
 * Maps Windows paths of the one C: drive onto a host folder. FullWindowsPath normalises a path
 * against the process's current folder into "C:\..." form. HostPath then walks the host tree,
 * matching each name without case to find the existing host entry. HostName and WindowsName
 * convert names between UTF-16 and UTF-8. ResolveDrivePath chains these steps and applies the
 * SysWOW64 redirect when FileSystemRedirected is on. The host root is shared state set by
 * SetDriveRoot under g_lock, and callers treat an empty root as no drive.
 */
#include "pf/drive.h"

#include <mutex>
#include <vector>

#include "pf/os_identity.h"
#include "winerror.h"

namespace pf {
namespace {

// The limit is checked against the whole full path, including the "C:" prefix.
constexpr std::size_t kMaxPath = 260;

std::mutex g_lock;
std::filesystem::path g_root;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Control characters below 32 are always refused; '*' and '?' pass only when wildcards is set.
bool ForbiddenInName(char16_t c, bool wildcards) {
    if (c < 32) return true;
    switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': return true;
    case u'*': case u'?': return !wildcards;
    default: return false;
    }
}

// Runs of separators, and separators at either end, give no empty names: "\a//b\" yields
// {"a","b"}.
std::vector<std::u16string> SplitNames(const std::u16string& s) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (char16_t c : s) {
        if (IsSeparator(c)) {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty()) names.push_back(name);
    return names;
}

}  // namespace

void SetDriveRoot(const std::filesystem::path& root) {
    std::lock_guard lk(g_lock);
    g_root = root;
}

std::filesystem::path DriveRoot() {
    std::lock_guard lk(g_lock);
    return g_root;
}

// Returns an upper-cased copy. Characters above 0xFF other than the ones handled are left as they
// are, so names that differ only in the case of such characters are not the same in SameFileName.
std::u16string UpperFileName(const std::u16string& s) {
    std::u16string r = s;
    for (char16_t& c : r) {
        // The simple upper-casing of the file system: ASCII and Latin-1 letters.
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = char16_t(c - 32);
        else if (c == 0xFF) c = 0x178;
    }
    return r;
}

bool SameFileName(const std::u16string& a, const std::u16string& b) { return UpperFileName(a) == UpperFileName(b); }

// Converts UTF-16 to UTF-8, joining a high and low surrogate pair first. Example: D83D DE00 gives
// c = 0x10000 + (0x3D << 10) + 0 = 0x1F600, which is written as four bytes. An unpaired surrogate
// is written as a three-byte sequence of its own value.
std::string HostName(const std::u16string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000) out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
    }
    return out;
}

// Converts UTF-8 to UTF-16, taking the count of continuation bytes from the lead byte. Example: C3
// A9 gives more = 1, c = 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9. A sequence cut short at the
// end keeps only the bits read so far, and values of 0x10000 or more become surrogate pairs.
std::u16string WindowsName(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        if (more) c = b & (0x3F >> more);
        ++i;
        for (int k = 0; k < more && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// currentFolder is expected in "C:\..." form, since its first two characters are skipped. Example:
// with current folder "C:\A\B", the path "..\x. " starts from {A,B}, drops B, and trims "x. " to
// "x", giving "C:\A\x".
DWORD FullWindowsPath(const std::u16string& path, const std::u16string& currentFolder, std::u16string* full,
                      bool wildcards) {
    if (path.empty()) return ERROR_PATH_NOT_FOUND;
    std::u16string rest = path;
    std::vector<std::u16string> names;
    // Paths starting with two separators are network paths and are refused.
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) return ERROR_PATH_NOT_FOUND;  // network
    if (rest.size() >= 2 && rest[1] == u':') {
        if (UpperFileName(rest.substr(0, 1)) != u"C") return ERROR_PATH_NOT_FOUND;
        rest.erase(0, 2);
        // "C:foo" is relative to the current folder, while "C:\foo" starts at the root.
        if (rest.empty() || !IsSeparator(rest[0])) names = SplitNames(currentFolder.substr(2));
    } else if (!IsSeparator(rest[0])) {
        // A path without a drive that starts with a separator starts at the drive root, so names
        // stays empty.
        names = SplitNames(currentFolder.size() >= 2 ? currentFolder.substr(2) : u"");
    }
    const std::vector<std::u16string> given = SplitNames(rest);
    for (std::size_t i = 0; i < given.size(); ++i) {
        std::u16string name = given[i];
        if (name == u".") continue;
        if (name == u"..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        // Windows drops the blanks and dots a name ends with ("a. " is "a").
        while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.pop_back();
        if (name.empty()) continue;
        // Wildcards are allowed only in the final name, so "C:\a*\b" fails while "C:\a\b*" passes.
        const bool last = i + 1 == given.size();
        for (char16_t c : name)
            if (ForbiddenInName(c, wildcards && last)) return ERROR_INVALID_NAME;
        names.push_back(name);
    }
    std::u16string result = u"C:";
    for (const auto& name : names) result += u"\\" + name;
    // A path with no names left, such as "C:\.." or "\", resolves to the root "C:\".
    if (names.empty()) result += u"\\";
    if (result.size() >= kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
    *full = result;
    return ERROR_SUCCESS;
}

// Each name is matched without case against the existing host entries, and the first match in
// directory order wins. After a name is not found, the rest are appended as HostName gives them,
// with no lookup. A path to a file not yet created therefore keeps the case the caller gave.
std::filesystem::path HostPath(const std::u16string& fullPath) {
    std::filesystem::path host = DriveRoot();
    // With an empty root nothing is looked up, and the result is a relative path built from the
    // names.
    bool exists = !host.empty();
    for (const auto& name : SplitNames(fullPath.substr(2))) {
        std::string chosen = HostName(name);
        if (exists) {
            std::error_code ec;
            bool found = false;
            for (const auto& entry : std::filesystem::directory_iterator(host, ec)) {
                if (SameFileName(WindowsName(entry.path().filename().string()), name)) {
                    chosen = entry.path().filename().string();
                    found = true;
                    break;
                }
            }
            exists = found;
        }
        host /= chosen;
    }
    return host;
}

}  // namespace pf

#include "process_table.h"

namespace pf {

// The current folder is copied under the process lock so the path work runs without it. host is
// optional.
DWORD ResolveDrivePath(const std::u16string& path, std::u16string* full, std::filesystem::path* host, bool wildcards) {
    std::u16string current;
    {
        Process& self = CurrentProcess();
        std::lock_guard lk(self.lock);
        current = self.currentFolder;
    }
    const DWORD error = FullWindowsPath(path, current, full, wildcards);
    // The redirect changes only the host path; *full keeps the name the caller sees.
    if (error == ERROR_SUCCESS && host) *host = HostPath(FileSystemRedirected() ? Wow64Redirected(*full) : *full);
    return error;
}

// Matches "C:\WINDOWS\SYSTEM32" without case, and only as a whole name, so "C:\Windows\System32x"
// is unchanged. The rest keeps its own case: "c:\windows\system32\Kernel32.dll" becomes
// "C:\WINDOWS\SysWOW64\Kernel32.dll".
std::u16string Wow64Redirected(const std::u16string& fullPath) {
    static constexpr char16_t kSystem[] = u"C:\\WINDOWS\\SYSTEM32";
    const std::size_t n = std::char_traits<char16_t>::length(kSystem);
    const std::u16string upper = UpperFileName(fullPath);
    if (upper.compare(0, n, kSystem) != 0 || (upper.size() > n && upper[n] != u'\\')) return fullPath;
    const std::u16string rest = upper.substr(n);
    if (rest == u"\\DRIVERS\\ETC" || rest.starts_with(u"\\DRIVERS\\ETC\\")) return fullPath;  // shared by both views
    return u"C:\\WINDOWS\\SysWOW64" + fullPath.substr(n);
}

}  // namespace pf
