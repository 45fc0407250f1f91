/*
 * Gathers system facts for the panel's information text: Windows version and name, WOW64, file
 * versions, the DirectX version and the wave mapper's devices. The helpers in qvtext share one
 * rule. Every text goes into a caller buffer of a given character count through CopyBounded, which
 * truncates and always terminates, so callers get a terminated string even on failure paths that
 * have already cleared it.
 */
#include "system_info.h"

#include <cstring>

#include "crt_wide.h"
#include "libloaderapi.h"
#include "mmeapi.h"
#include "sysinfoapi.h"
#include "winreg.h"
#include "winver.h"

namespace qvtext {

void CopyBounded(LPWSTR target, UINT count, LPCWSTR source) {
    if (!target || count == 0) return;
    UINT i = 0;
    if (source)
        for (; i + 1 < count && source[i]; ++i) target[i] = source[i];
    target[i] = 0;
}

bool ReadRegistryText(HKEY key, LPCWSTR name, LPWSTR text, UINT count) {
    if (!text || count == 0) return false;
    text[0] = 0;
    DWORD type = 0;
    // The byte limit is one character short of the buffer, so there is room to terminate a value
    // the registry stored without a terminator.
    DWORD bytes = DWORD((count - 1) * sizeof(WCHAR));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        text[0] = 0;
        return false;
    }
    // Terminates at the length the registry returned.
    text[bytes / sizeof(WCHAR)] = 0;
    return true;
}

int ScanDottedNumbers(LPCWSTR text, int* numbers, int wanted) {
    // Numbers not found stay 0, and the return value counts the ones read.
    for (int i = 0; i < wanted; ++i) numbers[i] = 0;
    if (!text) return 0;
    int read = 0;
    const WCHAR* p = text;
    while (read < wanted) {
        if (read > 0) {
            // Every number after the first must follow a dot.
            if (*p != u'.') break;
            ++p;
        }
        while (*p == u' ' || *p == u'\t') ++p;
        bool negative = false;
        if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
        if (*p < u'0' || *p > u'9') break;
        long long value = 0;
        for (; *p >= u'0' && *p <= u'9'; ++p)
            if (value < 0x7FFFFFFF) value = value * 10 + (*p - u'0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
        numbers[read++] = int(negative ? -value : value);
    }
    return read;
}

}  // namespace qvtext

using qvtext::CopyBounded;

BOOL CQVSystemInfo::IsVista() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return FALSE;
    // Any NT version whose major number is 6 counts.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6;
}

BOOL CQVSystemInfo::IsWow64() {
    using Disable = BOOL (*)(PVOID*);
    using Revert = BOOL (*)(PVOID);
    HMODULE kernel = LoadLibraryW(u"Kernel32.dll");
    if (!kernel) return FALSE;
    auto disable = reinterpret_cast<Disable>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
    auto revert = reinterpret_cast<Revert>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
    BOOL wow64 = FALSE;
    PVOID old = nullptr;
    // TRUE only when Wow64DisableWow64FsRedirection exists in Kernel32 and succeeds. Redirection
    // is reverted at once, so the caller's file access is unchanged.
    if (disable && disable(&old)) {
        wow64 = TRUE;
        if (revert) revert(old);
    }
    FreeLibrary(kernel);
    return wow64;
}

