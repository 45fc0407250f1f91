// KsCreatePin: the connection request travels in the file name of a relative open.
#include "ksuser.h"

#include <cstring>
#include <string>

#include "pf/relative_open.h"

DWORD KsCreatePin(HANDLE FilterHandle, PKSPIN_CONNECT Connect, ACCESS_MASK DesiredAccess, PHANDLE ConnectionHandle) {
    if (!Connect || !ConnectionHandle) return ERROR_INVALID_PARAMETER;
    *ConnectionHandle = INVALID_HANDLE_VALUE;
    // The data format lies directly after the connect structure; its FormatSize gives how many
    // request bytes follow the connect header.
    KSDATAFORMAT format;
    std::memcpy(&format, Connect + 1, sizeof format);
    const SIZE_T bytes = sizeof(KSPIN_CONNECT) + format.FormatSize;
    std::u16string name = std::u16string(KSSTRING_Pin) + u"\\";
    const SIZE_T at = name.size();
    // Rounds the byte count up to whole UTF-16 units, so 81 bytes take 41 units and the spare byte
    // stays zero.
    name.resize(at + (bytes + 1) / sizeof(WCHAR), u'\0');
    std::memcpy(name.data() + at, Connect, bytes);
    const HANDLE pin = pf::CreateFileRelative(FilterHandle, name, DesiredAccess, FILE_FLAG_OVERLAPPED);
    // On failure ConnectionHandle keeps INVALID_HANDLE_VALUE.
    if (pin == INVALID_HANDLE_VALUE) return GetLastError();
    *ConnectionHandle = pin;
    return ERROR_SUCCESS;
}
