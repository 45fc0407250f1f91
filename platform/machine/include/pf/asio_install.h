// The install step of an ASIO driver, as its installer does it on Windows: the COM class with its
// in-process server, and the driver's entry under the ASIO host key that hosts list drivers from.
#pragma once

#include <string>

#include "ntdef.h"

namespace pf {

struct AsioDriverInstall {
    std::u16string classId;      // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::u16string module;       // the server's module name, e.g. u"QVAsioht.dll"
    std::u16string driverName;   // the key under HKEY_LOCAL_MACHINE\SOFTWARE\ASIO
    std::u16string description;  // the class's name and the host key's "Description"
};

// Writes HKEY_CLASSES_ROOT\CLSID\{...} (default value: the description) with its InprocServer32
// key (default value: the module, "ThreadingModel" "Apartment"), and SOFTWARE\ASIO\<driver name>
// with "CLSID" and "Description" in the machine hive. Returns the first registry error, or
// ERROR_SUCCESS.
LONG InstallAsioDriver(const AsioDriverInstall& driver);

// Removes what InstallAsioDriver wrote.
LONG UninstallAsioDriver(const AsioDriverInstall& driver);

}  // namespace pf
