// The user's session: the logon with its Run entries, the end of the session by ExitWindowsEx in
// its three ways, the restart that keeps the registry and starts the driver anew; and what programs
// see of the operating system and the user's rights.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ntos/io.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/os_identity.h"
#include "pf/process.h"
#include "pf/shutdown.h"
#include "registry_hive.h"
#include "shellapi.h"
#include "testsupport/program_runs.h"
#include "testsupport/test_program.h"
#include "windows.h"
#include "securitybaseapi.h"
#include "sysinfoapi.h"
#include "winuser.h"
#include "winuser_session.h"
#include "winver.h"

namespace {

using testsupport::ReportNumber;
using testsupport::ReportText;

// SetUp installs the test program here. The path contains spaces, which the Run-entry test relies
// on.
constexpr char16_t kProgram[] = u"C:\\Program Files\\Pf Test\\TestProgram.exe";

// The rights default to Administrator, so a caller that names only the system gets an
// administrator.
pf::MachineOptions OnSystem(pf::WindowsVersion windows, pf::UserRights user = pf::UserRights::Administrator) {
    pf::MachineOptions options;
    options.windows = windows;
    options.user = user;
    return options;
}

// Every test gets a freshly booted machine. The constructor's options let SystemTest pick the
// system and the user's rights.
class SessionTest : public testing::Test {
protected:
    explicit SessionTest(pf::MachineOptions options = {}) : machine(std::move(options)) {}
    // An ASSERT that fails in SetUp ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(machine.InstallModuleFile(testsupport::kTestProgramModule, kProgram)); }

    // The steps string gives the program's command words. A failed start is recorded, and the null
    // handle is still returned.
    static HANDLE Start(const std::u16string& steps) {
        HANDLE process = testsupport::StartProgram(kProgram, steps);
        EXPECT_NE(process, nullptr);
        return process;
    }
    static DWORD Finish(HANDLE process) { return testsupport::FinishProgram(process); }
    // The value is stored as REG_SZ with its terminator: a 10-character command takes (10 + 1) * 2
    // = 22 bytes.
    static void SetRun(HKEY root, const char16_t* name, const std::u16string& command) {
        HKEY key = nullptr;
        RegCreateKeyExW(root, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       DWORD((command.size() + 1) * 2));
        RegCloseKey(key);
    }
    // Polls for at most 1000 × 10 ms, that is 10 seconds. On timeout it returns quietly, and the
    // checks that follow then fail.
    static void WaitForEveryProgram() {
        for (int i = 0; i < 1000 && pf::RunningProcessCount() > 0; ++i) Sleep(10);
    }
    // Waits until the program with a window under TAG has shown it.
    static void WaitForWindow(const char16_t* tag) {
        // Waits for a window of class PfTestAnswering whose title is the tag, with the same
        // 10-second bound.
        for (int i = 0; i < 1000 && !FindWindowW(u"PfTestAnswering", tag); ++i) Sleep(10);
    }

