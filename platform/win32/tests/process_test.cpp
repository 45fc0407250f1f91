// Programs as processes: their own globals, command line, folder, handles and exit code; named
// objects between them; their end, normal or not; the shell's start through App Paths.
#include <gtest/gtest.h>

#include <string>

#include "pf/machine.h"
#include "pf/process.h"
#include "pf/shell_log.h"
#include "shellapi.h"
#include "testsupport/held_request_driver.h"
#include "testsupport/test_program.h"
#include "windows.h"

namespace {

// The path contains a blank, so Start quotes it to keep it as one token.
constexpr char16_t kProgram[] = u"C:\\Program Files\\Pf Test\\TestProgram.exe";

class ProcessTest : public testing::Test {
protected:
    // SetUp installs the program into each test's fresh machine before any test starts it.
    void SetUp() override { ASSERT_TRUE(machine.InstallModuleFile(testsupport::kTestProgramModule, kProgram)); }

    // Starts the test program with `steps` (see testsupport/test_program.h).
    HANDLE Start(const std::u16string& steps, LPCWSTR folder = nullptr) {
        std::u16string line = u"\"" + std::u16string(kProgram) + u"\" " + steps;
        PROCESS_INFORMATION info{};
        // The application name is null, so the module comes from the line's first token.
        // line.data() is passed because CreateProcessW may write to the command buffer.
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, nullptr, &info));
        // The thread handle is not needed and is closed at once, leaving the caller only the
        // process handle.
        CloseHandle(info.hThread);
        return info.hProcess;
    }
    // Waits for the process's end and gives its exit code.
    static DWORD Finish(HANDLE process) {
        // Finish closes the handle, so the caller must not use it afterwards.
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        CloseHandle(process);
        return code;
    }
    DWORD Run(const std::u16string& steps, LPCWSTR folder = nullptr) { return Finish(Start(steps, folder)); }

    static HKEY Report(const std::u16string& tag) {
        HKEY key = nullptr;
        const std::u16string name = testsupport::kTestProgramReportKey + tag;
        // Reports live under HKCU at kTestProgramReportKey plus the tag. A failed open is reported
        // as a test failure.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << pf::ToU8(tag);
        return key;
    }
    static DWORD ReportNumber(const std::u16string& tag, const char16_t* value) {
        HKEY key = Report(tag);
        // The 0xFFFFFFFF start value keeps a missing report from reading as 0.
        DWORD number = 0xFFFFFFFF, bytes = sizeof number;
        RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(&number), &bytes);
        RegCloseKey(key);
        return number;
    }
    static std::u16string ReportText(const std::u16string& tag, const char16_t* value) {
        HKEY key = Report(tag);
        char16_t text[600] = {};
        // The size is 2 bytes short, so the last char16_t stays zero and the text is always
        // terminated.
        DWORD bytes = sizeof text - 2;
        RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &bytes);
        RegCloseKey(key);
        return text;
    }
    static std::string FailureOf(DWORD processId) {
        // The records include processes that have ended, so a failed process can still be found by
        // its id.
        for (const auto& record : pf::ProcessRecords())
            if (record.id == processId) return record.failure;
        return "(no such process)";
    }

    pf::Machine machine{{}};
};

TEST_F(ProcessTest, TwoInstancesKeepTheirOwnGlobalsAndTheSecondSeesTheNamedSemaphore) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, u"go");
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"ready");
    // The first instance bumps twice, creates the semaphore, signals "ready" and then blocks on
    // "go". The second instance therefore runs while the semaphore exists.
    HANDLE first = Start(u"bump bump sem QVK7Mixer signal ready wait go report A");
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    CloseHandle(ready);
    EXPECT_EQ(Run(u"bump sem QVK7Mixer report B"), 0u);  // while the first waits
    SetEvent(go);
    EXPECT_EQ(Finish(first), 0u);
    CloseHandle(go);

    struct Expected {
        const char16_t* tag;
        DWORD counter, existed;
    } cases[] = {{u"A", 2, 0}, {u"B", 1, 1}};
    for (const Expected& c : cases) {
        EXPECT_EQ(ReportNumber(c.tag, u"Counter"), c.counter) << pf::ToU8(c.tag);
        EXPECT_EQ(ReportNumber(c.tag, u"LibraryCounter"), c.counter) << pf::ToU8(c.tag);
        EXPECT_EQ(ReportNumber(c.tag, u"SemaphoreExisted"), c.existed) << pf::ToU8(c.tag);
        // Its global objects were built in the process, and destroyed at its end.
        EXPECT_EQ(ReportText(c.tag, u"StartCommandLine"), ReportText(c.tag, u"CommandLine"));
        EXPECT_EQ(ReportNumber(c.tag, u"Destroyed"), 1u);
    }
    EXPECT_NE(ReportNumber(u"A", u"ProcessId"), ReportNumber(u"B", u"ProcessId"));
    // Both ended, so the name went with their handles.
    HANDLE again = CreateSemaphoreW(nullptr, 0, 1, u"QVK7Mixer");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(again);
}

