/*
 * Builds the fixture's machine with one card from the edition and folder given to the constructor,
 * and loads the card driver, which must report the card started. Tests then make DirectSound
 * objects with Create, fill mono test buffers with TestSample through MonoBuffer, wait with
 * PlayOut, and inspect the card's played words with ExpectSignal or ExpectSilent. SetUp must run
 * before any helper, since each one uses `machine`.
 */
#include "dsound_fixture.h"

#include <algorithm>
#include <cstring>

#include "winbase.h"

namespace dstest {

// Always 16-bit mono, so nBlockAlign is 2 and nAvgBytesPerSec is rate*2 (48000 gives 96000).
// cbSize is 22 only for the extensible tag. The extensible fields are filled either way, and a PCM
// caller passes only .Format.
WAVEFORMATEXTENSIBLE MonoFormat(DWORD mask, DWORD rate, bool extensible) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    f.Format.nChannels = 1;
    f.Format.nSamplesPerSec = rate;
    f.Format.wBitsPerSample = 16;
    f.Format.nBlockAlign = 2;
    f.Format.nAvgBytesPerSec = rate * 2;
    f.Format.cbSize = extensible ? 22 : 0;
    f.Samples.wValidBitsPerSample = 16;
    f.dwChannelMask = mask;
    f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return f;
}

DirectSoundTest::DirectSoundTest(USHORT edition, std::filesystem::path folder) : folder_(std::move(folder)), edition_(edition) {}

void DirectSoundTest::SetUp() {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition_;
    options.folder = folder_;
    machine = std::make_unique<pf::Machine>(options);
    ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_TRUE(machine->Card(0).started);
}

void DirectSoundTest::TearDown() { machine.reset(); }

IDirectSound* DirectSoundTest::Create(DWORD level) {
    IDirectSound* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    if (ds) {
        // A non-null placeholder window handle is passed so that SetCooperativeLevel is given a
        // window.
        EXPECT_EQ(ds->SetCooperativeLevel(reinterpret_cast<HWND>(1), level), DS_OK);
    }
    return ds;
}

IDirectSoundBuffer* DirectSoundTest::MonoBuffer(IDirectSound* ds, const WAVEFORMATEXTENSIBLE& format, ULONG frames, DWORD flags) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    // Each mono 16-bit frame is 2 bytes, so 100 frames make a 200-byte buffer.
    desc.dwBufferBytes = frames * 2;
    desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(&format.Format);
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    if (!buffer) return nullptr;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    EXPECT_EQ(buffer->Lock(0, frames * 2, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, frames * 2);
    // The whole buffer is locked from offset 0, so the first region is expected to cover it all
    // and only p1 is filled.
    for (ULONG f = 0; f < n1 / 2; ++f) {
        const SHORT s = TestSample(f);
        std::memcpy(static_cast<BYTE*>(p1) + 2 * f, &s, 2);
    }
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    return buffer;
}

// A fixed 800 ms wait, with no check that mixing has actually finished.
void DirectSoundTest::PlayOut() { Sleep(800); }

void DirectSoundTest::ExpectSignal(Output output, ULONG frames) {
    const auto played = Card().PlayedSamples(output);
    // Leading zero words are skipped because the signal starts after the card's latency, and
    // TestSample is never 0, so the first non-zero word is frame 0.
    const auto start = std::find_if(played.begin(), played.end(), [](std::uint32_t w) { return w != 0; });
    ASSERT_NE(start, played.end()) << "output " << int(output) << " is silent";
    ASSERT_GE(std::size_t(played.end() - start), frames) << "output " << int(output);
    for (ULONG f = 0; f < frames; ++f)
        ASSERT_EQ(start[f], std::uint32_t(std::uint16_t(TestSample(f))) << 16) << "output " << int(output) << " frame " << f;
    // Every word after the buffer's frames must be zero; otherwise the output kept playing past
    // the end of the buffer.
    const auto noise = std::find_if(start + frames, played.end(), [](std::uint32_t w) { return w != 0; });
    EXPECT_EQ(noise, played.end()) << "output " << int(output) << " plays on after the buffer";
}

void DirectSoundTest::ExpectSilent(Output output) {
    const auto played = Card().PlayedSamples(output);
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](std::uint32_t w) { return w == 0; })) << "output " << int(output);
}

}  // namespace dstest
