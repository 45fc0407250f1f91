// Power: system and device power states, as power requests and the drivers' power callbacks carry
// them, and the capabilities record a bus reports for a device.
#pragma once

#include "ntdef.h"

// The values rise from working through the sleep states to shutdown, so a deeper state compares
// greater. PowerSystemMaximum is a bound, not a state.
enum SYSTEM_POWER_STATE : LONG {
    PowerSystemUnspecified = 0,
    PowerSystemWorking = 1,
    PowerSystemSleeping1 = 2,
    PowerSystemSleeping2 = 3,
    PowerSystemSleeping3 = 4,
    PowerSystemHibernate = 5,
    PowerSystemShutdown = 6,
    PowerSystemMaximum = 7,
};

// D0 (1) is fully on and D3 (4) is the deepest, so a larger value means less power.
enum DEVICE_POWER_STATE : LONG {
    PowerDeviceUnspecified = 0,
    PowerDeviceD0 = 1,
    PowerDeviceD1 = 2,
    PowerDeviceD2 = 3,
    PowerDeviceD3 = 4,
    PowerDeviceMaximum = 5,
};

enum POWER_STATE_TYPE : LONG {
    SystemPowerState = 0,
    DevicePowerState = 1,
};

// Both enums have a LONG base, so either member fills the same 4 bytes. A POWER_STATE_TYPE carried
// beside it tells which member applies.
union POWER_STATE {
    SYSTEM_POWER_STATE SystemState;
    DEVICE_POWER_STATE DeviceState;
};
static_assert(sizeof(POWER_STATE) == 4);

// This equals PowerSystemMaximum. It sizes DeviceState so that indexes 0 to 6 cover every system
// state.
#define POWER_SYSTEM_MAXIMUM 7

struct DEVICE_CAPABILITIES {
    USHORT Size;
    USHORT Version;
    // The 18 flag bits plus the 14 Reserved bits fill exactly one 32-bit ULONG.
    ULONG DeviceD1 : 1;
    ULONG DeviceD2 : 1;
    ULONG LockSupported : 1;
    ULONG EjectSupported : 1;
    ULONG Removable : 1;
    ULONG DockDevice : 1;
    ULONG UniqueID : 1;
    ULONG SilentInstall : 1;
    ULONG RawDeviceOK : 1;
    ULONG SurpriseRemovalOK : 1;
    ULONG WakeFromD0 : 1;
    ULONG WakeFromD1 : 1;
    ULONG WakeFromD2 : 1;
    ULONG WakeFromD3 : 1;
    ULONG HardwareDisabled : 1;
    ULONG NonDynamic : 1;
    ULONG WarmEjectSupported : 1;
    ULONG NoDisplayInUI : 1;
    ULONG Reserved : 14;
    ULONG Address;
    ULONG UINumber;
    // The array is indexed by system state value. For example, DeviceState[PowerSystemSleeping3],
    // index 4, is the device state used in that sleep state.
    DEVICE_POWER_STATE DeviceState[POWER_SYSTEM_MAXIMUM];
    SYSTEM_POWER_STATE SystemWake;
    DEVICE_POWER_STATE DeviceWake;
    ULONG D1Latency;
    ULONG D2Latency;
    ULONG D3Latency;
};
using PDEVICE_CAPABILITIES = DEVICE_CAPABILITIES*;
