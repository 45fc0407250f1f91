// The driver-wide state: the control device, PortCls's device-control handler, and the table of
// started cards through which the control device finds them (card numbers count from 1).
#pragma once

#include "adapter_core.h"
#include "ice_api.h"

struct DriverGlobals {
    PDRIVER_DISPATCH SavedDeviceControl;  // PortCls's IRP_MJ_DEVICE_CONTROL handler
    PDRIVER_DISPATCH SavedPnp;            // PortCls's IRP_MJ_PNP handler
    PDEVICE_OBJECT ControlDevice;         // "\Device\QVK7Cntrl"
    IAdapterCore* Cards[ICEAPI_MAX_CARDS];  // slot k-1: card number k, null once that card left
    ULONG CardCount;                      // cards in the table now
    ULONG NumbersGiven;                   // card numbers handed out since the table was last empty
    IAdapterCore* FirstCard;              // the lowest-numbered card present; the ASIO requests use it
                                          // (changed under both locks, read under either)
    PIRP HeldRemoteWait;                  // the held ICEAPI_WAITREMOTECMD, guarded by the cancel spin lock
    KMUTEX CardTableLock;                 // held while a request finds a card, and while one leaves
    KMUTEX AsioLock;                      // held while an ASIO request uses the first card's engine
    ULONG InUse[ICEAPI_MAX_CARDS];        // card requests running on the card in each slot
    KEVENT UseEnded;                      // set when a slot's last card request ends
};

extern DriverGlobals g_Driver;

// Enters a started adapter under the next card number never given since the table was last empty;
// false when none is left. Card numbers stay with their cards while they are present: a number
// whose card left is not given again until every card has left, so that a client's stale number
// never reaches another card.
bool EnterCard(IAdapterCore* adapter);
// The table's locks and event, before the first card enters (DriverEntry).
void InitCardTable();
// Takes an adapter out of the table (its destruction calls this); the other cards keep their
// numbers, and the first card becomes the lowest-numbered card left.
void RemoveCard(IAdapterCore* adapter);

// The table lock is held while a request finds its card; a card request then marks the card in
// use (BeginCardUse) and runs without the lock. A card that leaves waits in RemoveCard until the
// requests on it have ended.
void LockCardTable();
void UnlockCardTable();
// The ASIO requests, several on every period, reach the first card's engine under a lock of their
// own that no card request takes, so that the period path never waits behind a control request
// (nor behind a thread that holds the table lock and was preempted). Order: the table lock first.
// The first card changes under both, so that its engine stays while an ASIO request holds it.
void LockAsio();
void UnlockAsio();
// The adapter of card number `number`, or null when no card has that number now. Table lock held.
IAdapterCore* CardFromNumber(ULONG number);
// Marks the card in use (table lock held) and gives its slot; EndCardUse (without the lock) ends it.
ULONG BeginCardUse(IAdapterCore* adapter);
void EndCardUse(ULONG slot);
