// The 3D interfaces through DirectSound: the listener on a 3D primary buffer, 3D buffers placed
// around it, settings applied at once or deferred until committed, and where the card plays them.
#include <string>

#include "dsound_fixture.h"
#include "pf/dsound_switches.h"
#include "winbase.h"

namespace dstest {
namespace {

class ThreeDTest : public DirectSoundTest {
protected:
    void SetUp() override {
        DirectSoundTest::SetUp();
        ds = Create();
        // Quad speakers give the four corner outputs that the placement test expects.
        ASSERT_EQ(ds->SetSpeakerConfig(DSSPEAKER_QUAD), DS_OK);
        // A primary buffer created with DSBCAPS_CTRL3D is the source of the listener interface.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
    }
    void TearDown() override {
        if (listener) listener->Release();
        if (primary) primary->Release();
        if (ds) ds->Release();
        DirectSoundTest::TearDown();
    }
    // A mono 3D buffer of TestSample and its 3D interface.
    IDirectSoundBuffer* Buffer3D(ULONG frames, DWORD flags, IDirectSound3DBuffer** b3d) {
        // A mono format without a channel mask, created with 3D control plus any extra flags.
        IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(0, 48000, false), frames, DSBCAPS_CTRL3D | flags);
        EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(b3d)), DS_OK);
        return buffer;
    }

    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
};

