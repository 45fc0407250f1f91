// Multimedia file I/O over the machine's files (RIFF chunks, buffered reads and seeks, direct
// buffer access), and the waveform devices' capabilities.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mmiscapi.h"
#include "pf/machine.h"

namespace {

// Appends v as four bytes, least significant first, which is the byte order of RIFF size fields;
// for example, 7 gives 07 00 00 00.
void Put32(std::string& s, DWORD v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}

// "RIFF" "WAVE" with a LIST chunk of odd size (and its pad byte), "fmt " and "data"; `dataClaim`
// is the data chunk's size field, `data` what the file really holds.
std::string WaveFile(const std::string& data, DWORD dataClaim) {
    // The body size goes in the RIFF size field. For 20001 data bytes it is 4 ("WAVE") + 16 (LIST
    // header, 7 bytes, pad) + 24 (fmt) + 8 (data header) + 20001 = 20053.
    std::string body = "WAVE";
    body += "LIST";
    Put32(body, 7);
    body += "INFOabc";
    // The LIST size of 7 is odd, so a pad byte follows that the size does not count. A reader that
    // skips only 7 bytes lands one byte short of "fmt ".
    body.push_back(0);  // pad
    body += "fmt ";
    Put32(body, 16);
    body += std::string("\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16);
    body += "data";
    Put32(body, dataClaim);
    body += data;
    std::string file = "RIFF";
    Put32(file, DWORD(body.size()));
    return file + body;
}

// Adding i / 251 breaks the 256-byte period of i * 7, so a copy misplaced by a multiple of 256
// still differs. For example, i = 0 gives 0, but i = 256 gives 1793 & 0xFF = 1.
std::string Pattern(std::size_t n) {
    std::string s(n, 0);
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

class MmioTest : public testing::Test {
protected:
    // Writes the bytes into the machine's drive folder and returns the matching "C:\" path. The
    // name is widened one char at a time, so only ASCII names come out right.
    std::u16string Write(const char* name, const std::string& bytes) {
        std::ofstream(machine.DriveFolder() / name, std::ios::binary) << bytes;
        return u"C:\\" + std::u16string(name, name + std::strlen(name));
    }
    // The default flags open for reading with a buffer allocated by mmio. The seek test also
    // passes MMIO_READ alone to compare the unbuffered path.
    HMMIO Open(std::u16string path, MMIOINFO* info = nullptr, DWORD flags = MMIO_ALLOCBUF | MMIO_READ) {
        return mmioOpenW(path.data(), info, flags);
    }
    pf::Machine machine{{}};
};

TEST_F(MmioTest, ChunksAreFoundInsideTheirParentAndTheDataReadsAcrossBuffers) {
    const std::string data = Pattern(20001);
    HMMIO h = Open(Write("tone.wav", WaveFile(data, DWORD(data.size()))));
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // The RIFF chunk's data starts after its 4-byte id and 4-byte size, hence offset 8.
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(riff.dwDataOffset, 8u);
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // This search succeeds only if descent skips the LIST chunk's 7 bytes plus its pad byte.
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), MMRESULT(MMSYSERR_NOERROR));  // past the padded LIST
    EXPECT_EQ(fmt.cksize, 16u);
    char format[16];
    ASSERT_EQ(mmioRead(h, format, 16), 16);
    EXPECT_EQ(std::memcmp(format + 4, "\x44\xAC\x00\x00", 4), 0);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), MMRESULT(MMSYSERR_NOERROR));
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), MMRESULT(MMSYSERR_NOERROR));
    ASSERT_EQ(chunk.cksize, data.size());

    // Through the buffer directly, as a streaming reader does.
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), MMRESULT(MMSYSERR_NOERROR));
    // An 8192-byte buffer means the 20001 data bytes cannot arrive in one fill, so the loop below
    // must cross buffer boundaries.
    EXPECT_EQ(info.cchBuffer, 8192);
    std::string read;
    while (read.size() < chunk.cksize) {
        // pchNext reaching pchEndRead means the buffer is used up. mmioAdvance refills it, and an
        // empty refill before cksize bytes counts as an early end.
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMRESULT(MMSYSERR_NOERROR));
            ASSERT_NE(info.pchNext, info.pchEndRead) << "early end at " << read.size();
        }
        read.push_back(*info.pchNext++);
    }
    // Returns the advanced pchNext, so the position mmioAscend starts from includes the bytes
    // taken directly from the buffer.
    ASSERT_EQ(mmioSetInfo(h, &info, 0), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(read, data);
    ASSERT_EQ(mmioAscend(h, &chunk, 0), MMRESULT(MMSYSERR_NOERROR));
    MMCKINFO missing{};
    missing.ckid = mmioFOURCC('c', 'u', 'e', ' ');
    // The search runs to the end of the RIFF chunk; no "cue " chunk exists in it, so the result is
    // MMIOERR_CHUNKNOTFOUND.
    EXPECT_EQ(mmioDescend(h, &missing, &riff, MMIO_FINDCHUNK), MMRESULT(MMIOERR_CHUNKNOTFOUND));
    EXPECT_EQ(mmioClose(h, 0), MMRESULT(MMSYSERR_NOERROR));
}

