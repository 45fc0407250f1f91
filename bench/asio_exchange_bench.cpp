// The ASIO exchange of one block: eight outputs into the free play half and two inputs out of the
// filled record half, beside a plain copy of the same bytes. Measured twice: the copy routine the
// engine runs (wave::InterleaveRuns and DeinterleaveRuns), and the card driver's whole
// ExchangeAsioBuffers on a simulated card (virtual clock, so the DMA stands still meanwhile), which
// adds the two register reads that locate the DMA halves.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asio_engine.h"
#include "card_table.h"
#include "driver_entry.h"
#include "limit_table.h"
#include "pf/machine.h"
#include "sample_convert.h"

namespace {

CAsioEngine* g_engine = nullptr;
int g_ownerTag = 0;

PFILE_OBJECT Owner() { return reinterpret_cast<PFILE_OBJECT>(&g_ownerTag); }

// Acquires the engine for a block size with every channel on and starts it.
bool StartEngine(ULONG bs) {
    CAsioEngine& e = *g_engine;
    if (e.AcquireAsio(1, Owner()) != STATUS_SUCCESS || e.SetBlockSize(bs) != STATUS_SUCCESS) return false;
    for (ULONG k = 0; k < ICEAPI_ASIO_OUTPUTS; ++k) e.EnableOutput(k);
    for (ULONG c = 0; c < ICEAPI_ASIO_INPUTS; ++c) e.EnableInput(c);
    return e.PrepareAsio() == STATUS_SUCCESS && e.StartAsio() == STATUS_SUCCESS;
}

void StopEngine() {
    g_engine->StopAsio();
    g_engine->ReleaseAsio();
}

void Exchange(benchmark::State& state, ULONG bs) {
    if (!StartEngine(bs)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    std::vector<ULONG> block(IceApiSampleBlockBytes(bs) / 4);
    for (ULONG i = 0; i < block.size(); ++i) block[i] = i * 0x9E3779B9u;
    for (auto _ : state) {
        g_engine->ExchangeAsioBuffers(reinterpret_cast<PUCHAR>(block.data()), 16 * bs);
        benchmark::ClobberMemory();
    }
    StopEngine();
    state.SetBytesProcessed(state.iterations() * 40 * SIZE_T(bs));
}

// The engine's copies of one block with every channel on, between the client's block and two
// DMA halves of the engine's layout.
void CopyRoutine(benchmark::State& state, ULONG bs) {
    std::vector<ULONG> block(IceApiSampleBlockBytes(bs) / 4), play(16 * SIZE_T(bs)), record(4 * SIZE_T(bs));
    for (ULONG i = 0; i < record.size(); ++i) record[i] = i * 0x9E3779B9u;
    const UCHAR outputs[ICEAPI_ASIO_OUTPUTS] = {1, 1, 1, 1, 1, 1, 1, 1}, inputs[ICEAPI_ASIO_INPUTS] = {1, 1};
    for (auto _ : state) {
        const SIZE_T stride = 2 * SIZE_T(bs);  // words from one channel's run to the next
        wave::InterleaveRuns(play.data(), ICEAPI_ASIO_OUTPUTS, block.data() + 10 * stride, stride, outputs, bs);
        wave::DeinterleaveRuns(block.data() + 2 * stride, stride, record.data(), ICEAPI_ASIO_INPUTS, inputs, bs);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 40 * SIZE_T(bs));
}

// The same bytes as one contiguous copy: 8 * bs output words and 2 * bs input words.
void PlainCopy(benchmark::State& state, ULONG bs) {
    const SIZE_T bytes = 40 * SIZE_T(bs);
    std::vector<UCHAR> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

int main(int argc, char** argv) {
    pf::MachineOptions options;
    options.cards.resize(1);
    pf::Machine machine(options);
    if (!NT_SUCCESS(machine.LoadCardDriver(DriverEntry, u"QV1724ht")) || !machine.Card(0).started) {
        std::fprintf(stderr, "the card driver did not start\n");
        return 1;
    }
    LockCardTable();
    IAdapterCore* adapter = CardFromNumber(1);
    UnlockCardTable();
    g_engine = adapter ? adapter->GetAsioEngine() : nullptr;
    if (!g_engine) {
        std::fprintf(stderr, "the card has no ASIO engine\n");
        return 1;
    }
    for (ULONG bs : AsioBufferSizes) {
        if (bs == 0) continue;
        const auto copy = [bs](benchmark::State& s) { PlainCopy(s, bs); };
        const std::string size = "/8out2in/bs:" + std::to_string(bs);
        benchlimit::AddPair("ExchangeCopies" + size, [bs](benchmark::State& s) { CopyRoutine(s, bs); }, copy, 1.5);
        benchlimit::AddPair("ExchangeAsioBuffers" + size, [bs](benchmark::State& s) { Exchange(s, bs); }, copy, 0);
    }
    const int result = benchlimit::Main(
        argc, argv,
        "ASIO exchange of one block against memcpy of its bytes (target for the copies: within 1.5x; the whole "
        "exchange adds two register reads on the simulated card)");
    machine.Stop();
    return result;
}
