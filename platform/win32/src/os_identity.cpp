// The machine's operating system and user rights (pf/os_identity.h), and what kernel32 answers of
// them: GetVersionEx, IsWow64Process and the WOW64 file-system redirection switch.
#include "pf/os_identity.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "process_table.h"
#include "registry_view.h"
#include "sysinfoapi.h"
#include "winbase.h"
#include "wow64apiset.h"

namespace pf {
namespace {

// Product types written into wProductType of the extended record. kXp64 and the "2003" entry share
// version 5.2 build 3790 and differ only here, so a caller tells them apart only through
// wProductType.
constexpr BYTE kWorkstation = 1, kServer = 3;

// XP SP2, XP x64 SP2 (its build is Server 2003's), Vista without a service pack.
constexpr VersionRecord kXp{5, 1, 2600, VER_PLATFORM_WIN32_NT, u"Service Pack 2", 2, 0, kWorkstation};
constexpr VersionRecord kXp64{5, 2, 3790, VER_PLATFORM_WIN32_NT, u"Service Pack 2", 2, 0, kWorkstation};
constexpr VersionRecord kVista{6, 0, 6000, VER_PLATFORM_WIN32_NT, u"", 0, 0, kWorkstation};

// The older and newer systems; 9x builds carry the version in their high word, and their service
// pack text starts with a blank.
struct Known {
    const char16_t* name;
    VersionRecord record;
};
// KnownVersionRecord matches the name exactly, so "98 SE" and "98" are separate entries. A record
// found here overrides the machine's record through InjectVersionRecord.
constexpr Known kKnown[] = {
    {u"95", {4, 0, 0x040003B6, VER_PLATFORM_WIN32_WINDOWS, u"", 0, 0, 0}},
    {u"98", {4, 10, 0x040A07CE, VER_PLATFORM_WIN32_WINDOWS, u" ", 0, 0, 0}},
    {u"98 SE", {4, 10, 0x040A08AE, VER_PLATFORM_WIN32_WINDOWS, u" A ", 0, 0, 0}},
    {u"ME", {4, 90, 0x045A0BB8, VER_PLATFORM_WIN32_WINDOWS, u" ", 0, 0, 0}},
    {u"NT 4", {4, 0, 1381, VER_PLATFORM_WIN32_NT, u"Service Pack 6", 6, 0, kWorkstation}},
    {u"2000", {5, 0, 2195, VER_PLATFORM_WIN32_NT, u"Service Pack 4", 4, 0, kWorkstation}},
    {u"2003", {5, 2, 3790, VER_PLATFORM_WIN32_NT, u"Service Pack 2", 2, 0, kServer}},
    {u"7", {6, 1, 7600, VER_PLATFORM_WIN32_NT, u"", 0, 0, kWorkstation}},
};

std::atomic<WindowsVersion> g_version{WindowsVersion::Xp};
std::atomic<UserRights> g_rights{UserRights::Administrator};
// When set, this record replaces the machine's record in GetVersionEx only; Is64BitWindows,
// IsVista and the WOW64 checks still follow g_version.
std::atomic<const VersionRecord*> g_injected{nullptr};
// Kept per thread, so turning redirection off on one thread leaves every other thread of the
// process redirected.
thread_local bool t_redirectionOff = false;

// The record's size says which of the two records it is; any other size is refused.
template <class Info>
BOOL FillVersion(Info* info, DWORD basicSize, void (*copyText)(Info*, const char16_t*)) {
    // basicSize is the size of the record without the Ex fields; any third size, even a larger
    // one, fails. For example, GetVersionExW with sizeof(OSVERSIONINFOW) gets the version,
    // platform and service pack text, and the wServicePack/wProductType fields are left untouched.
    if (!info || (info->dwOSVersionInfoSize != basicSize && info->dwOSVersionInfoSize != sizeof(Info))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // A single load means every field comes from one record, even if InjectVersionRecord runs at
    // the same time.
    const VersionRecord* injected = g_injected.load();
    const VersionRecord& r = injected ? *injected : MachineVersionRecord();
    info->dwMajorVersion = r.major;
    info->dwMinorVersion = r.minor;
    info->dwBuildNumber = r.build;
    info->dwPlatformId = r.platform;
    copyText(info, r.servicePack);
    if (info->dwOSVersionInfoSize == sizeof(Info)) {
        info->wServicePackMajor = r.servicePackMajor;
        info->wServicePackMinor = r.servicePackMinor;
        info->wSuiteMask = 0;
        info->wProductType = r.productType;
        info->wReserved = 0;
    }
    return TRUE;
}

}  // namespace

void SetWindowsVersion(WindowsVersion version) { g_version = version; }
WindowsVersion CurrentWindowsVersion() { return g_version; }
// Only Xp64 and Vista64 count as 64-bit; everything else WOW64-related follows from this.
bool Is64BitWindows() { return g_version == WindowsVersion::Xp64 || g_version == WindowsVersion::Vista64; }
bool IsVista() { return g_version == WindowsVersion::Vista || g_version == WindowsVersion::Vista64; }
void SetUserRights(UserRights rights) { g_rights = rights; }
UserRights CurrentUserRights() { return g_rights; }

const VersionRecord& MachineVersionRecord() {
    switch (g_version.load()) {
    case WindowsVersion::Xp: return kXp;
    case WindowsVersion::Xp64: return kXp64;
    default: return kVista;
    }
}

const VersionRecord* KnownVersionRecord(const std::u16string& name) {
    auto it = std::find_if(std::begin(kKnown), std::end(kKnown), [&](const Known& k) { return name == k.name; });
    return it == std::end(kKnown) ? nullptr : &it->record;
}

void InjectVersionRecord(const VersionRecord* record) { g_injected = record; }

// Threads of the machine's first process are never WOW64; only program processes are.
bool CallerIsWow64() { return Is64BitWindows() && CurrentProcess().program; }
bool CallerIsRestricted() {
    // On either Vista variant a program is restricted even when the rights are Administrator; on
    // XP it depends on the rights alone.
    return CurrentProcess().program && (g_rights == UserRights::Standard || IsVista());
}
bool FileSystemRedirected() { return CallerIsWow64() && !t_redirectionOff; }

// The registry calls learn of their caller from here.
const bool g_registryCallerProvided = (SetRegistryCallerProvider([] {
    return RegistryCaller{Is64BitWindows(), CallerIsWow64(), CallerIsRestricted()};
}), true);

// The WOW64 switches behind "kernel32.dll"'s exports: they work for a program under WOW64 and
// fail with ERROR_INVALID_FUNCTION elsewhere.

BOOL DisableFsRedirection(PVOID* oldValue) {
    if (!CallerIsWow64()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // The old value is the previous state as 0 or 1. For example, two nested disables return 0 and
    // then 1; reverting with 1 keeps redirection off, and reverting with 0 turns it back on.
    if (oldValue) *oldValue = reinterpret_cast<PVOID>(ULONG_PTR(t_redirectionOff));
    t_redirectionOff = true;
    return TRUE;
}

BOOL RevertFsRedirection(PVOID oldValue) {
    if (!CallerIsWow64()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // Any non-null value means "off", so a pointer that did not come from DisableFsRedirection
    // also leaves redirection disabled.
    t_redirectionOff = oldValue != nullptr;
    return TRUE;
}

}  // namespace pf

namespace {
void CopyWide(OSVERSIONINFOEXW* info, const char16_t* text) {
    std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
    // The whole array is cleared first and at most 127 characters are copied, so the text always
    // ends with a null.
    for (int i = 0; text[i] && i < 127; ++i) info->szCSDVersion[i] = text[i];
}
void CopyNarrow(OSVERSIONINFOEXA* info, const char16_t* text) {
    std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), '\0');
    // Each UTF-16 unit is narrowed by truncation; the service pack texts in the tables are plain
    // ASCII, so nothing is lost for them.
    for (int i = 0; text[i] && i < 127; ++i) info->szCSDVersion[i] = char(text[i]);
}
}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    // The basic record is viewed as the Ex record; FillVersion writes the Ex-only fields only when
    // the size says the caller passed the Ex record.
    return pf::FillVersion(reinterpret_cast<OSVERSIONINFOEXW*>(info), sizeof(OSVERSIONINFOW), CopyWide);
}
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    return pf::FillVersion(reinterpret_cast<OSVERSIONINFOEXA*>(info), sizeof(OSVERSIONINFOA), CopyNarrow);
}

BOOL IsWow64Process(HANDLE process, PBOOL wow64) {
    DWORD id = 0;
    if (!wow64 || (id = GetProcessId(process)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *wow64 = pf::Is64BitWindows() && id != pf::kFirstProcessId;
    return TRUE;
}
