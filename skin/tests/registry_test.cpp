// The registry class: its cases as one table, each call checked for its answer, its outputs and
// for leaving no key open.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "QVRegistry.h"
#include "pf/registry_handles.h"
#include "skin_fixture.h"

namespace {

using skintest::SkinTest;

// The key below HKEY_CURRENT_USER under which every case in this file writes.
constexpr const WCHAR* kBase = u"Software\\Quorvane Electronic GmbH\\RegistryTest";

// Creates the key, and any missing parents, with full access, then writes the bytes raw with the
// type and size given. An ASSERT that fails in this void helper only returns from Put, and the
// test goes on.
void Put(const WCHAR* value, DWORD type, const void* data, DWORD cb, const WCHAR* key = kBase) {
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(h, value, 0, type, static_cast<const BYTE*>(data), cb), ERROR_SUCCESS);
    ::RegCloseKey(h);
}

// Any failure to open the key for reading counts as a missing key.
bool KeyExists(const WCHAR* key) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    ::RegCloseKey(h);
    return true;
}

// Reads at most 62 bytes, so the last WCHAR of the buffer stays zero. It returns cb / 2
// characters, which drops an odd final byte; a REG_DWORD, for example, comes back as 2 characters.
// The two angle-bracket markers tell a missing key from a missing value.
std::u16string Raw(const WCHAR* value, DWORD* type = nullptr, const WCHAR* key = kBase) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return u"<no key>";
    WCHAR buffer[64] = {};
    DWORD cb = sizeof buffer - 2, t = 0;
    LSTATUS status = ::RegQueryValueExW(h, value, nullptr, &t, reinterpret_cast<BYTE*>(buffer), &cb);
    ::RegCloseKey(h);
    if (type) *type = t;
    return status == ERROR_SUCCESS ? std::u16string(buffer, cb / 2) : u"<no value>";
}

