/*
 * Puts a driver package's files on the machine's C: drive and registers what they need. Install
 * walks a table of files in order and copies each module from the module folder to its Windows
 * path. A file that names a filter service then gets a demand-start kernel service, and its name
 * is added to every card's UpperFilters. Each App Paths name gets its own key. Install returns how
 * many files were copied; a file that is missing or fails to copy is skipped, together with its
 * registrations.
 */
#include "pf/installation.h"

#include <vector>

#include "pf/machine.h"
#include "pf/os_identity.h"
#include "winreg.h"

namespace pf {
namespace {

// Each entry holds the module's file name in the module folder, its path on the C: drive, the App
// Paths names to register and, if it is one, the filter service it provides.
constexpr InstalledFile kInstallation[] = {
    {"libQV1724ht.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724HT.SYS"},
    {"libQVKestruneht.so", u"C:\\Program Files\\Quorvane\\Kestrune\\QVKESTRUNEHT.DLL"},
    {"libQVAsioht.so", u"C:\\Program Files\\Quorvane\\Kestrune\\QVAsioht.dll"},
    {"libKestruneAsioCpl.so", u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe", {u"KestruneAsioCpl.exe"}},
    // The mixer control panel: the ASIO button of its Digital page finds the product's folder by
    // "KestruneMixer.exe", its autostart by "qvk7mixer.exe" (the program file is "QVK7Mixer.exe").
    {"libKestruneMixer.so", u"C:\\Program Files\\Quorvane\\Kestrune\\QVK7Mixer.exe", {u"KestruneMixer.exe", u"qvk7mixer.exe"}},
    // The speaker test's sound, beside the panel.
    {"QVTest.wav", u"C:\\Program Files\\Quorvane\\Kestrune\\QVTest.wav", {}, nullptr, true},
    {"libQV1724SA.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS", {}, u"QV1724SA"},
};

void SetString(HKEY key, const char16_t* name, const std::u16string& value) {
    // The byte count includes the terminating NUL; the result is not checked.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
}

void RegisterAppPath(const char16_t* name, const std::u16string& path) {
    const std::u16string keyName = std::u16string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    SetString(key, nullptr, path);
    // The Path value is the folder part: "C:\Dir\App.exe" gives "C:\Dir". Without a backslash,
    // find_last_of returns npos and the whole path is kept.
    SetString(key, u"Path", path.substr(0, path.find_last_of(u'\\')));
    RegCloseKey(key);
}

void SetDword(HKEY key, const char16_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The filter's service, and its name added once to the "UpperFilters" of each card's device node.
void RegisterUpperFilter(Machine& machine, const char16_t* service, const std::u16string& path) {
    const std::u16string serviceKey = std::u16string(u"SYSTEM\\CurrentControlSet\\Services\\") + service;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, serviceKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The image is only the file name, placed below system32\drivers whatever folder `path` names.
    // Machine::UpperFilters later loads the module named by that file name up to its first dot.
    SetString(key, u"ImagePath", u"system32\\drivers\\" + path.substr(path.find_last_of(u'\\') + 1));
    SetDword(key, u"Type", 1);   // a kernel driver
    SetDword(key, u"Start", 3);  // on demand: Plug and Play loads it with the device
    SetDword(key, u"ErrorControl", 1);
    RegCloseKey(key);
    for (std::size_t slot = 0; slot < machine.CardCount(); ++slot) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machine.CardNodePath(slot).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        std::vector<char16_t> list(1024, 0);
        DWORD type = 0, size = DWORD(list.size() * sizeof(char16_t) - 4);
        std::u16string entries;
        if (RegQueryValueExW(key, u"UpperFilters", nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size) == ERROR_SUCCESS &&
            type == REG_MULTI_SZ)
            entries.assign(list.data(), size / sizeof(char16_t));
        while (!entries.empty() && entries.back() == 0) entries.pop_back();
        bool listed = false;
        for (std::size_t at = 0; at < entries.size();) {
            const std::u16string name(entries.c_str() + at);
            // Names are compared exactly, case included. A missing value, or one that is not
            // REG_MULTI_SZ, counts as an empty list.
            listed = listed || name == service;
            at += name.size() + 1;
        }
        if (!listed) {
            // Example: a read "a\0\0" becomes "a" and is written back as "a\0svc\0\0", with a
            // double terminator; an empty list becomes "svc\0\0".
            if (!entries.empty()) entries.push_back(0);
            entries += service;
            entries.push_back(0);
            entries.push_back(0);
            RegSetValueExW(key, u"UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(entries.data()),
                           DWORD(entries.size() * sizeof(char16_t)));
        }
        RegCloseKey(key);
    }
}

}  // namespace

std::span<const InstalledFile> InstallationTable() { return kInstallation; }

std::size_t Install(Machine& machine, std::span<const InstalledFile> files) {
    std::size_t installed = 0;
    for (const InstalledFile& file : files) {
        // A kernel filter of the cards is a 32-bit driver: a 64-bit system takes none.
        if (file.upperFilterService && Is64BitWindows()) continue;
        if (!machine.InstallModuleFile(file.module, file.path)) continue;
        ++installed;
        // The filter is registered only once its file is on the drive.
        if (file.upperFilterService) RegisterUpperFilter(machine, file.upperFilterService, file.path);
        for (const char16_t* name : file.appPaths)
            if (name) RegisterAppPath(name, file.path);
    }
    return installed;
}

}  // namespace pf
