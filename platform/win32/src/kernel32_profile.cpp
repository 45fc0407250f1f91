// The profile functions over initialisation files of the C: drive (profile_text.h for the file's
// rules). A file name without a folder is in the Windows folder.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "disk_file.h"
#include "pf/ansi.h"
#include "pf/drive.h"
#include "profile_text.h"
#include "user_handles.h"
#include "winbase.h"

namespace pf {
namespace {

std::u16string ProfilePath(LPCWSTR file) {
    std::u16string name = file ? file : u"";
    if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\WINDOWS\\" + name;
    return name;
}

// The file's bytes, or the error that kept them from being read.
DWORD ReadProfileFile(LPCWSTR file, std::string* bytes) {
    std::shared_ptr<DiskFile> open;
    bool existed = false;
    const DWORD error = OpenDiskFile(ProfilePath(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                     &open, &existed);
    if (error != ERROR_SUCCESS) return error;
    char chunk[4096];
    for (ssize_t n; (n = read(open->fd, chunk, sizeof chunk)) > 0;) bytes->append(chunk, std::size_t(n));
    return ERROR_SUCCESS;
}

DWORD WriteProfileFile(LPCWSTR file, const std::string& bytes) {
    std::shared_ptr<DiskFile> open;
    bool existed = false;
    const DWORD error = OpenDiskFile(ProfilePath(file), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, &open, &existed);
    if (error != ERROR_SUCCESS) return error;
    return ::write(open->fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// A value as GetPrivateProfileString gives it: one pair of matching quotes around it dropped.
std::u16string Unquoted(const std::u16string& value) {
    if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// One string, cut to size - 1 characters: the count copied.
DWORD CopyString(const std::u16string& text, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const DWORD n = std::min<DWORD>(DWORD(text.size()), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Strings one after another, each terminated, and one more terminator; when they do not fit, the
// last that fits is cut and the call returns size - 2.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD at = 0;
    for (const auto& item : items) {
        if (at + item.size() + 2 > size) {
            const DWORD n = size - 2 - at;
            std::copy_n(item.begin(), n, buffer + at);
            buffer[size - 2] = buffer[size - 1] = 0;
            return size - 2;
        }
        std::copy(item.begin(), item.end(), buffer + at);
        at += DWORD(item.size());
        buffer[at++] = 0;
    }
    buffer[at] = 0;
    if (at == 0 && size > 1) buffer[1] = 0;
    return at;
}

std::u16string Wide(LPCSTR s) { return AnsiToWide(std::string_view(s)); }

// Runs a W call for its A form: the 8-bit names made wide and the wide result made 8-bit.
template <class Call>
DWORD AnsiResult(LPSTR buffer, DWORD size, bool list, Call call) {
    if (!buffer || size == 0) return call(nullptr, 0u);
    std::u16string wide(size, u'\0');
    const DWORD n = call(wide.data(), size);
    // A list ends in two terminators (at least two characters even when empty; all of a cut one).
    const std::size_t used = !list ? n + 1 : n + 2 >= size ? size : std::max<std::size_t>(n + 1, 2);
    const std::string bytes = WideToAnsi(std::u16string_view(wide.data(), std::min<std::size_t>(used, size)));
    std::memcpy(buffer, bytes.data(), bytes.size());
    return n;
}

struct Optional {
    explicit Optional(LPCSTR s) : present(s != nullptr), text(s ? Wide(s) : u"") {}
    LPCWSTR get() const { return present ? text.c_str() : nullptr; }
    bool present;
    std::u16string text;
};

}  // namespace
}  // namespace pf

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file) {
    std::string bytes;
    const DWORD error = pf::ReadProfileFile(file, &bytes);
    const pf::ProfileText text = pf::ProfileText::Decode(bytes);
    if (!section) return pf::CopyList(text.SectionNames(), buffer, size);
    if (!key) return pf::CopyList(text.KeyNames(section).value_or(std::vector<std::u16string>{}), buffer, size);
    const auto value = text.Value(section, key);
    pf::SetLastWin32Error(value ? ERROR_SUCCESS : error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
    if (value) return pf::CopyString(pf::Unquoted(*value), buffer, size);
    // The default loses its trailing blanks.
    std::u16string fallback = defaultValue ? defaultValue : u"";
    while (!fallback.empty() && fallback.back() == u' ') fallback.pop_back();
    return pf::CopyString(fallback, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR file) {
    const pf::Optional s(section), k(key), d(defaultValue), f(file);
    return pf::AnsiResult(buffer, size, !section || !key, [&](LPWSTR wide, DWORD n) {
        return GetPrivateProfileStringW(s.get(), k.get(), d.get(), wide, n, f.get());
    });
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
    WCHAR text[64];
    if (!section || !key || GetPrivateProfileStringW(section, key, u"", text, 64, file) == 0) return UINT(defaultValue);
    // Decimal with an optional sign, or hexadecimal after "0x"; digits end at the first other character.
    const WCHAR* p = text;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+') ++p;
    unsigned base = 10;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) base = 16, p += 2;
    UINT value = 0;
    for (;; ++p) {
        unsigned digit;
        if (*p >= u'0' && *p <= u'9') digit = unsigned(*p - u'0');
        else if (base == 16 && *p >= u'a' && *p <= u'f') digit = unsigned(*p - u'a' + 10);
        else if (base == 16 && *p >= u'A' && *p <= u'F') digit = unsigned(*p - u'A' + 10);
        else break;
        value = value * base + digit;
    }
    return negative ? UINT(-INT(value)) : value;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    const pf::Optional s(section), k(key), f(file);
    return GetPrivateProfileIntW(s.get(), k.get(), defaultValue, f.get());
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file) {
    std::string bytes;
    pf::ReadProfileFile(file, &bytes);
    const auto lines = pf::ProfileText::Decode(bytes).SectionLines(section ? section : u"");
    return pf::CopyList(lines.value_or(std::vector<std::u16string>{}), buffer, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
    const pf::Optional s(section), f(file);
    return pf::AnsiResult(buffer, size, true,
                          [&](LPWSTR wide, DWORD n) { return GetPrivateProfileSectionW(s.get(), wide, n, f.get()); });
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (!section) {
        // All null only flushes the profile cache, which this layer does not keep.
        pf::SetLastWin32Error(key || value ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
        return !key && !value;
    }
    std::string bytes;
    const DWORD readError = pf::ReadProfileFile(file, &bytes);
    if (readError != ERROR_SUCCESS && readError != ERROR_FILE_NOT_FOUND) {
        pf::SetLastWin32Error(readError);
        return FALSE;
    }
    pf::ProfileText text = pf::ProfileText::Decode(bytes);
    if (!key) text.RemoveSection(section);
    else if (!value) text.RemoveKey(section, key);
    else text.Set(section, key, value);
    const DWORD error = pf::WriteProfileFile(file, text.Encode());
    pf::SetLastWin32Error(error);
    return error == ERROR_SUCCESS;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    const pf::Optional s(section), k(key), v(value), f(file);
    return WritePrivateProfileStringW(s.get(), k.get(), v.get(), f.get());
}
