// The Win32 registry API over the machine's hive (see winreg.h).
//
// Buffer rules, as Windows: a data query with a null data pointer reports the size; a buffer that is
// too small gives ERROR_MORE_DATA with the needed size in *lpcbData (and the type); a name buffer
// that is too small in an enumeration gives ERROR_MORE_DATA and leaves the name count as it was
// (callers size names with RegQueryInfoKey). Name counts are in characters, the terminator included
// on input and left out on output.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "pf/registry_handles.h"

#include "registry_hive.h"
#include "registry_view.h"
#include "winreg.h"

namespace {

// --- Handles -----------------------------------------------------------------------------------

// Opened keys are numbered from here in steps of 4, far below the predefined keys and never reused.
constexpr ULONG_PTR kFirstHandle = 0x1000;

// Maps the handles the calls return to the keys they stand for, under one mutex, so any thread may
// add, look up or close handles while another does. Each handle owns its own copy of a pf::RegKey
// until RegCloseKey removes it.
class KeyTable {
public:
    // Takes the next number and moves the counter on by 4 before storing, so each Add returns a
    // new value: the first 0x1000, the second 0x1004. A closed handle's number is not given out
    // again.
    HKEY Add(const pf::RegKey& key) {
        std::lock_guard lock(mutex_);
        ULONG_PTR h = next_;
        next_ += 4;
        keys_.emplace(h, key);
        return reinterpret_cast<HKEY>(h);
    }
    // Copies the stored key into *out and leaves *out untouched when the handle is unknown, for
    // example after RegCloseKey.
    bool Get(HKEY h, pf::RegKey* out) {
        std::lock_guard lock(mutex_);
        auto it = keys_.find(reinterpret_cast<ULONG_PTR>(h));
        if (it == keys_.end()) return false;
        *out = it->second;
        return true;
    }
    // False for an unknown or already removed handle, which RegCloseKey reports as
    // ERROR_INVALID_HANDLE.
    bool Remove(HKEY h) {
        std::lock_guard lock(mutex_);
        return keys_.erase(reinterpret_cast<ULONG_PTR>(h)) != 0;
    }
    // Counts only handles from Add; the predefined roots are never stored here.
    size_t Count() {
        std::lock_guard lock(mutex_);
        return keys_.size();
    }

private:
    std::mutex mutex_;
    std::unordered_map<ULONG_PTR, pf::RegKey> keys_;
    ULONG_PTR next_ = kFirstHandle;
};

// Built on first use, which C++ makes thread-safe for a function-local static, so the first
// registry call from any thread creates it.
KeyTable& Keys() {
    static KeyTable table;
    return table;
}

// The five predefined handles this layer opens; any other handle, predefined or not, gives
// nullopt.
std::optional<pf::RegRoot> PredefinedRoot(HKEY h) {
    if (h == HKEY_LOCAL_MACHINE) return pf::RegRoot::LocalMachine;
    if (h == HKEY_CURRENT_USER) return pf::RegRoot::CurrentUser;
    if (h == HKEY_USERS) return pf::RegRoot::Users;
    if (h == HKEY_CLASSES_ROOT) return pf::RegRoot::ClassesRoot;
    if (h == HKEY_CURRENT_CONFIG) return pf::RegRoot::CurrentConfig;
    return std::nullopt;
}

// True when every bit from bit 31 upward is set in the handle's value. GetKey uses this to refuse
// such a handle without looking it up in the table, because table handles start at 0x1000 and stay
// far below it.
bool IsPredefined(HKEY h) {
    auto v = static_cast<ULONG_PTR>(reinterpret_cast<ULONG_PTR>(h));
    return (v & 0xFFFFFFFF80000000ull) == 0xFFFFFFFF80000000ull;
}

// NTSTATUS to Win32 error, as Windows maps the statuses the hive returns.
LONG ToWin32(NTSTATUS st) {
    // For example STATUS_BUFFER_OVERFLOW from the hive becomes ERROR_MORE_DATA, the code the
    // buffer rules use. STATUS_ACCESS_DENIED and STATUS_CANNOT_DELETE both become
    // ERROR_ACCESS_DENIED.
    switch (st) {
        case STATUS_SUCCESS: return ERROR_SUCCESS;
        case STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
        case STATUS_OBJECT_PATH_NOT_FOUND: return ERROR_PATH_NOT_FOUND;
        case STATUS_ACCESS_DENIED:
        case STATUS_CANNOT_DELETE: return ERROR_ACCESS_DENIED;
        case STATUS_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
        case STATUS_NO_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
        case STATUS_INSUFFICIENT_RESOURCES: return ERROR_NO_SYSTEM_RESOURCES;
        case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
        case STATUS_BUFFER_OVERFLOW: return ERROR_MORE_DATA;
        case STATUS_BUFFER_TOO_SMALL: return ERROR_INSUFFICIENT_BUFFER;
        case STATUS_NO_MORE_ENTRIES: return ERROR_NO_MORE_ITEMS;
        case STATUS_KEY_DELETED: return ERROR_KEY_DELETED;
        case STATUS_OBJECT_NAME_INVALID: return ERROR_INVALID_NAME;
        case STATUS_OBJECT_NAME_COLLISION: return ERROR_ALREADY_EXISTS;
        case STATUS_CHILD_MUST_BE_VOLATILE: return ERROR_CHILD_MUST_BE_VOLATILE;
        case STATUS_REGISTRY_CORRUPT: return ERROR_REGISTRY_CORRUPT;
        case STATUS_REGISTRY_IO_FAILED: return ERROR_REGISTRY_IO_FAILED;
        case STATUS_NOT_IMPLEMENTED: return ERROR_INVALID_FUNCTION;
        case STATUS_NOT_SUPPORTED: return ERROR_NOT_SUPPORTED;
        default: return ERROR_MR_MID_NOT_FOUND;  // Windows' answer for a status it does not map
    }
}

// The hive and the key behind a handle.
LONG GetKey(HKEY h, pf::RegistryHive** hive, pf::RegKey* key) {
    *hive = pf::CurrentHive();
    // A missing hive or a null handle gives the same error as an unknown handle.
    if (!*hive || !h) return ERROR_INVALID_HANDLE;
    // A predefined root is opened in the hive again on every call rather than stored, so nothing
    // has to be closed for it.
    if (auto root = PredefinedRoot(h)) {
        // A restricted program's own use of a machine root (HKLM, HKCR) may only read.
        const bool machine = *root == pf::RegRoot::LocalMachine || *root == pf::RegRoot::ClassesRoot ||
                             *root == pf::RegRoot::CurrentConfig;
        // CurrentConfig counts as a machine root here together with LocalMachine and ClassesRoot.
        // Any other root, and every root of a program that is not restricted, gets
        // REG_ACCESS_MAXIMUM_ALLOWED.
        const ACCESS_MASK access = machine && pf::RegistryRestricted() ? KEY_READ : REG_ACCESS_MAXIMUM_ALLOWED;
        return ToWin32((*hive)->OpenKey(*root, u"", access, key));
    }
    // An opened handle yields a copy of its stored key, with the access it was opened with.
    if (IsPredefined(h) || !Keys().Get(h, key)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

// --- Windows-1252 <-> UTF-16 -------------------------------------------------------------------

// 0x80-0x9F of Windows-1252; the five undefined bytes map to the control characters of their number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes outside 0x80-0x9F keep their value as the code point, for example 0xE9 becomes U+00E9.
// Inside that range the table decides, so 0x80 becomes U+20AC.
char16_t AnsiToWideChar(unsigned char c) {
    return (c >= 0x80 && c <= 0x9F) ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
}

// The reverse of AnsiToWideChar: units below 0x80 and from 0xA0 to 0xFF come back as the same
// byte, and others are looked up in the table.
char WideToAnsiChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // The byte is the table index plus 0x80, so U+20AC at index 0 gives 0x80. The five identity
    // entries map 0x81, 0x8D, 0x8F, 0x90 and 0x9D back to themselves.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// Converts exactly n bytes, zeros included, one unit per byte, so a counted buffer keeps its
// terminators.
std::u16string AnsiToWide(const char* s, size_t n) {
    std::u16string out(n, u'\0');
    for (size_t i = 0; i < n; ++i) out[i] = AnsiToWideChar(static_cast<unsigned char>(s[i]));
    return out;
}

// Gives one byte per character. A unit the code page lacks becomes '?', so the result is never
// longer than the input.
std::string WideToAnsi(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A high surrogate followed by a low one counts as one character. The high unit is never
        // in the table and gives '?', and the low unit is skipped. A lone surrogate gives its own
        // '?'.
        bool pair = s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        out += WideToAnsiChar(s[i]);
        if (pair) ++i;  // one '?' for the pair
    }
    return out;
}

// An 8-bit string argument as UTF-16; null stays null.
class WideArg {
public:
    // Keeps whether the argument was null apart from the text, so a null name stays distinct from
    // an empty one.
    explicit WideArg(const char* s) : null_(s == nullptr) {
        if (s) text_ = AnsiToWide(s, std::strlen(s));
    }
    // The pointer lives as long as this object. The A calls build the object as a temporary inside
    // the call expression, so it stays valid until the W-side call returns.
    const char16_t* get() const { return null_ ? nullptr : text_.c_str(); }

private:
    bool null_;
    std::u16string text_;
};

// A name in the character type of the call.
template <class Ch>
std::basic_string<Ch> ToApi(std::u16string_view s) {
    // A call gets Windows-1252 bytes through WideToAnsi, and a W call gets the UTF-16 copied
    // unchanged.
    if constexpr (std::is_same_v<Ch, char>)
        return WideToAnsi(s);
    else
        return std::u16string(s);
}

bool IsStringType(ULONG type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Value data as an A call sees it: strings in the 8-bit code page.
std::vector<BYTE> DataForAnsi(const pf::RegValue& v) {
    // Other types pass through byte for byte. Strings are halved: a 12-byte REG_SZ holding "Hello"
    // and its terminator becomes 6 bytes, the terminator a zero byte.
    if (!IsStringType(v.type)) return v.data;
    std::u16string units;
    // Reads the data as little-endian 16-bit units. A trailing odd byte is dropped.
    for (size_t i = 0; i + 1 < v.data.size(); i += 2)
        units += static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
    std::string a = WideToAnsi(units);
    return std::vector<BYTE>(a.begin(), a.end());
}

// Copies `data` by the buffer rules; *cb is required when data is given.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE buf, LPDWORD cb) {
    // Without a size pointer nothing is copied or reported. The callers reject a data pointer
    // given without one first.
    if (!cb) return ERROR_SUCCESS;
    auto size = static_cast<DWORD>(data.size());
    if (buf) {
        // A buffer that is too small is left untouched; only the needed size comes back. For
        // example a 10-byte value with *cb of 4 gives *cb of 10 and ERROR_MORE_DATA.
        if (*cb < size) {
            *cb = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(buf, data.data(), size);
    }
    *cb = size;
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of *cch characters (terminator included); false when it does not fit.
template <class Ch>
bool CopyName(const std::basic_string<Ch>& name, Ch* buf, LPDWORD cch) {
    // On failure *cch keeps its value. For "Run", *cch must be at least 4, and on success it
    // becomes 3.
    if (name.size() + 1 > *cch) return false;
    std::copy(name.begin(), name.end(), buf);
    buf[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return true;
}

FILETIME ToFileTime(LONGLONG t) {
    // Low 32 bits into the first field and high 32 bits into the second, the order of FILETIME's
    // fields.
    return FILETIME{static_cast<DWORD>(static_cast<ULONGLONG>(t)), static_cast<DWORD>(static_cast<ULONGLONG>(t) >> 32)};
}

// A null name becomes an empty view, which the calls use to reach a key's default value.
std::u16string_view Str(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// --- The calls, once for both character types ---------------------------------------------------

// The full kernel path an open of `subKey` below `base` reaches in the caller's view; the error
// when the caller may not open it with `sam`.
LONG ViewedPath(pf::RegistryHive* hive, const pf::RegKey& base, const char16_t* subKey, REGSAM sam, std::u16string* path) {
    // Builds the full name of the base key from the hive, so opens and creates go by absolute path
    // rather than relative to the base.
    std::u16string name;
    LONG err = ToWin32(hive->QueryKeyName(base, &name));
    if (err != ERROR_SUCCESS) return err;
    // An empty or null subKey leaves the base's own path.
    if (subKey && subKey[0]) name += u"\\" + std::u16string(subKey);
    *path = pf::ViewedRegistryPath(name, sam);
    // The write check runs on the path after the view mapping, the path the hive will actually
    // open.
    return pf::RegistryWriteRefused(*path, sam) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

LONG OpenKey(HKEY hKey, const char16_t* subKey, REGSAM sam, PHKEY result) {
    // *result is cleared before anything can fail, so on any later error the caller holds a null
    // handle.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // A subkey starting with a backslash is refused before the handle is looked at.
    if (subKey && subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    pf::RegistryHive* hive;
    pf::RegKey base, key;
    std::u16string path;
    LONG err = GetKey(hKey, &hive, &base);
    if (err == ERROR_SUCCESS) err = ViewedPath(hive, base, subKey, sam, &path);
    // The view bits in KEY_WOW64_RES are stripped because ViewedPath has already applied them to
    // the path; the hive gets only the access rights.
    if (err == ERROR_SUCCESS) err = ToWin32(hive->OpenKey(path, sam & ~ACCESS_MASK(KEY_WOW64_RES), &key));
    // A table entry is made only after the hive open succeeded, so a failed open leaves no handle
    // to close.
    if (err == ERROR_SUCCESS) *result = Keys().Add(key);
    return err;
}

LONG CreateKey(HKEY hKey, const char16_t* subKey, const char16_t* cls, DWORD options, REGSAM sam, PHKEY result,
               LPDWORD disposition) {
    // Same order as OpenKey: clear *result, then refuse options and paths the hive does not take.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Symbolic links are refused before the handle or path is checked.
    if (options & REG_OPTION_CREATE_LINK) return ERROR_NOT_SUPPORTED;
    if (subKey && subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    pf::RegistryHive* hive;
    pf::RegKey base, key;
    ULONG disp = 0;
    std::u16string path;
    LONG err = GetKey(hKey, &hive, &base);
    if (err == ERROR_SUCCESS) err = ViewedPath(hive, base, subKey, sam, &path);
    // The key is created from the absolute viewed path with no base key. REG_OPTION_VOLATILE is
    // passed as a flag, and a null class becomes an empty class.
    if (err == ERROR_SUCCESS)
        err = ToWin32(hive->CreateKey(nullptr, path, sam & ~ACCESS_MASK(KEY_WOW64_RES), &key, &disp,
                                      options & REG_OPTION_VOLATILE, Str(cls)));
    if (err != ERROR_SUCCESS) return err;
    *result = Keys().Add(key);
    // The disposition is written only on success and only when asked for.
    if (disposition) *disposition = disp;
    return ERROR_SUCCESS;
}

template <class Ch>
LONG QueryValueEx(HKEY hKey, const char16_t* name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cb) {
    // A data buffer without a size pointer is refused before the handle is looked up.
    if (reserved || (data && !cb)) return ERROR_INVALID_PARAMETER;
    pf::RegistryHive* hive;
    pf::RegKey key;
    pf::RegValue v;
    LONG err = GetKey(hKey, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->QueryValue(key, Str(name), &v));
    if (err != ERROR_SUCCESS) return err;
    // The type is written before the copy, so a caller that gets ERROR_MORE_DATA still learns the
    // type along with the size.
    if (type) *type = v.type;
    // For an A call the size reported and copied is the size of the 8-bit form, so a W size of 12
    // for "Hello" reads as 6 here.
    return CopyData(std::is_same_v<Ch, char> ? DataForAnsi(v) : v.data, data, cb);
}

LONG SetValueEx(HKEY hKey, const char16_t* name, DWORD type, const BYTE* data, DWORD cb) {
    // Null data is allowed only with a zero size, which stores a value with no data.
    if (!data && cb) return ERROR_NOACCESS;
    pf::RegistryHive* hive;
    pf::RegKey key;
    LONG err = GetKey(hKey, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->SetValue(key, Str(name), type, data, cb));
    return err;
}

LONG DeleteValue(HKEY hKey, const char16_t* name) {
    pf::RegistryHive* hive;
    pf::RegKey key;
    LONG err = GetKey(hKey, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->DeleteValue(key, Str(name)));
    return err;
}

// The key the delete calls work on: the subkey opened with `sam`, or the handle's own key.
LONG OpenForDelete(HKEY hKey, const char16_t* subKey, REGSAM sam, pf::RegistryHive** hive, pf::RegKey* key) {
    // The same leading-backslash rule as OpenKey.
    if (subKey && subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    pf::RegKey base;
    LONG err = GetKey(hKey, hive, &base);
    if (err != ERROR_SUCCESS) return err;
    // With no subkey the calls act on the handle's own key. For a predefined root of a restricted
    // program, that is the key GetKey opened read-only.
    if (!subKey || !subKey[0]) {
        *key = base;  // the handle itself, with the access it was opened with
        return ERROR_SUCCESS;
    }
    // A named subkey is opened relative to base through the hive with `sam`.
    return ToWin32((*hive)->OpenKey(&base, subKey, sam, key));
}

LONG DeleteKey(HKEY hKey, const char16_t* subKey) {
    // Null is refused, but an empty subKey deletes the key behind the handle itself.
    if (!subKey) return ERROR_INVALID_PARAMETER;
    pf::RegistryHive* hive;
    pf::RegKey key;
    LONG err = OpenForDelete(hKey, subKey, REG_ACCESS_DELETE, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->DeleteKey(key));
    return err;
}

LONG DeleteTree(HKEY hKey, const char16_t* subKey) {
    pf::RegistryHive* hive;
    pf::RegKey key;
    LONG err = OpenForDelete(hKey, subKey, KEY_ALL_ACCESS, &hive, &key);
    if (err != ERROR_SUCCESS) return err;
    // A named subkey goes to DeleteKeyTree, and the handle's own key, when no subkey is named,
    // goes to DeleteSubTree.
    return ToWin32(subKey && subKey[0] ? hive->DeleteKeyTree(key) : hive->DeleteSubTree(key));
}

template <class Ch>
LONG EnumKeyEx(HKEY hKey, DWORD index, Ch* name, LPDWORD cchName, LPDWORD reserved, Ch* cls, LPDWORD cchClass,
               PFILETIME lastWrite) {
    // Name and count are required, unlike the class, which is optional.
    if (!name || !cchName || reserved) return ERROR_INVALID_PARAMETER;
    pf::RegistryHive* hive;
    pf::RegKey key;
    pf::RegSubKeyInfo info;
    LONG err = GetKey(hKey, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->EnumKey(key, index, &info));
    if (err != ERROR_SUCCESS) return err;
    // Both strings are converted to the call's character type before they are sized, so an A
    // call's counts are 8-bit lengths, where a surrogate pair counts once.
    std::basic_string<Ch> n = ToApi<Ch>(info.name), c = ToApi<Ch>(info.className);
    // Both sizes are checked before anything is copied, so on ERROR_MORE_DATA neither buffer nor
    // count changes.
    if (n.size() + 1 > *cchName || (cls && cchClass && c.size() + 1 > *cchClass)) return ERROR_MORE_DATA;
    CopyName(n, name, cchName);
    // With a class count but no class buffer, only the class length is reported.
    if (cls && cchClass)
        CopyName(c, cls, cchClass);
    else if (cchClass)
        *cchClass = static_cast<DWORD>(c.size());
    if (lastWrite) *lastWrite = ToFileTime(info.lastWriteTime);
    return ERROR_SUCCESS;
}

template <class Ch>
LONG EnumValue(HKEY hKey, DWORD index, Ch* name, LPDWORD cchName, LPDWORD reserved, LPDWORD type, LPBYTE data,
               LPDWORD cb) {
    // Same argument rules as EnumKeyEx, plus the data-without-size rule of QueryValueEx.
    if (!name || !cchName || reserved || (data && !cb)) return ERROR_INVALID_PARAMETER;
    pf::RegistryHive* hive;
    pf::RegKey key;
    pf::RegValue v;
    LONG err = GetKey(hKey, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->EnumValue(key, index, &v));
    if (err != ERROR_SUCCESS) return err;
    // The type is reported even when the name or data does not fit.
    if (type) *type = v.type;
    bool nameFits = CopyName(ToApi<Ch>(v.name), name, cchName);
    LONG dataErr = CopyData(std::is_same_v<Ch, char> ? DataForAnsi(v) : v.data, data, cb);
    // Name and data are copied independently, so the data may be in the buffer while the name did
    // not fit. A short name buffer takes precedence and gives ERROR_MORE_DATA. Otherwise the
    // data's own result is returned.
    return nameFits ? dataErr : ERROR_MORE_DATA;
}

template <class Ch>
LONG QueryInfoKey(HKEY hKey, Ch* cls, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                  LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                  LPDWORD securityDescriptor, PFILETIME lastWrite) {
    // A class buffer needs a count. A count alone only asks for the class length.
    if (reserved || (cls && !cchClass)) return ERROR_INVALID_PARAMETER;
    pf::RegistryHive* hive;
    pf::RegKey key;
    pf::RegKeyInfo info;
    LONG err = GetKey(hKey, &hive, &key);
    if (err == ERROR_SUCCESS) err = ToWin32(hive->QueryKeyInfo(key, &info));
    if (err != ERROR_SUCCESS) return err;
    if (subKeys) *subKeys = info.subKeys;
    // The maximum lengths are passed through from the hive unchanged for both character types.
    if (maxSubKeyLen) *maxSubKeyLen = info.maxSubKeyNameLen;
    if (maxClassLen) *maxClassLen = info.maxSubKeyClassLen;
    if (values) *values = info.values;
    if (maxValueNameLen) *maxValueNameLen = info.maxValueNameLen;
    if (maxValueLen) *maxValueLen = info.maxValueDataLen;
    // No security descriptor is kept, so its size always reads 0.
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWrite) *lastWrite = ToFileTime(info.lastWriteTime);
    // Runs only when the caller passed a count: with no buffer it only gets the length.
    if (cchClass) {
        std::basic_string<Ch> c = ToApi<Ch>(info.className);
        // Unlike the enumeration calls, a class buffer that is too small gets the needed length in
        // *cchClass along with ERROR_MORE_DATA.
        if (cls && !CopyName(c, cls, cchClass)) {
            *cchClass = static_cast<DWORD>(c.size());
            return ERROR_MORE_DATA;
        }
        *cchClass = static_cast<DWORD>(c.size());
    }
    return ERROR_SUCCESS;
}

// The default value of a subkey as a string; an unset default value reads as an empty string.
template <class Ch>
LONG QueryValue(HKEY hKey, const char16_t* subKey, Ch* data, PLONG cb) {
    // With no subkey the handle's own key is queried, and nothing is opened or closed.
    HKEY sub = hKey;
    if (subKey && subKey[0]) {
        LONG err = OpenKey(hKey, subKey, KEY_QUERY_VALUE, &sub);
        if (err != ERROR_SUCCESS) return err;
    }
    // The PLONG size is copied into a DWORD so QueryValueEx can work with it. A null *cb is passed
    // on as a null size, so the call only checks that the value exists.
    DWORD size = cb ? static_cast<DWORD>(*cb) : 0;
    LONG err = QueryValueEx<Ch>(sub, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), cb ? &size : nullptr);
    // A missing default value reads as an empty string: a W call with *cb 256 gets data[0] = 0 and
    // *cb 2, and an A call gets *cb 1. The terminator is written only when the buffer holds one
    // character.
    if (err == ERROR_FILE_NOT_FOUND) {
        if (data && cb && *cb >= static_cast<LONG>(sizeof(Ch))) *data = 0;
        size = sizeof(Ch);
        err = ERROR_SUCCESS;
    }
    if (cb) *cb = static_cast<LONG>(size);
    // Closes only the subkey handle opened above. Other errors, such as ERROR_MORE_DATA, still
    // report the size in *cb before returning.
    if (sub != hKey) RegCloseKey(sub);
    return err;
}

LONG SetValue(HKEY hKey, const char16_t* subKey, DWORD type, std::u16string_view text) {
    // Only REG_SZ is taken, whatever the text is.
    if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
    HKEY sub = hKey;
    if (subKey && subKey[0]) {
        // The subkey is created if it does not exist, with just the right to set values.
        LONG err = CreateKey(hKey, subKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, &sub, nullptr);
        if (err != ERROR_SUCCESS) return err;
    }
    // The text becomes REG_SZ bytes and is stored as the key's default (unnamed) value.
    std::vector<BYTE> bytes = pf::RegSzBytes(text);
    LONG err = SetValueEx(sub, nullptr, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (sub != hKey) RegCloseKey(sub);
    return err;
}

}  // namespace

extern "C" {

// The options argument is accepted but not used.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return OpenKey(hKey, lpSubKey, samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return OpenKey(hKey, WideArg(lpSubKey).get(), samDesired, phkResult);
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    // An empty or null subkey returns hKey itself, so both the caller's variables share one table
    // entry, and closing either removes it. A null phkResult falls through to OpenKey's
    // ERROR_INVALID_PARAMETER.
    if (phkResult && (!lpSubKey || !lpSubKey[0])) {
        *phkResult = hKey;  // Windows hands back the same handle
        return ERROR_SUCCESS;
    }
    return OpenKey(hKey, lpSubKey, REG_ACCESS_MAXIMUM_ALLOWED, phkResult);
}

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return RegOpenKeyW(hKey, WideArg(lpSubKey).get(), phkResult);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPCWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const SECURITY_ATTRIBUTES*, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
    return CreateKey(hKey, lpSubKey, lpClass, dwOptions, samDesired, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPCSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const SECURITY_ATTRIBUTES*, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
    return CreateKey(hKey, WideArg(lpSubKey).get(), WideArg(lpClass).get(), dwOptions, samDesired, phkResult,
                     lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return CreateKey(hKey, lpSubKey, nullptr, REG_OPTION_NON_VOLATILE, REG_ACCESS_MAXIMUM_ALLOWED, phkResult,
                     nullptr);
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return RegCreateKeyW(hKey, WideArg(lpSubKey).get(), phkResult);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // Closing a predefined root always succeeds and removes nothing, because GetKey reopens it on
    // each use.
    if (PredefinedRoot(hKey)) return ERROR_SUCCESS;
    // A second close of the same handle gives ERROR_INVALID_HANDLE.
    return Keys().Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Only checks that the handle resolves: the hive is not asked to write anything.
LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    pf::RegistryHive* hive;
    pf::RegKey key;
    return GetKey(hKey, &hive, &key);
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
    return QueryValueEx<char16_t>(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
    return QueryValueEx<char>(hKey, WideArg(lpValueName).get(), lpReserved, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    return SetValueEx(hKey, lpValueName, dwType, lpData, cbData);
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    // Non-string types and null data pass through as bytes. SetValueEx then applies its null-data
    // rule.
    if (!IsStringType(dwType) || !lpData) return SetValueEx(hKey, WideArg(lpValueName).get(), dwType, lpData, cbData);
    std::u16string wide = AnsiToWide(reinterpret_cast<const char*>(lpData), cbData);
    std::vector<BYTE> bytes;
    bytes.reserve(wide.size() * 2);
    // Each byte becomes a little-endian UTF-16 unit, so "hi" with its terminator (cbData 3) is
    // stored as 6 bytes. Every terminator of a REG_MULTI_SZ is widened the same way.
    for (char16_t c : wide) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return SetValueEx(hKey, WideArg(lpValueName).get(), dwType, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) { return DeleteValue(hKey, lpValueName); }

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return DeleteValue(hKey, WideArg(lpValueName).get());
}

LSTATUS WINAPI RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
    return QueryValue<char16_t>(hKey, lpSubKey, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    return QueryValue<char>(hKey, WideArg(lpSubKey).get(), lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
    if (!lpData) return ERROR_INVALID_PARAMETER;
    return SetValue(hKey, lpSubKey, dwType, lpData);
}

LSTATUS WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    if (!lpData) return ERROR_INVALID_PARAMETER;
    // The text's length comes from strlen, so the trailing size argument is not used.
    return SetValue(hKey, WideArg(lpSubKey).get(), dwType, AnsiToWide(lpData, std::strlen(lpData)));
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteKey(hKey, lpSubKey); }

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) { return DeleteKey(hKey, WideArg(lpSubKey).get()); }

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteTree(hKey, lpSubKey); }

LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) { return DeleteTree(hKey, WideArg(lpSubKey).get()); }

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKeyEx<char16_t>(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return EnumKeyEx<char>(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
}

LSTATUS WINAPI RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
    // The count is a by-value copy, so the length EnumKeyEx writes back is dropped. Class and
    // last-write time are not requested.
    return EnumKeyEx<char16_t>(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    return EnumKeyEx<char>(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValue<char16_t>(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return EnumValue<char>(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    return QueryInfoKey<char16_t>(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                                  lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                                  lpcbSecurityDescriptor, lpftLastWriteTime);
}

LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    return QueryInfoKey<char>(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen,
                              lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen,
                              lpcbSecurityDescriptor, lpftLastWriteTime);
}

}  // extern "C"

// Counts handles still open in the table; the predefined roots never appear in it.
size_t pf::OpenRegistryKeyCount() { return Keys().Count(); }
