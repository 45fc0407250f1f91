/*
 * Writes and removes the registry entries that make a driver module known as a COM in-process
 * server and list it under HostKey. InstallAsioDriver writes five string values in a fixed order
 * and stops at the first failure, leaving the earlier ones in place. UninstallAsioDriver deletes
 * both key trees whole, and tries both even when the first delete fails.
 */
#include "pf/asio_install.h"

#include "winreg.h"

namespace pf {

namespace {

// Creates or opens the key, then writes a REG_SZ whose size counts the terminating NUL: "abc" is
// stored as 4 UTF-16 units, 8 bytes. A null value name writes the key's default value. The key is
// closed whatever the write returned.
LONG SetString(HKEY root, const std::u16string& keyName, const char16_t* valueName, const std::u16string& value) {
    HKEY key = nullptr;
    LONG err = RegCreateKeyExW(root, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (err != ERROR_SUCCESS) return err;
    err = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return err;
}

std::u16string ClassKey(const AsioDriverInstall& d) { return u"CLSID\\" + d.classId; }
std::u16string HostKey(const AsioDriverInstall& d) { return u"SOFTWARE\\ASIO\\" + d.driverName; }

}  // namespace

LONG InstallAsioDriver(const AsioDriverInstall& d) {
    // Two of the five entries share this subkey: its default value is the module, and
    // ThreadingModel sits beside it.
    const std::u16string server = ClassKey(d) + u"\\InprocServer32";
    struct Entry {
        HKEY root;
        std::u16string key;
        const char16_t* name;
        // A reference, so each value must outlive the array; that is why `apartment` is declared
        // before it, and the other values come from `d`.
        const std::u16string& value;
    };
    const std::u16string apartment = u"Apartment";
    const Entry entries[] = {
        {HKEY_CLASSES_ROOT, ClassKey(d), nullptr, d.description},
        {HKEY_CLASSES_ROOT, server, nullptr, d.module},
        {HKEY_CLASSES_ROOT, server, u"ThreadingModel", apartment},
        {HKEY_LOCAL_MACHINE, HostKey(d), u"CLSID", d.classId},
        {HKEY_LOCAL_MACHINE, HostKey(d), u"Description", d.description},
    };
    for (const Entry& e : entries) {
        LONG err = SetString(e.root, e.key, e.name, e.value);
        // A failing write ends the loop with its error; entries already written stay.
        if (err != ERROR_SUCCESS) return err;
    }
    return ERROR_SUCCESS;
}

LONG UninstallAsioDriver(const AsioDriverInstall& d) {
    LONG err = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(d).c_str());
    LONG hostErr = RegDeleteTreeW(HKEY_LOCAL_MACHINE, HostKey(d).c_str());
    // The class tree's error wins; the host tree's error is returned only when the first delete
    // succeeded.
    return err != ERROR_SUCCESS ? err : hostErr;
}

}  // namespace pf
