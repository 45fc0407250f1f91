// DirectSound's software mixer: eight playing mono buffers, one on each speaker of the 7.1
// configuration, mixed into the card's eight channels and packed as its 24-bit stream, in the
// mixer's 20 ms blocks, for one second of audio per iteration; beside a plain copy of the same
// samples (the buffers' bytes read, the stream's bytes written). The mixer's share of one core is
// its time per second of audio: the target is under 2 % (20 ms).
#include <cstring>
#include <string>
#include <vector>

#include "limit_table.h"
#include "mixer.h"

namespace {

using namespace pf::dsound;

constexpr int kBlock = kMixRate / 50;
constexpr int kBlocksPerSecond = 50;
constexpr DWORD kSpeakers[] = {SPEAKER_FRONT_LEFT,  SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_CENTER, SPEAKER_LOW_FREQUENCY,
                               SPEAKER_BACK_LEFT,   SPEAKER_BACK_RIGHT,  SPEAKER_FRONT_LEFT_OF_CENTER,
                               SPEAKER_FRONT_RIGHT_OF_CENTER};

std::vector<BYTE> Tone(DWORD frames, int seed) {
    std::vector<BYTE> data(std::size_t(frames) * 2);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i * 37 + seed * 11);
    return data;
}

void Mix(benchmark::State& state, bool volume) {
    std::vector<std::vector<BYTE>> tones;
    std::vector<MixSource> sources(8);
    for (int b = 0; b < 8; ++b) {
        tones.push_back(Tone(kMixRate, b));
        MixSource& s = sources[b];
        s.data = tones.back().data();
        s.bytes = DWORD(tones.back().size());
        s.looping = true;
        s.placement[0] = PlaceSpeaker(kSpeakers[b], DSSPEAKER_7POINT1, 8);
        if (volume) s.volume = 20000;
    }
    std::vector<MixSource*> pointers;
    for (auto& s : sources) pointers.push_back(&s);
    std::vector<std::int32_t> mix(std::size_t(kBlock) * kMaxCardChannels);
    std::vector<BYTE> out(std::size_t(kBlock) * 8 * 3);
    std::int32_t gains[kMaxCardChannels];
    for (auto& g : gains) g = kUnity;
    for (auto _ : state) {
        for (int block = 0; block < kBlocksPerSecond; ++block) {
            std::fill(mix.begin(), mix.end(), 0);
            MixSources(pointers, mix.data(), kBlock);
            PackMix(mix.data(), kBlock, 8, gains, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMixRate * 8);
}

// The same second of audio copied: the buffers' samples read and the stream's bytes written.
void PlainCopy(benchmark::State& state) {
    std::vector<std::vector<BYTE>> tones;
    for (int b = 0; b < 8; ++b) tones.push_back(Tone(kMixRate, b));
    std::vector<BYTE> out(std::size_t(kBlock) * 8 * 3);
    for (auto _ : state) {
        for (int block = 0; block < kBlocksPerSecond; ++block) {
            for (int b = 0; b < 8; ++b) std::memcpy(out.data() + b * kBlock * 2, tones[b].data() + block * kBlock * 2, kBlock * 2);
            std::memcpy(out.data() + 8 * kBlock * 2, out.data(), kBlock * 8);  // the stream's further third
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMixRate * 8);
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::AddPair("MixEightBuffers/1s", [](benchmark::State& s) { Mix(s, false); }, PlainCopy, 0);
    benchlimit::AddPair("MixEightBuffers/1s/volume", [](benchmark::State& s) { Mix(s, true); }, PlainCopy, 0);
    return benchlimit::Main(argc, argv,
                            "DirectSound's mixing of 8 buffers into 8 channels, one second of audio per case, against a "
                            "plain copy of the same samples (target: under 20,000,000 ns, 2 % of one core)");
}
