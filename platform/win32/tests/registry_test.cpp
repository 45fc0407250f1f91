// The Win32 registry API: buffer-size rules, A/W conversion, handles, deletion, enumeration order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "registry_hive.h"
#include "winreg.h"

namespace {

// Each test gets its own hive as a member; SetUp makes it current before any registry call, so
// every call in the test works on it, then creates the test key under HKEY_CURRENT_USER.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::SetCurrentHive(&hive);
        // KEY_ALL_ACCESS lets tests write values and create and delete subkeys through `key`.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quorvane Electronic GmbH\\Test", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The key is closed while the hive is still current; with no current hive, calls on a key
        // return ERROR_INVALID_HANDLE, as PredefinedKeysAndHandles shows.
        RegCloseKey(key);
        pf::SetCurrentHive(nullptr);
    }
    // Asserts success; a fatal failure returns only from this helper, not from the test.
    void SetW(const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    }
    pf::RegistryHive hive;
    HKEY key = nullptr;
};

TEST_F(Win32RegistryTest, QueryValueBufferRules) {
    // "hello" plus its terminator is 6 UTF-16 units.
    const std::vector<BYTE> text = pf::RegSzBytes(u"hello");  // 12 bytes
    SetW(u"Text", REG_SZ, text);
    struct Case {
        const char* what;
        bool withData;
        DWORD size;
        LONG err;
        DWORD sizeAfter;
    };
    // A null data pointer succeeds and reports 12 whatever size was passed; a buffer of 12 or more
    // succeeds; 11 or 0 gives ERROR_MORE_DATA with the needed 12; the type is reported in each
    // case.
    const Case cases[] = {
        {"size query", false, 0, ERROR_SUCCESS, 12},
        {"size query ignores the size", false, 3, ERROR_SUCCESS, 12},
        {"exact buffer", true, 12, ERROR_SUCCESS, 12},
        {"larger buffer", true, 100, ERROR_SUCCESS, 12},
        {"one byte short", true, 11, ERROR_MORE_DATA, 12},
        {"empty buffer", true, 0, ERROR_MORE_DATA, 12},
    };
    for (const Case& c : cases) {
        BYTE buf[100] = {};
        DWORD size = c.size, type = 0;
        // Asking for "text" finds the value set as "Text", so value names ignore case.
        EXPECT_EQ(RegQueryValueExW(key, u"text", nullptr, &type, c.withData ? buf : nullptr, &size), c.err) << c.what;
        EXPECT_EQ(size, c.sizeAfter) << c.what;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.what;
        if (c.err == ERROR_SUCCESS && c.withData) {
            EXPECT_EQ(std::memcmp(buf, text.data(), 12), 0) << c.what;
        }
    }
    BYTE buf[4];
    DWORD size = 4;
    // Data without a size pointer is rejected, and so is a non-null reserved pointer even when it
    // points to 0.
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", &reserved, nullptr, buf, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    // With nothing requested the call only checks that the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The default value: null and empty names are the same value.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Sets the default value through a null name so the empty name below can read it.
    SetW(nullptr, REG_DWORD, pf::RegDwordBytes(5));
    DWORD d = 0;
    size = sizeof d;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, reinterpret_cast<BYTE*>(&d), &size), ERROR_SUCCESS);
    EXPECT_EQ(d, 5u);
}

