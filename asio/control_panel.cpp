// controlPanel: the ASIO control panel, found beside the mixer control panel through its App
// Paths entry.
#include <cstring>

#include "asio_driver.h"
#include "asio_trace.h"
#include "shellapi.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// Tried in order. The first key that opens decides the result, even when its Path value turns out
// unusable.
constexpr const char* kAppPathKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KestruneMixer.exe",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KestruneTMixer.exe",
};
constexpr const char kPanelFile[] = "KestruneAsioCpl.exe";
// Room for a 259-character path, a backslash, the file name and its terminator.
constexpr std::size_t kPanelPathSize = 260 + sizeof kPanelFile + 1;

// The control panel's file from the first App Paths entry that opens; false without one.
bool ControlPanelFile(char (&file)[kPanelPathSize]) {
    for (const char* keyName : kAppPathKeys) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        char path[260] = {};
        // One byte less than the buffer, so the zero-initialized last byte still terminates a
        // value stored without one.
        DWORD type = 0, bytes = sizeof path - 1;
        LSTATUS err = RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(path), &bytes);
        RegCloseKey(key);
        // A key that opens but lacks a REG_SZ Path ends the search; the next key is not tried.
        if (err != ERROR_SUCCESS || type != REG_SZ) return false;
        std::size_t n = std::strlen(path);
        if (n + 1 + sizeof kPanelFile > sizeof file) return false;
        std::memcpy(file, path, n);
        if (n == 0 || file[n - 1] != '\\') file[n++] = '\\';
        std::memcpy(file + n, kPanelFile, sizeof kPanelFile);
        return true;
    }
    return false;
}

}  // namespace

ASIOError AsioDriver::controlPanel() {
    AsioTrace("AsioDriver::controlPanel");
    char file[kPanelPathSize] = {};
    if (ControlPanelFile(file)) {
        HINSTANCE started = ShellExecuteA(nullptr, "open", file, "-ASIO", nullptr, SW_SHOWNORMAL);
        // ShellExecuteA reports success with a value above 32.
        if (reinterpret_cast<ULONG_PTR>(started) > 32) return ASE_OK;
    }
    // Reached when no panel file is found or when the launch fails.
    MessageBoxA(nullptr, "ASIO ControlPanel not found", "ASIO", MB_OK);
    return ASE_HWMalfunction;
}
