// The user's logon: the Run entries started as the shell starts them (pf/shutdown.h).
#include <string>
#include <vector>

#include "pf/shutdown.h"
#include "winbase.h"
#include "winreg.h"

namespace pf {
namespace {

constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The commands of one Run key in value order (strings only; what is stored, terminator or not).
std::vector<std::u16string> RunCommands(HKEY root) {
    std::vector<std::u16string> commands;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return commands;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameLength = 256, type = 0, bytes = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        std::u16string data(bytes / 2 + 1, u'\0');
        DWORD size = bytes;
        nameLength = 256;
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
        data.resize(data.find(u'\0'));
        commands.push_back(data);
    }
    RegCloseKey(key);
    return commands;
}

}  // namespace

std::vector<DWORD> RunLogonEntries() {
    std::vector<DWORD> started;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (std::u16string command : RunCommands(root)) {
            PROCESS_INFORMATION info{};
            if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
                continue;  // the shell skips what does not start
            started.push_back(info.dwProcessId);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }
    return started;
}

}  // namespace pf
