// The cost of one simulated ASIO period on the virtual clock: the card's DMA deadline, its period
// interrupt, the driver's interrupt routine and period DPC, the completion of the client's held
// wait and the wake of the client thread, which then sends its output-ready and exchange requests
// as the ASIO driver's buffer thread does. Beside it, the floor of any such period: the three
// hand-offs between host threads that it needs (interrupt thread, DPC thread, client thread).
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "driver_entry.h"
#include "ice_api.h"
#include "limit_table.h"
#include "card/card.h"
#include "pf/machine.h"
#include "windows.h"

namespace {

ULONG Request(HANDLE device, ULONG code, ULONG value = 0) {
    ICEAPI_REQUEST request{};
    request.Value = value;
    ULONG reply = 0;
    DWORD bytes = 0;
    if (!DeviceIoControl(device, code, &request, sizeof request, &reply, sizeof reply, &bytes, nullptr))
        return 0xFFFFFFFF;
    return reply;
}

// An ASIO client of the control device: both handles, the sample block, the engine started.
struct Client {
    HANDLE sync = INVALID_HANDLE_VALUE, overlapped = INVALID_HANDLE_VALUE;
    OVERLAPPED ov{};
    PUCHAR block = nullptr;
    ULONG bs = 0, half = 1;

    bool Start(ULONG blockSize, ULONG rate) {
        bs = blockSize;
        sync = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        overlapped = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (sync == INVALID_HANDLE_VALUE || overlapped == INVALID_HANDLE_VALUE) return false;
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        block = static_cast<PUCHAR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, IceApiSampleBlockBytes(bs)));
        if (!ov.hEvent || !block) return false;
        if (Request(sync, ICEAPI_ASIO_ACQUIRE, 1) != 0 || Request(sync, ICEAPI_ASIO_SETSAMPLERATE, rate) != 0 ||
            Request(sync, ICEAPI_ASIO_SETBLOCKSIZE, bs) != 0)
            return false;
        for (ULONG k = 0; k < ICEAPI_ASIO_OUTPUTS; ++k) Request(sync, ICEAPI_ASIO_INIT_OUTPUTBUF, k);
        for (ULONG c = 0; c < ICEAPI_ASIO_INPUTS; ++c) Request(sync, ICEAPI_ASIO_INIT_INPUTBUF, c);
        if (Request(sync, ICEAPI_ASIO_PREPARE) != 0 || Request(sync, ICEAPI_ASIO_START) != 0) return false;
        Exchange();
        return true;
    }
    void Exchange() {
        DWORD bytes = 0;
        DeviceIoControl(sync, ICEAPI_ASIO_EXCHANGEBUFFERS, block, 16 * bs, nullptr, 64 * bs, &bytes, nullptr);
    }
    // One period: the held wait completes at the period interrupt; then the buffer switch's requests.
    bool Period() {
        DWORD bytes = 0;
        if (DeviceIoControl(overlapped, ICEAPI_ASIO_WAITBUFFERSWITCH, nullptr, 0, nullptr, 0, &bytes, &ov))
            return false;  // completed at once: no period
        if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(overlapped, &ov, &bytes, TRUE)) return false;
        half ^= 1;
        Request(sync, ICEAPI_ASIO_OUTPUTREADY, half);
        Exchange();
        return true;
    }
    void Stop() {
        if (sync != INVALID_HANDLE_VALUE) {
            Request(sync, ICEAPI_ASIO_STOP);
            Request(sync, ICEAPI_ASIO_RELEASE);
            CloseHandle(sync);
        }
        if (overlapped != INVALID_HANDLE_VALUE) CloseHandle(overlapped);
        if (ov.hEvent) CloseHandle(ov.hEvent);
        if (block) HeapFree(GetProcessHeap(), 0, block);
    }
};

void SimulatedPeriod(benchmark::State& state, ULONG bs, ULONG rate) {
    pf::MachineOptions options;
    options.cards.resize(1);
    pf::Machine machine(options);
    Client client;
    if (!NT_SUCCESS(machine.LoadCardDriver(DriverEntry, u"QV1724ht")) || !machine.Card(0).started) {
        state.SkipWithError("the card driver did not load");
        return;
    }
    machine.CardModel(0).Ports().SetEnabled(false);  // the port log grows with every period
    if (!client.Start(bs, rate)) {
        client.Stop();
        state.SkipWithError("the ASIO engine did not start");
        return;
    }
    const pf::Ticks start = machine.Kern().Sched().Now();
    for (auto _ : state)
        if (!client.Period()) {
            state.SkipWithError("a period did not come");
            break;
        }
    const double simulated = double(machine.Kern().Sched().Now() - start) / pf::kTicksPerSecond;
    client.Stop();
    machine.Stop();
    state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations());
}

// Three host threads passing one token round: the wakes one simulated period needs at least.
void ThreeHandOffs(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable wake[3];
    int turn = 0;
    bool stop = false;
    auto relay = [&](int me) {
        std::unique_lock lk(lock);
        while (true) {
            wake[me].wait(lk, [&] { return turn == me || stop; });
            if (stop) return;
            turn = (me + 1) % 3;
            wake[turn].notify_one();
        }
    };
    std::thread a(relay, 1), b(relay, 2);
    for (auto _ : state) {
        std::unique_lock lk(lock);
        turn = 1;
        wake[1].notify_one();
        wake[0].wait(lk, [&] { return turn == 0; });
    }
    {
        std::lock_guard lk(lock);
        stop = true;
        for (auto& w : wake) w.notify_all();
    }
    a.join();
    b.join();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    for (ULONG bs : {192u, 256u, 512u})
        benchlimit::AddPair(
            "SimulatedAsioPeriod/48kHz/bs:" + std::to_string(bs),
            [bs](benchmark::State& s) { SimulatedPeriod(s, bs, 48000); }, ThreeHandOffs, 0);
    return benchlimit::Main(argc, argv,
                            "One simulated ASIO period (virtual clock) against three host-thread hand-offs");
}
