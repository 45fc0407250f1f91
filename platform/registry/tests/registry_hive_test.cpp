// The in-memory hive: names, paths, enumeration order, deletion, access, info.
#include <gtest/gtest.h>

#include <thread>

#include "registry_hive.h"
#include "regfile.h"

namespace pf {
namespace {

// Converts a UTF-16 path to UTF-8 so that a failed check, which streams the result after `<<`,
// shows which path it was testing.
std::string U8(std::u16string_view s) { return regfile::ToUtf8(s); }

// Each test gets a fresh RegistryHive, so keys made in one test never reach another. The helpers
// report failures with EXPECT rather than ASSERT so that they can still return a value.
class HiveTest : public ::testing::Test {
protected:
    // Creates the key, or opens it if it already exists. On failure the check names the path and
    // returns a default RegKey, which QueryValue answers with STATUS_INVALID_HANDLE (see
    // KeysOfAnotherHiveAreInvalidHandles).
    RegKey Create(RegRoot root, std::u16string_view path, ACCESS_MASK access = KEY_ALL_ACCESS) {
        RegKey k;
        EXPECT_EQ(hive.CreateKey(root, path, access, &k), STATUS_SUCCESS) << U8(path);
        return k;
    }
    // Returns the key's full kernel-style name, for example
    // "\REGISTRY\USER\CurrentUser\Software\X" for CurrentUser plus "Software\X".
    std::u16string Name(const RegKey& k) {
        std::u16string n;
        EXPECT_EQ(hive.QueryKeyName(k, &n), STATUS_SUCCESS);
        return n;
    }
    // Asks for index 0, 1, 2 and so on until EnumKey stops returning success.
    // STATUS_NO_MORE_ENTRIES past the end ends the loop, and so does any other failure, so an
    // unreadable key gives a short or empty list.
    std::vector<std::u16string> SubKeys(const RegKey& k) {
        std::vector<std::u16string> out;
        RegSubKeyInfo info;
        for (ULONG i = 0; hive.EnumKey(k, i, &info) == STATUS_SUCCESS; ++i) out.push_back(info.name);
        return out;
    }
    RegistryHive hive;
};

// In every case the key is opened with its name in a different case. The open must reach the same
// key, the name must keep the spelling it was created with, and a second CreateKey must report an
// existing key. The cases go beyond ASCII; ß appears unchanged in both spellings, so it only has
// to match itself.
TEST_F(HiveTest, KeyNamesCompareWithoutCaseAndKeepTheirCase) {
    struct Case {
        std::u16string_view created, opened;
    };
    const Case cases[] = {
        {u"Software\\Quorvane Electronic GmbH", u"SOFTWARE\\quorvane electronic gmbh"},
        {u"Gr\u00f6\u00dfe\u00ff", u"GR\u00d6\u00dfE\u0178"},  // Latin-1, y-diaeresis folds to U+0178
        {u"\u0141\u00f3d\u017a", u"\u0142\u00d3D\u0179"},      // Latin Extended-A
        {u"\u03a9mega\u0416", u"\u03c9MEGA\u0436"},            // Greek, Cyrillic
    };
    for (const Case& c : cases) {
        // Keys from earlier cases stay in the hive for the whole loop, so every case uses a path
        // of its own.
        RegKey created = Create(RegRoot::CurrentUser, c.created), opened;
        ASSERT_EQ(hive.OpenKey(RegRoot::CurrentUser, c.opened, KEY_READ, &opened), STATUS_SUCCESS) << U8(c.opened);
        EXPECT_TRUE(opened.SameKey(created));
        // The expected name joins the CurrentUser root name with the created spelling, not the
        // spelling used to open the key.
        EXPECT_EQ(Name(opened), std::u16string(u"\\REGISTRY\\USER\\CurrentUser\\") + std::u16string(c.created));
        ULONG disposition = 0;
        RegKey again;
        ASSERT_EQ(hive.CreateKey(RegRoot::CurrentUser, c.opened, KEY_READ, &again, &disposition), STATUS_SUCCESS);
        EXPECT_EQ(disposition, static_cast<ULONG>(REG_OPENED_EXISTING_KEY));
    }
}

// Setting "VOLUME" after "Volume" overwrites the same value. The data becomes 2, but the stored
// name keeps the first spelling and the value count stays at 1.
TEST_F(HiveTest, ValueNamesCompareWithoutCaseAndKeepTheirCase) {
    RegKey k = Create(RegRoot::CurrentUser, u"Software\\X");
    ASSERT_EQ(hive.SetValue(k, u"Volume", REG_DWORD, RegDwordBytes(1)), STATUS_SUCCESS);
    ASSERT_EQ(hive.SetValue(k, u"VOLUME", REG_DWORD, RegDwordBytes(2)), STATUS_SUCCESS);
    RegValue v;
    ASSERT_EQ(hive.QueryValue(k, u"volume", &v), STATUS_SUCCESS);
    EXPECT_EQ(v.name, u"Volume");
    DWORD d = 0;
    EXPECT_TRUE(RegBytesToDword(v.data, &d));
    EXPECT_EQ(d, 2u);
    RegKeyInfo info;
    ASSERT_EQ(hive.QueryKeyInfo(k, &info), STATUS_SUCCESS);
    EXPECT_EQ(info.values, 1u);
    EXPECT_EQ(hive.DeleteValue(k, u"vOlUmE"), STATUS_SUCCESS);
    EXPECT_EQ(hive.QueryValue(k, u"Volume", &v), STATUS_OBJECT_NAME_NOT_FOUND);
}

// LocalMachine and the kernel path "\Registry\Machine" reach one tree. The reported name puts the
// root parts in upper case but keeps the created case below them: "SYSTEM" stays as created
// although "System" was opened.
TEST_F(HiveTest, KernelPathsAndRootsMeetInOneTree) {
    RegKey svc = Create(RegRoot::LocalMachine, u"SYSTEM\\CurrentControlSet\\Services\\QV1724ht");
    RegKey byPath;
    ASSERT_EQ(hive.OpenKey(u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\qv1724ht", KEY_READ, &byPath),
              STATUS_SUCCESS);
    EXPECT_TRUE(byPath.SameKey(svc));
    EXPECT_EQ(Name(byPath), u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services\\QV1724ht");

    struct RootCase {
        RegRoot root;
        std::u16string_view path;
    };
    // For every root, the root handle with an empty path must be the same key as its kernel path.
    // ClassesRoot and CurrentConfig are keys inside the Machine tree rather than trees of their
    // own.
    const RootCase roots[] = {
        {RegRoot::Registry, u"\\REGISTRY"},
        {RegRoot::LocalMachine, u"\\registry\\machine"},
        {RegRoot::Users, u"\\Registry\\User"},
        {RegRoot::CurrentUser, u"\\Registry\\User\\CurrentUser"},
        {RegRoot::ClassesRoot, u"\\Registry\\Machine\\Software\\Classes"},
        {RegRoot::CurrentConfig, u"\\Registry\\Machine\\System\\CurrentControlSet\\Hardware Profiles\\Current"},
    };
    for (const RootCase& r : roots) {
        RegKey a, b;
        ASSERT_EQ(hive.OpenKey(r.root, u"", KEY_READ, &a), STATUS_SUCCESS) << U8(r.path);
        ASSERT_EQ(hive.OpenKey(r.path, KEY_READ, &b), STATUS_SUCCESS) << U8(r.path);
        EXPECT_TRUE(a.SameKey(b)) << U8(r.path);
    }
    // Relative to an open key, and the key itself again for an empty path.
    RegKey services, self;
    ASSERT_EQ(hive.OpenKey(u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet", KEY_READ, &services), STATUS_SUCCESS);
    // `services` holds CurrentControlSet. A trailing backslash on a relative path is accepted,
    // unlike the doubled backslash rejected in BadPathsFail.
    ASSERT_EQ(hive.OpenKey(&services, u"services\\QV1724HT\\", KEY_READ, &byPath), STATUS_SUCCESS);
    EXPECT_TRUE(byPath.SameKey(svc));
    ASSERT_EQ(hive.OpenKey(&svc, u"", KEY_READ, &self), STATUS_SUCCESS);
    EXPECT_TRUE(self.SameKey(svc));
}

// Each row gives the status expected from OpenKey and from CreateKey for one path. The path is
// taken relative to `base`, or as absolute with a null base. 256 units is one more than a single
// name may hold. An absolute path must start with a backslash. A missing middle key makes the open
// fail, but CreateKey builds both levels.
TEST_F(HiveTest, BadPathsFail) {
    RegKey base = Create(RegRoot::CurrentUser, u"Software\\Base");
    struct Case {
        bool relative;
        std::u16string path;
        NTSTATUS open, create;
    };
    const Case cases[] = {
        {true, u"\\Leading", STATUS_OBJECT_NAME_INVALID, STATUS_OBJECT_NAME_INVALID},
        {true, u"a\\\\b", STATUS_OBJECT_NAME_INVALID, STATUS_OBJECT_NAME_INVALID},
        {true, u"a\nb", STATUS_OBJECT_NAME_INVALID, STATUS_OBJECT_NAME_INVALID},
        {true, std::u16string(256, u'k'), STATUS_INVALID_PARAMETER, STATUS_INVALID_PARAMETER},
        {true, u"Missing\\Deeper", STATUS_OBJECT_NAME_NOT_FOUND, STATUS_SUCCESS},
        {false, u"Registry\\Machine", STATUS_OBJECT_NAME_INVALID, STATUS_OBJECT_NAME_INVALID},
        {false, u"\\Device\\Foo", STATUS_OBJECT_NAME_NOT_FOUND, STATUS_OBJECT_NAME_NOT_FOUND},
        {false, u"\\REGISTRY\\NewRoot", STATUS_OBJECT_NAME_NOT_FOUND, STATUS_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        RegKey k;
        const RegKey* b = c.relative ? &base : nullptr;
        // Open runs before create on purpose: for "Missing\Deeper" the open must see the key
        // absent. In the other order it would find the key CreateKey had just made.
        EXPECT_EQ(hive.OpenKey(b, c.path, KEY_READ, &k), c.open) << U8(c.path);
        EXPECT_EQ(hive.CreateKey(b, c.path, KEY_READ, &k), c.create) << U8(c.path);
    }
    // A name of exactly 255 units is fine.
    RegKey k;
    EXPECT_EQ(hive.CreateKey(&base, std::u16string(255, u'k'), KEY_READ, &k), STATUS_SUCCESS);
}

// Subkeys come back sorted by upper-cased code units, whatever order they were created in. Values
// come back in the order they were first set, and a deleted value leaves no gap.
TEST_F(HiveTest, SubkeysEnumerateSortedWithoutCaseValuesInSetOrder) {
    RegKey k = Create(RegRoot::CurrentUser, u"Software\\Order");
    for (std::u16string_view n : {u"b", u"_x", u"Zeta", u"a1", u"\u00e4", u"B2", u"A"}) {
        RegKey sub;
        ASSERT_EQ(hive.CreateKey(&k, n, KEY_READ, &sub), STATUS_SUCCESS);
    }
    // Upper-cased code units: A < A1 < B < B2 < ZETA < _X (0x5F) < Ä (0xC4).
    EXPECT_EQ(SubKeys(k), (std::vector<std::u16string>{u"A", u"a1", u"b", u"B2", u"Zeta", u"_x", u"\u00e4"}));

    // The empty name is the default value; it takes its place in set order like any other value.
    for (std::u16string_view n : {u"zz", u"", u"aa", u"mm"}) ASSERT_EQ(hive.SetValue(k, n, REG_NONE, {}), STATUS_SUCCESS);
    ASSERT_EQ(hive.DeleteValue(k, u"AA"), STATUS_SUCCESS);
    // "ZZ" matches "zz", so the value stays at index 0 under its first name even though its type
    // and data change.
    ASSERT_EQ(hive.SetValue(k, u"ZZ", REG_DWORD, RegDwordBytes(3)), STATUS_SUCCESS);  // keeps its place
    std::vector<std::u16string> values;
    RegValue v;
    for (ULONG i = 0; hive.EnumValue(k, i, &v) == STATUS_SUCCESS; ++i) values.push_back(v.name);
    EXPECT_EQ(values, (std::vector<std::u16string>{u"zz", u"", u"mm"}));
    // Three values are left, so index 3 is one past the end. In the same way, index 7 is past the
    // seven subkeys.
    EXPECT_EQ(hive.EnumValue(k, 3, &v), STATUS_NO_MORE_ENTRIES);
    RegSubKeyInfo s;
    EXPECT_EQ(hive.EnumKey(k, 7, &s), STATUS_NO_MORE_ENTRIES);
}

// DeleteKey refuses a key that has subkeys with STATUS_CANNOT_DELETE. DeleteKeyTree removes the
// key together with its descendants. After that, a handle to the removed grandchild reports
// STATUS_KEY_DELETED.
TEST_F(HiveTest, DeleteFollowsWindowsRules) {
    RegKey parent = Create(RegRoot::CurrentUser, u"Software\\Del");
    RegKey child = Create(RegRoot::CurrentUser, u"Software\\Del\\Child\\Grandchild");
    EXPECT_EQ(hive.DeleteKey(parent), STATUS_CANNOT_DELETE);
    EXPECT_EQ(hive.DeleteKeyTree(parent), STATUS_SUCCESS);
    RegKey k;
    EXPECT_EQ(hive.OpenKey(RegRoot::CurrentUser, u"Software\\Del", KEY_READ, &k), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(hive.DeleteKey(child), STATUS_KEY_DELETED);

    // The fixed nodes stay.
    for (RegRoot r : {RegRoot::Registry, RegRoot::LocalMachine, RegRoot::Users, RegRoot::CurrentUser}) {
        RegKey root;
        ASSERT_EQ(hive.OpenKey(r, u"", KEY_ALL_ACCESS, &root), STATUS_SUCCESS);
        // For DeleteKey only "not success" is required on the fixed roots. DeleteKeyTree on them
        // must return exactly STATUS_ACCESS_DENIED.
        EXPECT_NE(hive.DeleteKey(root), STATUS_SUCCESS);
        EXPECT_EQ(hive.DeleteKeyTree(root), STATUS_ACCESS_DENIED);
    }
    RegKey users;
    ASSERT_EQ(hive.OpenKey(RegRoot::Users, u"", KEY_ALL_ACCESS, &users), STATUS_SUCCESS);
    EXPECT_EQ(hive.DeleteSubTree(users), STATUS_ACCESS_DENIED);  // would take CurrentUser

    // DeleteSubTree empties the key and keeps it.
    RegKey cu;
    ASSERT_EQ(hive.OpenKey(RegRoot::CurrentUser, u"", KEY_ALL_ACCESS, &cu), STATUS_SUCCESS);
    ASSERT_EQ(hive.SetValue(cu, u"v", REG_NONE, {}), STATUS_SUCCESS);
    // The key itself survives DeleteSubTree, but its subkeys and the value "v" are gone, so both
    // counts add up to 0.
    EXPECT_EQ(hive.DeleteSubTree(cu), STATUS_SUCCESS);
    RegKeyInfo info;
    ASSERT_EQ(hive.QueryKeyInfo(cu, &info), STATUS_SUCCESS);
    EXPECT_EQ(info.subKeys + info.values, 0u);
}

// The key is deleted through a second handle, `other`, and every later operation through `k` must
// then fail with STATUS_KEY_DELETED. All the calls run in order while the array is built and are
// checked afterwards, so one failure cannot hide the others.
TEST_F(HiveTest, HandleOfADeletedKeyReportsKeyDeleted) {
    RegKey k = Create(RegRoot::CurrentUser, u"Software\\Gone");
    ASSERT_EQ(hive.SetValue(k, u"v", REG_DWORD, RegDwordBytes(1)), STATUS_SUCCESS);
    RegKey other = Create(RegRoot::CurrentUser, u"Software\\Gone");
    ASSERT_EQ(hive.DeleteKey(other), STATUS_SUCCESS);

    RegValue v;
    RegSubKeyInfo s;
    RegKeyInfo info;
    RegKey sub;
    std::u16string name;
    const std::pair<const char*, NTSTATUS> results[] = {
        {"SetValue", hive.SetValue(k, u"v", REG_DWORD, RegDwordBytes(2))},
        {"QueryValue", hive.QueryValue(k, u"v", &v)},
        {"DeleteValue", hive.DeleteValue(k, u"v")},
        {"EnumKey", hive.EnumKey(k, 0, &s)},
        {"EnumValue", hive.EnumValue(k, 0, &v)},
        {"QueryKeyInfo", hive.QueryKeyInfo(k, &info)},
        {"QueryKeyName", hive.QueryKeyName(k, &name)},
        {"OpenKey below", hive.OpenKey(&k, u"", KEY_READ, &sub)},
        {"CreateKey below", hive.CreateKey(&k, u"New", KEY_READ, &sub)},
        {"DeleteKey", hive.DeleteKey(k)},
    };
    for (const auto& [what, status] : results) EXPECT_EQ(status, STATUS_KEY_DELETED) << what;
    // A key of the same name made afterwards is another key.
    RegKey again = Create(RegRoot::CurrentUser, u"Software\\Gone");
    EXPECT_FALSE(again.SameKey(k));
    EXPECT_EQ(hive.QueryValue(again, u"v", &v), STATUS_OBJECT_NAME_NOT_FOUND);
}

// Each row says which operations a handle opened with that mask may perform. MAXIMUM_ALLOWED
// behaves like KEY_ALL_ACCESS here, and 0 grants nothing. "Leaf" is recreated on every pass, and
// "New" and "Leaf" are removed at the end, so every row starts from the same tree.
TEST_F(HiveTest, GrantedAccessIsChecked) {
    RegKey full = Create(RegRoot::CurrentUser, u"Software\\Acc");
    ASSERT_EQ(hive.SetValue(full, u"v", REG_NONE, {}), STATUS_SUCCESS);
    Create(RegRoot::CurrentUser, u"Software\\Acc\\Sub");
    struct Case {
        ACCESS_MASK access;
        bool query, set, enumKeys, createSub, remove;
    };
    const Case cases[] = {
        {KEY_READ, true, false, true, false, false},
        {KEY_WRITE, false, true, false, true, false},
        {KEY_ALL_ACCESS, true, true, true, true, true},
        {REG_ACCESS_GENERIC_READ, true, false, true, false, false},
        {REG_ACCESS_MAXIMUM_ALLOWED, true, true, true, true, true},
        {0, false, false, false, false, false},
    };
    auto ok = [](bool allowed) { return allowed ? STATUS_SUCCESS : STATUS_ACCESS_DENIED; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        Create(RegRoot::CurrentUser, u"Software\\Acc\\Leaf");
        RegKey k, leaf, sub;
        ASSERT_EQ(hive.OpenKey(RegRoot::CurrentUser, u"Software\\Acc", c.access, &k), STATUS_SUCCESS);
        ASSERT_EQ(hive.OpenKey(&k, u"Leaf", c.access, &leaf), STATUS_SUCCESS);
        RegValue v;
        RegSubKeyInfo s;
        EXPECT_EQ(hive.QueryValue(k, u"v", &v), ok(c.query));
        EXPECT_EQ(hive.SetValue(k, u"v", REG_NONE, {}), ok(c.set));
        EXPECT_EQ(hive.EnumKey(k, 0, &s), ok(c.enumKeys));
        // Reaching an existing child through CreateKey works even with mask 0 on `k`. Making
        // "New\Deeper" needs the create right on `k`.
        EXPECT_EQ(hive.CreateKey(&k, u"Sub", KEY_READ, &sub), STATUS_SUCCESS);  // existing: no right needed
        EXPECT_EQ(hive.CreateKey(&k, u"New\\Deeper", KEY_READ, &sub), ok(c.createSub));
        // Whether the delete succeeds depends on the mask `leaf` was opened with.
        EXPECT_EQ(hive.DeleteKey(leaf), ok(c.remove));
        RegKey cleanup;
        // Cleanup goes through the `full` handle so that the row's mask does not matter. A key may
        // already be missing, for example "New" when creating it was denied, or "Leaf" when it was
        // removed, so a failed open is simply skipped.
        for (const char16_t* p : {u"New", u"Leaf"})
            if (hive.OpenKey(&full, p, KEY_ALL_ACCESS, &cleanup) == STATUS_SUCCESS) hive.DeleteKeyTree(cleanup);
    }
}

// Lengths count UTF-16 units and bytes. "LongerName" gives 10, the class "C12345" gives 6 and
// "Name7" gives 5. The largest data is the 33-byte binary value; the default string "default"
// takes only 16 bytes, 8 units including the terminator.
TEST_F(HiveTest, KeyInfoCountsAndLongestNames) {
    RegKey k;
    ASSERT_EQ(hive.CreateKey(RegRoot::CurrentUser, u"Software\\Info", KEY_ALL_ACCESS, &k, nullptr,
                             REG_OPTION_NON_VOLATILE, u"MyClass"),
              STATUS_SUCCESS);
    RegKey sub;
    ASSERT_EQ(hive.CreateKey(&k, u"Short", KEY_READ, &sub, nullptr, REG_OPTION_NON_VOLATILE, u"C12345"), STATUS_SUCCESS);
    ASSERT_EQ(hive.CreateKey(&k, u"LongerName", KEY_READ, &sub), STATUS_SUCCESS);
    RegValue v;
    // The default value (empty name) does not exist until it is set.
    EXPECT_EQ(hive.QueryValue(k, u"", &v), STATUS_OBJECT_NAME_NOT_FOUND);  // default value not set
    ASSERT_EQ(hive.SetValue(k, u"", REG_SZ, RegSzBytes(u"default")), STATUS_SUCCESS);
    ASSERT_EQ(hive.SetValue(k, u"Name7", REG_BINARY, std::vector<BYTE>(33, 1)), STATUS_SUCCESS);
    RegKeyInfo info;
    ASSERT_EQ(hive.QueryKeyInfo(k, &info), STATUS_SUCCESS);
    EXPECT_EQ(info.name, u"Info");
    EXPECT_EQ(info.className, u"MyClass");
    EXPECT_EQ(info.subKeys, 2u);
    EXPECT_EQ(info.maxSubKeyNameLen, 10u);
    EXPECT_EQ(info.maxSubKeyClassLen, 6u);
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.maxValueNameLen, 5u);
    EXPECT_EQ(info.maxValueDataLen, 33u);
    ASSERT_EQ(hive.QueryValue(k, u"", &v), STATUS_SUCCESS);
    EXPECT_EQ(RegBytesToString(v.data), u"default");
}

// SetClock swaps in a lambda that reads `now` by reference, so assigning to `now` moves the hive's
// time. A value set at 2000 stamps the key with 2000. EnumKey on the parent reports the same time
// for its entry at index 0.
TEST_F(HiveTest, LastWriteTimeFollowsTheClock) {
    LONGLONG now = 1000;
    hive.SetClock([&] { return now; });
    RegKey k = Create(RegRoot::CurrentUser, u"Software\\Time");
    now = 2000;
    ASSERT_EQ(hive.SetValue(k, u"v", REG_NONE, {}), STATUS_SUCCESS);
    RegKeyInfo info;
    ASSERT_EQ(hive.QueryKeyInfo(k, &info), STATUS_SUCCESS);
    EXPECT_EQ(info.lastWriteTime, 2000);
    RegKey parent = Create(RegRoot::CurrentUser, u"Software");
    RegSubKeyInfo s;
    ASSERT_EQ(hive.EnumKey(parent, 0, &s), STATUS_SUCCESS);
    EXPECT_EQ(s.lastWriteTime, 2000);
}

// A volatile key only accepts volatile children and fails with STATUS_CHILD_MUST_BE_VOLATILE
// otherwise. ExportText leaves out the key and its value, so "Vol" appears nowhere in the text.
TEST_F(HiveTest, VolatileKeysAreNotSavedAndOnlyHaveVolatileChildren) {
    RegKey vol, sub;
    ASSERT_EQ(hive.CreateKey(RegRoot::CurrentUser, u"Software\\Vol", KEY_ALL_ACCESS, &vol, nullptr, REG_OPTION_VOLATILE),
              STATUS_SUCCESS);
    EXPECT_EQ(hive.CreateKey(&vol, u"Stable", KEY_READ, &sub), STATUS_CHILD_MUST_BE_VOLATILE);
    EXPECT_EQ(hive.CreateKey(&vol, u"AlsoVolatile", KEY_READ, &sub, nullptr, REG_OPTION_VOLATILE), STATUS_SUCCESS);
    ASSERT_EQ(hive.SetValue(vol, u"Marker", REG_DWORD, RegDwordBytes(7)), STATUS_SUCCESS);
    EXPECT_EQ(hive.ExportText().find("Vol"), std::string::npos);
}

// LocalMachine itself refuses values. A value name may not contain NUL and may hold at most 16383
// units: 16384 fails and 16383 works.
TEST_F(HiveTest, ValueRulesAndDataHelpers) {
    RegKey machine, k = Create(RegRoot::CurrentUser, u"Software\\Data");
    ASSERT_EQ(hive.OpenKey(RegRoot::LocalMachine, u"", KEY_ALL_ACCESS, &machine), STATUS_SUCCESS);
    EXPECT_EQ(hive.SetValue(machine, u"x", REG_NONE, {}), STATUS_ACCESS_DENIED);  // HKLM holds no values
    // The length 3 keeps the embedded NUL; built from the literal alone, the string would stop
    // after "a".
    EXPECT_EQ(hive.SetValue(k, std::u16string(u"a\0b", 3), REG_NONE, {}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(hive.SetValue(k, std::u16string(16384, u'n'), REG_NONE, {}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(hive.SetValue(k, std::u16string(16383, u'n'), REG_NONE, {}), STATUS_SUCCESS);

    // The helpers write UTF-16 little-endian with terminators: "ab" becomes 6 bytes. REG_MULTI_SZ
    // ends each string and then adds one more empty terminator. A DWORD is stored low byte first,
    // and RegBytesToDword rejects anything that is not 4 bytes, such as 3 bytes.
    EXPECT_EQ(RegSzBytes(u"ab"), (std::vector<BYTE>{'a', 0, 'b', 0, 0, 0}));
    EXPECT_EQ(RegMultiSzBytes({u"a", u"b"}), (std::vector<BYTE>{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}));
    EXPECT_EQ(RegBytesToMultiSz(RegMultiSzBytes({u"one", u"two"})), (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(RegDwordBytes(0x12345678), (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
    DWORD d;
    EXPECT_FALSE(RegBytesToDword(std::vector<BYTE>{1, 2, 3}, &d));
}

// A key is only valid in the hive that issued it. A key from another hive and a default RegKey
// both give STATUS_INVALID_HANDLE.
TEST_F(HiveTest, KeysOfAnotherHiveAreInvalidHandles) {
    RegistryHive other;
    RegKey k;
    ASSERT_EQ(other.CreateKey(RegRoot::CurrentUser, u"Software\\X", KEY_ALL_ACCESS, &k), STATUS_SUCCESS);
    RegValue v;
    EXPECT_EQ(hive.QueryValue(k, u"v", &v), STATUS_INVALID_HANDLE);
    EXPECT_EQ(hive.QueryValue(RegKey(), u"v", &v), STATUS_INVALID_HANDLE);
}

// Four threads each make 50 keys under their own parent, "TA" to "TD". ExportText reads the whole
// tree while the other threads are writing. Afterwards each parent must list exactly 50 subkeys,
// so no write is lost.
TEST_F(HiveTest, ConcurrentWritersAllLand) {
    constexpr int kThreads = 4, kKeys = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeys; ++i) {
                RegKey k;
                std::u16string path = u"Software\\T" + std::u16string(1, char16_t(u'A' + t)) + u"\\K";
                // The two letters are 'a' plus i%26 and 'a' plus i/26. This makes all 50 names
                // different: i=0 gives "Kaa", i=27 gives "Kbb" and i=49 gives "Kxb".
                path += std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26));
                ASSERT_EQ(hive.CreateKey(RegRoot::CurrentUser, path, KEY_ALL_ACCESS, &k), STATUS_SUCCESS);
                ASSERT_EQ(hive.SetValue(k, u"i", REG_DWORD, RegDwordBytes(i)), STATUS_SUCCESS);
                (void)hive.ExportText().size();
            }
        });
    }
    // Every thread is joined before the counts are read, so all the writes have finished.
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        RegKey k;
        ASSERT_EQ(hive.OpenKey(RegRoot::CurrentUser, u"Software\\T" + std::u16string(1, char16_t(u'A' + t)), KEY_READ, &k),
                  STATUS_SUCCESS);
        EXPECT_EQ(SubKeys(k).size(), static_cast<size_t>(kKeys));
    }
}

// The test expects that no earlier test left a current hive set. It sets the pointer back to null
// at the end, because `h` goes out of scope and later tests again expect null.
TEST(CurrentHive, IsAProcessWidePointer) {
    RegistryHive h;
    EXPECT_EQ(CurrentHive(), nullptr);
    SetCurrentHive(&h);
    EXPECT_EQ(CurrentHive(), &h);
    SetCurrentHive(nullptr);
}

}  // namespace
}  // namespace pf
