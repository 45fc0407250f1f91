// SetupAPI for programs: the device interfaces the Plug and Play manager keeps (under
// ...\Control\DeviceClasses), listed by interface class, so that a program finds a card's
// kernel-streaming filters and opens them by their device path as on Windows.
//
// SetupDiGetClassDevsW with DIGCF_DEVICEINTERFACE lists interfaces (DIGCF_PRESENT: the enabled
// ones only, DIGCF_ALLCLASSES: every class); without it, it lists the device nodes of a setup class
// (or all, DIGCF_ALLCLASSES) under ...\Enum, from an enumerator ("PCI") when one is given, and with
// DIGCF_PRESENT only those whose device is there. Their registry properties and device and driver
// keys (global, or the current hardware profile's) follow.
#pragma once

#include "windef.h"
#include "winbase.h"
#include "winreg.h"

using HDEVINFO = PVOID;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

// SP_DEVICE_INTERFACE_DATA Flags.
#define SPINT_ACTIVE 0x00000001
#define SPINT_DEFAULT 0x00000002
#define SPINT_REMOVED 0x00000004

struct SP_DEVINFO_DATA {
    DWORD cbSize;  // sizeof(SP_DEVINFO_DATA)
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;
static_assert(sizeof(SP_DEVINFO_DATA) == 32);

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;  // sizeof(SP_DEVICE_INTERFACE_DATA)
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);

struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;  // sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), not the size of the whole block
    WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8);

// The interfaces of a class (ClassGuid; any class with DIGCF_ALLCLASSES), of devices whose instance
// path begins with Enumerator ("PCI") when one is given. INVALID_HANDLE_VALUE on failure.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
// The MemberIndex-th interface of the class in the set (of the device DeviceInfoData names, when
// given); ERROR_NO_MORE_ITEMS past the last.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, const GUID* InterfaceClassGuid,
                                 DWORD MemberIndex, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
// The interface's device path, which CreateFile opens. A block too small (or none) fails with
// ERROR_INSUFFICIENT_BUFFER and RequiredSize set; DeviceInfoData (optional) gets its device.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);

// --- Device nodes ---
// SetupDiGetDeviceRegistryProperty properties.
#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_SERVICE 0x00000004
#define SPDRP_CLASS 0x00000007
#define SPDRP_CLASSGUID 0x00000008
#define SPDRP_DRIVER 0x00000009
#define SPDRP_MFG 0x0000000B
#define SPDRP_FRIENDLYNAME 0x0000000C

// Key scopes and kinds of SetupDiOpenDevRegKey and SetupDiCreateDevRegKey.
#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002
#define DICS_FLAG_CONFIGGENERAL 0x00000004
#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002
#define DIREG_BOTH 0x00000004

// SetupAPI's own errors.
#define ERROR_INVALID_HWPROFILE 0xE0000210
#define ERROR_KEY_DOES_NOT_EXIST 0xE0000204
#define ERROR_INVALID_REG_PROPERTY 0xE0000209
#define ERROR_NO_SUCH_DEVINST 0xE000020B

// The MemberIndex-th device of the set; ERROR_NO_MORE_ITEMS past the last.
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
// A property of the device's node (REG_SZ or REG_MULTI_SZ as stored). A buffer too small fails
// with ERROR_INSUFFICIENT_BUFFER and RequiredSize set; a property the node lacks with
// ERROR_INVALID_DATA.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                       PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize);
// The device's hardware key (DIREG_DEV: ...\Enum\<instance>\Device Parameters) or its driver key
// (DIREG_DRV: ...\Control\Class\<Driver>), global or of hardware profile HwProfile (0: the current
// one). INVALID_HANDLE_VALUE on failure (ERROR_KEY_DOES_NOT_EXIST when the key is not there).
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                          DWORD KeyType, REGSAM samDesired);
// The same key, created when missing (KEY_ALL_ACCESS). InfHandle and InfSectionName are not used.
HKEY SetupDiCreateDevRegKeyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                             DWORD KeyType, PVOID InfHandle, PCWSTR InfSectionName);

#define SetupDiGetDeviceRegistryProperty SetupDiGetDeviceRegistryPropertyW
#define SetupDiCreateDevRegKey SetupDiCreateDevRegKeyW
#define SetupDiGetClassDevs SetupDiGetClassDevsW
#define SetupDiGetDeviceInterfaceDetail SetupDiGetDeviceInterfaceDetailW
using SP_DEVICE_INTERFACE_DETAIL_DATA = SP_DEVICE_INTERFACE_DETAIL_DATA_W;
using PSP_DEVICE_INTERFACE_DETAIL_DATA = PSP_DEVICE_INTERFACE_DETAIL_DATA_W;
