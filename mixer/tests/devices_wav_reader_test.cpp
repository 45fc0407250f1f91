// The WAV reader on files of the machine's drive: the format record as the file gives it (a
// format other than PCM with its extra bytes), the sound data read in pieces across the I/O
// buffer and again after a rewind, and the files it refuses.
#include <gtest/gtest.h>

#include "devices_wav_files.h"
#include "pf/machine.h"
#include "wav_reader.h"

namespace {

using namespace devtest;

// Each test gets an empty machine, whose drive holds the files the test writes.
class WavReaderTest : public testing::Test {
protected:
    pf::Machine machine{pf::MachineOptions{}};
};

TEST_F(WavReaderTest, ReadsTheFormatAndTheDataInPiecesAcrossTheBufferAndAfterARewind) {
    WavShape shape;
    shape.frames = 10000;  // 20000 bytes: more than two I/O buffers
    ASSERT_TRUE(WriteDriveFile(u"C:\\long.wav", MakeWav(shape)));
    CWavReader reader;
    ASSERT_EQ(reader.Open(u"C:\\long.wav"), S_OK);
    const WAVEFORMATEX& f = *reader.Format();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_EQ(reader.DataSize(), 20000u);
    // The second round reads after Rewind, so Rewind must restore all 20000 bytes and the same
    // samples.
    for (int round = 0; round < 2; ++round) {
        std::vector<BYTE> data;
        // An odd size that divides neither the file nor the buffer: 20000 = 6 * 3001 + 1994. The
        // reads end with a short piece and then a zero-length read, which ends the loop.
        BYTE piece[3001];
        UINT read = 0;
        do {
            ASSERT_EQ(reader.Read(sizeof piece, piece, &read), S_OK);
            data.insert(data.end(), piece, piece + read);
        } while (read > 0);
        ASSERT_EQ(data.size(), 20000u);
        EXPECT_EQ(reader.BytesLeft(), 0u);
        for (std::uint32_t frame = 0; frame < shape.frames; ++frame)
            ASSERT_EQ(std::int16_t(data[2 * frame] | (data[2 * frame + 1] << 8)), Sample(frame)) << frame;
        ASSERT_EQ(reader.Rewind(), S_OK);
        EXPECT_EQ(reader.BytesLeft(), 20000u);
    }
}

TEST_F(WavReaderTest, AFormatOtherThanPcmKeepsItsExtraBytes) {
    WavShape shape;
    shape.tag = 0xFFFE;
    // MakeWav writes cbSize 8 in front of these bytes.
    shape.extra = {22, 0, 3, 0, 0, 0, 0xAB, 0xCD};
    ASSERT_TRUE(WriteDriveFile(u"C:\\extra.wav", MakeWav(shape)));
    CWavReader reader;
    ASSERT_EQ(reader.Open(u"C:\\extra.wav"), S_OK);
    ASSERT_EQ(reader.Format()->cbSize, 8);
    // The extra bytes follow the WAVEFORMATEX fields directly in the reader's format block.
    const BYTE* extra = reinterpret_cast<const BYTE*>(reader.Format()) + sizeof(WAVEFORMATEX);
    EXPECT_EQ(std::vector<BYTE>(extra, extra + 8), shape.extra);
    // With the defaults of 4410 mono 16-bit frames, this is 8820 bytes.
    EXPECT_EQ(reader.DataSize(), shape.frames * 2);
}

TEST_F(WavReaderTest, RefusesWhatIsNotAWholeWavFile) {
    struct Case {
        const char* what;
        void (*change)(WavShape&);
    } cases[] = {
        {"RIFF of another form", [](WavShape& s) { s.form = "AVI "; }},
        {"not RIFF", [](WavShape& s) { s.riff = "LIST"; }},
        {"fmt shorter than 16 bytes", [](WavShape& s) { s.fmtSize = 12; }},
        {"data cut short", [](WavShape& s) { s.cutData = 1; }},
    };
    // Each case bends one field of a default shape. The same file is rewritten for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WavShape shape;
        c.change(shape);
        ASSERT_TRUE(WriteDriveFile(u"C:\\bad.wav", MakeWav(shape)));
        CWavReader reader;
        EXPECT_EQ(reader.Open(u"C:\\bad.wav"), E_FAIL);
        EXPECT_EQ(reader.Format(), nullptr);
        // Preset to a nonzero value, so the failing Read is seen to reset it to 0.
        UINT read = 7;
        BYTE b = 0;
        EXPECT_EQ(reader.Read(1, &b, &read), E_FAIL);
        EXPECT_EQ(read, 0u);
    }
    CWavReader reader;
    // A file that does not exist fails the same way.
    EXPECT_EQ(reader.Open(u"C:\\missing.wav"), E_FAIL);
}

}  // namespace
