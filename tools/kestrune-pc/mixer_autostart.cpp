/*
 * Writes the mixer panel's autostart Run value for the current user when the panel's App Paths
 * entry names a folder, and polls the shell's tray for icons whose windows belong to given
 * processes.
 */
#include "mixer_autostart.h"

#include <cstdio>

#include "pf/machine.h"
#include "pf/user_shell.h"
#include "windows.h"
#include "winreg.h"
#include "winuser.h"

namespace {

constexpr char16_t kAppPath[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\qvk7mixer.exe";
constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kValue[] = u"QVK7Mixer";

bool ReadText(HKEY root, const char16_t* key, const char16_t* name, std::u16string* text) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    // The buffer has one more zeroed WCHAR than the size passed, so the text read always stays
    // terminated; a longer value fails the read.
    WCHAR buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH * sizeof(WCHAR), type = 0;
    const bool read = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS &&
                      type == REG_SZ;
    RegCloseKey(h);
    if (read) *text = buffer;
    return read;
}

}  // namespace

std::string RegisterMixerAutostart() {
    std::u16string folder, command;
    // With no App Paths Path, or an empty one, the panel counts as not installed and nothing is
    // written.
    if (!ReadText(HKEY_LOCAL_MACHINE, kAppPath, u"Path", &folder) || folder.empty()) return {};
    // An existing Run value is kept as it is and returned unchanged.
    if (!ReadText(HKEY_CURRENT_USER, kRunKey, kValue, &command)) {
        // Quoted, as the panel writes it: the folder has blanks.
        command = u"\"" + folder + u"\\" + kValue + u".exe\" /minimize";
        HKEY run = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr) !=
            ERROR_SUCCESS)
            return {};
        // The size given counts the terminating zero.
        const LONG status = RegSetValueExW(run, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                           DWORD((command.size() + 1) * sizeof(char16_t)));
        RegCloseKey(run);
        if (status != ERROR_SUCCESS) return {};
    }
    return pf::ToU8(command);
}

void ReportTrayIcons(const std::vector<DWORD>& started, DWORD ms) {
    if (started.empty()) return;
    std::vector<pf::user::TrayIconInfo> found;
    // The deadline is compared through the wrapped difference, so a tick count that rolls over
    // neither ends nor stretches the wait.
    const DWORD until = GetTickCount() + ms;
    do {
        found.clear();
        for (const auto& icon : pf::user::TrayIcons()) {
            DWORD process = 0;
            GetWindowThreadProcessId(icon.hwnd, &process);
            for (DWORD id : started)
                if (id == process) found.push_back(icon);
        }
        // Stops once as many matching icons are found as processes were started; otherwise it
        // polls every 50 ms until the deadline.
        if (found.size() >= started.size()) break;
        Sleep(50);
    } while (LONG(until - GetTickCount()) > 0);
    for (const auto& icon : found) {
        DWORD process = 0;
        GetWindowThreadProcessId(icon.hwnd, &process);
        std::printf("  process %u waits in the tray (\"%s\"), its window %s\n", unsigned(process),
                    pf::ToU8(icon.tip).c_str(), IsWindowVisible(icon.hwnd) ? "shown" : "hidden");
    }
    if (found.empty()) std::printf("  none of them shows an icon in the tray\n");
}
