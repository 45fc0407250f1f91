// Object manager: object attributes, kernel handles, references; system threads.
#pragma once

#include "ntos/ke.h"

struct OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
};
using POBJECT_ATTRIBUTES = OBJECT_ATTRIBUTES*;

// The OBJ_ flags are separate bits and are combined with OR. For example, OBJ_KERNEL_HANDLE |
// OBJ_CASE_INSENSITIVE gives 0x240.
#define OBJ_INHERIT 0x00000002
#define OBJ_CASE_INSENSITIVE 0x00000040
#define OBJ_OPENIF 0x00000080
#define OBJ_KERNEL_HANDLE 0x00000200

// The parameters come in a different order from the fields: name, attributes, root, descriptor.
// Every field is written, so an uninitialised record is fine. SecurityQualityOfService is always
// cleared, and Length records the record's size.
inline void InitializeObjectAttributes(POBJECT_ATTRIBUTES p, PUNICODE_STRING n, ULONG a, HANDLE r, PVOID s) {
    p->Length = sizeof(OBJECT_ATTRIBUTES);
    p->RootDirectory = r;
    p->Attributes = a;
    p->ObjectName = n;
    p->SecurityDescriptor = s;
    p->SecurityQualityOfService = nullptr;
}

struct CLIENT_ID {
    HANDLE UniqueProcess;
    HANDLE UniqueThread;
};
using PCLIENT_ID = CLIENT_ID*;
using PKSTART_ROUTINE = void (*)(PVOID StartContext);

#define THREAD_ALL_ACCESS 0x001FFFFF
// All bits set (-1) marks the calling process rather than an entry in a handle table.
#define NtCurrentProcess() (reinterpret_cast<HANDLE>(-1))

using POBJECT_TYPE = struct OBJECT_TYPE_*;
extern POBJECT_TYPE PsThreadType;
extern POBJECT_TYPE ExEventObjectType;

NTSTATUS PsCreateSystemThread(PHANDLE ThreadHandle, ULONG DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                              HANDLE ProcessHandle, PCLIENT_ID ClientId, PKSTART_ROUTINE StartRoutine,
                              PVOID StartContext);
// Being [[noreturn]], its NTSTATUS is never delivered. The calling thread does not come back.
[[noreturn]] NTSTATUS PsTerminateSystemThread(NTSTATUS ExitStatus);
HANDLE PsGetCurrentThreadId();
PETHREAD PsGetCurrentThread();

// On success, *Object holds a referenced object, which the caller must balance with
// ObDereferenceObject.
NTSTATUS ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess, POBJECT_TYPE ObjectType,
                                   KPROCESSOR_MODE AccessMode, PVOID* Object, PVOID HandleInformation);
void ObReferenceObject(PVOID Object);
void ObDereferenceObject(PVOID Object);
// Both spellings reach the same routine.
#define ObfDereferenceObject ObDereferenceObject
NTSTATUS ZwClose(HANDLE Handle);
// Waits on the object behind a kernel handle (a thread: until it has ended).
NTSTATUS ZwWaitForSingleObject(HANDLE Handle, BOOLEAN Alertable, PLARGE_INTEGER Timeout);