    pf::Machine machine;
};

TEST_F(SessionTest, LogonRunsTheRunEntriesByTheCommandLineRule) {
    // The unquoted HKLM command is read prefix by prefix at each space, so "C:\Program" plus
    // ".exe" is found first. That is why this extra copy is installed.
    ASSERT_TRUE(machine.InstallModuleFile(testsupport::kTestProgramModule, u"C:\\Program.exe"));
    SetRun(HKEY_CURRENT_USER, u"Quoted", u"\"" + std::u16string(kProgram) + u"\" report Quoted");
    SetRun(HKEY_LOCAL_MACHINE, u"Unquoted", std::u16string(kProgram) + u" report Unquoted");
    SetRun(HKEY_CURRENT_USER, u"Missing", u"C:\\Nowhere\\None.exe");
    // Only two of the three entries start a program: the missing file starts nothing and is not
    // counted.
    ASSERT_EQ(machine.LogOn().size(), 2u);
    WaitForEveryProgram();
    EXPECT_EQ(pf::ProcessRecords()[0].image, u"C:\\Program.exe");  // HKLM first; the first prefix that is a file
    EXPECT_EQ(ReportText(u"Unquoted", u"ModuleFileName"), u"C:\\Program.exe");
    EXPECT_EQ(ReportText(u"Quoted", u"ModuleFileName"), kProgram);
}

TEST_F(SessionTest, ExitWindowsExNeedsTheShutdownPrivilegeEnabled) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    // Exactly one token handle is open, so its release below can be counted.
    EXPECT_EQ(pf::OpenTokenCount(), 1u);
    SetLastError(0);
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    LUID luid{};
    EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeNoSuchPrivilege", &luid));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SUCH_PRIVILEGE));
    // Privilege names ignore case: the lower-case name is found.
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, u"seshutdownprivilege", &luid));
    TOKEN_PRIVILEGES privileges{1, {{luid, SE_PRIVILEGE_ENABLED}}};
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    // An administrator's token holds the privilege, so every requested change is made and the last
    // error is ERROR_SUCCESS. A standard user gets ERROR_NOT_ALL_ASSIGNED, as SystemTest checks.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(token);
    EXPECT_EQ(pf::OpenTokenCount(), 0u);
    // The privilege was enabled on the process token, and closing the handle did not undo it.
    EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
    // A log-off request is queued by ExitWindowsEx and served here, which returns its flags.
    EXPECT_EQ(machine.ServiceShutdownRequest(), std::optional<UINT>(EWX_LOGOFF));
}

constexpr DWORD kNotNoted = 0xFFFFFFFF;  // what a report that was never written reads

// Without a force flag every program's window is asked; one FALSE answer cancels the end of the
// session, and the windows already asked hear WM_ENDSESSION FALSE. With EWX_FORCE nobody is asked.
// With EWX_FORCEIFHUNG a program that does not answer is ended and the others hear TRUE.
TEST_F(SessionTest, ExitWindowsExAsksEveryWindowAndAFalseAnswerCancels) {
    // The number after the tag is the window's answer to WM_QUERYENDSESSION: Keep says 1, Refuse
    // says 0.
    HANDLE keeping = Start(u"window Keep 1 pump");
    WaitForWindow(u"Keep");
    // Refuse is started second, so its window is the newest and is asked first.
    HANDLE refusing = Start(u"window Refuse 0 pump");
    WaitForWindow(u"Refuse");
    EXPECT_EQ(Finish(Start(u"exitwindows X 1")), 0u);  // EWX_SHUTDOWN
    EXPECT_EQ(ReportNumber(u"X", u"ExitResult"), 1u);  // started, as Windows answers
    // The refusal cancelled the end of the session, so no request is waiting to be served.
    EXPECT_FALSE(machine.ServiceShutdownRequest().has_value());
    EXPECT_EQ(ReportNumber(u"Refuse", u"QueryEndSession"), 1u);
    // The newest window is asked first: the other was never asked and hears nothing.
    EXPECT_EQ(ReportNumber(u"Keep", u"QueryEndSession"), kNotNoted);
    EXPECT_EQ(ReportNumber(u"Keep", u"EndSession"), kNotNoted);
    // The cancelled shutdown left both programs running, so they are ended here.
    for (HANDLE process : {keeping, refusing}) {
        TerminateProcess(process, 0);
        Finish(process);
    }
}

// This is the reverse of the order above: Keep is now the newest window, so it is asked first,
// says yes, and then hears that the session goes on.
TEST_F(SessionTest, ExitWindowsExAfterARefusalTellsTheAskedWindowsTheSessionGoesOn) {
    HANDLE refusing = Start(u"window Refuse 0 pump");
    WaitForWindow(u"Refuse");
    HANDLE keeping = Start(u"window Keep 1 pump");
    WaitForWindow(u"Keep");
    EXPECT_EQ(Finish(Start(u"exitwindows X 1")), 0u);
    EXPECT_EQ(ReportNumber(u"Keep", u"QueryEndSession"), 1u);
    // A reported EndSession of 1 stands for WM_ENDSESSION FALSE and 2 for TRUE.
    EXPECT_EQ(ReportNumber(u"Keep", u"EndSession"), 1u);  // WM_ENDSESSION FALSE
    // The refusing window is not told the outcome.
    EXPECT_EQ(ReportNumber(u"Refuse", u"EndSession"), kNotNoted);
    EXPECT_FALSE(machine.ServiceShutdownRequest().has_value());
    for (HANDLE process : {keeping, refusing}) {
        TerminateProcess(process, 0);
        Finish(process);
    }
}

