// The machine's C: drive: Windows paths as programs write them, mapped onto a folder of the host.
//
// A path is made full as Windows makes it: "/" and "\" both separate, "\x" starts at the root of
// the drive, "C:x" and "x" start at the current folder of the calling process, "." and ".." are
// folded (".." at the root stays at the root, so no path leaves the drive). Names compare without
// case: an existing file or folder is found whatever the case of the name asked for, and a new one
// is created with the name as given. The drive is C: only.
#pragma once

#include <filesystem>
#include <string>

#include "ntdef.h"

namespace pf {

// The host folder that is C:\ (set by the machine; empty: the machine has no drive).
void SetDriveRoot(const std::filesystem::path& root);
std::filesystem::path DriveRoot();

// Makes `path` full against `currentFolder` ("C:\..." without a trailing separator but for the
// root). ERROR_SUCCESS, or the error Windows gives: ERROR_PATH_NOT_FOUND for an empty path, another
// drive or a network name, ERROR_INVALID_NAME for a character Windows forbids in names (wildcards
// are allowed in the last name when `wildcards`), ERROR_FILENAME_EXCED_RANGE beyond MAX_PATH.
DWORD FullWindowsPath(const std::u16string& path, const std::u16string& currentFolder, std::u16string* full,
                      bool wildcards = false);

// The host path of a full Windows path, each existing name matched without case.
std::filesystem::path HostPath(const std::u16string& fullPath);

// FullWindowsPath against the calling process's current folder, then HostPath.
DWORD ResolveDrivePath(const std::u16string& path, std::u16string* full, std::filesystem::path* host,
                       bool wildcards = false);

// A full path as a 32-bit program under WOW64 reaches it: "C:\WINDOWS\system32\..." is
// "C:\WINDOWS\SysWOW64\..." (ResolveDrivePath does this while the thread's redirection is on).
std::u16string Wow64Redirected(const std::u16string& fullPath);

// Case-insensitive comparison of names as the file system does it.
bool SameFileName(const std::u16string& a, const std::u16string& b);
std::u16string UpperFileName(const std::u16string& s);

// UTF-16 names to the host's UTF-8 names and back.
std::string HostName(const std::u16string& name);
std::u16string WindowsName(const std::string& hostName);

}  // namespace pf
