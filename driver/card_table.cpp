/*
 * Keeps the table of started cards that requests find them through. EnterCard fills slots in order
 * and restarts numbering only once the table is empty. BeginCardUse and EndCardUse count the
 * requests running on a slot, and RemoveCard waits on UseEnded until that count reaches zero.
 * FirstCard changes under both the table lock and the ASIO lock.
 */
#include "card_table.h"

DriverGlobals g_Driver;

namespace {
IAdapterCore* LowestNumberedCard() {
    for (IAdapterCore* card : g_Driver.Cards)
        if (card) return card;
    return nullptr;
}

// Table lock held.
void UpdateFirstCard() {
    IAdapterCore* first = LowestNumberedCard();
    // Unchanged first card: the ASIO lock is not taken at all.
    if (first == g_Driver.FirstCard) return;
    LockAsio();
    g_Driver.FirstCard = first;
    UnlockAsio();
}
}  // namespace

void InitCardTable() {
    KeInitializeMutex(&g_Driver.CardTableLock, 0);
    KeInitializeMutex(&g_Driver.AsioLock, 0);
    KeInitializeEvent(&g_Driver.UseEnded, SynchronizationEvent, FALSE);
}

bool EnterCard(IAdapterCore* adapter) {
    LockCardTable();
    if (g_Driver.CardCount == 0) g_Driver.NumbersGiven = 0;  // no client can hold a live number
    // Numbers are not reused while any card is present: with cards 1-3 entered and card 2 removed,
    // NumbersGiven stays 3, so the next card gets slot 3, number 4.
    bool entered = g_Driver.NumbersGiven < ICEAPI_MAX_CARDS;
    if (entered) {
        g_Driver.Cards[g_Driver.NumbersGiven++] = adapter;
        ++g_Driver.CardCount;
        if (!g_Driver.FirstCard) UpdateFirstCard();
    }
    UnlockCardTable();
    return entered;
}

void RemoveCard(IAdapterCore* adapter) {
    LockCardTable();
    for (ULONG slot = 0; slot < ICEAPI_MAX_CARDS; ++slot) {
        if (g_Driver.Cards[slot] != adapter) continue;
        g_Driver.Cards[slot] = nullptr;
        --g_Driver.CardCount;
        // No new request finds the card now; those already on it end first.
        while (g_Driver.InUse[slot]) {
            UnlockCardTable();
            KeWaitForSingleObject(&g_Driver.UseEnded, Executive, KernelMode, FALSE, nullptr);
            LockCardTable();
        }
        break;
    }
    if (g_Driver.FirstCard == adapter) UpdateFirstCard();
    UnlockCardTable();
}

void LockCardTable() {
    KeWaitForSingleObject(&g_Driver.CardTableLock, Executive, KernelMode, FALSE, nullptr);
}

void UnlockCardTable() { KeReleaseMutex(&g_Driver.CardTableLock, FALSE); }

void LockAsio() { KeWaitForSingleObject(&g_Driver.AsioLock, Executive, KernelMode, FALSE, nullptr); }

void UnlockAsio() { KeReleaseMutex(&g_Driver.AsioLock, FALSE); }

IAdapterCore* CardFromNumber(ULONG number) {
    if (number == 0 || number > ICEAPI_MAX_CARDS) return nullptr;
    return g_Driver.Cards[number - 1];
}

// Returns ICEAPI_MAX_CARDS when the adapter is absent; EndCardUse ignores that value.
ULONG BeginCardUse(IAdapterCore* adapter) {
    for (ULONG slot = 0; slot < ICEAPI_MAX_CARDS; ++slot) {
        if (g_Driver.Cards[slot] != adapter) continue;
        ++g_Driver.InUse[slot];
        return slot;
    }
    return ICEAPI_MAX_CARDS;
}

void EndCardUse(ULONG slot) {
    if (slot >= ICEAPI_MAX_CARDS) return;
    LockCardTable();
    if (--g_Driver.InUse[slot] == 0) KeSetEvent(&g_Driver.UseEnded, IO_NO_INCREMENT, FALSE);
    UnlockCardTable();
}
