// The wave stream's copies per sample: client samples of 16, 24 and 32 bits in frames of 2, 6 and 8
// channels into the play buffer (CopyTo), and stereo card frames out to client samples (CopyFrom,
// whose record frames are always stereo), each beside a plain copy of the card words the
// conversion writes or reads.
#include <cstring>
#include <string>
#include <vector>

#include "limit_table.h"
#include "sample_convert.h"

namespace {

constexpr ULONG kFrames = 480;  // one 10 ms period at 48 kHz, as the WaveCyclic port copies it

std::vector<UCHAR> ClientBytes(SIZE_T bytes) {
    std::vector<UCHAR> data(bytes);
    for (SIZE_T i = 0; i < bytes; ++i) data[i] = UCHAR(i * 37 + 11);
    return data;
}

// A plain copy of `words` card words: the least any conversion into or out of them must move.
void PlainCopy(benchmark::State& state, ULONG words) {
    std::vector<ULONG> from(words, 0x12345678), to(words);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), SIZE_T(words) * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * words);
}

void Play(benchmark::State& state, ULONG bytesPerSample, ULONG channels) {
    const ULONG samples = kFrames * channels;
    const auto client = ClientBytes(SIZE_T(samples) * bytesPerSample);
    std::vector<ULONG> buffer(samples);
    wave::PlayCopy copy{};
    copy.words = buffer.data();
    copy.wordCount = samples;
    copy.pairs = channels / 2;
    copy.reorder = true;
    copy.bytesPerSample = bytesPerSample;
    for (auto _ : state) {
        wave::CopyPlaySamples(copy, client.data(), ULONG(client.size()));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

void Record(benchmark::State& state, ULONG bytesPerSample) {
    const ULONG samples = kFrames * 2;
    std::vector<ULONG> words(samples);
    for (ULONG i = 0; i < samples; ++i) words[i] = i * 0x9E3779B9u;
    std::vector<UCHAR> client(SIZE_T(samples) * bytesPerSample);
    const wave::RecordCopy copy{words.data(), samples, 0, false, bytesPerSample};
    for (auto _ : state) {
        wave::CopyRecordSamples(copy, client.data(), ULONG(client.size()));
        benchmark::DoNotOptimize(client.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr double kTarget = 2.0;
    for (ULONG bits : {16u, 24u, 32u}) {
        for (ULONG channels : {2u, 6u, 8u}) {
            const std::string name = "CopyTo/" + std::to_string(bits) + "bit/" + std::to_string(channels) + "ch";
            benchlimit::AddPair(
                name, [=](benchmark::State& s) { Play(s, bits / 8, channels); },
                [=](benchmark::State& s) { PlainCopy(s, kFrames * channels); }, kTarget);
        }
        const std::string name = "CopyFrom/" + std::to_string(bits) + "bit/2ch";
        benchlimit::AddPair(
            name, [=](benchmark::State& s) { Record(s, bits / 8); },
            [=](benchmark::State& s) { PlainCopy(s, kFrames * 2); }, kTarget);
    }
    return benchlimit::Main(argc, argv,
                            "Sample conversion of one 480-frame copy against a plain copy of its card words "
                            "(target: within 2x)");
}
