// The user's session on the machine: the operating system it is, the logon with its Run entries,
// and the end of the session that a program asked for (a logoff, a shutdown or a restart, which
// boots the machine again with the registry it kept).
#include <cstring>

#include "pf/loader_switches.h"
#include "pf/machine.h"
#include "pf/os_identity.h"
#include "pf/process.h"
#include "pf/shutdown.h"
#include "winreg.h"

namespace pf {
namespace {

// The DirectX that each system comes with reports this version (9.0c).
constexpr char16_t kDirectXVersion[] = u"4.09.00.0904";

// CLSID_MMDeviceEnumerator's registration.
constexpr char16_t kDeviceEnumeratorServer[] = u"SOFTWARE\\Classes\\CLSID\\{BCDE0395-E52F-467C-8E3D-C4579291692E}\\InprocServer32";

void SetString(const char16_t* keyName, REGSAM view, const char16_t* name, const std::u16string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
    RegCloseKey(key);
}

}  // namespace

void Machine::SetUpSystem() {
    SetWindowsVersion(options_.windows);
    SetUserRights(options_.user);
    InjectVersionRecord(nullptr);
    TakeShutdownRequest();
    // XP 32-bit's "kernel32.dll" has no WOW64 switches.
    for (const char* name : {"Wow64DisableWow64FsRedirection", "Wow64RevertWow64FsRedirection"})
        SetExportLeftOut("kernel32", name, options_.windows == WindowsVersion::Xp);
    if (Is64BitWindows()) std::filesystem::create_directories(drive_ / "WINDOWS/SysWOW64/drivers");
    for (REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
        if (view == KEY_WOW64_32KEY && !Is64BitWindows()) continue;
        SetString(u"SOFTWARE\\Microsoft\\DirectX", view, u"Version", kDirectXVersion);
        // Vista's audio stack: Core Audio's device enumerator is an in-process server of the system.
        if (IsVista()) {
            SetString(kDeviceEnumeratorServer, view, nullptr, u"MMDevApi.dll");
            SetString(kDeviceEnumeratorServer, view, u"ThreadingModel", u"Both");
        }
    }
}

std::vector<DWORD> Machine::LogOn() { return RunLogonEntries(); }

NTSTATUS Machine::Restart() {
    EndAllProcesses(kShutdownExitCode);
    CloseFirstProcessHandles();
    UnloadDrivers();
    const NTSTATUS saved = SaveRegistry();
    const std::vector<DriverLoad> loads = std::exchange(driverLoads_, {});
    for (const DriverLoad& load : loads) {
        const NTSTATUS status = load.entry ? (load.card ? LoadCardDriver(load.entry, load.service)
                                                        : LoadDriver(load.entry, load.service))
                                           : (load.card ? LoadCardDriver(load.module, load.service)
                                                        : LoadDriver(load.module, load.service));
        if (!NT_SUCCESS(status)) return status;
    }
    LogOn();
    return saved;
}

std::optional<UINT> Machine::ServiceShutdownRequest() {
    const std::optional<ShutdownRequest> request = TakeShutdownRequest();
    if (!request) return std::nullopt;
    switch (request->action) {
    case ShutdownRequest::Action::Restart: Restart(); break;
    case ShutdownRequest::Action::Shutdown: Stop(); break;
    case ShutdownRequest::Action::LogOff:
        EndAllProcesses(kShutdownExitCode);
        LogOn();
        break;
    }
    return request->flags;
}

}  // namespace pf
