// The machine's life: it boots and stops cleanly, and its registry survives a restart from the
// same folder through the .reg file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pf/machine.h"
#include "registry_hive.h"
#include "windows.h"

namespace {

// The folder name contains the process id, so separate test processes do not share it. A leftover
// from an earlier run is removed, but the folder is not created here; tests that need it in place
// create it themselves.
std::filesystem::path FreshFolder(const char* name) {
    auto folder = std::filesystem::temp_directory_path() / ("kestrune-machine-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(folder);
    return folder;
}

// The first machine is destroyed at the end of the inner block, and registry.reg must exist
// afterwards. The second machine reads that file back from the same folder.
TEST(MachineTest, RegistrySurvivesARestartFromTheSameFolder) {
    const auto folder = FreshFolder("restart");
    const BYTE binary[3] = {0x00, 0xFF, 0x7F};
    {
        pf::MachineOptions options;
        options.folder = folder;
        pf::Machine machine(options);
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Test\\Settings", 0, nullptr,
                                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD value = 0x2A;
        RegSetValueExA(key, "Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegSetValueExA(key, "Binary", 0, REG_BINARY, binary, sizeof binary);
        // The text holds quotes and a backslash, which the .reg file has to escape and read back.
        // sizeof counts the terminator: 17 characters plus the NUL make 18 bytes.
        RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("a \"quoted\" \\ path"), sizeof "a \"quoted\" \\ path");
        RegCloseKey(key);
    }
    ASSERT_TRUE(std::filesystem::exists(folder / "registry.reg"));
    pf::MachineOptions options;
    options.folder = folder;
    pf::Machine machine(options);
    HKEY key;
    // The key path is written in lower case here, while it was created in mixed case, so the
    // lookup must ignore case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\services\\test\\settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value, type = 0;
    // "dword" finds the value written as "Dword": value names ignore case too.
    EXPECT_EQ(RegQueryValueExA(key, "dword", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 0x2Au);
    BYTE read[3];
    size = sizeof read;
    EXPECT_EQ(RegQueryValueExA(key, "Binary", nullptr, &type, read, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(read, binary, 3), 0);
    // 32 bytes hold the 18-byte text with room to spare.
    char text[32];
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "a \"quoted\" \\ path");
    RegCloseKey(key);
}

// Three boots in a row show that a stopped machine leaves nothing behind to block the next one.
// Each new machine again has exactly three threads, and its tick count reads exactly 5 after
// Sleep(5).
TEST(MachineTest, StopsCleanlyAndAnotherMachineCanBoot) {
    for (int i = 0; i < 3; ++i) {
        pf::Machine machine({});
        EXPECT_EQ(machine.Kern().Sched().ThreadCount(), 3u);  // main, DPC, interrupt
        Sleep(5);
        EXPECT_EQ(GetTickCount(), 5u);
        machine.Stop();
    }
}

}  // namespace

namespace {

// Reads the whole file as bytes. If the file cannot be opened, the iterator range is empty and the
// result is an empty string.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A registry file that does not load: the boot names the file and the line, keeps the file aside,
// and the machine runs with a fresh registry that holds nothing of it.
TEST(MachineTest, ARegistryFileThatDoesNotLoadIsKeptAsideAndTheMachineBootsFresh) {
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    } cases[] = {
        {"empty", "", "line 1"},
        {"damaged", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"v\"=dword:zz\n", "line 4"},
        {"cut short", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"v\"=\"cut", "line 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto folder = FreshFolder("bad-registry");
        std::filesystem::create_directories(folder);
        // The temporary stream writes and closes at the end of this statement, before the machine
        // boots.
        std::ofstream(folder / "registry.reg", std::ios::binary) << c.text;
        {
            pf::MachineOptions options;
            options.folder = folder;
            pf::Machine machine(options);
            const std::string& notice = machine.RegistryNotice();
            EXPECT_NE(notice.find((folder / "registry.reg").string()), std::string::npos) << notice;
            EXPECT_NE(notice.find(c.line), std::string::npos) << notice;
            EXPECT_NE(notice.find("fresh registry"), std::string::npos) << notice;
            // The set-aside file holds exactly the bytes that failed to load.
            EXPECT_EQ(FileText(folder / "registry.reg.bad"), c.text);
            HKEY key;
            // Nothing from the bad file may be loaded, not even the key header that came before
            // the failing line.
            EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kept", 0, KEY_READ, &key), ERROR_SUCCESS);
            // Stop saves the fresh registry into registry.reg, which the machine below then loads.
            EXPECT_EQ(machine.Stop(), STATUS_SUCCESS);
        }
        pf::MachineOptions options;
        options.folder = folder;
        pf::Machine again(options);  // the fresh registry it saved loads
        EXPECT_TRUE(again.RegistryNotice().empty()) << again.RegistryNotice();
    }
}

// A directory created where the file belongs makes the save fail. Stop reports this as a failing
// status.
TEST(MachineTest, StopReportsARegistryThatCouldNotBeSaved) {
    const auto folder = FreshFolder("unsaved");
    pf::MachineOptions options;
    options.folder = folder;
    pf::Machine machine(options);
    // The machine is already booted, so this directory only gets in the way of the save at Stop,
    // not of the load at boot.
    std::filesystem::create_directories(folder / "registry.reg");  // a folder where the file belongs
    EXPECT_FALSE(NT_SUCCESS(machine.Stop()));
}

}  // namespace