TEST_F(MmioTest, AShortFileEndsEarlyThroughTheBuffer) {
    const std::string data = Pattern(10000);
    // The size field claims 50000 bytes but only 10000 follow, so reading must stop at the file's
    // end, not at the claimed size.
    HMMIO h = Open(Write("short.wav", WaveFile(data, 50000)));
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, chunk{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMRESULT(MMSYSERR_NOERROR));
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), MMRESULT(MMSYSERR_NOERROR));
    MMIOINFO info{};
    mmioGetInfo(h, &info, 0);
    std::size_t got = 0;
    for (;;) {
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMRESULT(MMSYSERR_NOERROR));
            // An advance that still leaves the buffer empty marks end of file, not an error; got
            // then equals the bytes actually present.
            if (info.pchNext == info.pchEndRead) break;
        }
        ++info.pchNext;
        ++got;
    }
    EXPECT_EQ(got, data.size());
    std::vector<char> rest(16);
    // At end of file mmioRead returns 0 rather than an error value.
    EXPECT_EQ(mmioRead(h, rest.data(), 16), 0);
    mmioClose(h, 0);
}

TEST_F(MmioTest, SeeksAndReadsLandOnTheRightBytesBufferedOrNot) {
    const std::string bytes = Pattern(30000);
    const std::u16string path = Write("plain.bin", bytes);
    // Each seek starts where the previous read ended. SEEK_SET 100 and a 10-byte read leave 110,
    // so SEEK_CUR 8000 gives 8110. SEEK_END -5 gives 29995, and reading the 5 bytes left ends at
    // 30000, so SEEK_CUR -200 gives 29800.
    const struct {
        LONG offset;
        int origin;
        LONG expected;  // -1: refused
    } kSeeks[] = {{100, SEEK_SET, 100}, {8000, SEEK_CUR, 8110}, {-5, SEEK_END, 29995},
                  {-200, SEEK_CUR, 29800}, {0, SEEK_SET, 0},     {-1, SEEK_SET, -1}, {0, 7, -1}};
    for (DWORD flags : {DWORD(MMIO_ALLOCBUF | MMIO_READ), DWORD(MMIO_READ)}) {
        SCOPED_TRACE(flags);
        HMMIO h = Open(path, nullptr, flags);
        ASSERT_NE(h, nullptr);
        LONG at = 0;
        for (const auto& s : kSeeks) {
            const LONG result = mmioSeek(h, s.offset, s.origin);
            EXPECT_EQ(result, s.expected);
            // A refused seek (negative position or unknown origin 7) returns -1 and is followed by
            // no read.
            if (result < 0) continue;
            at = result;
            char got[10] = {};
            const LONG n = mmioRead(h, got, 10);
            // Near the end fewer than 10 bytes come back; at 29995 only 5 remain.
            ASSERT_EQ(n, LONG(std::min<std::size_t>(10, bytes.size() - at)));
            EXPECT_EQ(std::string(got, n), bytes.substr(at, n));
            at += n;
            EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), at);
        }
        std::vector<char> all(bytes.size() + 5);
        mmioSeek(h, 0, SEEK_SET);
        // A request for 5 bytes more than the file holds returns just the file's size.
        EXPECT_EQ(mmioRead(h, all.data(), LONG(all.size())), LONG(bytes.size()));
        EXPECT_EQ(std::string(all.data(), bytes.size()), bytes);
        MMIOINFO info{};
        if (!(flags & MMIO_ALLOCBUF)) {
            // Without a buffer there is nothing to refill, so mmioAdvance reports
            // MMIOERR_UNBUFFERED.
            EXPECT_EQ(mmioAdvance(h, &info, MMIO_READ), MMRESULT(MMIOERR_UNBUFFERED));
        }
        mmioClose(h, 0);
    }
    MMIOINFO info{};
    // A failed open returns null and leaves the reason in the caller's MMIOINFO.
    EXPECT_EQ(Open(u"C:\\nothing.wav", &info), nullptr);
    EXPECT_EQ(info.wErrorRet, UINT(MMIOERR_FILENOTFOUND));
}

TEST(WaveCapsTest, OneWaveDeviceEachWayPerCardAndTheMapper) {
    {
        // The inner scope destroys this card-less machine before the one with a card is built.
        // Without a card, neither direction has a device.
        pf::Machine none{{}};
        EXPECT_EQ(waveOutGetNumDevs(), 0u);
        EXPECT_EQ(waveInGetNumDevs(), 0u);
    }
    pf::MachineOptions options;
    options.cards.resize(1);
    pf::Machine machine{options};
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_EQ(waveOutGetNumDevs(), 1u);
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    WAVEOUTCAPSW out{};
    ASSERT_EQ(waveOutGetDevCapsW(0, &out, sizeof out), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(std::u16string(out.szPname), u"Kestrune Wave");
    // WAVE_MAPPER is answered beside the single real device, but id 1 is past the device count and
    // is refused.
    EXPECT_EQ(waveOutGetDevCapsW(WAVE_MAPPER, &out, sizeof out), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(std::u16string(out.szPname), u"Microsoft Sound Mapper");
    EXPECT_EQ(waveOutGetDevCapsW(1, &out, sizeof out), MMRESULT(MMSYSERR_BADDEVICEID));
    WAVEINCAPSW in{};
    ASSERT_EQ(waveInGetDevCapsW(0, &in, sizeof in), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(std::u16string(in.szPname), u"Kestrune Wave");
    // A short record gets only its bytes.
    unsigned char part[8];
    std::memset(part, 0xAB, sizeof part);
    // The 8-byte buffer is filled with 0xAB and size 6 is passed; bytes 6 and 7 keeping 0xAB show
    // no more than the stated size is written.
    ASSERT_EQ(waveInGetDevCapsW(0, reinterpret_cast<WAVEINCAPSW*>(part), 6), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(part[6], 0xAB);
    EXPECT_EQ(part[7], 0xAB);
}

}  // namespace