// Each call's result, its outputs and the number of open keys are checked one case at a time.
TEST_F(SkinTest, RegistryClassCases) {
    const DWORD one = 1;
    // Stored little-endian, so ReadDword of "Short" is expected to give 0x1234, zero-extended.
    const BYTE two[2] = {0x34, 0x12};
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const WCHAR six[] = u"abcdef";
    // Three bytes: read as UTF-16 they make the character 'x' plus a stray byte, which is why
    // ReadString is expected to take a single character.
    const BYTE odd[3] = {'x', 0, 'y'};
    Put(u"Dword", REG_DWORD, &one, 4);
    Put(u"Short", REG_BINARY, two, 2);
    Put(u"Long", REG_BINARY, eight, 8);
    Put(u"Six", REG_SZ, six, sizeof six);
    // The six characters without their terminator: 12 bytes.
    Put(u"Unterminated", REG_SZ, six, 6 * 2);
    Put(u"Odd", REG_BINARY, odd, 3);
    // Gives the "Names" subkey exactly one value, whose name has ten letters, for the GetCount and
    // EnumValueName cases.
    Put(u"TenLetters", REG_DWORD, &one, 4, u"Software\\Quorvane Electronic GmbH\\RegistryTest\\Names");

    CQVRegistry reg;
    // The refused SetKey cases below check that this root and path stay in place.
    ASSERT_TRUE(reg.SetKey(HKEY_CURRENT_USER, kBase));

    DWORD dw = 0;
    // Capacities are in characters. With 4 for the six-letter "Six" the read fails and writes
    // nothing; with 7 it writes "abcdef" and a terminator and leaves text[7] as '#'.
    WCHAR text[16];
    BYTE bytes[16];
    // Both input and output for ReadBinary: the capacity in, the bytes read out. A failed read
    // must leave it at its input, 4.
    DWORD cb = 0;
    // Marks every character so that a check can see which ones a call wrote.
    auto fillText = [&] {
        for (WCHAR& c : text) c = u'#';
    };
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        BOOL expected;
        std::function<void()> check;
    };
    // The cases run in table order and share dw, text, cb and the keys. DeleteValue of "Text"
    // relies on the WriteString before it. GetCount of subkeys expects 2, Names and the New key
    // that WriteBinary created. GetCount cases fold their number into a BOOL comparison.
    const std::vector<Case> cases = {
        {"SetKey refuses the performance root", [&] { return reg.SetKey(HKEY_PERFORMANCE_DATA, u"x"); }, FALSE,
         [&] { EXPECT_EQ(reg.m_hRoot, HKEY_CURRENT_USER); }},
        {"SetKey refuses the dynamic-data root", [&] { return reg.SetKey(HKEY_DYN_DATA, u"x"); }, FALSE,
         [&] { EXPECT_EQ(std::u16string(reg.m_szPath), kBase); }},
        {"SetKey refuses a null path", [&] { return reg.SetKey(HKEY_LOCAL_MACHINE, nullptr); }, FALSE, [] {}},
        {"ReadDword of a missing value keeps the default", [&] { dw = 77; return reg.ReadDword(u"None", &dw); }, FALSE,
         [&] { EXPECT_EQ(dw, 77u); }},
        {"ReadDword of a DWORD", [&] { return reg.ReadDword(u"Dword", &dw); }, TRUE, [&] { EXPECT_EQ(dw, 1u); }},
        {"ReadDword zero-extends two bytes", [&] { dw = 0xFFFFFFFF; return reg.ReadDword(u"Short", &dw); }, TRUE,
         [&] { EXPECT_EQ(dw, 0x1234u); }},
        {"ReadDword of eight bytes fails", [&] { dw = 5; return reg.ReadDword(u"Long", &dw); }, FALSE,
         [&] { EXPECT_EQ(dw, 5u); }},
        {"ReadDword with a null pointer", [&] { return reg.ReadDword(u"Dword", nullptr); }, FALSE, [] {}},
        {"ReadString with room for 3 of 6 characters", [&] { fillText(); return reg.ReadString(u"Six", text, 4); },
         FALSE, [&] { EXPECT_EQ(text[0], u'#'); }},
        {"ReadString with room for all", [&] { fillText(); return reg.ReadString(u"Six", text, 7); }, TRUE,
         [&] { EXPECT_EQ(std::u16string(text), u"abcdef"); EXPECT_EQ(text[7], u'#'); }},
        {"ReadString of an unterminated value", [&] { fillText(); return reg.ReadString(u"Unterminated", text, 16); },
         TRUE, [&] { EXPECT_EQ(std::u16string(text), u"abcdef"); EXPECT_EQ(text[7], u'#'); }},
        {"ReadString of three bytes takes one character", [&] { fillText(); return reg.ReadString(u"Odd", text, 16); },
         TRUE, [&] { EXPECT_EQ(text[0], u'x'); EXPECT_EQ(text[1], 0); EXPECT_EQ(text[2], u'#'); }},
        {"ReadString of a DWORD", [&] { fillText(); return reg.ReadString(u"Dword", text, 16); }, TRUE,
         [&] { EXPECT_EQ(text[0], 1); EXPECT_EQ(text[1], 0); EXPECT_EQ(text[2], u'#'); }},
        {"ReadString with no room", [&] { fillText(); return reg.ReadString(u"Six", text, 0); }, FALSE,
         [&] { EXPECT_EQ(text[0], u'#'); }},
        {"ReadBinary reports the size read", [&] { cb = sizeof bytes; return reg.ReadBinary(u"Long", bytes, &cb); },
         TRUE, [&] { EXPECT_EQ(cb, 8u); EXPECT_EQ(bytes[7], 8); }},
        {"ReadBinary into too small a buffer", [&] { cb = 4; bytes[0] = 0xEE; return reg.ReadBinary(u"Long", bytes, &cb); },
         FALSE, [&] { EXPECT_EQ(cb, 4u); EXPECT_EQ(bytes[0], 0xEE); }},
        {"ReadBinary with null pointers", [&] { return reg.ReadBinary(u"Long", nullptr, &cb) || reg.ReadBinary(u"Long", bytes, nullptr); },
         FALSE, [] {}},
        {"WriteBinary creates a missing key", [&] { return reg.WriteBinary(u"Set", eight, 8, u"New\\Deep"); }, TRUE,
         [&] { EXPECT_TRUE(KeyExists(u"Software\\Quorvane Electronic GmbH\\RegistryTest\\New\\Deep")); }},
        {"WriteDword writes four bytes", [&] { return reg.WriteDword(u"Written", 0xCAFE); }, TRUE,
         [&] { DWORD t = 0; EXPECT_EQ(Raw(u"Written", &t).size(), 2u); EXPECT_EQ(t, DWORD(REG_DWORD)); }},
        {"WriteString writes the terminator", [&] { return reg.WriteString(u"Text", u"abc"); }, TRUE,
         [&] { EXPECT_EQ(Raw(u"Text"), (std::u16string{u'a', u'b', u'c', 0})); }},
        {"DeleteValue", [&] { return reg.DeleteValue(u"Text"); }, TRUE, [&] { EXPECT_EQ(Raw(u"Text"), u"<no value>"); }},
        {"DeleteValue of a missing key", [&] { return reg.DeleteValue(u"Text", u"Missing"); }, FALSE, [] {}},
        {"GetCount of values", [&] { return BOOL(reg.GetCount(0, u"Names") == 1); }, TRUE, [] {}},
        {"GetCount of subkeys", [&] { return BOOL(reg.GetCount(1, nullptr) == 2); }, TRUE, [] {}},
        {"GetCount of anything else is 0", [&] { return BOOL(reg.GetCount(2, nullptr) == 0); }, TRUE, [] {}},
        {"GetValueCount of a missing key is -1", [&] { return BOOL(reg.GetValueCount(u"Missing") == -1); }, TRUE, [] {}},
        {"EnumValueName into 5 characters of a 10-letter name",
         [&] { fillText(); return reg.EnumValueName(0, text, 5, u"Names"); }, FALSE,
         [&] { EXPECT_EQ(text[5], u'#'); }},
        {"EnumValueName", [&] { fillText(); return reg.EnumValueName(0, text, 16, u"Names"); }, TRUE,
         [&] { EXPECT_EQ(std::u16string(text), u"TenLetters"); }},
        {"EnumValueName past the end", [&] { return reg.EnumValueName(1, text, 16, u"Names"); }, FALSE, [] {}},
        {"EnumValueName at a negative index", [&] { return reg.EnumValueName(-1, text, 16, u"Names"); }, FALSE, [] {}},
        {"CreateKey below a missing key", [&] { return reg.CreateKey(u"Child", u"Missing", 0, KEY_ALL_ACCESS); }, FALSE,
         [&] { EXPECT_FALSE(KeyExists(u"Software\\Quorvane Electronic GmbH\\RegistryTest\\Missing")); }},
        {"CreateKey", [&] { return reg.CreateKey(u"Child", u"Names", 0, KEY_ALL_ACCESS); }, TRUE,
         [&] { EXPECT_TRUE(KeyExists(u"Software\\Quorvane Electronic GmbH\\RegistryTest\\Names\\Child")); }},
        {"CreateKey without a name", [&] { return reg.CreateKey(nullptr, nullptr, 0, KEY_ALL_ACCESS); }, FALSE, [] {}},
    };
    // Taken after SetKey. Every case must return the count to this figure, so any key a call opens
    // is closed before it returns.
    const size_t open = pf::OpenRegistryKeyCount();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        // The check runs even when the call gave the wrong result, so the outputs of a failed case
        // are also reported.
        c.check();
        EXPECT_EQ(pf::OpenRegistryKeyCount(), open) << c.what << " left a key open";
    }
}

TEST_F(SkinTest, RegistryDefaultKeyIsTheProgramsBelowTheMakersAndLongPathsAreCut) {
    CQVRegistry reg;
    EXPECT_EQ(reg.m_hRoot, HKEY_CURRENT_USER);
    // The default key is the prefix below Software followed by one key name, with no dot and no
    // further backslash.
    const std::u16string path = reg.m_szPath;
    const std::u16string prefix = u"Software\\Quorvane Electronic GmbH\\";
    ASSERT_EQ(path.substr(0, prefix.size()), prefix);
    const std::u16string name = path.substr(prefix.size());
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(u'.'), std::u16string::npos);
    EXPECT_EQ(name.find(u'\\'), std::u16string::npos);
    // 400 characters. The stored path is expected to be cut to its first 259 characters, and
    // SetKey still succeeds.
    const std::u16string longPath(400, u'k');
    ASSERT_TRUE(reg.SetKey(HKEY_LOCAL_MACHINE, longPath.c_str()));
    EXPECT_EQ(std::u16string(reg.m_szPath), longPath.substr(0, 259));
}

}  // namespace
