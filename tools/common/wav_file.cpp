/*
 * Builds a whole 32-bit mono PCM WAV image in memory and writes it in one go: the RIFF header, a
 * 16-byte fmt chunk and a data chunk with every word stored little-endian as given, so the file is
 * 44 bytes plus four per word.
 */
#include "wav_file.h"

#include <fstream>

namespace {

void PutLe(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool WriteMonoWav32(const std::filesystem::path& path, std::uint32_t sampleRate,
                    const std::vector<std::uint32_t>& words) {
    constexpr std::uint32_t kBytesPerSample = 4;
    const auto dataBytes = std::uint64_t(words.size()) * kBytesPerSample;
    // The RIFF size field holds 36 plus the data bytes, so anything larger returns false before a
    // file is opened.
    if (dataBytes > 0xFFFFFFFFull - 36) return false;  // RIFF sizes are 32-bit

    std::vector<char> file;
    file.reserve(44 + std::size_t(dataBytes));
    PutTag(file, "RIFF");
    PutLe(file, std::uint32_t(36 + dataBytes), 4);
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);  // PCM
    PutLe(file, 1, 2);  // mono
    PutLe(file, sampleRate, 4);
    PutLe(file, sampleRate * kBytesPerSample, 4);
    PutLe(file, kBytesPerSample, 2);
    PutLe(file, 32, 2);
    PutTag(file, "data");
    PutLe(file, std::uint32_t(dataBytes), 4);
    for (std::uint32_t w : words) PutLe(file, w, 4);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    // The stream state is false if the open or the write failed.
    return bool(out);
}
