// CString: the framework's string of the build's character type. Its text is always terminated;
// GetBuffer lends the caller the characters to write and ReleaseBuffer takes the new length.
#pragma once

#include <cstdarg>
#include <string>

#include "afxver.h"
#include "resourceapi.h"  // LoadString names the W or A member, as the program calls it

AFX_BEGIN_NAMESPACE

class CString {
public:
    CString() = default;
    CString(LPCTSTR text) : m_text(text ? text : _T("")) {}
    CString(LPCTSTR text, int length) : m_text(text, std::size_t(length > 0 ? length : 0)) {}
    CString(TCHAR ch, int repeat = 1) : m_text(std::size_t(repeat > 0 ? repeat : 0), ch) {}

    int GetLength() const { return int(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    TCHAR GetAt(int index) const { return m_text.at(std::size_t(index)); }
    TCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, TCHAR ch) { m_text.at(std::size_t(index)) = ch; }
    operator LPCTSTR() const { return m_text.c_str(); }

    // Windows' printf rules for the build (see crt_wide.h); no limit on the length.
    void Format(LPCTSTR format, ...);
    void Format(UINT formatId, ...);
    // The string `id` of the program's resources; FALSE and an empty string if it has none.
    BOOL LoadString(UINT id);

    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const;
    CString Left(int count) const { return Mid(0, count); }
    CString Right(int count) const;
    // The index of the first match at or after `start`, or -1.
    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(TCHAR ch) const;
    // The number of replacements made.
    int Replace(TCHAR oldChar, TCHAR newChar);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    CString& MakeUpper();
    CString& MakeLower();

    int Compare(LPCTSTR other) const;
    int CompareNoCase(LPCTSTR other) const;

    // At least `minLength` characters to write into; ReleaseBuffer(-1) takes the terminated length.
    LPTSTR GetBuffer(int minLength = 0);
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(LPCTSTR text) { m_text = text ? text : _T(""); return *this; }
    CString& operator=(TCHAR ch) { m_text.assign(1, ch); return *this; }
    CString& operator+=(const CString& s) { m_text += s.m_text; return *this; }
    CString& operator+=(LPCTSTR s) { if (s) m_text += s; return *this; }
    CString& operator+=(TCHAR ch) { m_text += ch; return *this; }

    friend CString operator+(const CString& a, const CString& b) { CString r(a); return r += b; }
    friend CString operator+(const CString& a, LPCTSTR b) { CString r(a); return r += b; }
    friend CString operator+(LPCTSTR a, const CString& b) { CString r(a); return r += b; }
    friend CString operator+(const CString& a, TCHAR b) { CString r(a); return r += b; }
    friend CString operator+(TCHAR a, const CString& b) { CString r(a); return r += b; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
    friend bool operator!=(LPCTSTR a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
    friend bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }

    // Format with the arguments of a variadic caller.
    void FormatV(LPCTSTR format, va_list args);

private:
    std::basic_string<TCHAR> m_text;
};

// Substring `index` of `full` split at `separator` into `out`; FALSE (and an empty `out`) when
// `full` has fewer substrings.
BOOL AfxExtractSubString(CString& out, LPCTSTR full, int index, TCHAR separator = _T('\n'));

AFX_END_NAMESPACE