TEST_F(SessionTest, ExitWindowsExWithForceAsksNobodyAndEndsThePrograms) {
    HANDLE refusing = Start(u"window Refuse 0 pump");
    WaitForWindow(u"Refuse");
    // EWX_LOGOFF is 0, so 4 is EWX_FORCE alone, on a log-off.
    EXPECT_EQ(Finish(Start(u"exitwindows X 4")), 0u);  // EWX_LOGOFF | EWX_FORCE
    EXPECT_EQ(ReportNumber(u"Refuse", u"QueryEndSession"), kNotNoted);
    EXPECT_EQ(machine.ServiceShutdownRequest(), std::optional<UINT>(EWX_LOGOFF | EWX_FORCE));
    // The refusing program did not end on its own; it was ended by the forced log-off and exits
    // with kShutdownEndedCode.
    EXPECT_EQ(Finish(refusing), pf::kShutdownEndedCode);
}

TEST_F(SessionTest, ExitWindowsExWithForceIfHungEndsTheProgramThatDoesNotAnswer) {
    HANDLE hung = Start(u"window Hung 1 wait never");  // shows its window and never reads a message
    WaitForWindow(u"Hung");
    HANDLE keeping = Start(u"window Keep 1 pump");
    WaitForWindow(u"Keep");
    // EWX_SHUTDOWN is 1 and EWX_FORCEIFHUNG is 0x10, which makes 17.
    EXPECT_EQ(Finish(Start(u"exitwindows X 17")), 0u);  // EWX_SHUTDOWN | EWX_FORCEIFHUNG
    // The hung program is ended with kShutdownEndedCode, while the window that answers goes on to
    // hear the end of the session.
    EXPECT_EQ(Finish(hung), pf::kShutdownEndedCode);
    EXPECT_EQ(ReportNumber(u"Keep", u"QueryEndSession"), 1u);
    EXPECT_EQ(ReportNumber(u"Keep", u"EndSession"), 2u);  // WM_ENDSESSION TRUE
    EXPECT_EQ(machine.ServiceShutdownRequest(), std::optional<UINT>(EWX_SHUTDOWN | EWX_FORCEIFHUNG));
    Finish(keeping);
}

// WaitForInputIdle returns once the program waits for input with its window shown and painted; a
// program that never reads its messages is never idle.
TEST_F(SessionTest, WaitForInputIdleWaitsUntilTheProgramHasPaintedAndWaitsForInput) {
    // A return of 0 means the program became idle within the 5-second bound.
    HANDLE pumping = Start(u"window Idle 1 pump");
    ASSERT_EQ(WaitForInputIdle(pumping, 5000), 0u);
    HWND window = FindWindowW(u"PfTestAnswering", u"Idle");
    ASSERT_NE(window, nullptr);
    // Shown from here, the window needs painting: the program is busy again until it has painted.
    ShowWindow(window, SW_SHOW);
    // Showing the window from outside leaves it needing paint. The second wait returns only once
    // the paint is done, so no update region is left.
    ASSERT_EQ(WaitForInputIdle(pumping, 5000), 0u);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    HANDLE hung = Start(u"window Hung 1 wait never");
    WaitForWindow(u"Hung");
    // A program that never reads its messages is never idle, so the 200 ms wait times out.
    EXPECT_EQ(WaitForInputIdle(hung, 200), DWORD(WAIT_TIMEOUT));
    // A null handle fails at once with WAIT_FAILED rather than waiting.
    EXPECT_EQ(WaitForInputIdle(nullptr, 0), WAIT_FAILED);
    for (HANDLE process : {pumping, hung}) {
        TerminateProcess(process, 0);
        Finish(process);
    }
}