TEST_F(ProcessTest, AProgramSeesItsCommandLineFolderAndFile) {
    EXPECT_EQ(Run(u"report C return 3", u"c:\\program files"), 3u);
    EXPECT_EQ(ReportText(u"C", u"CommandLine"), u"\"" + std::u16string(kProgram) + u"\" report C return 3");
    // Only the drive letter is upper-cased; the rest keeps the caller's spelling.
    EXPECT_EQ(ReportText(u"C", u"CurrentDirectory"), u"C:\\program files");  // as given, as Windows keeps it
    EXPECT_EQ(ReportText(u"C", u"ModuleFileName"), kProgram);
    // Without a folder of its own it starts in its starter's.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\WINDOWS\\SYSTEM32"));
    EXPECT_EQ(Run(u"report D"), 0u);
    EXPECT_EQ(ReportText(u"D", u"CurrentDirectory"), u"C:\\WINDOWS\\SYSTEM32");
    // This restores the root so later runs do not inherit SYSTEM32.
    SetCurrentDirectoryW(u"C:\\");
}

TEST_F(ProcessTest, AProgramsHandlesCloseAtItsEndAndItsHeldRequestIsCancelled) {
    ASSERT_EQ(machine.LoadDriver(testsupport::HeldRequestDriverEntry, u"PfTest"), STATUS_SUCCESS);
    const auto before = testsupport::HeldRequestDriverCounts();
    // The program leaves a request held by the driver. Its end must cancel exactly that one
    // request and leave none held.
    EXPECT_EQ(Run(u"hold sem HeldOpen thread"), 0u);
    const auto after = testsupport::HeldRequestDriverCounts();
    EXPECT_EQ(after.cancelled, before.cancelled + 1);
    EXPECT_EQ(after.held, 0u);
    HANDLE again = CreateSemaphoreW(nullptr, 0, 1, u"HeldOpen");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(again);
}

TEST_F(ProcessTest, AProgramThatThrowsOrFailsACheckEndsAloneWithAReport) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, u"go");
    // The survivor blocks on "go", so it stays running while the failing processes end.
    HANDLE survivor = Start(u"wait go report S");
    struct Case {
        const char16_t* steps;
        DWORD exitCode;
        const char* failure;
    } cases[] = {{u"throw", 0xE06D7363, "the test program's own exception"},
                 {u"fault", DWORD(STATUS_ASSERTION_FAILURE), "the test program's failed check"}};
    for (const Case& c : cases) {
        HANDLE failing = Start(c.steps);
        const DWORD id = GetProcessId(failing);
        // Each failing start ends with its own exit code, and its record names the failure.
        EXPECT_EQ(Finish(failing), c.exitCode);
        EXPECT_NE(FailureOf(id).find(c.failure), std::string::npos) << FailureOf(id);
    }
    DWORD code = 0;
    GetExitCodeProcess(survivor, &code);
    // The other processes' failures did not end the survivor.
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    SetEvent(go);
    EXPECT_EQ(Finish(survivor), 0u);
    EXPECT_EQ(ReportNumber(u"S", u"Counter"), 0u);
    CloseHandle(go);
}

