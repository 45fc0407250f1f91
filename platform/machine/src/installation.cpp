#include "pf/installation.h"

#include "pf/machine.h"
#include "winreg.h"

namespace pf {
namespace {

constexpr InstalledFile kInstallation[] = {
    {"libQV1724ht.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724HT.SYS"},
    {"libQVKestruneht.so", u"C:\\Program Files\\Quorvane\\Kestrune\\QVKESTRUNEHT.DLL"},
    {"libQVAsioht.so", u"C:\\Program Files\\Quorvane\\Kestrune\\QVAsioht.dll"},
    {"libKestruneAsioCpl.so", u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe", {u"KestruneAsioCpl.exe"}},
};

void SetString(HKEY key, const char16_t* name, const std::u16string& value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
}

void RegisterAppPath(const char16_t* name, const std::u16string& path) {
    const std::u16string keyName = std::u16string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    SetString(key, nullptr, path);
    SetString(key, u"Path", path.substr(0, path.find_last_of(u'\\')));
    RegCloseKey(key);
}

}  // namespace

std::span<const InstalledFile> InstallationTable() { return kInstallation; }

std::size_t Install(Machine& machine, std::span<const InstalledFile> files) {
    std::size_t installed = 0;
    for (const InstalledFile& file : files) {
        if (!machine.InstallModuleFile(file.module, file.path)) continue;
        ++installed;
        for (const char16_t* name : file.appPaths)
            if (name) RegisterAppPath(name, file.path);
    }
    return installed;
}

}  // namespace pf
