// WAV files for the speaker test's tests: made byte by byte (any format, broken ones too) and put
// on the machine's drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devtest {

struct WavShape {
    std::uint16_t tag = 1;  // PCM
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::uint32_t frames = 4410;
    std::vector<std::uint8_t> extra;  // format bytes after cbSize (a format other than PCM)
    std::uint32_t fmtSize = 16;        // 16 for PCM; 18 + extra otherwise
    const char* riff = "RIFF";
    const char* form = "WAVE";
    std::uint32_t cutData = 0;         // bytes of sound data left out of the file (a truncated copy)
};

// A sample that is never 0, so that a played sound is found in an output.
std::int16_t Sample(std::uint32_t frame);
std::vector<std::uint8_t> MakeWav(const WavShape& shape);
// Writes bytes to a file of the machine's drive (its folders must exist).
bool WriteDriveFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes);
// The build's own "QVTest.wav".
std::vector<std::uint8_t> BuiltTestSound();

}  // namespace devtest
