// A simulated PC with simulated cards on its I/O port bus, each driven by a hardware object whose
// adapter is a stand-in: Lock/Unlock on a spin lock, a count of SetSettingsDirty calls, and an
// interrupt-sync object that runs routines under its own spin lock at device level.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "card/card.h"
#include "card_hardware.h"
#include "pf/machine.h"

namespace hwtest {

using pf::card::Bank;
using pf::card::Card;
using pf::card::Edition;

inline constexpr KIRQL kDeviceIrql = DISPATCH_LEVEL + 3;

class TestInterruptSync : public IInterruptSync {
public:
    TestInterruptSync() { KeInitializeSpinLock(&m_Lock); }
    NTSTATUS STDMETHODCALLTYPE QueryInterface(REFIID, PVOID* out) override {
        *out = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    NTSTATUS STDMETHODCALLTYPE CallSynchronizedRoutine(PINTERRUPTSYNCROUTINE routine, PVOID context) override;
    KINTERRUPT* STDMETHODCALLTYPE GetKInterrupt() override { return nullptr; }
    NTSTATUS STDMETHODCALLTYPE Connect() override { return STATUS_SUCCESS; }
    void STDMETHODCALLTYPE Disconnect() override {}
    NTSTATUS STDMETHODCALLTYPE RegisterServiceRoutine(PINTERRUPTSYNCROUTINE, PVOID, BOOLEAN) override {
        return STATUS_SUCCESS;
    }

    std::atomic<ULONG> calls{0};

private:
    KSPIN_LOCK m_Lock;
};

class TestAdapter : public IAdapterCore {
public:
    TestAdapter(USHORT controllerBase, USHORT multiTrackBase) : m_Ctrl(controllerBase), m_Mt(multiTrackBase) {
        KeInitializeSpinLock(&m_Lock);
    }
    NTSTATUS STDMETHODCALLTYPE QueryInterface(REFIID, PVOID* out) override {
        *out = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    NTSTATUS Init(IResourceList*, PDEVICE_OBJECT) override { return STATUS_SUCCESS; }
    USHORT GetMtPortBase() override { return m_Mt; }
    NTSTATUS RestoreSettings() override { return STATUS_SUCCESS; }
    NTSTATUS SaveSettings() override { return STATUS_SUCCESS; }
    NTSTATUS GetChannelConfig(PULONG, PUSHORT) override { return STATUS_SUCCESS; }
    NTSTATUS SetChannelConfig(ULONG) override { return STATUS_SUCCESS; }
    NTSTATUS ReadSetting(PCWSTR, PULONG) override { return STATUS_SUCCESS; }
    NTSTATUS WriteSetting(PCWSTR, ULONG) override { return STATUS_SUCCESS; }
    CCardHardware* GetHardware() override { return m_pHardware; }
    CAsioEngine* GetAsioEngine() override { return nullptr; }
    void Lock() override;
    void Unlock() override;
    void SetSettingsDirty() override { ++dirty; }
    void SetWaveMiniport(CWaveMiniport* miniport) override { m_pWave = miniport; }
    CWaveMiniport* GetWaveMiniport() override { return m_pWave; }
    GsifContext* GetGsifContext() override { return nullptr; }
    USHORT GetCtrlPortBase() override { return m_Ctrl; }
    IInterruptSync* GetInterruptSync() override { return &sync; }

    CCardHardware* m_pHardware = nullptr;
    TestInterruptSync sync;
    std::atomic<ULONG> dirty{0};
    std::atomic<ULONG> locks{0};

private:
    USHORT m_Ctrl, m_Mt;
    CWaveMiniport* m_pWave = nullptr;
    KSPIN_LOCK m_Lock;
    KIRQL m_LockIrql = PASSIVE_LEVEL;
};

// The record-0 DMA buffer the stand-in wave miniport reports to the rate measurement.
struct RecordDmaView {
    bool present = true;
    ULONG address = 0x10000000;
    ULONG bytes = 4096;
};
extern RecordDmaView g_RecordDmaView;
// A non-null wave miniport for the measurement's "is there one" test; never called.
CWaveMiniport* StandInWaveMiniport();

// One card on the port bus at its two bases, with its adapter and hardware object.
class CardRig {
public:
    CardRig(Edition edition, USHORT controllerBase, USHORT multiTrackBase, pf::card::CardOptions options = {});
    ~CardRig();
    CardRig(const CardRig&) = delete;
    CardRig& operator=(const CardRig&) = delete;

    // The adapter's start-up order: InitHardware, InitGpio, InitAc97Codec, InitDacCodec,
    // InitReceiver, InitControls, then the AC'97 master volume.
    void Start();
    // Every log of the card emptied, so that a test sees only what follows.
    void ClearLogs();
    // The DAC/ADC codec writes since the last ClearLogs, as (register, value) pairs.
    std::vector<std::pair<unsigned, unsigned>> CodecWrites();
    std::uint32_t Peek(Bank bank, std::uint32_t offset, unsigned width = 1) { return card.Peek(bank, offset, width); }
    void ExpectBusesWellFormed();

    Card card;
    TestAdapter adapter;
    CCardHardware* hw;

private:
    USHORT ctrlBase_, mtBase_;
};

class HardwareTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Two cards on one bus, at bases no slot of the machine's PCI bus uses.
    static constexpr USHORT kCtrlBaseA = 0xB000, kMtBaseA = 0xB400;
    static constexpr USHORT kCtrlBaseB = 0xB800, kMtBaseB = 0xBC00;

    pf::Machine machine{{}};
};

}  // namespace hwtest
