// The adapter driver with its own topology and wave miniports on one or more cards, for the stress
// tests of its life cycle: control-device clients (get/set requests and an ASIO host's session),
// render streams through the wave port, and the counts of operations each test reports.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "driver_fixture.h"
#include "pf/wave_pin.h"

namespace stresstest {

// Client frames of the render streams (wave_fixture.h's signal, 16-bit stereo at 48 kHz).
inline constexpr ULONG kRate = 48000;
inline constexpr ULONG kRenderPin = 2;

class StressTest : public drivertest::DriverTest {
protected:
    explicit StressTest(std::vector<USHORT> editions = {SSID_LUMO}) : DriverTest(std::move(editions)) {}
    void ChooseFactories() override;

    // A render pin on the card in `slot` with `frames` frames of the signal queued, running;
    // STATUS_SUCCESS or the pin's refusal.
    NTSTATUS Play(std::size_t slot, ULONG frames, std::unique_ptr<pf::portcls::WavePin>* pin);
    // The front outputs of the card in `slot` played the signal's first `frames` frames.
    void ExpectPlayed(std::size_t slot, ULONG frames);

    // Printed at the end of the test for the reliability table.
    void Report(const char* what, unsigned long long operations) {
        std::printf("stress: %s: %llu operations\n", what, operations);
    }
};

// An ASIO host as the ASIO driver is one: a synchronous handle that owns the engine and sends its
// requests, an overlapped one on which its buffer thread holds the period wait, and the sample
// block in the program's heap.
class AsioHost {
public:
    explicit AsioHost(ULONG blockSize);
    ~AsioHost();
    AsioHost(const AsioHost&) = delete;
    AsioHost& operator=(const AsioHost&) = delete;

    // One request; the reply word (ICEAPI_ASIO_OK or an engine error), or ~0 when it failed.
    ULONG Request(ULONG code, ULONG value = 0);
    // Acquire, block size, one input and two outputs, prepare and start; true when every reply is 0.
    bool Start();
    // Holds the period wait and waits for it up to `timeoutMs`; true when a period completed it
    // (a wait still held at the time-out is cancelled).
    bool WaitPeriod(DWORD timeoutMs = 2000);
    // Issues the period wait and returns without waiting (it stays held).
    bool HoldWait();
    bool Exchange();
    // The wait issued by HoldWait has completed (with any status).
    bool WaitEnded() const;
    // Stop and release; true when both replies are 0.
    bool Stop();
    // Closes both handles (the host's process ending); a held wait must have completed.
    void Close();
    unsigned long long Operations() const { return operations_; }

private:
    ULONG blockSize_;
    HANDLE owner_ = INVALID_HANDLE_VALUE;
    HANDLE waits_ = INVALID_HANDLE_VALUE;
    OVERLAPPED wait_{};
    bool held_ = false;
    PUCHAR block_ = nullptr;
    unsigned long long operations_ = 0;
};

}  // namespace stresstest