TEST_F(ProcessTest, ExitProcessAndTerminateProcessEndTheProcessWithTheirCode) {
    // "exit 7" ends the program before "report F". E's globals were still destroyed, so
    // ExitProcess runs destructors.
    EXPECT_EQ(Run(u"report E exit 7 report F"), 7u);
    EXPECT_EQ(ReportNumber(u"E", u"Destroyed"), 1u);
    HANDLE waiting = Start(u"thread wait never");
    // The 50 ms timeout confirms the process is blocked before it is terminated with code 9.
    EXPECT_EQ(WaitForSingleObject(waiting, 50), DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(TerminateProcess(waiting, 9));
    EXPECT_EQ(Finish(waiting), 9u);
    EXPECT_EQ(pf::RunningProcessCount(), 0u);
}

TEST_F(ProcessTest, TheMachineEndsItsProgramsWhenItStops) {
    HANDLE waiting = Start(u"wait never");
    const DWORD id = GetProcessId(waiting);
    // Only the id is kept; the record outlives the handle.
    CloseHandle(waiting);
    machine.Stop();
    const auto records = pf::ProcessRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, id);
    // Stop ends every running program with kShutdownExitCode.
    EXPECT_EQ(records[0].exitCode, pf::Machine::kShutdownExitCode);
}

TEST_F(ProcessTest, TheMachinesOwnHandlesCloseAndTheirHeldRequestsAreCancelledBeforeDriversUnload) {
    ASSERT_EQ(machine.LoadDriver(testsupport::HeldRequestDriverEntry, u"PfTest"), STATUS_SUCCESS);
    HANDLE device = CreateFileW(u"\\\\.\\PfTest", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The request stays held, so the overlapped call reports ERROR_IO_PENDING. Stop must cancel it
    // and close the handle before the driver unloads; Internal then holds the final status.
    DeviceIoControl(device, testsupport::IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &overlapped);
    ASSERT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    machine.Stop();  // the driver's unload would find its device still open
    EXPECT_EQ(NTSTATUS(overlapped.Internal), STATUS_CANCELLED);
}

TEST_F(ProcessTest, AnUnquotedPathWithBlanksIsTriedPrefixByPrefix) {
    const std::u16string line = std::u16string(kProgram) + u" report U";
    // The quoted form runs normally before the prefix program exists.
    EXPECT_EQ(Run(u"report Q"), 0u);
    // With C:\Program.exe present, the first prefix of the unquoted line, "C:\Program" plus
    // ".exe", resolves first and wins.
    ASSERT_TRUE(machine.InstallModuleFile(testsupport::kTestProgramModule, u"C:\\Program.exe"));
    std::u16string command = line;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    CloseHandle(info.hThread);
    EXPECT_EQ(Finish(info.hProcess), 0u);
    EXPECT_EQ(ReportText(u"U", u"ModuleFileName"), u"C:\\Program.exe");
}

TEST_F(ProcessTest, ProgramsThatCannotStartFailAsWindowsFails) {
    // These 10 bytes start like an executable but cannot load, which gives ERROR_BAD_EXE_FORMAT.
    HANDLE file = CreateFileW(u"C:\\Program Files\\Pf Test\\Garbage.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "MZ garbage", 10, &written, nullptr);
    CloseHandle(file);
    struct Case {
        std::u16string commandLine;
        DWORD error;
    } cases[] = {
        {u"C:\\Program Files\\Missing\\Nothing.exe", ERROR_FILE_NOT_FOUND},
        {u"\"C:\\..\\..\\..\\etc\\passwd\"", ERROR_FILE_NOT_FOUND},
        {u"\"C:\\Program Files\\Pf Test\\Garbage.exe\"", ERROR_BAD_EXE_FORMAT},
        {u"\"" + std::u16string(kProgram) + u"\" " + std::u16string(32768, u'x'), ERROR_INVALID_PARAMETER},
        {u"Tes<tProgram.exe", ERROR_FILE_NOT_FOUND},
    };
    for (Case& c : cases) {
        PROCESS_INFORMATION info{};
        // Each command line is refused before any process is made.
        EXPECT_FALSE(CreateProcessW(nullptr, c.commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
        EXPECT_EQ(GetLastError(), c.error) << pf::ToU8(c.commandLine.substr(0, 60));
    }
    // Failed starts leave no process record behind.
    EXPECT_EQ(pf::ProcessRecords().size(), 0u);
}

TEST_F(ProcessTest, ShellExecuteFindsAProgramThroughItsAppPathsKey) {
    HKEY key = nullptr;
    // The App Paths entry gives the bare name "PfTest.exe" its folder through the "Path" value.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\PfTest.exe", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string folder = u"C:\\Program Files\\Pf Test";
    // The byte count includes the terminator, at 2 bytes per character.
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), DWORD((folder.size() + 1) * 2));
    RegCloseKey(key);
    ASSERT_TRUE(machine.InstallModuleFile(testsupport::kTestProgramModule, u"C:\\Program Files\\Pf Test\\PfTest.exe"));

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = u"PfTest.exe";
    info.lpParameters = u"report X return 5";
    info.lpDirectory = u"C:\\WINDOWS";
    ASSERT_TRUE(ShellExecuteExW(&info));
    // By ShellExecute's convention, an hInstApp above 32 means success.
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
    EXPECT_EQ(Finish(info.hProcess), 5u);
    EXPECT_EQ(ReportText(u"X", u"CommandLine"), u"\"C:\\Program Files\\Pf Test\\PfTest.exe\" report X return 5");
    EXPECT_EQ(ReportText(u"X", u"CurrentDirectory"), u"C:\\WINDOWS");

    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"NotThere.exe", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "C:\\Program Files\\Kestrune\\KestruneAsioCpl.exe",
                                                      "-ASIO", nullptr, SW_SHOWNORMAL)),
              SE_ERR_FNF);
    // The shell log counts failed calls too: one success and two SE_ERR_FNF results make 3. It is
    // cleared because it outlives the machine.
    ASSERT_EQ(pf::ShellExecuteCalls().size(), 3u);
    EXPECT_EQ(pf::ShellExecuteCalls()[2].parameters, "-ASIO");
    pf::ClearShellLog();
}

