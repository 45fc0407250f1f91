// Writes the speaker test sound "QVTest.wav": one second of mono 16-bit PCM at 44.1 kHz, a burst
// of soft noise (white noise through a gentle low-pass, faded in and out) followed by a pause, so
// that played in a loop it pulses once a second on the speaker under test. The noise comes from a
// fixed generator: every build writes the same file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = kRate;             // one second
constexpr std::uint32_t kBurst = kRate * 6 / 10;     // 0.6 s of sound, then silence
constexpr std::uint32_t kFade = kRate / 50;          // 20 ms in and out
constexpr double kPeak = 0.25 * 32767;               // about -12 dB

void Put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <QVTest.wav>\n", argv[0]);
        return 2;
    }
    std::vector<std::int16_t> samples(kFrames, 0);
    std::uint32_t seed = 0x5A21u;
    double low = 0;
    for (std::uint32_t i = 0; i < kBurst; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double white = double(std::int32_t(seed >> 8) - (1 << 23)) / double(1 << 23);
        low += 0.35 * (white - low);
        double gain = 1.0;
        if (i < kFade) gain = double(i + 1) / kFade;
        else if (i >= kBurst - kFade) gain = double(kBurst - i) / kFade;
        samples[i] = std::int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, 2.0 * low)) * kPeak * gain));
    }

    std::vector<unsigned char> file;
    const std::uint32_t dataBytes = kFrames * 2;
    PutTag(file, "RIFF");
    Put32(file, 4 + 8 + 16 + 8 + dataBytes);
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    Put32(file, 16);
    Put16(file, 1);         // PCM
    Put16(file, 1);         // mono
    Put32(file, kRate);
    Put32(file, kRate * 2);
    Put16(file, 2);         // block align
    Put16(file, 16);        // bits
    PutTag(file, "data");
    Put32(file, dataBytes);
    for (std::int16_t s : samples) Put16(file, std::uint16_t(s));

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return (std::fclose(out) == 0 && ok) ? 0 : 1;
}
