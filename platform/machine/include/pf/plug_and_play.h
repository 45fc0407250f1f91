// Requests of the Plug and Play and power managers to a device stack. Each is sent to the top of the
// stack the device is in and waited for; call them in a system thread (IoManager::RunAsSystem).
#pragma once

#include "wdm.h"

namespace pf {

PDEVICE_OBJECT TopOfDeviceStack(PDEVICE_OBJECT device);

// IRP_MJ_PNP with the minor function; IRP_MN_START_DEVICE carries the resource lists.
NTSTATUS SendPnpRequest(PDEVICE_OBJECT device, UCHAR minorFunction, PCM_RESOURCE_LIST raw = nullptr,
                        PCM_RESOURCE_LIST translated = nullptr);
// IRP_MJ_POWER, IRP_MN_SET_POWER or IRP_MN_QUERY_POWER, for a device power state.
NTSTATUS SendDevicePowerRequest(PDEVICE_OBJECT device, UCHAR minorFunction, DEVICE_POWER_STATE state);

}  // namespace pf