TEST_F(Win32RegistryTest, EnumerationBufferRules) {
    SetW(u"ValueName", REG_BINARY, {1, 2, 3});
    HKEY sub;
    // "SubKeyName" is 10 characters, so its enumeration needs 11 with the terminator.
    ASSERT_EQ(RegCreateKeyW(key, u"SubKeyName", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);

    struct Case {
        DWORD cch;
        LONG err;
        DWORD cchAfter;
    };
    // 9 and 10 characters: the terminator must fit; a short buffer leaves the count as it was.
    const Case valueCases[] = {{10, ERROR_SUCCESS, 9}, {9, ERROR_MORE_DATA, 9}, {1, ERROR_MORE_DATA, 1}};
    for (const Case& c : valueCases) {
        char16_t name[32];
        DWORD cch = c.cch, type = 0, cb = 0;
        EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, &type, nullptr, &cb), c.err) << c.cch;
        EXPECT_EQ(cch, c.cchAfter) << c.cch;
        // The data size and type are reported even when the name does not fit.
        EXPECT_EQ(cb, 3u);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        if (c.err == ERROR_SUCCESS) {
            EXPECT_EQ(std::u16string(name), u"ValueName");
        }
    }
    char16_t name[32];
    BYTE data[2];
    DWORD cch = 32, cb = sizeof data;
    // A 2-byte buffer for 3 bytes of data gives ERROR_MORE_DATA, with the needed 3 in cb.
    EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 3u);
    cch = 32;
    // Index 1 is past the key's only value.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    const Case keyCases[] = {{11, ERROR_SUCCESS, 10}, {10, ERROR_MORE_DATA, 10}};
    for (const Case& c : keyCases) {
        DWORD n = c.cch;
        EXPECT_EQ(RegEnumKeyExW(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), c.err) << c.cch;
        EXPECT_EQ(n, c.cchAfter);
    }
    cch = 32;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // RegEnumKeyW takes the buffer size by value, and 11 holds the name with its terminator.
    EXPECT_EQ(RegEnumKeyW(key, 0, name, 11), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"SubKeyName");
}

