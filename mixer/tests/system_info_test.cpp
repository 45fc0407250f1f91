// The machine as the mixer control panel's system information sees it: the name of Windows for
// each system, Vista and WOW64, file versions, the DirectX version and the preferred wave devices.
#include <gtest/gtest.h>

#include <string>

#include "mmeapi.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/os_identity.h"
#include "system_info.h"
#include "winreg.h"

namespace {

class SystemInfoTest : public testing::Test {
protected:
    SystemInfoTest() : machine(pf::MachineOptions{}) {}
    // Clears any injected version record, so the next test sees the machine's own Windows again.
    ~SystemInfoTest() override { pf::InjectVersionRecord(nullptr); }
    // The byte count covers the terminator: "4.09" is 4 characters and so 10 bytes. A failed
    // ASSERT returns from this helper only, not from the test.
    static void SetText(HKEY root, const char16_t* keyName, const char16_t* name, const std::u16string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * 2));
        RegCloseKey(key);
    }
    pf::Machine machine;
};

TEST_F(SystemInfoTest, NamesEachWindowsAndCountsEveryNt6AsVista) {
    struct Case {
        const char16_t* system;  // null: the machine's own Windows XP
        const char16_t* name;
        BOOL vista;
    } cases[] = {
        {nullptr, u"Windows XP Service Pack 2 (5.1 Build 2600)", FALSE},
        {u"95", u"Windows 95 (4.0.950)", FALSE},
        {u"98", u"Windows 98  (4.10.1998)", FALSE},
        {u"98 SE", u"Windows 98 A  (4.10.2222)", FALSE},
        {u"ME", u"Windows ME  (4.90.3000)", FALSE},
        {u"NT 4", u"Windows NT 4.0.1381 Service Pack 6", FALSE},
        {u"2000", u"Windows 2000 Service Pack 4 (5.0 Build 2195)", FALSE},
        {u"2003", u"Windows Server 2003 Service Pack 2 (5.2 Build 3790)", FALSE},
        {u"7", u"Windows ??? ()", TRUE},
    };
    for (const Case& c : cases) {
        // A null record restores the machine's own Windows XP.
        pf::InjectVersionRecord(c.system ? pf::KnownVersionRecord(c.system) : nullptr);
        WCHAR text[520];
        ASSERT_TRUE(CQVSystemInfo::GetWindowsName(text, 520));
        EXPECT_EQ(std::u16string(text), c.name);
        // On a mismatch the length of the expected name is printed with it.
        EXPECT_EQ(CQVSystemInfo::IsVista(), c.vista) << std::u16string(c.name).size();
        // A short buffer takes the start of the name, terminated.
        WCHAR shortText[8];
        // Eight characters of buffer hold seven characters of name plus the terminator, so the
        // expected text is the first seven characters.
        ASSERT_TRUE(CQVSystemInfo::GetWindowsName(shortText, 8));
        EXPECT_EQ(std::u16string(shortText), std::u16string(c.name).substr(0, 7));
    }
    pf::InjectVersionRecord(nullptr);
    // Vista and its 64-bit form give the same name, and both count as Vista.
    for (pf::WindowsVersion v : {pf::WindowsVersion::Vista, pf::WindowsVersion::Vista64}) {
        pf::SetWindowsVersion(v);
        WCHAR text[520];
        ASSERT_TRUE(CQVSystemInfo::GetWindowsName(text, 520));
        EXPECT_EQ(std::u16string(text), u"Windows Vista  (6.0 Build 6000)");
        EXPECT_TRUE(CQVSystemInfo::IsVista());
    }
    // The machine's own process is never under WOW64.
    EXPECT_FALSE(CQVSystemInfo::IsWow64());
}

TEST_F(SystemInfoTest, FileVersionsOfPresentAndMissingFiles) {
    const char16_t* driver = u"C:\\WINDOWS\\system32\\drivers\\QV1724HT.SYS";
    const pf::InstalledFile row[] = {{"libQV1724ht.so", driver}};
    // Install reports how many rows it placed, here the single driver file.
    ASSERT_EQ(pf::Install(machine, row), 1u);
    QV_FILE_VERSION v{};
    ASSERT_TRUE(CQVSystemInfo::GetFileVersion(&v, sizeof v, driver));
    EXPECT_EQ(v.major, 5u);
    EXPECT_EQ(v.minor, 22u);
    EXPECT_EQ(v.build, 3u);
    EXPECT_EQ(v.revision, 32u);
    // A size of 15 bytes is refused, and so is a null structure even when its size is 16.
    EXPECT_FALSE(CQVSystemInfo::GetFileVersion(&v, 15, driver));
    EXPECT_FALSE(CQVSystemInfo::GetFileVersion(nullptr, 16, driver));

    struct Case {
        const char16_t* path;
        UINT count;
        BOOL result;
        std::u16string text;
    } cases[] = {
        {driver, 512, TRUE, u"5.22.03.32"},
        {driver, 10, TRUE, u"5.22.03.3"},
        {u"C:\\WINDOWS\\system32\\drivers\\missing.sys", 520, FALSE, u"unknown"},
        {u"C:\\boot.ini", 520, FALSE, u"unknown"},
        {driver, 9, FALSE, u"untouched"},
    };
    for (const Case& c : cases) {
        WCHAR text[520] = u"untouched";
        EXPECT_EQ(CQVSystemInfo::GetFileVersionString(text, c.count, c.path), c.result) << c.count;
        EXPECT_EQ(std::u16string(text), c.text) << c.count;
    }
    // A path longer than a file name can be is cut, and then names no file.
    const std::u16string longPath = u"C:\\" + std::u16string(400, u'a');
    WCHAR text[512];
    EXPECT_FALSE(CQVSystemInfo::GetFileVersionString(text, 512, longPath.c_str()));
}

