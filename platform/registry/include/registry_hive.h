// The machine's registry: one thread-safe, in-memory tree of keys for kernel and user mode, kept on
// disk as a .reg file (see regfile.h).
//
// Layout (kernel paths, compared without case):
//   \REGISTRY                                   the root; holds no values
//   \REGISTRY\MACHINE                           HKEY_LOCAL_MACHINE; holds no values
//   \REGISTRY\MACHINE\SOFTWARE\Classes          HKEY_CLASSES_ROOT (a view of it, no per-user merge)
//   \REGISTRY\MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current   HKEY_CURRENT_CONFIG
//   \REGISTRY\USER                              HKEY_USERS; holds no values
//   \REGISTRY\USER\CurrentUser                  HKEY_CURRENT_USER (the one user of the machine)
// CurrentControlSet is a plain key (no links). The four nodes \REGISTRY, MACHINE, USER and
// CurrentUser cannot be deleted; the keys above are created by the constructor and after a load.
//
// Names: key and value names compare without case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters fold to upper case) and keep the case they were created with. Subkeys enumerate
// in Windows order (sorted by upper-cased UTF-16 code units); values in the order they were first
// set. The default value of a key is the value with the empty name. A key name component is 1..255
// UTF-16 units without '\', NUL, CR or LF; a value name is at most 16383 units without NUL.
//
// Handles: a RegKey keeps its key object alive. When the key is deleted meanwhile every operation on
// the handle fails with STATUS_KEY_DELETED. A RegKey carries the access granted at open; operations
// check it as Windows does (query/enumerate values: KEY_QUERY_VALUE, set/delete values:
// KEY_SET_VALUE, enumerate subkeys: KEY_ENUMERATE_SUB_KEYS, create a new subkey below it:
// KEY_CREATE_SUB_KEY, delete the key: DELETE) and fail with STATUS_ACCESS_DENIED otherwise.
//
// Errors are NTSTATUS values; nothing throws (allocation failure aside).
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ntdef.h"
#include "ntstatus.h"
#include "regdefs.h"

namespace pf {

class RegistryHive;
namespace detail {
struct RegNode;
}

// The predefined roots, by their Win32 names.
enum class RegRoot {
    Registry,       // \REGISTRY
    LocalMachine,   // \REGISTRY\MACHINE
    Users,          // \REGISTRY\USER
    CurrentUser,    // \REGISTRY\USER\CurrentUser
    ClassesRoot,    // \REGISTRY\MACHINE\SOFTWARE\Classes
    CurrentConfig,  // \REGISTRY\MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current
};

// The kernel path of a root, e.g. u"\\REGISTRY\\MACHINE".
std::u16string_view RegRootPath(RegRoot root);

// An open key. Copyable; an empty RegKey is not a key.
class RegKey {
public:
    RegKey() = default;
    explicit operator bool() const { return node_ != nullptr; }
    ACCESS_MASK GrantedAccess() const { return access_; }
    // True when both refer to the same key object.
    bool SameKey(const RegKey& other) const { return node_ == other.node_; }

private:
    friend class RegistryHive;
    std::shared_ptr<detail::RegNode> node_;
    ACCESS_MASK access_ = 0;
};

struct RegValue {
    std::u16string name;  // empty: the default value
    ULONG type = REG_NONE;
    std::vector<BYTE> data;
};

struct RegSubKeyInfo {
    std::u16string name;
    std::u16string className;
    LONGLONG lastWriteTime = 0;  // machine time, 100 ns units
};

// Lengths of names are in UTF-16 units without terminator; data lengths in bytes.
struct RegKeyInfo {
    std::u16string name;       // the key's own name (last path component)
    std::u16string className;  // the class given at creation
    ULONG subKeys = 0;
    ULONG maxSubKeyNameLen = 0;
    ULONG maxSubKeyClassLen = 0;
    ULONG values = 0;
    ULONG maxValueNameLen = 0;
    ULONG maxValueDataLen = 0;
    LONGLONG lastWriteTime = 0;
    bool isVolatile = false;
};

class RegistryHive {
public:
    RegistryHive();
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    // The clock that stamps last-write times (machine time in 100 ns units); 0 when unset.
    // Called with the hive's lock held: it must not call back into the hive.
    void SetClock(std::function<LONGLONG()> clock);

    // --- Keys -----------------------------------------------------------------------------------
    // `path` is relative to `base`; with a null base it is a full kernel path
    // ("\REGISTRY\MACHINE\System\CurrentControlSet\Services\X"). An empty relative path opens
    // the base itself again. A trailing '\' is ignored; a leading '\' in a relative path, an empty
    // component or a name with NUL, CR or LF is STATUS_OBJECT_NAME_INVALID, a component longer
    // than 255 units STATUS_INVALID_PARAMETER. A missing key is
    // STATUS_OBJECT_NAME_NOT_FOUND. `access` may hold generic rights and MAXIMUM_ALLOWED, which
    // are mapped to key rights.
    NTSTATUS OpenKey(const RegKey* base, std::u16string_view path, ACCESS_MASK access, RegKey* out);
    NTSTATUS OpenKey(RegRoot root, std::u16string_view path, ACCESS_MASK access, RegKey* out);
    NTSTATUS OpenKey(std::u16string_view fullPath, ACCESS_MASK access, RegKey* out) {
        return OpenKey(static_cast<const RegKey*>(nullptr), fullPath, access, out);
    }

