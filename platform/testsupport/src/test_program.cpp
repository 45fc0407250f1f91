// The test program (testsupport/test_program.h): runs the steps of its command line.
#include <stdexcept>
#include <string>

#include "crt_locale.h"
#include "pf/process.h"
#include "shellapi.h"
#include "testsupport/held_request_driver.h"
#include "test_program_steps.h"
#include "testsupport/test_program.h"
#include "windows.h"

// Defined in the program's library; Report stores its count next to g_counter, so the two can be
// compared.
extern "C" unsigned TestProgramStateBump();
extern "C" unsigned TestProgramStateCount();

namespace {

// Raised by each "bump" step, in step with the library's own counter.
unsigned g_counter = 0;
// 1 when the "sem" step found a semaphore of that name already existing, else 0.
DWORD g_semaphoreExisted = 0;
// Tag of the latest Report; StartWitness's destructor writes "Destroyed" under it when static
// objects are torn down.
std::u16string g_lastReport;

void SetString(HKEY key, const char16_t* name, const std::u16string& value) {
    // The byte count includes the terminating null: "abc" gives (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
}

void SetNumber(HKEY key, const char16_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Creates or opens HKCU under kTestProgramReportKey plus the tag; key stays null if that fails.
HKEY ReportKey(const std::u16string& tag) {
    HKEY key = nullptr;
    const std::u16string name = testsupport::kTestProgramReportKey + tag;
    RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// Constructed before WinMain, in the process: what it sees then is reported later.
struct StartWitness {
    std::u16string commandLine = GetCommandLineW();
    // Members start in declaration order, so the thread locale is set here and then read back.
    DWORD threadLocale = (SetThreadLocale(1031), GetThreadLocale());
    std::u16string crtLocale = _wsetlocale(LC_ALL, u"german");
    DWORD programAttributes = [] {
        WCHAR path[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        // When the name filled the buffer (n equal to MAX_PATH), path[0] is zeroed and an empty
        // path is queried.
        path[n < MAX_PATH ? n : 0] = 0;
        return GetFileAttributesW(path);
    }();
    ~StartWitness() {
        if (g_lastReport.empty()) return;
        HKEY key = ReportKey(g_lastReport);
        SetNumber(key, u"Destroyed", 1);
        RegCloseKey(key);
    }
} g_start;

// Writes the live values next to those StartWitness captured before WinMain, then remembers the
// tag for the destructor's "Destroyed" mark.
void Report(const std::u16string& tag) {
    HKEY key = ReportKey(tag);
    SetNumber(key, u"Counter", g_counter);
    SetNumber(key, u"LibraryCounter", TestProgramStateCount());
    SetNumber(key, u"SemaphoreExisted", g_semaphoreExisted);
    SetNumber(key, u"ProcessId", GetCurrentProcessId());
    SetString(key, u"CommandLine", GetCommandLineW());
    SetString(key, u"StartCommandLine", g_start.commandLine);
    SetNumber(key, u"StartThreadLocale", g_start.threadLocale);
    SetString(key, u"StartCrtLocale", g_start.crtLocale);
    SetNumber(key, u"StartProgramAttributes", g_start.programAttributes);
    SetString(key, u"CrtLocale", _wsetlocale(LC_ALL, nullptr));
    WCHAR text[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, text);
    SetString(key, u"CurrentDirectory", text);
    const DWORD n = GetModuleFileNameW(nullptr, text, MAX_PATH);
    // Same rule as at start-up: a name that fills the buffer is stored as empty.
    text[n < MAX_PATH ? n : 0] = 0;
    SetString(key, u"ModuleFileName", text);
    RegCloseKey(key);
    g_lastReport = tag;
}

// Sends IOCTL_TEST_HOLD overlapped so the driver can park it. The OVERLAPPED is static because it
// must outlive this call while the request is pending, and the handle stays open, so the request
// stays held until the driver completes it or the handle's cleanup does.
void Hold() {
    HANDLE device = CreateFileW(u"\\\\.\\PfTest", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE) throw std::runtime_error("the test device does not open");
    static OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DeviceIoControl(device, testsupport::IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &overlapped);
    // A pended overlapped request makes DeviceIoControl fail with ERROR_IO_PENDING; any other last
    // error throws.
    if (GetLastError() != ERROR_IO_PENDING) throw std::runtime_error("the held request did not pend");
}

// Waits on an unnamed event no one can signal, so the thread started by the "thread" step never
// ends.
DWORD WaitForever(LPVOID) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, INFINITE);
    return 0;
}

}  // namespace

namespace testprogram {
// Each call opens the tag's key, writes one value and closes it again.
void SetReportNumber(const std::u16string& tag, const char16_t* name, DWORD value) {
    HKEY key = ReportKey(tag);
    SetNumber(key, name, value);
    RegCloseKey(key);
}
void SetReportText(const std::u16string& tag, const char16_t* name, const std::u16string& value) {
    HKEY key = ReportKey(tag);
    SetString(key, name, value);
    RegCloseKey(key);
}
}  // namespace testprogram

// Runs the steps left to right; a step with an operand skips past it, and "window" and
// "exitwindows" skip two. For example "bump sem S report R" bumps both counters, creates semaphore
// S and reports under R. Unknown words are passed over.
extern "C" int wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    int result = 0;
    for (int i = 1; i < count; ++i) {
        const std::u16string step = args[i];
        // Empty when the step is the last argument.
        const std::u16string operand = i + 1 < count ? args[i + 1] : u"";
        if (step == u"bump") {
            ++g_counter;
            TestProgramStateBump();
        } else if (step == u"sem") {
            CreateSemaphoreW(nullptr, 0, 1, operand.c_str());
            // ERROR_ALREADY_EXISTS means some process, or an earlier step, made a semaphore of
            // this name first.
            g_semaphoreExisted = GetLastError() == ERROR_ALREADY_EXISTS;
            ++i;
        } else if (step == u"wait") {
            // Waits until someone signals a manual-reset event of this name; the handle is not
            // closed.
            WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, operand.c_str()), INFINITE);
            ++i;
        } else if (step == u"signal") {
            SetEvent(CreateEventW(nullptr, TRUE, FALSE, operand.c_str()));
            ++i;
        } else if (step == u"hold") {
            Hold();
        } else if (step == u"thread") {
            CreateThread(nullptr, 0, WaitForever, nullptr, 0, nullptr);
        } else if (step == u"throw") {
            throw std::runtime_error("the test program's own exception");
        } else if (step == u"fault") {
            pf::ProgramFault("the test program's failed check");
        } else if (step == u"exit") {
            // Ends the process at once with the operand as exit code; a non-numeric operand makes
            // stoul throw.
            ExitProcess(UINT(std::stoul(std::string(operand.begin(), operand.end()))));
        } else if (step == u"return") {
            // Sets the value WinMain returns after all the steps; a later "return" replaces an
            // earlier one.
            result = std::stoi(std::string(operand.begin(), operand.end()));
            ++i;
        } else if (step == u"window") {
            // The window answers TRUE only when the second operand is exactly "1".
            testprogram::ShowAnsweringWindow(operand, i + 2 < count && args[i + 2] == std::u16string(u"1"));
            i += 2;
        } else if (step == u"pump") {
            testprogram::PumpMessages();
        } else if (step == u"exitwindows") {
            // Flags come from the third argument, or 0 when it is missing.
            testprogram::ExitWindows(operand, i + 2 < count ? UINT(std::stoul(std::string(args[i + 2], args[i + 2] + std::u16string(args[i + 2]).size()))) : 0);
            i += 2;
        } else if (step == u"probe") {
            testprogram::Probe(operand);
            ++i;
        } else if (step == u"report") {
            Report(operand);
            ++i;
        }
    }
    // CommandLineToArgvW's array is freed with LocalFree.
    LocalFree(args);
    return result;
}
