// Writing a card output's captured words as a WAV file: one channel, 32-bit PCM, the words as the
// play engine moved them (audio in the upper bits), so a file holds exactly what the card played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes "RIFF/WAVE" with one fmt chunk (PCM, mono, 32 bits) and the data chunk. False when the
// file could not be written whole.
bool WriteMonoWav32(const std::filesystem::path& path, std::uint32_t sampleRate,
                    const std::vector<std::uint32_t>& words);
