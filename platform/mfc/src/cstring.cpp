// CString of the build's character type: formatting through the layer's printf engine, resource
// strings through LoadString, and the search and edit members.
#include <algorithm>
#include <cstdarg>
#include <vector>

#include "afxstr.h"
#include "crt_wide.h"
#include "pf/ansi_code_page.h"
#include "resourceapi.h"

namespace {

// Simple Unicode upper and lower case for the scripts the programs show: Latin-1, Latin
// Extended-A, Greek and Cyrillic.
WCHAR ToUpper(WCHAR c) {
    // Latin-1 small letters sit 0x20 above their capitals, except 0xF7, which has no case. 0xFF's
    // capital lies outside Latin-1, at 0x178.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return WCHAR(c - 0x20);
    if (c == 0xFF) return 0x178;
    // In Latin Extended-A a capital precedes its small letter. In 0x139–0x148 and 0x179–0x17E the
    // pairs are shifted by one, so small letters are even there: 0x101 becomes 0x100, and 0x13A
    // becomes 0x139. 0x138 and 0x149 have no capital.
    if (c >= 0x100 && c <= 0x17E && c != 0x138 && c != 0x149) {
        bool evenLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c & 1) == (evenLower ? 0 : 1) ? WCHAR(c - 1) : c;
    }
    // Greek small letters are 0x20 above the capitals, except final sigma 0x3C2, which is kept.
    // Cyrillic 0x450–0x45F map 0x50 down to 0x400–0x40F.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return WCHAR(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return WCHAR(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return WCHAR(c - 0x50);
    return c;
}

WCHAR ToLower(WCHAR c) {
    // The mirror of ToUpper, with the same exclusions and the pair parity reversed.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return WCHAR(c + 0x20);
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17E && c != 0x138 && c != 0x149) {
        bool evenLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c & 1) == (evenLower ? 1 : 0) ? WCHAR(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return WCHAR(c + 0x20);
    if (c >= 0x410 && c <= 0x42F) return WCHAR(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return WCHAR(c + 0x50);
    return c;
}

// The case mapping in the build's characters: 8-bit text maps through the code page and keeps a
// character whose other case the code page lacks.
TCHAR MapCase(TCHAR c, WCHAR (*map)(WCHAR)) {
#ifdef _UNICODE
    return map(c);
#else
    // If the other case does not survive the trip to the code page and back, the original
    // character is kept.
    WCHAR mapped = map(pf::AnsiToWide(c));
    char back = pf::WideToAnsi(mapped);
    return pf::AnsiToWide(back) == mapped ? back : c;
#endif
}

std::basic_string<TCHAR> FormatText(LPCTSTR format, va_list args) {
#ifdef _UNICODE
    return pf::FormatWide(format, args);
#else
    return pf::FormatNarrow(format, args);
#endif
}

}  // namespace

AFX_BEGIN_NAMESPACE

void CString::FormatV(LPCTSTR format, va_list args) { m_text = FormatText(format, args); }

void CString::Format(LPCTSTR format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...) {
    CString format;
    format.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
#ifdef _UNICODE
    // With no buffer, LoadStringW gives the string where the module keeps it, of any length.
    LPCWSTR inModule = nullptr;
    int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&inModule), 0);
    // A missing string or zero length gives empty text and FALSE.
    m_text.assign(inModule ? inModule : u"", std::size_t(length > 0 ? length : 0));
    return length > 0;
#else
    std::vector<char> buffer(256);
    int length;
    // LoadStringA cuts the string to the buffer less one, so a result exactly that long may be
    // truncated. The buffer doubles (256, 512, …) until the result is shorter; a 255-character
    // string costs one retry.
    while ((length = ::LoadStringA(nullptr, id, buffer.data(), int(buffer.size()))) == int(buffer.size()) - 1)
        buffer.resize(buffer.size() * 2);
    m_text.assign(buffer.data(), std::size_t(length));
    return length > 0;
#endif
}

CString CString::Mid(int first, int count) const {
    // Both arguments are clamped into the text. On "hello", Mid(3, 10) gives "lo" and Mid(-2, 2)
    // gives "he".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.c_str() + first, count);
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    // Right(9) on "abc" clamps to 3 and returns "abc"; a negative count gives empty text.
    return CString(m_text.c_str() + GetLength() - count, count);
}

int CString::Find(TCHAR ch, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    auto at = m_text.find(ch, std::size_t(start));
    return at == m_text.npos ? -1 : int(at);
}

int CString::Find(LPCTSTR sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    auto at = m_text.find(sub, std::size_t(start));
    return at == m_text.npos ? -1 : int(at);
}

int CString::ReverseFind(TCHAR ch) const {
    auto at = m_text.rfind(ch);
    return at == m_text.npos ? -1 : int(at);
}

int CString::Replace(TCHAR oldChar, TCHAR newChar) {
    int count = 0;
    for (TCHAR& c : m_text)
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText) {
    std::basic_string<TCHAR> from(oldText ? oldText : _T("")), to(newText ? newText : _T(""));
    if (from.empty()) return 0;
    int count = 0;
    // Searching resumes after the inserted text, so a replacement containing the old text is not
    // replaced again: in "aa", "a" to "ba" gives "baba" with a count of 2.
    for (std::size_t at = m_text.find(from); at != m_text.npos; at = m_text.find(from, at + to.size())) {
        m_text.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

CString& CString::MakeUpper() {
    for (TCHAR& c : m_text) c = MapCase(c, ToUpper);
    return *this;
}

CString& CString::MakeLower() {
    for (TCHAR& c : m_text) c = MapCase(c, ToLower);
    return *this;
}

// Ordinal comparison of the characters (as unsigned values).
int CString::Compare(LPCTSTR other) const {
    // A null argument compares as empty text, and the result is reduced to -1, 0 or 1.
    int order = m_text.compare(other ? other : _T(""));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCTSTR other) const {
    CString a(*this), b(other);
    return a.MakeUpper().Compare(b.MakeUpper());
}

LPTSTR CString::GetBuffer(int minLength) {
    // Only grows the text and never shrinks it; the pointer is into the string's own storage.
    if (minLength > GetLength()) m_text.resize(std::size_t(minLength));
    return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length) {
    m_text.resize(std::size_t(length > 0 ? length : 0));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length measures up to the first null written into the buffer. The min keeps
    // ReleaseBuffer from ever lengthening the text.
    if (newLength < 0) newLength = int(std::char_traits<TCHAR>::length(m_text.c_str()));
    m_text.resize(std::size_t(std::min(newLength, GetLength())));
}

BOOL AfxExtractSubString(CString& out, LPCTSTR full, int index, TCHAR separator) {
    out.Empty();
    if (!full || index < 0) return FALSE;
    // Skips one separator for each index. In "a,b,c", index 2 yields "c", and index 3 runs out and
    // returns FALSE with empty output.
    for (; index > 0; --index) {
        while (*full && *full != separator) ++full;
        if (!*full) return FALSE;
        ++full;
    }
    LPCTSTR end = full;
    while (*end && *end != separator) ++end;
    out = CString(full, int(end - full));
    return TRUE;
}

AFX_END_NAMESPACE
