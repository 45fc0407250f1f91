// PortCls services an adapter object uses: the interrupt-sync object that runs the driver's service
// routines on the card's interrupt, and registry keys of the device.
#pragma once

#include "ntos/zw.h"
#include "unknown.h"

struct IResourceList;
struct KINTERRUPT;

DEFINE_GUID_VALUE(IID_IInterruptSync, 0x7C5D0040, 0x4B1F, 0x4E0A, 0x9A, 0x3C, 0x50, 0x43, 0x4C, 0x53, 0x00, 0x40);
DEFINE_GUID_VALUE(IID_IRegistryKey, 0x7C5D0041, 0x4B1F, 0x4E0A, 0x9A, 0x3C, 0x50, 0x43, 0x4C, 0x53, 0x00, 0x41);

// --- Interrupt synchronisation ---
struct IInterruptSync;
using PINTERRUPTSYNCROUTINE = NTSTATUS (*)(IInterruptSync* InterruptSync, PVOID DynamicContext);

enum INTERRUPTSYNCMODE {
    InterruptSyncModeNormal = 1,  // routines in order until one succeeds
    InterruptSyncModeAll,         // every routine once
    InterruptSyncModeRepeat,      // the list again and again while any routine succeeds
};

struct IInterruptSync : IUnknown {
    // Runs Routine at the interrupt's IRQL under its lock, excluded from the service routines.
    virtual NTSTATUS STDMETHODCALLTYPE CallSynchronizedRoutine(PINTERRUPTSYNCROUTINE Routine, PVOID DynamicContext) = 0;
    virtual KINTERRUPT* STDMETHODCALLTYPE GetKInterrupt() = 0;
    virtual NTSTATUS STDMETHODCALLTYPE Connect() = 0;
    virtual void STDMETHODCALLTYPE Disconnect() = 0;
    virtual NTSTATUS STDMETHODCALLTYPE RegisterServiceRoutine(PINTERRUPTSYNCROUTINE Routine, PVOID DynamicContext,
                                                              BOOLEAN First) = 0;
};
using PINTERRUPTSYNC = IInterruptSync*;

// An interrupt-sync object on interrupt number ResourceIndex of the resource list.
NTSTATUS PcNewInterruptSync(PINTERRUPTSYNC* OutInterruptSync, PUNKNOWN OuterUnknown, IResourceList* ResourceList,
                            ULONG ResourceIndex, INTERRUPTSYNCMODE Mode);

// --- Registry keys ---
enum PORTCLASS_REGISTRY_KEY_TYPE {
    GeneralRegistryKey,   // ObjectAttributes name the key
    DeviceRegistryKey,    // the device's hardware key
    DriverRegistryKey,    // the device's software (driver) key
    HwProfileRegistryKey,
    DeviceInterfaceRegistryKey,
};

struct IRegistryKey : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE QueryValueKey(PUNICODE_STRING ValueName, KEY_VALUE_INFORMATION_CLASS Class,
                                                     PVOID Information, ULONG Length, PULONG ResultLength) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE SetValueKey(PUNICODE_STRING ValueName, ULONG Type, PVOID Data,
                                                   ULONG DataSize) = 0;
    // Opens (and, unless the options say otherwise, creates) a key below this one.
    virtual NTSTATUS STDMETHODCALLTYPE NewSubKey(IRegistryKey** SubKey, PUNKNOWN OuterUnknown, ACCESS_MASK DesiredAccess,
                                                 PUNICODE_STRING SubKeyName, ULONG CreateOptions,
                                                 PULONG Disposition) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE DeleteKey() = 0;
};
using PREGISTRYKEY = IRegistryKey*;

// DeviceObject is the adapter's functional device for the device and driver keys.
NTSTATUS PcNewRegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                          ACCESS_MASK DesiredAccess, PVOID DeviceObject, PVOID SubDevice,
                          POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions, PULONG Disposition);