    // Opens the key, creating it and any missing keys on the way. `disposition` receives
    // REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. `options` REG_OPTION_VOLATILE makes the new
    // keys volatile (never saved); a non-volatile key below a volatile one is
    // STATUS_CHILD_MUST_BE_VOLATILE. `className` is kept for keys this call creates.
    NTSTATUS CreateKey(const RegKey* base, std::u16string_view path, ACCESS_MASK access, RegKey* out,
                       ULONG* disposition = nullptr, ULONG options = REG_OPTION_NON_VOLATILE,
                       std::u16string_view className = {});
    NTSTATUS CreateKey(RegRoot root, std::u16string_view path, ACCESS_MASK access, RegKey* out,
                       ULONG* disposition = nullptr, ULONG options = REG_OPTION_NON_VOLATILE,
                       std::u16string_view className = {});

    // Deletes the key (Windows semantics): STATUS_CANNOT_DELETE when it has subkeys,
    // STATUS_ACCESS_DENIED for the four fixed nodes or without DELETE access.
    NTSTATUS DeleteKey(const RegKey& key);
    // Deletes every subkey (recursively) and every value of the key; the key itself stays.
    NTSTATUS DeleteSubTree(const RegKey& key);
    // Deletes the key with everything below it.
    NTSTATUS DeleteKeyTree(const RegKey& key);

    // Enumeration in Windows order; STATUS_NO_MORE_ENTRIES past the end.
    NTSTATUS EnumKey(const RegKey& key, ULONG index, RegSubKeyInfo* out);
    NTSTATUS EnumValue(const RegKey& key, ULONG index, RegValue* out);
    NTSTATUS QueryKeyInfo(const RegKey& key, RegKeyInfo* out);
    // The full kernel path, e.g. u"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes".
    NTSTATUS QueryKeyName(const RegKey& key, std::u16string* out);

    // --- Values ---------------------------------------------------------------------------------
    // Any type number is kept; the data are stored as given (strings are expected as UTF-16LE with
    // their terminator, see RegSzBytes). The three fixed nodes without values refuse with
    // STATUS_ACCESS_DENIED.
    NTSTATUS SetValue(const RegKey& key, std::u16string_view name, ULONG type,
                      std::span<const BYTE> data);
    NTSTATUS SetValue(const RegKey& key, std::u16string_view name, ULONG type, const void* data,
                      ULONG size) {
        return SetValue(key, name, type, std::span<const BYTE>(static_cast<const BYTE*>(data), size));
    }
    // STATUS_OBJECT_NAME_NOT_FOUND when the value does not exist.
    NTSTATUS QueryValue(const RegKey& key, std::u16string_view name, RegValue* out);
    NTSTATUS DeleteValue(const RegKey& key, std::u16string_view name);

    // --- Persistence (the .reg text format, see regfile.h) --------------------------------------
    // The whole hive as .reg text (UTF-8 without BOM, LF line ends); volatile keys are left out.
    std::string ExportText() const;
    // Merges .reg text into the hive as an import does ([-key] and "name"=- delete). On a parse
    // error nothing is changed, STATUS_REGISTRY_CORRUPT is returned and `error` tells the line.
    NTSTATUS ImportText(std::string_view text, std::string* error = nullptr);
    // Replaces the whole content with the file's. Open handles to the old keys report
    // STATUS_KEY_DELETED afterwards. On failure the hive is unchanged.
    NTSTATUS LoadFromFile(const std::filesystem::path& file, std::string* error = nullptr);
    // Writes ExportText to a temporary file beside `file` and renames it over `file`.
    NTSTATUS SaveToFile(const std::filesystem::path& file) const;
    // Back to the state of a new hive (roots and standard keys only).
    void Clear();

private:
    NTSTATUS Resolve(const RegKey* base, std::u16string_view path, bool create, ULONG options,
                     std::u16string_view className, ACCESS_MASK access, RegKey* out,
                     ULONG* disposition);
    NTSTATUS CheckKey(const RegKey& key, ACCESS_MASK needed) const;
    void ResetTree();
    void EnsureStandardKeys();
    LONGLONG Now() const;

    mutable std::mutex mutex_;
    std::shared_ptr<detail::RegNode> root_;  // \REGISTRY
    std::function<LONGLONG()> clock_;
    ULONGLONG id_;
};

// The hive of the running machine: set by the machine, used by the Win32 registry API.
RegistryHive* CurrentHive();
void SetCurrentHive(RegistryHive* hive);

// --- Value data helpers -----------------------------------------------------------------------
// REG_SZ / REG_EXPAND_SZ bytes: UTF-16LE with terminator.
std::vector<BYTE> RegSzBytes(std::u16string_view text);
// REG_MULTI_SZ bytes: each string with its terminator, then one more terminator.
std::vector<BYTE> RegMultiSzBytes(std::initializer_list<std::u16string_view> strings);
std::vector<BYTE> RegMultiSzBytes(const std::vector<std::u16string>& strings);
// REG_DWORD bytes (little endian).
std::vector<BYTE> RegDwordBytes(DWORD value);
// Reading back: the text up to the first terminator (odd trailing byte ignored); the strings of a
// multi-string; the DWORD of exactly 4 bytes (false otherwise).
std::u16string RegBytesToString(std::span<const BYTE> data);
std::vector<std::u16string> RegBytesToMultiSz(std::span<const BYTE> data);
bool RegBytesToDword(std::span<const BYTE> data, DWORD* out);

// Case folding used for names: the upper-case of one UTF-16 unit, and a three-way comparison in
// Windows order.
char16_t RegUpcase(char16_t c);
int RegCompareNames(std::u16string_view a, std::u16string_view b);
inline bool RegNamesEqual(std::u16string_view a, std::u16string_view b) {
    return RegCompareNames(a, b) == 0;
}

}  // namespace pf
