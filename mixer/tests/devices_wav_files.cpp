/*
 * Builds WAV files byte by byte from a WavShape, writes byte vectors to files on the test
 * machine's drive, and reads the build's own test sound from the program folder. MakeWav works in
 * three steps: it generates the sound data from Sample, builds the fmt body, and wraps both in
 * RIFF, fmt and data headers. The tags, the fmt size and the cut can each be bent to make a broken
 * file. Both size fields are computed from the full data before cutData drops bytes from the end,
 * so a cut file claims more data than it holds.
 */
#include "devices_wav_files.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "pf/machine.h"
#include "winbase.h"

namespace devtest {
namespace {

// Little-endian: the low byte is written first, and only the lowest `bytes` bytes of v are kept.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// frame * 53 % 12000 keeps the value in 500..12499, so it is never 0 and fits in int16. For
// example, frame 1 gives 553. Every channel of a frame gets the same sample.
std::int16_t Sample(std::uint32_t frame) { return std::int16_t(500 + (frame * 53) % 12000); }

std::vector<std::uint8_t> MakeWav(const WavShape& s) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t f = 0; f < s.frames; ++f)
        for (std::uint16_t c = 0; c < s.channels; ++c) {
            const std::int16_t v = Sample(f);
            // 8-bit WAV data is unsigned, centred on 128. For example, 553 / 256 = 2 gives the
            // byte 130.
            if (s.bits == 8) data.push_back(std::uint8_t(128 + v / 256));
            else Put(data, std::uint16_t(v), s.bits / 8);
        }
    std::vector<std::uint8_t> fmt;
    // The block align also sets the byte rate written below. For example, mono 16-bit gives 2, and
    // 44100 * 2 = 88200.
    const std::uint16_t align = std::uint16_t(s.channels * s.bits / 8);
    Put(fmt, s.tag, 2);
    Put(fmt, s.channels, 2);
    Put(fmt, s.rate, 4);
    Put(fmt, s.rate * align, 4);
    Put(fmt, align, 2);
    Put(fmt, s.bits, 2);
    if (s.tag != 1) {
        Put(fmt, std::uint32_t(s.extra.size()), 2);
        fmt.insert(fmt.end(), s.extra.begin(), s.extra.end());
    }
    // A PCM body is cut or padded to exactly fmtSize, so 12 makes a short one. Any other body
    // grows to fmtSize but never loses the cbSize or extra bytes.
    fmt.resize(s.tag == 1 ? s.fmtSize : std::max<std::size_t>(fmt.size(), s.fmtSize));

    std::vector<std::uint8_t> out;
    Tag(out, s.riff);
    // The RIFF size counts the form tag (4), the fmt header (8), the body, a pad byte when the
    // body is odd, the data header (8) and the full data.
    Put(out, std::uint32_t(4 + 8 + fmt.size() + (fmt.size() & 1) + 8 + data.size()), 4);
    Tag(out, s.form);
    Tag(out, "fmt ");
    Put(out, std::uint32_t(fmt.size()), 4);
    out.insert(out.end(), fmt.begin(), fmt.end());
    if (fmt.size() & 1) out.push_back(0);
    Tag(out, "data");
    Put(out, std::uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end() - std::min<std::size_t>(s.cutData, data.size()));
    return out;
}

bool WriteDriveFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // An empty vector skips WriteFile, and written stays 0, which matches the size.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

std::vector<std::uint8_t> BuiltTestSound() {
    std::ifstream in(pf::ProgramFolder() + "/QVTest.wav", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace devtest