BOOL CQVSystemInfo::GetFileVersion(void* record, UINT size, LPCWSTR path) {
    if (!record || size < sizeof(QV_FILE_VERSION)) return FALSE;
    WCHAR file[260];
    // A null path means the running executable.
    if (path) {
        CopyBounded(file, 260, path);
    } else if (!GetModuleFileNameW(nullptr, file, 260)) {
        return FALSE;
    }
    // Keeps the buffer terminated when a long module path was cut off.
    file[259] = 0;
    DWORD handle = 0;
    const DWORD bytes = GetFileVersionInfoSizeW(file, &handle);
    if (bytes == 0) return FALSE;
    BYTE* data = new BYTE[bytes];
    BOOL found = FALSE;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoW(file, handle, bytes, data) &&
        VerQueryValueW(data, u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        // The fixed info packs major and minor in the MS word and build and revision in the LS
        // word, with the high half first.
        QV_FILE_VERSION version{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
        std::memcpy(record, &version, sizeof version);
        found = TRUE;
    }
    delete[] data;
    return found;
}

BOOL CQVSystemInfo::GetFileVersionString(LPWSTR text, UINT count, LPCWSTR path) {
    // A buffer under 10 characters is refused without writing; on a failed lookup it receives
    // "unknown".
    if (!text || count < 10) return FALSE;
    QV_FILE_VERSION v{};
    if (!GetFileVersion(&v, sizeof v, path)) {
        CopyBounded(text, count, u"unknown");
        return FALSE;
    }
    WCHAR line[64];
    swprintf(line, 64, u"%d.%02d.%02d.%02d", int(v.major), int(v.minor), int(v.build), int(v.revision));
    CopyBounded(text, count, line);
    return TRUE;
}

BOOL CQVSystemInfo::GetWindowsName(LPWSTR text, UINT count) {
    CopyBounded(text, count, u"");
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return FALSE;
    WCHAR name[256] = {};
    WCHAR version[64] = {};
    const WCHAR* csd = info.szCSDVersion;
    const int major = int(info.dwMajorVersion), minor = int(info.dwMinorVersion);
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        swprintf(version, 64, u"%d.%d.%d", major, minor, int(LOWORD(info.dwBuildNumber)));
        // On the 9x platform the minor number picks the name: 0 gives 95, up to 10 gives 98, above
        // that ME.
        const WCHAR* format = minor == 0 ? u"Windows 95%s (%s)" : minor <= 10 ? u"Windows 98%s (%s)" : u"Windows ME%s (%s)";
        swprintf(name, 256, format, csd, version);
    } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        const int build = int(info.dwBuildNumber);
        swprintf(version, 64, u"%d.%d Build %d", major, minor, build);
        if (major == 4) {
            // NT 4 names carry the build number and the service-pack text inline, without the
            // bracketed version.
            swprintf(name, 256, u"Windows NT %d.%d.%d %s", 4, minor, build, csd);
        } else if (major == 5 || major == 6) {
            const WCHAR* format = nullptr;
            if (major == 5)
                format = minor == 0 ? u"Windows 2000 %s (%s)" : minor == 1 ? u"Windows XP %s (%s)"
                                                         : minor == 2 ? u"Windows Server 2003 %s (%s)" : nullptr;
            else
                format = minor == 0 ? u"Windows Vista %s (%s)" : nullptr;
            if (format)
                swprintf(name, 256, format, csd, version);
            else
                swprintf(name, 256, u"Windows ??? (%s)", csd);
        }
        // Other NT versions: no name is formed.
    } else {
        return FALSE;
    }
    CopyBounded(text, count, name);
    return TRUE;
}

BOOL CQVSystemInfo::GetDirectXVersion(LPWSTR text, UINT count) {
    CopyBounded(text, count, u"");
    if (!text || count == 0) return FALSE;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    WCHAR value[260];
    const bool read = qvtext::ReadRegistryText(key, u"Version", value, 260);
    RegCloseKey(key);
    if (!read) return FALSE;
    int n[4];
    qvtext::ScanDottedNumbers(value, n, 4);
    const std::u16string whole = value;
    const WCHAR* format = whole == u"4.09.00.0904"   ? u"%d.%dc (%d.%02d.%02d.%02d)"
                          : whole == u"4.09.00.0902" ? u"%d.%db (%d.%02d.%02d.%02d)"
                                                     : u"%d.%d (%d.%02d.%02d.%02d)";
    WCHAR line[256];
    swprintf(line, 256, format, n[1], n[2], n[0], n[1], n[2], n[3]);
    CopyBounded(text, count, line);
    return TRUE;
}

BOOL CQVSystemInfo::GetWaveMapperDevices(LPWSTR playback, UINT playbackCount, LPWSTR record, UINT recordCount) {
    // Each buffer starts as "n.a.", so a missing key still leaves text.
    CopyBounded(playback, playbackCount, u"n.a.");
    CopyBounded(record, recordCount, u"n.a.");
    bool playbackRead = false, recordRead = false;
    HKEY key = nullptr;
    const bool opened = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Multimedia\\Sound Mapper", 0,
                                      KEY_READ, &key) == ERROR_SUCCESS;
    if (opened) {
        if (playback && playbackCount) {
            playbackRead = qvtext::ReadRegistryText(key, u"Playback", playback, playbackCount);
            if (!playbackRead) CopyBounded(playback, playbackCount, u"n.a.");
        }
        if (record && recordCount) {
            recordRead = qvtext::ReadRegistryText(key, u"Record", record, recordCount);
            if (!recordRead) CopyBounded(record, recordCount, u"n.a.");
        }
    }
    // A value the Sound Mapper key does not give is taken from wave device 0's name, or from a
    // fixed message when no such device answers.
    if (playback && !playbackRead) {
        WAVEOUTCAPSW caps{};
        if (waveOutGetNumDevs() > 0 && waveOutGetDevCapsW(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
            CopyBounded(playback, playbackCount, caps.szPname);
        else
            CopyBounded(playback, playbackCount, u"No Wave Out device installed");
    }
    if (record && !recordRead) {
        WAVEINCAPSW caps{};
        if (waveInGetNumDevs() > 0 && waveInGetDevCapsW(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
            CopyBounded(record, recordCount, caps.szPname);
        else
            CopyBounded(record, recordCount, u"No Wave In device installed");
    }
    if (opened) RegCloseKey(key);
    // Always TRUE; each buffer holds either a device name or a fallback text.
    return TRUE;
}
