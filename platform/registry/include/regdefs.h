// Registry constants shared by kernel and user mode, with their Windows names and numbers: value
// types, key access rights, create options and dispositions. In Windows they live in winnt.h, which
// both wdm.h and windows.h see; here this one header is included by winreg.h and by the hive, and
// the kernel's headers should include it rather than define these names again.
//
// The access rights are written as plain numbers so that this header does not depend on (or clash
// with) the generic rights (DELETE, SYNCHRONIZE, STANDARD_RIGHTS_*) that other headers define.
#pragma once

#include "ntdef.h"
#include "ntstatus.h"

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Key access rights (REGSAM / ACCESS_MASK).
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_RES 0x0300
#define KEY_READ 0x00020019       // STANDARD_RIGHTS_READ | QUERY_VALUE | ENUMERATE_SUB_KEYS | NOTIFY
#define KEY_EXECUTE 0x00020019    // same as KEY_READ
#define KEY_WRITE 0x00020006      // STANDARD_RIGHTS_WRITE | SET_VALUE | CREATE_SUB_KEY
#define KEY_ALL_ACCESS 0x000F003F // STANDARD_RIGHTS_ALL | all six key rights
// The generic and standard bits a key open understands (numbers as in Windows).
#define REG_ACCESS_DELETE 0x00010000
#define REG_ACCESS_MAXIMUM_ALLOWED 0x02000000
#define REG_ACCESS_GENERIC_ALL 0x10000000
#define REG_ACCESS_GENERIC_EXECUTE 0x20000000
#define REG_ACCESS_GENERIC_WRITE 0x40000000
#define REG_ACCESS_GENERIC_READ 0x80000000

// Create options.
#define REG_OPTION_RESERVED 0x00000000
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_OPTION_CREATE_LINK 0x00000002
#define REG_OPTION_BACKUP_RESTORE 0x00000004
#define REG_OPTION_OPEN_LINK 0x00000008

// Create dispositions.
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// NTSTATUS values the registry needs that ntstatus.h does not carry (Windows numbers).
#ifndef STATUS_REGISTRY_CORRUPT
#define STATUS_REGISTRY_CORRUPT NTSTATUS_VALUE(0xC000014C)
#endif
#ifndef STATUS_REGISTRY_IO_FAILED
#define STATUS_REGISTRY_IO_FAILED NTSTATUS_VALUE(0xC000014D)
#endif
#ifndef STATUS_CHILD_MUST_BE_VOLATILE
#define STATUS_CHILD_MUST_BE_VOLATILE NTSTATUS_VALUE(0xC0000181)
#endif
