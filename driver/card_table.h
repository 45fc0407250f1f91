// The driver-wide state: the control device, PortCls's device-control handler, and the table of
// started cards through which the control device finds them (card numbers count from 1).
#pragma once

#include "adapter_core.h"
#include "ice_api.h"

struct DriverGlobals {
    PDRIVER_DISPATCH SavedDeviceControl;  // PortCls's IRP_MJ_DEVICE_CONTROL handler
    PDEVICE_OBJECT ControlDevice;         // "\Device\QVK7Cntrl"
    IAdapterCore* Cards[ICEAPI_MAX_CARDS];  // slot k-1: card number k, null once that card left
    ULONG CardCount;                      // cards in the table now
    ULONG NumbersGiven;                   // card numbers handed out since the table was last empty
    IAdapterCore* FirstCard;              // the lowest-numbered card present; the ASIO requests use it
    PIRP HeldRemoteWait;                  // the held ICEAPI_WAITREMOTECMD, guarded by the cancel spin lock
    KMUTEX CardTableLock;                 // held while a request uses a card, and while one leaves
};

extern DriverGlobals g_Driver;

// Enters a started adapter under the next card number never given since the table was last empty;
// false when none is left. Card numbers stay with their cards while they are present: a number
// whose card left is not given again until every card has left, so that a client's stale number
// never reaches another card.
bool EnterCard(IAdapterCore* adapter);
// Takes an adapter out of the table (its destruction calls this); the other cards keep their
// numbers, and the first card becomes the lowest-numbered card left.
void RemoveCard(IAdapterCore* adapter);

// Card requests hold the table lock from finding the card to their reply, so that a card that
// leaves meanwhile is never used after it went.
void LockCardTable();
void UnlockCardTable();
// The adapter of card number `number`, or null when no card has that number now. Table lock held.
IAdapterCore* CardFromNumber(ULONG number);