TEST_F(ProcessTest, NamedObjectsShareOneNamespace) {
    // "Global\Shared" and "Shared" name the same object, which is why the next create reports
    // ERROR_ALREADY_EXISTS.
    HANDLE first = CreateSemaphoreW(nullptr, 1, 2, u"Global\\Shared");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE second = CreateSemaphoreA(nullptr, 0, 5, "Shared");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // A name held by a semaphore cannot be reused for an event.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Shared"), nullptr);  // another kind
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    LONG previous = -1;
    // The second create's counts are ignored, so the object keeps count 1 and maximum 2. This
    // release raises the count to 2.
    EXPECT_TRUE(ReleaseSemaphore(second, 1, &previous));  // one object: its maximum is the first's
    EXPECT_EQ(previous, 1);
    // The count is already at the maximum of 2, so one more post fails.
    EXPECT_FALSE(ReleaseSemaphore(first, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
    // Closing both handles removed the object, and its name went with it.
    EXPECT_EQ(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, u"Shared"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // The creator owns the mutex initially, so only the first release succeeds.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Owned");
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

// Backslashes count only before a quote: 2n backslashes give n and the quote toggles quoting,
// while 2n+1 give n and a literal quote. Inside quotes, a doubled quote gives one quote.
TEST_F(ProcessTest, CommandLinesSplitAsWindowsSplitsThem) {
    struct Case {
        const char16_t* line;
        std::vector<std::u16string> args;
    } cases[] = {
        {u"\"C:\\A B\\x.exe\" one  \"two three\"", {u"C:\\A B\\x.exe", u"one", u"two three"}},
        {u"x.exe a\\\\\\\"b \"c\\\\\" d\\e", {u"x.exe", u"a\\\"b", u"c\\", u"d\\e"}},
        {u"C:\\x\\y.exe \"\"\"q\"\"\"", {u"C:\\x\\y.exe", u"\"q\""}},
    };
    for (const Case& c : cases) {
        int count = 0;
        LPWSTR* args = CommandLineToArgvW(c.line, &count);
        ASSERT_EQ(std::size_t(count), c.args.size()) << pf::ToU8(c.line);
        for (int i = 0; i < count; ++i) EXPECT_EQ(std::u16string(args[i]), c.args[i]) << pf::ToU8(c.line);
        // The argument array and its strings are freed with a single LocalFree.
        LocalFree(args);
    }
}

}  // namespace