// A driver that reads its setting at each start.
DWORD g_entries = 0, g_setting = 0;
// g_setting is reset first, so a missing key, a missing value or a value that is not 4 bytes long
// all read as 0. The setting is read from the current hive directly rather than through the Reg
// calls. The unload routine does nothing, so that unloading the driver during a restart has a
// routine to call.
NTSTATUS SettingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    ++g_entries;
    pf::RegKey key;
    pf::RegValue value;
    g_setting = 0;
    if (NT_SUCCESS(pf::CurrentHive()->OpenKey(u"\\REGISTRY\\MACHINE\\System\\CurrentControlSet\\Services\\PfSetting",
                                              KEY_READ, &key)) &&
        NT_SUCCESS(pf::CurrentHive()->QueryValue(key, u"Setting", &value)) && value.data.size() == 4)
        std::memcpy(&g_setting, value.data.data(), 4);
    driver->DriverUnload = [](PDRIVER_OBJECT) {};
    return STATUS_SUCCESS;
}

TEST_F(SessionTest, ARestartEndsTheProgramsKeepsTheRegistryAndStartsTheDriverAnew) {
    // The globals outlive each test, so the entry count starts again from zero here.
    g_entries = 0;
    // The driver is loaded before the setting is written, so its first entry reads 0.
    ASSERT_EQ(machine.LoadDriver(SettingDriverEntry, u"PfSetting"), STATUS_SUCCESS);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Services\\PfSetting", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD setting = 7;
    RegSetValueExW(key, u"Setting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&setting), 4);
    RegCloseKey(key);
    HANDLE waiting = Start(u"wait never");
    // EWX_REBOOT is 2 and EWX_FORCE is 4, which makes 6. The force ends the program that waits
    // forever.
    Finish(Start(u"exitwindows Reboot 6"));  // EWX_REBOOT | EWX_FORCE
    EXPECT_EQ(machine.ServiceShutdownRequest(), std::optional<UINT>(EWX_REBOOT | EWX_FORCE));
    Finish(waiting);
    // Two entries, the first at LoadDriver and the second at the restart. That the second reads 7
    // shows the registry was kept across the restart.
    EXPECT_EQ(g_entries, 2u);
    EXPECT_EQ(g_setting, 7u);
}

// This holds what the probe must report on one system. wow64 and hasDisable are 1 on a 64-bit
// process view and when kernel32 exports the WOW64 switch. The two seen fields are the driver-file
// looks with and without redirection. machineWrite is the result of a write under HKLM. view is
// the registry view value the program reads back.
struct SystemCase {
    pf::WindowsVersion windows;
    pf::UserRights user;
    DWORD major, minor, build;
    const char16_t* servicePack;
    DWORD wow64, hasDisable, seenRedirected, seenUnredirected, machineWrite;
    const char16_t* view;
};

class SystemTest : public SessionTest, public testing::WithParamInterface<SystemCase> {
protected:
    // The parameter picks the system and the user's rights before the machine is built.
    SystemTest() : SessionTest(OnSystem(GetParam().windows, GetParam().user)) {}
};

TEST_P(SystemTest, ProgramsSeeTheSystemItsWow64ViewsAndTheUsersRights) {
    const SystemCase& c = GetParam();
    // A 64-bit system takes no kernel filter of the 32-bit cards' driver.
    std::size_t rows = 0;
    // On a 64-bit system, rows with an upper filter are skipped. With N rows of which one is a
    // filter, Install returns N - 1 on Xp64 and Vista64 and N elsewhere.
    for (const pf::InstalledFile& file : pf::InstallationTable()) rows += !(file.upperFilterService && c.wow64);
    ASSERT_EQ(pf::Install(machine), rows);
    HKEY key = nullptr;
    // On a 32-bit system both writes reach one key, and the last stays.
    for (auto [view, value] : {std::pair{KEY_WOW64_32KEY, u"32"}, std::pair{KEY_WOW64_64KEY, u"64"}}) {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\PfView", 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                        nullptr);
        RegSetValueExW(key, u"View", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 6);
        RegCloseKey(key);
    }
    // After probing, the program calls ExitWindowsEx with 2, which is EWX_REBOOT.
    EXPECT_EQ(Finish(Start(u"probe P exitwindows X 2")), 0u);
    EXPECT_EQ(ReportNumber(u"P", u"Major"), c.major);
    EXPECT_EQ(ReportNumber(u"P", u"ExMajor"), c.major);
    EXPECT_EQ(ReportNumber(u"P", u"Minor"), c.minor);
    EXPECT_EQ(ReportNumber(u"P", u"Build"), c.build);
    EXPECT_EQ(ReportText(u"P", u"ServicePack"), c.servicePack);
    EXPECT_EQ(ReportNumber(u"P", u"Wow64"), c.wow64);
    EXPECT_EQ(ReportNumber(u"P", u"HasDisable"), c.hasDisable);
    EXPECT_EQ(ReportNumber(u"P", u"DriverSeen"), c.seenRedirected);
    EXPECT_EQ(ReportNumber(u"P", u"DriverSeenUnredirected"), c.seenUnredirected);
    EXPECT_EQ(ReportNumber(u"P", u"MachineWrite"), c.machineWrite);
    EXPECT_EQ(ReportText(u"P", u"ViewValue"), c.view);
    // A failed HKLM write marks a restricted user: an administrator on Vista or a standard user on
    // XP. For such a user the privilege cannot be enabled, and no reboot is queued.
    const bool restricted = c.machineWrite != ERROR_SUCCESS;
    EXPECT_EQ(ReportNumber(u"X", u"AdjustError"), DWORD(restricted ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS));
    EXPECT_EQ(ReportNumber(u"X", u"ExitError"), DWORD(restricted ? ERROR_PRIVILEGE_NOT_HELD : ERROR_SUCCESS));
    EXPECT_EQ(machine.ServiceShutdownRequest().has_value(), !restricted);
}

// This equals kNotNoted. The rows use it for the unredirected look, which 32-bit systems never
// report.
constexpr DWORD kNo = 0xFFFFFFFF;
// The 32-bit XP rows expect no Disable export, which matches SetUpSystem leaving the WOW64
// switches out of kernel32 on XP.
INSTANTIATE_TEST_SUITE_P(
    Systems, SystemTest,
    testing::Values(
        SystemCase{pf::WindowsVersion::Xp, pf::UserRights::Administrator, 5, 1, 2600, u"Service Pack 2", 0, 0, 1, kNo,
                   ERROR_SUCCESS, u"64"},
        SystemCase{pf::WindowsVersion::Xp64, pf::UserRights::Administrator, 5, 2, 3790, u"Service Pack 2", 1, 1, 0, 1,
                   ERROR_SUCCESS, u"32"},
        SystemCase{pf::WindowsVersion::Vista, pf::UserRights::Administrator, 6, 0, 6000, u"", 0, 1, 1, kNo,
                   ERROR_ACCESS_DENIED, u"64"},
        SystemCase{pf::WindowsVersion::Vista64, pf::UserRights::Administrator, 6, 0, 6000, u"", 1, 1, 0, 1,
                   ERROR_ACCESS_DENIED, u"32"},
        SystemCase{pf::WindowsVersion::Xp, pf::UserRights::Standard, 5, 1, 2600, u"Service Pack 2", 0, 0, 1, kNo,
                   ERROR_ACCESS_DENIED, u"64"}));

// Each known record, once injected, replaces what GetVersionExA reports. Only the low 16 bits of
// the build number are compared. Platform 1 marks the first four records and platform 2 the rest.
TEST(VersionRecords, AreAnsweredForBothRecordSizesAndRefusedForOthers) {
    pf::Machine machine{{}};  // Windows XP
    struct Case {
        const char16_t* name;
        DWORD major, minor, buildLow, platform;
        const char* servicePack;
    } cases[] = {
        {u"95", 4, 0, 950, 1, ""},           {u"98", 4, 10, 1998, 1, " "},   {u"98 SE", 4, 10, 2222, 1, " A "},
        {u"ME", 4, 90, 3000, 1, " "},        {u"NT 4", 4, 0, 1381, 2, "Service Pack 6"},
        {u"2000", 5, 0, 2195, 2, "Service Pack 4"}, {u"2003", 5, 2, 3790, 2, "Service Pack 2"},
        {u"7", 6, 1, 7600, 2, ""},
    };
    for (const Case& c : cases) {
        pf::InjectVersionRecord(pf::KnownVersionRecord(c.name));
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_TRUE(GetVersionExA(&info)) << pf::ToU8(c.name);
        EXPECT_EQ(info.dwMajorVersion, c.major) << pf::ToU8(c.name);
        EXPECT_EQ(info.dwMinorVersion, c.minor) << pf::ToU8(c.name);
        EXPECT_EQ(info.dwBuildNumber & 0xFFFF, c.buildLow) << pf::ToU8(c.name);
        EXPECT_EQ(info.dwPlatformId, c.platform) << pf::ToU8(c.name);
        EXPECT_STREQ(info.szCSDVersion, c.servicePack) << pf::ToU8(c.name);
    }
    // A null record returns the machine's own answer, XP, for the checks of the record sizes.
    pf::InjectVersionRecord(nullptr);
    OSVERSIONINFOEXW ex{};
    // A size of 0, the plain record minus 4 and the extended record plus 4 are all refused with
    // ERROR_INSUFFICIENT_BUFFER. Only exact sizes are answered.
    for (DWORD size : {0u, DWORD(sizeof(OSVERSIONINFOW) - 4), DWORD(sizeof ex + 4)}) {
        ex.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) << size;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    }
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
    EXPECT_EQ(ex.wServicePackMajor, 2);
    EXPECT_EQ(ex.wProductType, 1);
}

