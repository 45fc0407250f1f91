// CQVRegistry: typed access to the values of one registry key, opening and closing the key on
// every call.
#include "QVRegistry.h"

#include <cstring>

#include "shlwapi.h"

namespace {

// Capacity in characters of ReadString's scratch buffer. A caller's larger buffer is still offered
// only this many characters.
constexpr int kMaxString = 4096;

// Counts characters up to the terminator, so s must not be null. WriteString uses this count to
// size the stored value.
size_t Length(LPCWSTR s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Copies at most cap - 1 characters and terminates.
void CopyCut(WCHAR* dst, LPCWSTR src, size_t cap) {
    // cap must be at least 1, because dst[i] is written after the loop even when nothing was
    // copied. With cap 1 the result is an empty string.
    size_t i = 0;
    for (; i + 1 < cap && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// "%s\%s" of the two parts into a buffer of cap characters, cut and terminated.
void JoinCut(WCHAR* dst, LPCWSTR a, LPCWSTR b, size_t cap) {
    // Example with cap 6, a "abc" and b "de": the loops give "abc\d" with the terminator at index
    // 5. When a alone fills the buffer, the backslash and b are dropped.
    size_t i = 0;
    for (; i + 1 < cap && *a; ++a) dst[i++] = *a;
    if (i + 1 < cap) dst[i++] = u'\\';
    for (; i + 1 < cap && *b; ++b) dst[i++] = *b;
    dst[i] = 0;
}

// Only the five predefined roots listed pass. SetKey rejects any other handle, including keys the
// caller opened.
bool ValidRoot(HKEY h) {
    return h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE || h == HKEY_USERS ||
           h == HKEY_CURRENT_CONFIG;
}

}  // namespace

// The default location is under HKEY_CURRENT_USER: a fixed Software prefix joined with the running
// executable's file name, minus its extension.
CQVRegistry::CQVRegistry() : m_hRoot(HKEY_CURRENT_USER) {
    WCHAR module[QVREGISTRY_PATH_CHARS] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, module, QVREGISTRY_PATH_CHARS);
    // GetModuleFileNameW returns the buffer size when it had to cut the path, and the text may
    // then be unterminated, so the terminator goes in the last slot. On failure n is 0 and the
    // name is empty.
    module[n < QVREGISTRY_PATH_CHARS ? n : QVREGISTRY_PATH_CHARS - 1] = 0;
    WCHAR* name = ::PathFindFileNameW(module);
    // The last dot of the file name is the one removed, so "tool.v2.exe" leaves "tool.v2". A name
    // without a dot is kept whole.
    WCHAR* dot = nullptr;
    for (WCHAR* p = name; *p; ++p)
        if (*p == u'.') dot = p;
    if (dot) *dot = 0;
    JoinCut(m_szPath, u"Software\\Quorvane Electronic GmbH", name, QVREGISTRY_PATH_CHARS);
}

CQVRegistry::~CQVRegistry() = default;

// On a null path or an unsupported root nothing changes and FALSE is returned. A longer path is
// cut to QVREGISTRY_PATH_CHARS - 1 characters.
BOOL CQVRegistry::SetKey(HKEY hRoot, LPCWSTR pszPath) {
    if (!pszPath || !ValidRoot(hRoot)) return FALSE;
    CopyCut(m_szPath, pszPath, QVREGISTRY_PATH_CHARS);
    m_hRoot = hRoot;
    return TRUE;
}

// buffer must hold QVREGISTRY_PATH_CHARS characters. A null sub-key gives the base path itself,
// while an empty one gives the base path with a trailing backslash.
void CQVRegistry::FormKey(LPCWSTR pszSubKey, WCHAR* buffer) const {
    if (pszSubKey)
        JoinCut(buffer, m_szPath, pszSubKey, QVREGISTRY_PATH_CHARS);
    else
        CopyCut(buffer, m_szPath, QVREGISTRY_PATH_CHARS);
}

// Returns an open handle that the caller must close with RegCloseKey, or null when the key is
// missing or unreadable. Nothing is created here.
HKEY CQVRegistry::OpenForRead(LPCWSTR pszSubKey) const {
    WCHAR key[QVREGISTRY_PATH_CHARS];
    FormKey(pszSubKey, key);
    HKEY h = nullptr;
    return ::RegOpenKeyExW(m_hRoot, key, 0, KEY_READ, &h) == ERROR_SUCCESS ? h : nullptr;
}

// Opens with full access and, only if that fails, creates the key; RegCreateKeyExW also creates
// any missing intermediate keys. The caller closes the returned handle.
HKEY CQVRegistry::OpenForWrite(LPCWSTR pszSubKey) const {
    WCHAR key[QVREGISTRY_PATH_CHARS];
    FormKey(pszSubKey, key);
    HKEY h = nullptr;
    if (::RegOpenKeyExW(m_hRoot, key, 0, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) return h;
    DWORD disposition = 0;
    if (::RegCreateKeyExW(m_hRoot, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h,
                          &disposition) == ERROR_SUCCESS)
        return h;
    return nullptr;
}

// The key is opened, not created, so deleting from a missing key fails. A null value name
// addresses the key's default value.
BOOL CQVRegistry::DeleteValue(LPCWSTR pszValue, LPCWSTR pszSubKey) {
    WCHAR key[QVREGISTRY_PATH_CHARS];
    FormKey(pszSubKey, key);
    HKEY h = nullptr;
    if (::RegOpenKeyExW(m_hRoot, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return FALSE;
    const LSTATUS status = ::RegDeleteValueW(h, pszValue);
    ::RegCloseKey(h);
    return status == ERROR_SUCCESS;
}

// The parent key must already exist. The new key is closed as soon as it is made, so the call only
// ensures the key exists, and an already existing key also counts as success.
BOOL CQVRegistry::CreateKey(LPCWSTR pszName, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired) {
    if (!pszName) return FALSE;
    WCHAR key[QVREGISTRY_PATH_CHARS];
    FormKey(pszSubKey, key);
    HKEY parent = nullptr;
    if (::RegOpenKeyExW(m_hRoot, key, 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS) return FALSE;
    WCHAR name[QVREGISTRY_PATH_CHARS];
    // A longer name is cut to QVREGISTRY_PATH_CHARS - 1 characters before it is created.
    CopyCut(name, pszName, QVREGISTRY_PATH_CHARS);
    HKEY created = nullptr;
    DWORD disposition = 0;
    const LSTATUS status =
        ::RegCreateKeyExW(parent, name, 0, nullptr, dwOptions, samDesired, nullptr, &created, &disposition);
    if (status == ERROR_SUCCESS) ::RegCloseKey(created);
    ::RegCloseKey(parent);
    return status == ERROR_SUCCESS;
}

BOOL CQVRegistry::ReadDword(LPCWSTR pszValue, DWORD* pdw, LPCWSTR pszSubKey) {
    if (!pdw) return FALSE;
    HKEY h = OpenForRead(pszSubKey);
    if (!h) return FALSE;
    // A value shorter than 4 bytes reads zero-extended.
    BYTE data[4] = {};
    DWORD type = 0, cb = sizeof data;
    // The value's type is not checked. A value longer than 4 bytes makes the query report
    // ERROR_MORE_DATA, so the read fails and *pdw is left alone.
    const LSTATUS status = ::RegQueryValueExW(h, pszValue, nullptr, &type, data, &cb);
    ::RegCloseKey(h);
    if (status != ERROR_SUCCESS) return FALSE;
    DWORD value;
    // The bytes are taken in memory order, so on Windows' little-endian layout the two bytes 0x34
    // 0x12 read as 0x1234.
    std::memcpy(&value, data, sizeof value);
    *pdw = value;
    return TRUE;
}

BOOL CQVRegistry::WriteDword(LPCWSTR pszValue, DWORD dw, LPCWSTR pszSubKey) {
    HKEY h = OpenForWrite(pszSubKey);
    if (!h) return FALSE;
    // Always stored as exactly four bytes of REG_DWORD.
    const LSTATUS status = ::RegSetValueExW(h, pszValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4);
    ::RegCloseKey(h);
    return status == ERROR_SUCCESS;
}

BOOL CQVRegistry::WriteBinary(LPCWSTR pszValue, const void* pData, DWORD cb, LPCWSTR pszSubKey) {
    // A null pData with cb 0 is allowed and writes an empty binary value.
    if (!pData && cb) return FALSE;
    HKEY h = OpenForWrite(pszSubKey);
    if (!h) return FALSE;
    const LSTATUS status = ::RegSetValueExW(h, pszValue, 0, REG_BINARY, static_cast<const BYTE*>(pData), cb);
    ::RegCloseKey(h);
    return status == ERROR_SUCCESS;
}

BOOL CQVRegistry::ReadBinary(LPCWSTR pszValue, void* pData, DWORD* pcb, LPCWSTR pszSubKey) {
    if (!pData || !pcb) return FALSE;
    HKEY h = OpenForRead(pszSubKey);
    if (!h) return FALSE;
    // *pcb is the capacity on entry and the byte count after success; on failure it is left
    // unchanged, and so is pData.
    const DWORD capacity = *pcb;
    // A zero capacity still gets a one-byte buffer so the query has somewhere to write. With
    // capacity 0 only an empty value reads successfully, since a larger one gives ERROR_MORE_DATA.
    BYTE* temp = new BYTE[capacity ? capacity : 1];
    DWORD type = 0, cb = capacity;
    const LSTATUS status = ::RegQueryValueExW(h, pszValue, nullptr, &type, temp, &cb);
    ::RegCloseKey(h);
    if (status == ERROR_SUCCESS) {
        if (cb > capacity) cb = capacity;
        std::memcpy(pData, temp, cb);
        *pcb = cb;
    }
    delete[] temp;
    return status == ERROR_SUCCESS;
}

// cb is taken by value, so the caller learns only success, not how many bytes arrived.
BOOL CQVRegistry::ReadBinary(LPCWSTR pszValue, void* pData, DWORD cb, LPCWSTR pszSubKey) {
    return ReadBinary(pszValue, pData, &cb, pszSubKey);
}

// cch counts characters including the terminator. A value longer than the offered bytes makes the
// query fail, and psz is then left unchanged.
BOOL CQVRegistry::ReadString(LPCWSTR pszValue, LPWSTR psz, int cch, LPCWSTR pszSubKey) {
    if (!psz || cch <= 0) return FALSE;
    HKEY h = OpenForRead(pszSubKey);
    if (!h) return FALSE;
    WCHAR* temp = new WCHAR[kMaxString];
    // At most kMaxString characters are offered, which keeps the query inside temp.
    const int offered = cch < kMaxString ? cch : kMaxString;
    DWORD type = 0, cb = DWORD(offered) * sizeof(WCHAR);
    const LSTATUS status = ::RegQueryValueExW(h, pszValue, nullptr, &type, reinterpret_cast<BYTE*>(temp), &cb);
    ::RegCloseKey(h);
    if (status == ERROR_SUCCESS) {
        // The text ends at the returned byte count at the latest, whatever the value held.
        size_t chars = cb / sizeof(WCHAR);
        // Example: with cch 10, 20 bytes are offered. A stored "abc" with its terminator (8 bytes)
        // gives chars 4 and yields "abc". A 20-byte value with no terminator gives chars 10, which
        // is cut to 9, so psz holds its first 9 characters.
        if (chars > size_t(offered) - 1) chars = size_t(offered) - 1;
        temp[chars] = 0;
        CopyCut(psz, temp, size_t(cch));
    }
    delete[] temp;
    return status == ERROR_SUCCESS;
}

BOOL CQVRegistry::WriteString(LPCWSTR pszValue, LPCWSTR psz, LPCWSTR pszSubKey) {
    if (!psz) return FALSE;
    HKEY h = OpenForWrite(pszSubKey);
    if (!h) return FALSE;
    // The byte count includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    const DWORD cb = DWORD((Length(psz) + 1) * sizeof(WCHAR));
    const LSTATUS status = ::RegSetValueExW(h, pszValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(psz), cb);
    ::RegCloseKey(h);
    return status == ERROR_SUCCESS;
}

// nWhat 0 counts values, 1 counts sub-keys and any other value gives 0. The result is -1 when the
// key cannot be opened or queried.
int CQVRegistry::GetCount(int nWhat, LPCWSTR pszSubKey) {
    HKEY h = OpenForRead(pszSubKey);
    if (!h) return -1;
    DWORD subKeys = 0, values = 0;
    const LSTATUS status = ::RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(h);
    if (status != ERROR_SUCCESS) return -1;
    if (nWhat == 0) return int(values);
    if (nWhat == 1) return int(subKeys);
    return 0;
}

int CQVRegistry::GetValueCount(LPCWSTR pszSubKey) { return GetCount(0, pszSubKey); }

// The count comes from a second open through GetValueCount. FALSE covers a negative or
// past-the-end index, and also a name that does not fit in cch characters including its
// terminator.
BOOL CQVRegistry::EnumValueName(int nIndex, LPWSTR pszName, int cch, LPCWSTR pszSubKey) {
    if (nIndex < 0 || !pszName || cch <= 0) return FALSE;
    HKEY h = OpenForRead(pszSubKey);
    if (!h) return FALSE;
    const int count = GetValueCount(pszSubKey);
    BOOL ok = FALSE;
    if (count != -1 && nIndex < count) {
        DWORD chars = DWORD(cch);
        ok = ::RegEnumValueW(h, DWORD(nIndex), pszName, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    ::RegCloseKey(h);
    return ok;
}
