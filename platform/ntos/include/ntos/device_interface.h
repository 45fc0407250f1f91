// Device interfaces: a driver registers an interface class on a physical device, enables it (which
// makes its symbolic link) and keeps values in the interface's registry key; kernel-mode clients
// list the enabled interfaces of a class and open their keys.
//
// Registry layout (as the PnP manager keeps it):
//   ...\Control\DeviceClasses\{class}\##?#<instance>#{class}[#ref]
//       "SymbolicLink" (REG_SZ "\\?\<instance>#{class}[\ref]"), "DeviceInstance" (REG_SZ <instance>)
//     \#\Device Parameters     what IoOpenDeviceInterfaceRegistryKey opens
//     \#\Control               volatile: "Linked" (REG_DWORD 1 while enabled) and the layer's
//                              "DeviceObject" (REG_SZ, the physical device's name the link targets)
// <instance> is the device's instance path with '#' for '\' ("PCI#VEN_1412&DEV_1724#0001"); class
// GUIDs are written in lower case. The kernel link name is "\??\<instance>#{class}[\ref]".
#pragma once

#include "ntos/io.h"

// IoGetDeviceInterfaces: also list interfaces that are registered but not enabled.
#define DEVICE_INTERFACE_INCLUDE_NONACTIVE 0x00000001

// Registers (or finds again) the interface; `SymbolicLinkName` gets the link name in paged pool,
// freed by the caller with RtlFreeUnicodeString. STATUS_INVALID_DEVICE_REQUEST for a device that
// is not a physical device with a name.
NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID* InterfaceClassGuid,
                                   PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName);
// Enable: the symbolic link to the physical device exists and "Linked" is 1. Disable: both go.
// STATUS_OBJECT_NAME_NOT_FOUND for a link name that was never registered.
NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable);
// Opens (creating it when missing) the interface's "Device Parameters" key as a kernel handle.
NTSTATUS IoOpenDeviceInterfaceRegistryKey(PUNICODE_STRING SymbolicLinkName, ACCESS_MASK DesiredAccess,
                                          PHANDLE DeviceInterfaceKey);
// The link names of a class's enabled interfaces (of one physical device when one is given) as a
// REG_MULTI_SZ-style list (each name zero-terminated, one more zero at the end) in paged pool, freed
// by the caller with ExFreePool. An empty list is one zero.
NTSTATUS IoGetDeviceInterfaces(const GUID* InterfaceClassGuid, PDEVICE_OBJECT PhysicalDeviceObject, ULONG Flags,
                               PWSTR* SymbolicLinkList);
// The bottom of the device's stack (its physical device). The reference is released with
// ObDereferenceObject.
PDEVICE_OBJECT IoGetDeviceAttachmentBaseRef(PDEVICE_OBJECT DeviceObject);
// The top of the device's stack, with a reference the caller releases with ObDereferenceObject.
PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT DeviceObject);
// Frees a string the I/O manager allocated (IoRegisterDeviceInterface's link name).
void RtlFreeUnicodeString(PUNICODE_STRING UnicodeString);
