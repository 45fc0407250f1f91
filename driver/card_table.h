// The driver-wide state: the control device, PortCls's device-control handler, and the table of
// started cards through which the control device finds them (card numbers count from 1).
#pragma once

#include "adapter_core.h"
#include "ice_api.h"

struct DriverGlobals {
    PDRIVER_DISPATCH SavedDeviceControl;  // PortCls's IRP_MJ_DEVICE_CONTROL handler
    PDEVICE_OBJECT ControlDevice;         // "\Device\QVK7Cntrl"
    IAdapterCore* Cards[ICEAPI_MAX_CARDS];
    ULONG CardCount;
    IAdapterCore* FirstCard;              // the adapter of card number 1; the ASIO requests use it
    PIRP HeldRemoteWait;                  // the held ICEAPI_WAITREMOTECMD, guarded by the cancel spin lock
    KMUTEX CardTableLock;                 // held while a request uses a card, and while one leaves
};

extern DriverGlobals g_Driver;

// Enters a started adapter as the next card number; false when the table is full.
bool EnterCard(IAdapterCore* adapter);
// Takes an adapter out of the table (its destruction calls this); later cards move down a number
// and the first card becomes the new card 1.
void RemoveCard(IAdapterCore* adapter);

// Card requests hold the table lock from finding the card to their reply, so that a card that
// leaves meanwhile is never used after it went.
void LockCardTable();
void UnlockCardTable();
// The adapter of card number `number` (1..card count), or null. Table lock held.
IAdapterCore* CardFromNumber(ULONG number);