TEST_F(SystemInfoTest, DirectXVersionTexts) {
    struct Case {
        const char16_t* stored;
        BOOL result;
        const char16_t* text;
    } cases[] = {
        {nullptr, TRUE, u"9.0c (4.09.00.904)"},  // what the machine's systems come with
        {u"4.09.00.0902", TRUE, u"9.0b (4.09.00.902)"},
        {u"4.08.01.0881", TRUE, u"8.1 (4.08.01.881)"},
        {u"4.09", TRUE, u"9.0 (4.09.00.00)"},
        {u"garbage", TRUE, u"0.0 (0.00.00.00)"},
    };
    for (const Case& c : cases) {
        if (c.stored) SetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX", u"Version", c.stored);
        WCHAR text[520];
        EXPECT_EQ(CQVSystemInfo::GetDirectXVersion(text, 520), c.result);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    // A value longer than the buffer, and no value at all: 0 with an empty text.
    SetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX", u"Version", std::u16string(600, u'4'));
    WCHAR text[520] = u"x";
    EXPECT_FALSE(CQVSystemInfo::GetDirectXVersion(text, 520));
    EXPECT_EQ(text[0], 0);
    // With the key gone there is no value to read, which gives the same result as an overlong one.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX");
    text[0] = u'x';
    EXPECT_FALSE(CQVSystemInfo::GetDirectXVersion(text, 520));
    EXPECT_EQ(text[0], 0);
}

TEST_F(SystemInfoTest, WaveMapperDevicesFromTheSoundMapperOrTheFallbacks) {
    const char16_t* mapper = u"Software\\Microsoft\\Multimedia\\Sound Mapper";
    WCHAR playback[520], record[520];
    // With no Sound Mapper key, both directions fall back to "none installed" texts.
    ASSERT_TRUE(CQVSystemInfo::GetWaveMapperDevices(playback, 520, record, 520));
    EXPECT_EQ(std::u16string(playback), u"No Wave Out device installed");
    EXPECT_EQ(std::u16string(record), u"No Wave In device installed");

    SetText(HKEY_CURRENT_USER, mapper, u"Playback", u"Speakers of the mapper");
    ASSERT_TRUE(CQVSystemInfo::GetWaveMapperDevices(playback, 520, record, 520));
    EXPECT_EQ(std::u16string(playback), u"Speakers of the mapper");
    EXPECT_EQ(std::u16string(record), u"No Wave In device installed");

    SetText(HKEY_CURRENT_USER, mapper, u"Record", u"Line of the mapper");
    WCHAR shortRecord[5];
    // A null playback buffer with a count of 0 is accepted, and only the record text is filled.
    ASSERT_TRUE(CQVSystemInfo::GetWaveMapperDevices(nullptr, 0, shortRecord, 5));
    // Too long for the buffer: not read, so wave input device 0 (none here), cut.
    EXPECT_EQ(std::u16string(shortRecord), u"No W");
}

// With the card driver loaded, the test expects the record text to equal mixer device 0's product
// name when the Sound Mapper key holds only Playback.
TEST(WaveMapperDevices, AKeyWithoutRecordTakesWaveInputDeviceZero) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = 0x5A23;
    pf::Machine machine(std::move(options));
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    MIXERCAPSW mixer{};
    ASSERT_EQ(mixerGetDevCapsW(0, &mixer, sizeof mixer), MMRESULT(MMSYSERR_NOERROR));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Multimedia\\Sound Mapper", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string chosen = u"Chosen speakers";
    RegSetValueExW(key, u"Playback", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.c_str()),
                   DWORD((chosen.size() + 1) * 2));
    RegCloseKey(key);
    WCHAR playback[520], record[520];
    ASSERT_TRUE(CQVSystemInfo::GetWaveMapperDevices(playback, 520, record, 520));
    EXPECT_EQ(std::u16string(playback), chosen);
    EXPECT_EQ(std::u16string(record), std::u16string(mixer.szPname));
    EXPECT_FALSE(std::u16string(record).empty());
}

// ScanDottedNumbers returns how many fields it read and sets every unread field to 0, overwriting
// the 9s. "7.x.3" stops at the x, so it reads one field. A field too large for an int is clamped
// to 0x7FFFFFFF. A leading zero is read as decimal: "0904" gives 904.
TEST(DottedNumbers, LeaveMissingFieldsZero) {
    struct Case {
        const char16_t* text;
        int read, a, b, c, d;
    } cases[] = {{u"4.09.00.0904", 4, 4, 9, 0, 904}, {u"5.1", 2, 5, 1, 0, 0}, {u"", 0, 0, 0, 0, 0},
                 {u"7.x.3", 1, 7, 0, 0, 0}, {u"99999999999.1", 2, 0x7FFFFFFF, 1, 0, 0}};
    for (const Case& c : cases) {
        int n[4] = {9, 9, 9, 9};
        EXPECT_EQ(qvtext::ScanDottedNumbers(c.text, n, 4), c.read);
        EXPECT_EQ(n[0], c.a);
        EXPECT_EQ(n[1], c.b);
        EXPECT_EQ(n[2], c.c);
        EXPECT_EQ(n[3], c.d);
    }
}

}  // namespace
