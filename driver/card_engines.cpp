// CCardHardware: who holds each DMA engine. Wave streams, the ASIO engine and GSIF streams share
// the card's engines; each engine serves one of them at a time, and a client programs, starts,
// stops and masks only the engines it holds.
#include "card_hardware.h"

namespace {
// Runs `step` under the engine lock; claims come from requests and stream opens at PASSIVE_LEVEL,
// releases also from stream destructors.
template <typename Step>
auto UnderEngineLock(KSPIN_LOCK* lock, Step step) {
    KIRQL irql;
    KeAcquireSpinLock(lock, &irql);
    auto result = step();
    KeReleaseSpinLock(lock, irql);
    return result;
}
}  // namespace

NTSTATUS CCardHardware::ClaimEngines(ULONG Engines, PVOID Client) {
    if (!Client) return STATUS_INVALID_PARAMETER;
    return UnderEngineLock(&m_EngineLock, [&] {
        for (ULONG i = 0; i < kCardEngineCount; ++i)
            if ((Engines & (1u << i)) && m_EngineOwner[i] && m_EngineOwner[i] != Client) return STATUS_DEVICE_BUSY;
        for (ULONG i = 0; i < kCardEngineCount; ++i)
            if (Engines & (1u << i)) m_EngineOwner[i] = Client;
        return STATUS_SUCCESS;
    });
}

void CCardHardware::ReleaseEngines(ULONG Engines, PVOID Client) {
    UnderEngineLock(&m_EngineLock, [&] {
        for (ULONG i = 0; i < kCardEngineCount; ++i)
            if ((Engines & (1u << i)) && m_EngineOwner[i] == Client) m_EngineOwner[i] = nullptr;
        return 0;
    });
}

BOOLEAN CCardHardware::HoldsEngines(ULONG Engines, PVOID Client) {
    return UnderEngineLock(&m_EngineLock, [&]() -> BOOLEAN {
        for (ULONG i = 0; i < kCardEngineCount; ++i)
            if ((Engines & (1u << i)) && (!Client || m_EngineOwner[i] != Client)) return FALSE;
        return Engines != 0;
    });
}

BOOLEAN CCardHardware::EnginesTaken(ULONG Engines) {
    return UnderEngineLock(&m_EngineLock, [&]() -> BOOLEAN {
        for (ULONG i = 0; i < kCardEngineCount; ++i)
            if ((Engines & (1u << i)) && m_EngineOwner[i]) return TRUE;
        return FALSE;
    });
}