// Data files and versioned files are checked differently: a data file must match its built copy's
// size and have no version resource.
TEST(Installation, PutsEachFileWhereTheSetupPutsItWithItsVersion) {
    pf::Machine machine{{}};
    ASSERT_EQ(pf::Install(machine), pf::InstallationTable().size());
    for (const pf::InstalledFile& file : pf::InstallationTable()) {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.path, &handle);
        if (file.data) {
            // A data file arrives whole, as the build wrote it, and has no version resource.
            HANDLE h = CreateFileW(file.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << pf::ToU8(file.path);
            const DWORD bytes = GetFileSize(h, nullptr);
            CloseHandle(h);
            const std::filesystem::path built = std::filesystem::path(pf::ProgramFolder()) / file.module;
            EXPECT_EQ(bytes, DWORD(std::filesystem::file_size(built))) << pf::ToU8(file.path);
            EXPECT_GT(bytes, 44u) << "a sound, not just its header";
            EXPECT_EQ(size, 0u) << pf::ToU8(file.path);
            continue;
        }
        ASSERT_GT(size, 0u) << pf::ToU8(file.path);
        std::vector<BYTE> data(size);
        ASSERT_TRUE(GetFileVersionInfoW(file.path, 0, size, data.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
        // 0xFEEF04BD is the signature that every fixed version block starts with.
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // The product's files carry its version (5.22.03.32); the 3D filter its maker's (1.3.0.17).
        const bool filter = file.upperFilterService != nullptr;
        EXPECT_EQ(fixed->dwFileVersionMS, filter ? 0x00010003u : 0x00050016u) << pf::ToU8(file.path);
        EXPECT_EQ(fixed->dwFileVersionLS, filter ? 0x00000011u : 0x00030020u) << pf::ToU8(file.path);
    }
    // A program's row registers its App Paths names; ShellExecute then finds it.
    const pf::InstalledFile program[] = {
        {testsupport::kTestProgramModule, u"C:\\Program Files\\Pf Test\\Shown.exe", {u"PfShown.exe", u"PfAlias.exe"}}};
    // The extra table has one row, so Install returns 1 and registers both App Paths names for
    // that file.
    ASSERT_EQ(pf::Install(machine, program), 1u);
    // ShellExecuteW signals success with a value above 32. The alias resolves to Shown.exe through
    // App Paths.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, u"open", u"PfAlias.exe", u"report Shown", nullptr,
                                                        SW_SHOWNORMAL)),
              32u);
    // Polls for at most 10 seconds until the started program has exited and written its reports.
    for (int i = 0; i < 1000 && pf::RunningProcessCount() > 0; ++i) Sleep(10);
    EXPECT_EQ(ReportText(u"Shown", u"ModuleFileName"), u"C:\\Program Files\\Pf Test\\Shown.exe");
    // Only the end of the command line is fixed: the parameters come after the program's path.
    EXPECT_EQ(ReportText(u"Shown", u"CommandLine").ends_with(u" report Shown"), true);
}

}  // namespace
