// The test program's steps of the session and the system (test_program_steps.h).
#include "test_program_steps.h"

#include "securitybaseapi.h"
#include "sysinfoapi.h"
#include "winuser.h"
#include "winuser_session.h"
#include "wow64apiset.h"

namespace testprogram {
namespace {

// Shared with AnsweringProc, which sees only the window messages; a second window replaces the tag
// and answer of the first.
std::u16string g_windowTag;
BOOL g_answer = TRUE;
DWORD g_asked = 0;

LRESULT CALLBACK AnsweringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYENDSESSION) {
        // g_asked counts each WM_QUERYENDSESSION, so the value is the number of times asked.
        SetReportNumber(g_windowTag, u"QueryEndSession", ++g_asked);
        return g_answer;
    }
    if (msg == WM_ENDSESSION) {
        // Stored plus one: wParam FALSE becomes 1 and TRUE becomes 2.
        SetReportNumber(g_windowTag, u"EndSession", DWORD(wParam) + 1);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// 1 when the path has attributes, 0 when GetFileAttributesW fails.
DWORD FileSeen(const char16_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void ShowAnsweringWindow(const std::u16string& tag, BOOL answer) {
    g_windowTag = tag;
    g_answer = answer;
    WNDCLASSW wc{};
    wc.lpfnWndProc = AnsweringProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"PfTestAnswering";
    // The window is created without WS_VISIBLE, so it stays hidden.
    RegisterClassW(&wc);
    CreateWindowExW(0, u"PfTestAnswering", tag.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                    wc.hInstance, nullptr);
}

void PumpMessages() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

void ExitWindows(const std::u16string& tag, UINT flags) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // AdjustTokenPrivileges can succeed without granting the privilege, so the last error is what
    // shows whether it was granted.
    SetReportNumber(tag, u"AdjustError", GetLastError());
    CloseHandle(token);
    const BOOL result = ExitWindowsEx(flags, 0);
    SetReportNumber(tag, u"ExitError", GetLastError());
    SetReportNumber(tag, u"ExitResult", DWORD(result));
}

void Probe(const std::u16string& tag) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExW(&info);
    SetReportNumber(tag, u"Major", info.dwMajorVersion);
    SetReportNumber(tag, u"Minor", info.dwMinorVersion);
    SetReportNumber(tag, u"Build", info.dwBuildNumber);
    SetReportNumber(tag, u"Platform", info.dwPlatformId);
    SetReportText(tag, u"ServicePack", info.szCSDVersion);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    // The larger EX record goes through the same call, its size field telling the call which
    // record it got; ExMajor is 0 when the call fails.
    SetReportNumber(tag, u"ExMajor", GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)) ? ex.dwMajorVersion : 0);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    SetReportNumber(tag, u"Wow64", DWORD(wow64));

    constexpr char16_t kDriver[] = u"C:\\WINDOWS\\system32\\drivers\\QV1724HT.SYS";
    SetReportNumber(tag, u"DriverSeen", FileSeen(kDriver));
    using Disable = BOOL (*)(PVOID*);
    using Revert = BOOL (*)(PVOID);
    HMODULE kernel32 = GetModuleHandleW(u"Kernel32.dll");
    // Resolved by name so the probe still runs where these exports are missing; HasDisable records
    // whether the first one was found.
    auto disable = reinterpret_cast<Disable>(GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection"));
    auto revert = reinterpret_cast<Revert>(GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection"));
    SetReportNumber(tag, u"HasDisable", disable != nullptr);
    PVOID old = nullptr;
    // The check is repeated with redirection off and then redirection is turned back on;
    // 0xFFFFFFFF means it was not turned off.
    if (disable && revert && disable(&old)) {
        SetReportNumber(tag, u"DriverSeenUnredirected", FileSeen(kDriver));
        revert(old);
    } else {
        SetReportNumber(tag, u"DriverSeenUnredirected", 0xFFFFFFFF);
    }

    HKEY key = nullptr;
    // The LSTATUS of creating the key, 0 on success.
    SetReportNumber(tag, u"MachineWrite",
                    DWORD(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\PfProbe", 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr)));
    if (key) RegCloseKey(key);
    char16_t view[32] = {};
    // Two bytes less than the buffer keeps a terminating zero: 32 characters are 64 bytes, at most
    // 62 read.
    DWORD bytes = sizeof view - 2;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\PfView", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryValueExW(key, u"View", nullptr, nullptr, reinterpret_cast<LPBYTE>(view), &bytes);
        RegCloseKey(key);
    }
    // Empty when the key or value is missing.
    SetReportText(tag, u"ViewValue", view);
}

}  // namespace testprogram