TEST_F(ThreeDTest, DeferredSettingsWaitForTheCommitAndEveryCallIsRecorded) {
    IDirectSound3DBuffer* b3d = nullptr;
    IDirectSoundBuffer* buffer = Buffer3D(480, 0, &b3d);
    const std::size_t callsBefore = pf::dsound::Calls3D().size();
    // Deferred settings must not be visible through the getters until CommitDeferredSettings.
    // Until then position x reads 0 and the minimum distance reads the default.
    ASSERT_EQ(b3d->SetPosition(1, 2, 3, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(b3d->SetMinDistance(4, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(listener->SetPosition(-1, 0, 0, DS3D_DEFERRED), DS_OK);
    D3DVECTOR at{};
    D3DVALUE minimum = 0;
    ASSERT_EQ(b3d->GetPosition(&at), DS_OK);
    EXPECT_EQ(at.x, 0.0f);
    ASSERT_EQ(b3d->GetMinDistance(&minimum), DS_OK);
    EXPECT_EQ(minimum, DS3D_DEFAULTMINDISTANCE);
    ASSERT_EQ(listener->GetPosition(&at), DS_OK);
    EXPECT_EQ(at.x, 0.0f);
    // An immediate change applies now and is kept by the commit.
    ASSERT_EQ(b3d->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE), DS_OK);
    DWORD mode = 0;
    ASSERT_EQ(b3d->GetMode(&mode), DS_OK);
    EXPECT_EQ(mode, DWORD(DS3DMODE_HEADRELATIVE));

    // Committing on the listener applies the buffer's deferred position and minimum distance and
    // its own deferred position. It keeps the immediate mode.
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    ASSERT_EQ(b3d->GetPosition(&at), DS_OK);
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.z, 3.0f);
    ASSERT_EQ(b3d->GetMinDistance(&minimum), DS_OK);
    EXPECT_EQ(minimum, 4.0f);
    ASSERT_EQ(b3d->GetMode(&mode), DS_OK);
    EXPECT_EQ(mode, DWORD(DS3DMODE_HEADRELATIVE));
    ASSERT_EQ(listener->GetPosition(&at), DS_OK);
    EXPECT_EQ(at.x, -1.0f);

    // Every 3D call is recorded in call order, deferred ones included. The first recorded call
    // holds y = 2 in values[1] and the DS3D_DEFERRED apply flag.
    const auto calls = pf::dsound::Calls3D();
    const char* expected[] = {"Buffer::SetPosition", "Buffer::SetMinDistance", "Listener::SetPosition", "Buffer::SetMode",
                              "Listener::CommitDeferredSettings"};
    ASSERT_EQ(calls.size(), callsBefore + std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(calls[callsBefore + i].method, expected[i]);
    EXPECT_EQ(calls[callsBefore].values[1], 2.0f);
    EXPECT_EQ(calls[callsBefore].apply, DWORD(DS3D_DEFERRED));

    // Values a 3D buffer cannot take.
    EXPECT_EQ(b3d->SetMinDistance(0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b3d->SetMode(7, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b3d->SetPosition(0, 0, 0, 5), DSERR_INVALIDPARAM);
    DS3DBUFFER all{};
    all.dwSize = sizeof all - 1;
    EXPECT_EQ(b3d->GetAllParameters(&all), DSERR_INVALIDPARAM);
    b3d->Release();
    buffer->Release();
}

struct PlaceCase {
    D3DVECTOR position;
    Output output;
};

TEST_F(ThreeDTest, ABufferPlacedAtASpeakersDirectionPlaysOnThatSpeakerAttenuatedByItsDistance) {
    // Each position is one unit to a side and one to the front or back, at distance sqrt(2) in a
    // corner of the quad layout.
    const PlaceCase cases[] = {{{-1, 0, 1}, Output::FrontLeft},
                               {{1, 0, 1}, Output::FrontRight},
                               {{-1, 0, -1}, Output::RearLeft},
                               {{1, 0, -1}, Output::RearRight}};
    const ULONG frames = 2400;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.output));
        Card().ClearPlayedSamples();
        IDirectSound3DBuffer* b3d = nullptr;
        IDirectSoundBuffer* buffer = Buffer3D(frames, 0, &b3d);
        ASSERT_EQ(b3d->SetPosition(c.position.x, c.position.y, c.position.z, DS3D_IMMEDIATE), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        PlayOut();
        // At sqrt(2) with the minimum distance 1: the sample at 1/sqrt(2).
        const auto played = Card().PlayedSamples(c.output);
        const auto start = std::find_if(played.begin(), played.end(), [](std::uint32_t w) { return w != 0; });
        // At least 2400 words must follow the first nonzero one, enough to compare every frame.
        ASSERT_GE(std::size_t(played.end() - start), frames);
        for (ULONG f = 0; f < frames; ++f) {
            // The 16-bit sample is widened by 256 and scaled by 23170/32768, about 1/sqrt(2). The
            // shift by 8 then places it in the card word's top bits. For example, a sample of 1000
            // gives 181015 before that shift.
            const std::int32_t quieter = std::int32_t((std::int64_t(TestSample(f)) * 256 * 23170) >> 15);
            ASSERT_EQ(start[f], std::uint32_t(quieter) << 8) << "frame " << f;
        }
        for (Output o : kOutputOfChannel)
            if (o != c.output) ExpectSilent(o);
        b3d->Release();
        buffer->Release();
    }
}

TEST_F(ThreeDTest, ABufferBeyondItsMaximumDistanceWithTheMuteFlagIsSilent) {
    IDirectSound3DBuffer* b3d = nullptr;
    IDirectSoundBuffer* buffer = Buffer3D(2400, DSBCAPS_MUTE3DATMAXDISTANCE, &b3d);
    ASSERT_EQ(b3d->SetPosition(-1, 0, 1, DS3D_DEFERRED), DS_OK);
    // The position is at distance sqrt(2), beyond a maximum distance of 1. With
    // DSBCAPS_MUTE3DATMAXDISTANCE the buffer must play silent on every output once the commit
    // applies both settings.
    ASSERT_EQ(b3d->SetMaxDistance(1, DS3D_DEFERRED), DS_OK);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    PlayOut();
    for (Output o : kOutputOfChannel) ExpectSilent(o);
    // Brought inside its range it is heard.
    ASSERT_EQ(b3d->SetPosition(-0.5f, 0, 0.5f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    PlayOut();
    ExpectSignal(Output::FrontLeft, 2400);
    b3d->Release();
    buffer->Release();
}

}  // namespace
}  // namespace dstest