TEST_F(Win32RegistryTest, AnsiCallsConvertNamesAndStrings) {
    // Windows-1252: 0xE4 is U+00E4, 0x80 is the euro sign U+20AC.
    const char ansi[] = "Gr\xE4\xDF" "e \x80";
    const std::u16string wide = u"Gr\u00e4\u00dfe \u20ac";
    ASSERT_EQ(RegSetValueExA(key, "N\xE4me", 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi), sizeof ansi), ERROR_SUCCESS);
    BYTE buf[64];
    DWORD size = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(key, u"N\u00c4ME", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(buf, buf + size), pf::RegSzBytes(wide));

    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> stored;  // set through the W call
        std::string seen;          // what the A call reads
    };
    const Case cases[] = {
        {"REG_SZ", REG_SZ, pf::RegSzBytes(wide), std::string(ansi, sizeof ansi)},
        {"REG_SZ unmappable", REG_SZ, pf::RegSzBytes(u"\u03a9\U0001F3B5!"), std::string("?\?!\0", 4)},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, pf::RegSzBytes(u"%x%"), std::string("%x%\0", 4)},
        {"REG_MULTI_SZ", REG_MULTI_SZ, pf::RegMultiSzBytes({u"a", u"\u00e9"}), std::string("a\0\xE9\0\0", 5)},
        {"REG_BINARY unchanged", REG_BINARY, {'a', 0, 'b', 0}, std::string("a\0b\0", 4)},
    };
    for (const Case& c : cases) {
        SetW(u"V", c.type, c.stored);
        DWORD need = 0, type = 0;
        // The size query reports the size of the converted data, e.g. 4 for "%x%" with its
        // terminator instead of the 8 UTF-16 bytes stored.
        ASSERT_EQ(RegQueryValueExA(key, "v", nullptr, &type, nullptr, &need), ERROR_SUCCESS) << c.what;
        EXPECT_EQ(need, c.seen.size()) << c.what;
        EXPECT_EQ(type, c.type);
        char out[64];
        // One byte short gives ERROR_MORE_DATA and sets the size to the amount needed.
        DWORD small = need - 1;
        EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &small), ERROR_MORE_DATA);
        EXPECT_EQ(small, need);
        DWORD cb = sizeof out;
        ASSERT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &cb), ERROR_SUCCESS);
        EXPECT_EQ(std::string(out, cb), c.seen) << c.what;
    }
    // A multi-string set through the A call reads back as UTF-16.
    const char multi[] = "x\0\xFC\0";
    // sizeof counts the literal's own NUL, so the data ends with the two NULs a multi-string
    // needs.
    ASSERT_EQ(RegSetValueExA(key, "M", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
              ERROR_SUCCESS);
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(key, u"M", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(buf, buf + size), pf::RegMultiSzBytes({u"x", u"\u00fc"}));

    // Names through the A enumeration and key calls.
    HKEY sub;
    ASSERT_EQ(RegCreateKeyExA(key, "K\xE9y", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegOpenKeyExW(key, u"K\u00c9Y", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    char name[16];
    DWORD cch = sizeof name;
    // The A name buffer's count is in chars, 16 here.
    ASSERT_EQ(RegEnumKeyExA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name), "K\xE9y");
    cch = sizeof name;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The returned count excludes the terminator, so it cuts the name exactly.
    EXPECT_EQ(std::string(name, cch), "N\xE4me");
    // Deletion through the A calls also matches names regardless of case.
    ASSERT_EQ(RegDeleteValueA(key, "N\xC4ME"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(key, "k\xC9Y"), ERROR_SUCCESS);
}

TEST_F(Win32RegistryTest, HandleOfADeletedKey) {
    HKEY doomed, other;
    ASSERT_EQ(RegCreateKeyExW(key, u"Doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &doomed, nullptr), ERROR_SUCCESS);
    // The key is deleted while `doomed` is still open on it.
    ASSERT_EQ(RegDeleteKeyW(key, u"doomed"), ERROR_SUCCESS);
    DWORD d = 1, size = sizeof d, n = 0;
    char16_t name[8];
    DWORD cch = 8;
    // The calls run in the order written, as a braced list is evaluated left to right, and each
    // must fail with ERROR_KEY_DELETED.
    const std::pair<const char*, LONG> results[] = {
        {"set", RegSetValueExW(doomed, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4)},
        {"query", RegQueryValueExW(doomed, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&d), &size)},
        {"enum keys", RegEnumKeyExW(doomed, 0, name, &cch, nullptr, nullptr, nullptr, nullptr)},
        {"info", RegQueryInfoKeyW(doomed, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr)},
        {"create below", RegCreateKeyW(doomed, u"x", &other)},
    };
    for (const auto& [what, err] : results) EXPECT_EQ(err, ERROR_KEY_DELETED) << what;
    // The handle of the deleted key still closes once; a second close finds no handle.
    EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(doomed), ERROR_INVALID_HANDLE);  // closed handles are not reused
}

TEST_F(Win32RegistryTest, DeleteKeyWithSubkeysIsAccessDenied) {
    HKEY sub;
    ASSERT_EQ(RegCreateKeyW(key, u"Tree\\Branch\\Leaf", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    // RegDeleteKeyW refuses a key that has subkeys, while RegDeleteTreeW removes the whole
    // subtree.
    EXPECT_EQ(RegDeleteKeyW(key, u"Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(key, u"Missing"), ERROR_FILE_NOT_FOUND);
    // A null subkey name is an invalid parameter; deleting a predefined root through an empty name
    // is refused.
    EXPECT_EQ(RegDeleteKeyW(key, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTreeW(key, u"Tree"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(key, u"Tree", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    // A failed open sets the output handle to null.
    EXPECT_EQ(sub, nullptr);
    // A read-only handle cannot delete itself or write.
    HKEY ro;
    // Opened with KEY_READ only, so writes and self-deletion through this handle are denied.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quorvane Electronic GmbH\\Test", 0, KEY_READ, &ro),
              ERROR_SUCCESS);
    DWORD d = 1;
    EXPECT_EQ(RegSetValueExW(ro, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(ro, u""), ERROR_ACCESS_DENIED);
    RegCloseKey(ro);
}

TEST_F(Win32RegistryTest, SubkeysEnumerateInWindowsOrder) {
    for (const char16_t* n : {u"beta", u"Alpha", u"_under", u"ALPHA2", u"gamma", u"Beta1"}) {
        HKEY sub;
        ASSERT_EQ(RegCreateKeyW(key, n, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    std::vector<std::u16string> names;
    char16_t name[32];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 32;
        LONG err = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(err, ERROR_SUCCESS);
        names.push_back(name);
    }
    // The order is that of comparing names in upper case: "Alpha" before "ALPHA2" as a prefix, and
    // "_under" last because '_' (0x5F) comes after 'Z' (0x5A), while a lower-case comparison would
    // put it before 'a' (0x61).
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"ALPHA2", u"beta", u"Beta1", u"gamma", u"_under"}));
}

TEST_F(Win32RegistryTest, PredefinedKeysAndHandles) {
    // As a pointer-sized value the handle is 0x80000002 sign-extended to 64 bits.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(HKEY_LOCAL_MACHINE), 0xFFFFFFFF80000002ull);
    HKEY k;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".lng", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
              ERROR_SUCCESS);
    // A new key reports REG_CREATED_NEW_KEY; creating ".LNG" afterwards opens the same key, as
    // names ignore case.
    EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // A null subkey sets the default value of `k` itself.
    ASSERT_EQ(RegSetValueW(k, nullptr, REG_SZ, u"Quorvane.Language file", 0), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".LNG", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);
    // The classes view is HKLM\SOFTWARE\Classes.
    char16_t text[64];
    LONG cb = sizeof text;
    // The value set under HKEY_CLASSES_ROOT is read through HKEY_LOCAL_MACHINE, so both paths
    // reach the same key.
    ASSERT_EQ(RegQueryValueW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.lng", text, &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Quorvane.Language file");
    // The size returned is in bytes and includes the terminator, which sizeof of the literal also
    // counts.
    EXPECT_EQ(cb, static_cast<LONG>(sizeof(u"Quorvane.Language file")));
    // The key path does not exist yet; the lower-case read below shows RegSetValueA created it.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Quorvane.Language file\\Shell\\Open\\Command", REG_SZ, "notepad.exe %1", 0),
              ERROR_SUCCESS);
    char a[32];
    cb = sizeof a;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "quorvane.language file\\shell\\open\\command", a, &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::string(a), "notepad.exe %1");
    cb = sizeof a;
    // A key without a default value reads as an empty string of size 1.
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "quorvane.language file", a, &cb), ERROR_SUCCESS);  // unset: ""
    EXPECT_EQ(cb, 1);
    EXPECT_EQ(a[0], 0);

    // Each predefined root opens with a null subkey, and both the returned handle and the root
    // itself close with success.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG}) {
        EXPECT_EQ(RegOpenKeyExW(root, nullptr, 0, KEY_READ, &k), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
    }
    // HKEY_PERFORMANCE_DATA is not served and reports ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegOpenKeyExW(HKEY_PERFORMANCE_DATA, nullptr, 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    // A leading backslash gives ERROR_BAD_PATHNAME, a null output pointer ERROR_INVALID_PARAMETER,
    // and an unknown handle value ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &k), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4444), u"x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // A null subkey returns the same handle that was passed in.
    EXPECT_EQ(RegOpenKeyW(key, nullptr, &k), ERROR_SUCCESS);
    EXPECT_EQ(k, key);

    // Without a machine's hive nothing is reachable.
    pf::SetCurrentHive(nullptr);
    // With the hive cleared, both a root and an already open key report ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    // Restored before the test ends, so TearDown can close `key`.
    pf::SetCurrentHive(&hive);
}

TEST_F(Win32RegistryTest, QueryInfoKeyReportsCountsAndLongestNames) {
    HKEY sub;
    // The class "Cls" gives the longest class length, 3.
    ASSERT_EQ(RegCreateKeyExW(key, u"Sub", 0, u"Cls", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyW(key, u"LongestSub", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    // 17 bytes of data and an empty value name, for the largest data size and the longest name
    // length.
    SetW(u"abc", REG_BINARY, std::vector<BYTE>(17));
    SetW(u"", REG_SZ, pf::RegSzBytes(u"d"));
    DWORD subKeys, maxSub, maxClass, values, maxName, maxData, sd;
    FILETIME ft;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, &maxClass, &values, &maxName, &maxData,
                               &sd, &ft),
              ERROR_SUCCESS);
    // Lengths exclude terminators: "LongestSub" gives 10, "abc" gives 3, and the 17-byte value is
    // larger than the 4 bytes of "d" with its terminator.
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(maxSub, 10u);
    EXPECT_EQ(maxClass, 3u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 3u);
    EXPECT_EQ(maxData, 17u);
    ASSERT_EQ(RegOpenKeyExA(key, "SUB", 0, KEY_READ, &sub), ERROR_SUCCESS);
    char cls[8];
    // A 3-char buffer cannot hold "Cls" and its terminator, so the call gives ERROR_MORE_DATA and
    // leaves the count at 3; 4 succeeds.
    DWORD cch = 3;
    EXPECT_EQ(RegQueryInfoKeyA(sub, cls, &cch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(cch, 3u);
    cch = 4;
    EXPECT_EQ(RegQueryInfoKeyA(sub, cls, &cch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(cls), "Cls");
    RegCloseKey(sub);
}

}  // namespace
