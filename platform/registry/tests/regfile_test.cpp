// The .reg file: exact round trip of every type, the written form, regedit's input forms, errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "regfile.h"
#include "registry_hive.h"

namespace pf {
namespace {

// Tests the .reg text format of RegistryHive: saving to and loading from files, exporting text,
// importing regedit-style text, and the regfile UTF-8 helpers. A fixture gives each test its own
// temporary directory, which SetUp creates empty and TearDown removes. One table of values is
// written into a hive, saved, loaded into a second hive and read back by enumeration index, so
// values must keep their insertion order through a file. Other tests compare exact exported text,
// import hand-built byte strings in several encodings, and check that a refused import or load
// leaves the hive's content unchanged. ReadFile returns a file's raw bytes so they can be compared
// with ExportText.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the bytes unchanged in binary mode, so a test's text reaches the parser exactly as
// written and the line numbers in error messages match the test's own strings.
void WriteFile(const std::filesystem::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

class RegFileTest : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so tests and concurrent runs
    // never share a directory; remove_all first clears anything left by an earlier aborted run.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("pf_regfile_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Uses EXPECT rather than ASSERT because ASSERT can only return from a void function; on
    // failure the test goes on with a default RegKey and fails later where that key is used.
    RegKey Create(RegistryHive& h, RegRoot root, std::u16string_view path) {
        RegKey k;
        EXPECT_EQ(h.CreateKey(root, path, KEY_ALL_ACCESS, &k), STATUS_SUCCESS);
        return k;
    }
    std::filesystem::path dir;
};

// One value to store: what labels failure messages, and data is raw bytes that need not agree with
// type, so malformed data can be tested too.
struct ValueCase {
    const char* what;
    std::u16string name;
    ULONG type;
    std::vector<BYTE> data;
};

// Covers well-formed data and data that breaks its type's shape (odd length, no terminator, a
// 3-byte dword); each must come back byte for byte. The 100-byte pattern keeps the low byte of
// i*7, e.g. i = 40 gives 280, stored as 0x18, and is long enough to wrap over several lines.
std::vector<ValueCase> EveryKindOfValue() {
    std::vector<BYTE> big(100);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
    return {
        {"string", u"Text", REG_SZ, RegSzBytes(u"hello world")},
        {"empty string", u"Empty", REG_SZ, RegSzBytes(u"")},
        {"string with quotes and backslashes", u"Path", REG_SZ, RegSzBytes(u"C:\\a \"b\"\\")},
        {"non-ASCII string", u"Gr\u00f6\u00dfe", REG_SZ, RegSzBytes(u"\u20ac \u00e4 \U0001F3B5")},
        {"zero-byte string", u"NoBytes", REG_SZ, {}},
        {"odd-length string", u"Odd", REG_SZ, {'a', 0, 'b'}},
        {"unterminated string", u"Unterminated", REG_SZ, {'a', 0, 'b', 0}},
        {"string with inner NUL", u"InnerNul", REG_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0}},
        {"string with CR LF", u"Lines", REG_SZ, RegSzBytes(u"one\r\ntwo")},
        {"string with unpaired surrogate", u"Lone", REG_SZ, RegSzBytes(u"x\xD800y")},
        {"expand string", u"Expand", REG_EXPAND_SZ, RegSzBytes(u"%SystemRoot%\\notepad.exe")},
        {"multi string", u"Multi", REG_MULTI_SZ, RegMultiSzBytes({u"first", u"", u"third"})},
        {"empty multi string", u"MultiEmpty", REG_MULTI_SZ, {0, 0}},
        {"binary, odd length", u"Blob", REG_BINARY, {1, 2, 3, 0xFE, 0xFF}},
        {"binary, empty", u"BlobEmpty", REG_BINARY, {}},
        {"binary, wrapped over lines", u"BlobBig", REG_BINARY, big},
        {"dword", u"Dword", REG_DWORD, RegDwordBytes(0x2a)},
        {"dword max", u"DwordMax", REG_DWORD, RegDwordBytes(0xFFFFFFFF)},
        {"dword of 3 bytes", u"DwordShort", REG_DWORD, {1, 2, 3}},
        {"none, empty", u"None", REG_NONE, {}},
        {"none with data", u"NoneData", REG_NONE, {9, 8}},
        {"qword", u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"big-endian dword", u"BigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
        {"unknown type number", u"Custom", 0x20000, {0xAA}},
        {"default value", u"", REG_SZ, RegSzBytes(u"the default")},
        {"name with quotes and backslashes", u"a\"b\\c\\\"", REG_DWORD, RegDwordBytes(1)},
        {"name with = and ]", u"x=y]", REG_DWORD, RegDwordBytes(2)},
        {"name with line break", u"two\nlines", REG_DWORD, RegDwordBytes(3)},
        {"name with unpaired surrogate", u"n\xDC00", REG_DWORD, RegDwordBytes(4)},
        {"long name", std::u16string(300, u'N'), REG_BINARY, big},
    };
}

// Values are read back by index, so the load must keep the order in which SetValue added them; the
// lowercase path shows that key lookup ignores case.
TEST_F(RegFileTest, EveryTypeRoundTripsExactlyThroughAFile) {
    RegistryHive saved;
    const auto cases = EveryKindOfValue();
    RegKey k = Create(saved, RegRoot::LocalMachine, u"SOFTWARE\\Quorvane\\Values");
    for (const ValueCase& c : cases) ASSERT_EQ(saved.SetValue(k, c.name, c.type, c.data), STATUS_SUCCESS) << c.what;
    // Nested and empty keys, odd key names, both roots, the classes view.
    Create(saved, RegRoot::LocalMachine, u"SOFTWARE\\Quorvane\\Empty\\Deeper\\Deepest");
    Create(saved, RegRoot::LocalMachine, u"SOFTWARE\\Quorvane\\Key \"with\" [brackets] and = signs");
    RegKey user = Create(saved, RegRoot::CurrentUser, u"Software\\Quorvane Electronic GmbH\\KestruneMixer");
    ASSERT_EQ(saved.SetValue(user, u"Language", REG_DWORD, RegDwordBytes(7)), STATUS_SUCCESS);
    RegKey cu;
    // An empty path opens the root itself, so a value is stored directly on the root key.
    ASSERT_EQ(saved.OpenKey(RegRoot::CurrentUser, u"", KEY_ALL_ACCESS, &cu), STATUS_SUCCESS);
    ASSERT_EQ(saved.SetValue(cu, u"AtTheRoot", REG_SZ, RegSzBytes(u"r")), STATUS_SUCCESS);
    RegKey cls = Create(saved, RegRoot::ClassesRoot, u".lng");
    ASSERT_EQ(saved.SetValue(cls, u"", REG_SZ, RegSzBytes(u"Quorvane.Language file")), STATUS_SUCCESS);
    RegKey other = Create(saved, RegRoot::Users, u".DEFAULT\\Software");
    ASSERT_EQ(saved.SetValue(other, u"x", REG_DWORD, RegDwordBytes(1)), STATUS_SUCCESS);

    const auto file = dir / "machine.reg";
    ASSERT_EQ(saved.SaveToFile(file), STATUS_SUCCESS);
    RegistryHive loaded;
    std::string error;
    ASSERT_EQ(loaded.LoadFromFile(file, &error), STATUS_SUCCESS) << error;

    RegKey lk;
    ASSERT_EQ(loaded.OpenKey(RegRoot::LocalMachine, u"software\\quorvane\\values", KEY_READ, &lk), STATUS_SUCCESS);
    for (size_t i = 0; i < cases.size(); ++i) {
        const ValueCase& c = cases[i];
        RegValue v;
        ASSERT_EQ(loaded.EnumValue(lk, static_cast<ULONG>(i), &v), STATUS_SUCCESS) << c.what;
        EXPECT_EQ(v.name, c.name) << c.what;
        EXPECT_EQ(v.type, c.type) << c.what;
        EXPECT_EQ(v.data, c.data) << c.what;
    }
    // A second export of the loaded hive must equal the saved file byte for byte, and equal the
    // first hive's export.
    EXPECT_EQ(loaded.ExportText(), ReadFile(file));  // save -> load -> save is byte-identical
    EXPECT_EQ(loaded.ExportText(), saved.ExportText());
    // After the save the directory must hold only machine.reg, so any helper file used while
    // saving must be gone by then.
    for (auto& entry : std::filesystem::directory_iterator(dir))  // no temporary file is left
        EXPECT_EQ(entry.path().filename(), "machine.reg");
}

// Each value shows one written form: the default value as @, escaped quotes and backslashes, dword
// as eight lowercase hex digits, and other string types as hex(n) of their UTF-16LE bytes. For
// example "%x%" becomes 25,00,78,00,25,00 plus the 00,00 terminator. S has zero bytes, so it is
// written as hex(1): with nothing after it, not as a quoted string.
TEST_F(RegFileTest, WritesTheRegeditForm) {
    RegistryHive h;
    RegKey k = Create(h, RegRoot::CurrentUser, u"Software\\Q");
    ASSERT_EQ(h.SetValue(k, u"", REG_SZ, RegSzBytes(u"def")), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"Quote\"Back\\", REG_SZ, RegSzBytes(u"a\"b\\c")), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"D", REG_DWORD, RegDwordBytes(42)), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"B", REG_BINARY, std::vector<BYTE>{0x01, 0xAB}), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"E", REG_EXPAND_SZ, RegSzBytes(u"%x%")), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"M", REG_MULTI_SZ, RegMultiSzBytes({u"a"})), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"N", REG_NONE, {}), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"S", REG_SZ, {}), STATUS_SUCCESS);
    ASSERT_EQ(h.SetValue(k, u"Long", REG_BINARY, std::vector<BYTE>(40, 0x11)), STATUS_SUCCESS);
    std::string text = h.ExportText();
    // The 40-byte value fills its first line with 22 bytes and a trailing backslash; the other 18
    // follow on a line indented by two spaces.
    const char* expected =
        "[HKEY_CURRENT_USER\\Software\\Q]\n"
        "@=\"def\"\n"
        "\"Quote\\\"Back\\\\\"=\"a\\\"b\\\\c\"\n"
        "\"D\"=dword:0000002a\n"
        "\"B\"=hex:01,ab\n"
        "\"E\"=hex(2):25,00,78,00,25,00,00,00\n"
        "\"M\"=hex(7):61,00,00,00,00,00\n"
        "\"N\"=hex(0):\n"
        "\"S\"=hex(1):\n"
        "\"Long\"=hex:11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,\\\n"
        "  11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11\n"
        "\n";
    // rfind at position 0 checks that the text starts with the header and its blank line.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n", 0), 0u);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Checks that every line, newline not counted, is at most 80 characters long.
    size_t lineStart = 0;
    for (size_t nl; (nl = text.find('\n', lineStart)) != std::string::npos; lineStart = nl + 1)
        EXPECT_LE(nl - lineStart, 80u) << text.substr(lineStart, nl - lineStart);
}

