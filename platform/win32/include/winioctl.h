// Request-code construction for DeviceIoControl.
#pragma once

#ifndef CTL_CODE
#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#define METHOD_NEITHER 3
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002
// Device type fills bits 16 and up, access bits 14-15, function bits 2-13 and method bits 0-1:
// CTL_CODE(0x22, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS) is 0x222000.
#define CTL_CODE(DeviceType, Function, Method, Access) \
    ((ULONG(DeviceType) << 16) | (ULONG(Access) << 14) | (ULONG(Function) << 2) | ULONG(Method))
#endif
#ifndef FILE_DEVICE_UNKNOWN
#define FILE_DEVICE_UNKNOWN 0x00000022
#endif
