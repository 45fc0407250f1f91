#include "card_table.h"

DriverGlobals g_Driver;

bool EnterCard(IAdapterCore* adapter) {
    LockCardTable();
    bool entered = g_Driver.CardCount < ICEAPI_MAX_CARDS;
    if (entered) {
        g_Driver.Cards[g_Driver.CardCount++] = adapter;
        if (!g_Driver.FirstCard) g_Driver.FirstCard = g_Driver.Cards[0];
    }
    UnlockCardTable();
    return entered;
}

void RemoveCard(IAdapterCore* adapter) {
    LockCardTable();
    for (ULONG i = 0; i < g_Driver.CardCount; ++i) {
        if (g_Driver.Cards[i] != adapter) continue;
        for (ULONG j = i + 1; j < g_Driver.CardCount; ++j) g_Driver.Cards[j - 1] = g_Driver.Cards[j];
        g_Driver.Cards[--g_Driver.CardCount] = nullptr;
        break;
    }
    if (g_Driver.FirstCard == adapter) g_Driver.FirstCard = g_Driver.CardCount ? g_Driver.Cards[0] : nullptr;
    UnlockCardTable();
}

void LockCardTable() {
    KeWaitForSingleObject(&g_Driver.CardTableLock, Executive, KernelMode, FALSE, nullptr);
}

void UnlockCardTable() { KeReleaseMutex(&g_Driver.CardTableLock, FALSE); }

IAdapterCore* CardFromNumber(ULONG number) {
    if (number == 0 || number > g_Driver.CardCount) return nullptr;
    return g_Driver.Cards[number - 1];
}