// Exercises input forms that are never written: an uppercase DWORD prefix, a dword of fewer than
// eight digits, continuation lines with spaces before the backslash, spaces around =, deleting a
// value with =-, and deleting a key with [-...], which also removes Drop\Me created on the line
// before.
TEST_F(RegFileTest, ReadsWhatRegeditWrites) {
    // UTF-16LE with BOM and CRLF, as regedit exports; comments, continuation lines, deletions.
    std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n"
        u"\r\n"
        u"; a comment\r\n"
        u"[HKEY_CLASSES_ROOT\\.lng]\r\n"
        u"@=\"Quorvane.Language file\"\r\n"
        u"\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Q]\r\n"
        u"\"Count\"=DWORD:0000ABCD\r\n"
        u"\"Short\"=dword:7\r\n"
        u"\"Multi\"=hex(7):61,00,00,00,\\\r\n"
        u"    62,00,00,00,  \\\r\n"
        u"  00,00\r\n"
        u"\"Gone\"=\"x\"\r\n"
        u"\"Gone\"=-\r\n"
        u"  \"Spaced\" = \"v\"\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Q\\Drop\\Me]\r\n"
        u"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Q\\Drop]\r\n"
        u"[HKEY_USERS\\CurrentUser\\Software\\ViaUsers]\r\n"
        u"\"V\"=\"\\\"q\\\"\"\r\n";
    // Builds UTF-16LE by hand: the FF FE byte order mark, then each code unit's low byte followed
    // by its high byte; every character here fits in one unit.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    RegistryHive h;
    std::string error;
    ASSERT_EQ(h.ImportText(bytes, &error), STATUS_SUCCESS) << error;

    struct Expect {
        RegRoot root;
        std::u16string_view key, name;
        ULONG type;
        std::vector<BYTE> data;
    };
    // The first two entries show that a key under HKEY_CLASSES_ROOT is found both under
    // LocalMachine SOFTWARE\Classes and through ClassesRoot in another case; the last shows
    // HKEY_USERS\CurrentUser reaching the CurrentUser root.
    const Expect expects[] = {
        {RegRoot::LocalMachine, u"SOFTWARE\\Classes\\.lng", u"", REG_SZ, RegSzBytes(u"Quorvane.Language file")},
        {RegRoot::ClassesRoot, u".LNG", u"", REG_SZ, RegSzBytes(u"Quorvane.Language file")},
        {RegRoot::LocalMachine, u"SOFTWARE\\Q", u"Count", REG_DWORD, RegDwordBytes(0xABCD)},
        {RegRoot::LocalMachine, u"SOFTWARE\\Q", u"Short", REG_DWORD, RegDwordBytes(7)},
        {RegRoot::LocalMachine, u"SOFTWARE\\Q", u"Multi", REG_MULTI_SZ, RegMultiSzBytes({u"a", u"b"})},
        {RegRoot::LocalMachine, u"SOFTWARE\\Q", u"Spaced", REG_SZ, RegSzBytes(u"v")},
        {RegRoot::CurrentUser, u"Software\\ViaUsers", u"V", REG_SZ, RegSzBytes(u"\"q\"")},
    };
    for (const Expect& e : expects) {
        RegKey k;
        RegValue v;
        ASSERT_EQ(h.OpenKey(e.root, e.key, KEY_READ, &k), STATUS_SUCCESS);
        ASSERT_EQ(h.QueryValue(k, e.name, &v), STATUS_SUCCESS) << regfile::ToUtf8(e.name);
        EXPECT_EQ(v.type, e.type);
        EXPECT_EQ(v.data, e.data) << regfile::ToUtf8(e.name);
    }
    RegKey k;
    RegValue v;
    ASSERT_EQ(h.OpenKey(RegRoot::LocalMachine, u"SOFTWARE\\Q", KEY_READ, &k), STATUS_SUCCESS);
    // Gone was set and then deleted a line later, so the later line wins and the value is absent.
    EXPECT_EQ(h.QueryValue(k, u"Gone", &v), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(h.OpenKey(RegRoot::LocalMachine, u"SOFTWARE\\Q\\Drop", KEY_READ, &k), STATUS_OBJECT_NAME_NOT_FOUND);

    // UTF-8 with BOM and a REGEDIT4 header read alike.
    RegistryHive h2;
    // EF BB BF is the UTF-8 byte order mark and C3 A4 the UTF-8 bytes of a-umlaut; the key and
    // value are then looked up in other letter cases.
    ASSERT_EQ(h2.ImportText("\xEF\xBB\xBFREGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"\xC3\xA4\"\n", &error), STATUS_SUCCESS)
        << error;
    ASSERT_EQ(h2.OpenKey(RegRoot::CurrentUser, u"a", KEY_READ, &k), STATUS_SUCCESS);
    ASSERT_EQ(h2.QueryValue(k, u"X", &v), STATUS_SUCCESS);
    EXPECT_EQ(v.data, RegSzBytes(u"\u00e4"));
}

// Every case must fail with STATUS_REGISTRY_CORRUPT, an error message starting with the line it
// names, and no change to existing content, for both ImportText and LoadFromFile. For the unclosed
// quote the expected line is 5, one past the last line, because the string is still open when the
// input ends.
TEST_F(RegFileTest, BadTextIsRefusedWithItsLineAndChangesNothing) {
    struct Case {
        const char* text;
        const char* where;
    };
    // Cases in order: no header, a value before any key, a dword over 32 bits, an empty dword, a
    // bad hex digit, hex bytes split by a space, an unknown type word, text after a value, an
    // unknown root, an empty key path segment, a value on a bare root, deleting a root, an
    // unclosed bracket, and a line of stray text.
    const Case cases[] = {
        {"[HKEY_CURRENT_USER\\A]\n", "line 1"},
        {"Windows Registry Editor Version 5.00\n\n\"x\"=\"y\"\n", "line 3"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n", "line 3"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:\n", "line 3"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"open\n\n", "line 5"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,zz\n", "line 3"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01 02\n", "line 3"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=word:1\n", "line 3"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"y\" trailing\n", "line 3"},
        {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", "line 2"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n", "line 2"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE]\n\"x\"=\"y\"\n", "line 2"},
        {"REGEDIT4\n[-HKEY_CURRENT_USER]\n", "line 2"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", "line 2"},
        {"REGEDIT4\nstray text\n", "line 2"},
    };
    for (const Case& c : cases) {
        RegistryHive h;
        std::string error;
        // ImportText is called without an error string here, so that argument may be left out.
        ASSERT_EQ(h.ImportText("REGEDIT4\n[HKEY_CURRENT_USER\\Pre]\n\"p\"=dword:1\n"), STATUS_SUCCESS);
        const std::string before = h.ExportText();
        EXPECT_EQ(h.ImportText(c.text, &error), STATUS_REGISTRY_CORRUPT) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
        EXPECT_EQ(h.ExportText(), before) << c.text;
        const auto file = dir / "bad.reg";
        WriteFile(file, c.text);
        EXPECT_EQ(h.LoadFromFile(file), STATUS_REGISTRY_CORRUPT) << c.text;
        EXPECT_EQ(h.ExportText(), before) << c.text;
    }
}

// A successful load replaces everything, so a handle still open on a key from before reports
// STATUS_KEY_DELETED instead of reading stale data.
TEST_F(RegFileTest, LoadReplacesTheContentAndOldHandlesSeeDeletedKeys) {
    RegistryHive h;
    RegKey old = Create(h, RegRoot::CurrentUser, u"Software\\Old");
    const auto file = dir / "m.reg";
    WriteFile(file, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\New]\n\"v\"=dword:00000001\n");
    ASSERT_EQ(h.LoadFromFile(file), STATUS_SUCCESS);
    RegValue v;
    EXPECT_EQ(h.QueryValue(old, u"v", &v), STATUS_KEY_DELETED);
    RegKey k;
    EXPECT_EQ(h.OpenKey(RegRoot::CurrentUser, u"Software\\Old", KEY_READ, &k), STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(h.OpenKey(RegRoot::CurrentUser, u"Software\\New", KEY_READ, &k), STATUS_SUCCESS);
    EXPECT_EQ(h.QueryValue(k, u"v", &v), STATUS_SUCCESS);
    // The standard keys are there after a load, in the case the file gave them.
    WriteFile(file, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\x]\n");
    ASSERT_EQ(h.LoadFromFile(file), STATUS_SUCCESS);
    ASSERT_EQ(h.OpenKey(RegRoot::ClassesRoot, u"x", KEY_READ, &k), STATUS_SUCCESS);
    std::u16string name;
    ASSERT_EQ(h.QueryKeyName(k, &name), STATUS_SUCCESS);
    EXPECT_EQ(name, u"\\REGISTRY\\MACHINE\\Software\\Classes\\x");
    EXPECT_EQ(h.OpenKey(RegRoot::CurrentConfig, u"", KEY_READ, &k), STATUS_SUCCESS);

    // A missing file reports not found; saving into a directory that does not exist fails with an
    // I/O status instead of creating the directories.
    EXPECT_EQ(h.LoadFromFile(dir / "missing.reg"), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(h.SaveToFile(dir / "no" / "such" / "dir.reg"), STATUS_REGISTRY_IO_FAILED);
}

// ToUtf8 must encode lone surrogates so FromUtf8 gives them back unchanged, including a low
// surrogate before a high one, which must not be joined into a pair; the invalid byte 0xFF decodes
// to U+FFFD.
TEST(RegFileText, Wtf8KeepsUnpairedSurrogates) {
    const std::u16string cases[] = {u"", u"plain", u"\u00e4\u20ac", u"\U0001F3B5", u"\xD800", u"a\xDFFF" u"b", u"\xDC00\xD800"};
    for (const std::u16string& s : cases) EXPECT_EQ(regfile::FromUtf8(regfile::ToUtf8(s)), s);
    EXPECT_EQ(regfile::FromUtf8("\xFF"), u"\uFFFD");
}

}  // namespace
}  // namespace pf
