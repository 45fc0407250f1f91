// The speaker test player on a machine with the card: each speaker's test sound on exactly that
// card output (one channel mask per buffer, or a place around the listener in 3D), the play count
// that holds DirectSound only while something plays, lost buffers, the test sound's file and its
// bad copies, a card pulled while a sound plays, and DirectSound's private device list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "devices_wav_files.h"
#include "ds_playsound.h"
#include "ds_private.h"
#include "objbase.h"
#include "pf/dsound_devices.h"
#include "pf/dsound_switches.h"
#include "pf/machine.h"
#include "winbase.h"

namespace {

using pf::card::Output;
using namespace devtest;

// The eight card outputs checked after each play: only the expected one may carry the test sound,
// and every other one must stay silent.
constexpr Output kOutputs[] = {Output::FrontLeft, Output::FrontRight, Output::Center,   Output::Lfe,
                               Output::RearLeft,  Output::RearRight,  Output::BackLeft, Output::BackRight};
const HWND kWindow = reinterpret_cast<HWND>(1);
// LoadSound is given the bare name "QVTest.wav", and a file at this path is preferred over one in
// the current folder, as the beside-the-program test shows.
constexpr const char16_t* kBeside = u"C:\\WINDOWS\\system32\\QVTest.wav";  // beside the running program

// Starts from a default WavShape, lets the lambda change one field, then builds the bytes; for
// example, setting channels to 2 gives a stereo file that is otherwise the default shape.
template <class F>
std::vector<std::uint8_t> Wav(F change) {
    WavShape shape;
    change(shape);
    return MakeWav(shape);
}

class PlaysoundTest : public testing::Test {
protected:
    // The machine is built here, before SetUp loads the card driver on it; the two-card fixture
    // passes 2, so each card gets its own default entry in options.cards.
    explicit PlaysoundTest(int cards = 1) {
        pf::MachineOptions options;
        options.cards.resize(cards);
        machine = std::make_unique<pf::Machine>(options);
    }
    void SetUp() override {
        ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        sound = BuiltTestSound();
        // The first 44 bytes are the header that SoundPeak skips, so a longer file has at least
        // one byte of sample data.
        ASSERT_GT(sound.size(), 44u) << "the build's QVTest.wav";
        ASSERT_TRUE(WriteDriveFile(kBeside, sound));
    }
    // The player is closed and the DirectSound switches are reset, so a test that refused formats
    // or lost buffers leaves the next test with the defaults.
    void TearDown() override {
        player.Close();
        pf::dsound::SetExtensibleFormatAccepted(true);
        pf::dsound::SetFormatsAccepted(true);
        pf::dsound::StopLosingBuffers();
    }
    pf::card::Card& Card() { return machine->CardModel(0); }
    // The largest sample the output carried (the card's words hold 16-bit samples in their top half).
    int Peak(Output output) {
        int peak = 0;
        // The top half holds the sample, and the int16_t cast keeps its sign: the word 0xC0000000
        // gives 0xC000, which is -16384, and its peak is 16384.
        for (std::uint32_t w : Card().PlayedSamples(output)) peak = std::max(peak, std::abs(int(std::int16_t(w >> 16))));
        return peak;
    }
    int SoundPeak() const {
        int peak = 0;
        // Reads little-endian 16-bit samples after the 44-byte header, and i + 1 < size drops a
        // lone trailing byte: the bytes 0x00 0x80 give 0x8000, which is -32768, and its peak is
        // 32768.
        for (std::size_t i = 44; i + 1 < sound.size(); i += 2)
            peak = std::max(peak, std::abs(int(std::int16_t(sound[i] | (sound[i + 1] << 8)))));
        return peak;
    }
    // Opens the device whose description holds "Kestrune Wave", sets 7.1 so that all eight speaker
    // masks have an output, and loads the test sound by its bare name.
    void Open() {
        ASSERT_EQ(player.OpenByName(kWindow, u"Kestrune Wave"), S_OK);
        ASSERT_EQ(player.SetSpeakerConfig(DSSPEAKER_7POINT1, TRUE), S_OK);
        ASSERT_EQ(player.LoadSound(u"QVTest.wav"), S_OK);
    }

    std::unique_ptr<pf::Machine> machine;
    std::vector<std::uint8_t> sound;
    CDSPlaysound player;
};

struct SpeakerCase {
    DWORD mask;
    Output output;
    // Centre, LFE and the back pair have no 3D buffer, so in 3D mode their plays are expected to
    // fail and to leave every output silent.
    bool in3D;  // has a buffer of its own in 3D mode
};
constexpr SpeakerCase kSpeakerCases[] = {
    {0x1, Output::FrontLeft, true},  {0x2, Output::FrontRight, true}, {0x10, Output::RearLeft, true},
    {0x20, Output::RearRight, true}, {0x4, Output::Center, false},    {0x8, Output::Lfe, false},
    {0x40, Output::BackLeft, false}, {0x80, Output::BackRight, false},
};

struct ModeCase {
    const char* name;
    bool extensible;  // the device takes the multichannel format (else: 3D mode)
    bool vista;
};

class SpeakerOutputTest : public PlaysoundTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(SpeakerOutputTest, EachSpeakersTestSoundPlaysOnThatCardOutputOnly) {
    const ModeCase& mode = GetParam();
    // When the device refuses the extensible format, the player falls back to 3D mode, which the
    // Is3DMode check below confirms.
    pf::dsound::SetExtensibleFormatAccepted(mode.extensible);
    Open();
    player.SetVista(mode.vista);
    const int peak = SoundPeak();
    // A quiet test sound would let a silent output pass the peak check, so the sound must reach a
    // real level first.
    ASSERT_GT(peak, 1000);
    for (const SpeakerCase& c : kSpeakerCases) {
        SCOPED_TRACE(testing::Message() << mode.name << " mask 0x" << std::hex << c.mask);
        Card().ClearPlayedSamples();
        // Extensible mode has a buffer for each speaker; 3D mode plays only the four speakers
        // marked in3D.
        const bool plays = mode.extensible || c.in3D;
        const HRESULT hr = player.Play(c.mask, TRUE);
        EXPECT_EQ(SUCCEEDED(hr), plays);
        EXPECT_EQ(player.Is3DMode(), !mode.extensible);
        EXPECT_EQ(player.PlayCount(), plays ? 1 : 0);
        EXPECT_EQ(player.IsPlaying(c.mask), plays);
        Sleep(1500);  // the loop goes round more than once
        player.Stop(c.mask, TRUE);
        EXPECT_EQ(player.PlayCount(), 0);
        EXPECT_FALSE(player.HasDirectSound());
        Sleep(800);  // played out of the card
        for (Output o : kOutputs) {
            // The played peak must equal the file's peak exactly, so the sample reaches that
            // output unscaled.
            if (plays && o == c.output) EXPECT_EQ(Peak(o), peak) << "output " << int(o);
            else EXPECT_EQ(Peak(o), 0) << "output " << int(o);
        }
    }
}

// The name generator turns each mode into a gtest-legal name, and the three names must differ.
INSTANTIATE_TEST_SUITE_P(Modes, SpeakerOutputTest,
                         testing::Values(ModeCase{"normal", true, false}, ModeCase{"normal Vista", true, true},
                                         ModeCase{"3D", false, false}),
                         [](const auto& info) { return std::string(info.param.extensible ? (info.param.vista ? "Vista" : "Normal") : "ThreeD"); });

TEST_F(PlaysoundTest, TheBuffersKeepTheirOwnPlayingStateAndDirectSoundGoesWithTheLastStop) {
    Open();
    // DirectSound is held only while the play count is above zero; opening takes it just long
    // enough to read the speaker configuration.
    EXPECT_FALSE(player.HasDirectSound()) << "opening reads the configuration and lets DirectSound go";
    EXPECT_EQ(player.ChannelCount(), 8);
    ASSERT_EQ(player.Play(0x1, TRUE), S_OK);
    ASSERT_EQ(player.Play(0x4, TRUE), S_OK);
    ASSERT_EQ(player.Play(0x4, TRUE), S_OK);  // the same button again is still one playing buffer
    EXPECT_EQ(player.PlayCount(), 2);
    EXPECT_TRUE(player.IsPlaying(0x1) && player.IsPlaying(0x4));
    player.Stop(0x4, TRUE);
    player.Stop(0x4, TRUE);  // stopping it twice lowers the count once
    player.Stop(0x2, TRUE);  // a buffer that never played does not count
    EXPECT_EQ(player.PlayCount(), 1);
    EXPECT_TRUE(player.HasDirectSound());
    player.Stop(0x1, TRUE);
    EXPECT_EQ(player.PlayCount(), 0);
    EXPECT_FALSE(player.HasDirectSound());
    // Once the count is zero, another stop finds nothing playing and returns E_FAIL.
    EXPECT_EQ(player.Stop(0x1, TRUE), E_FAIL);
    EXPECT_EQ(player.Play(0x3, TRUE), E_INVALIDARG) << "no speaker has two bits";
}

TEST_F(PlaysoundTest, ALostBufferIsRestoredAFewTimesOverThenThePlayFails) {
    Open();
    // Five losses are restored inside a single play, so the play still succeeds.
    pf::dsound::LoseBuffers(5);
    ASSERT_EQ(player.Play(0x2, TRUE), S_OK);
    EXPECT_TRUE(player.IsPlaying(0x2));
    player.Stop(0x2, TRUE);

    // This many losses go past the restore attempts, so the play fails with DSERR_BUFFERLOST, well
    // within two seconds, and DirectSound is released.
    pf::dsound::LoseBuffers(1000000);
    const DWORD start = GetTickCount();
    EXPECT_EQ(player.Play(0x2, TRUE), DSERR_BUFFERLOST);
    EXPECT_LT(GetTickCount() - start, 2000u) << "the UI thread is not held";
    EXPECT_EQ(player.PlayCount(), 0);
    EXPECT_FALSE(player.HasDirectSound());
}

TEST_F(PlaysoundTest, TheSoundBesideTheProgramComesBeforeTheOneInTheCurrentFolder) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Autostart", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Autostart"));
    ASSERT_TRUE(WriteDriveFile(u"C:\\Autostart\\QVTest.wav", Wav([](WavShape& w) { w.frames = 300; })));
    ASSERT_EQ(player.OpenByName(kWindow, nullptr), S_OK);
    ASSERT_EQ(player.LoadSound(u"QVTest.wav"), S_OK);
    ASSERT_EQ(player.Play(0x1, FALSE), S_OK);  // the built sound, one second long
    Sleep(400);
    EXPECT_TRUE(player.IsPlaying(0x1));
    player.Stop(0x1, TRUE);

    player.Close();  // it holds the file open
    ASSERT_TRUE(DeleteFileW(kBeside));
    ASSERT_EQ(player.OpenByName(kWindow, nullptr), S_OK);
    ASSERT_EQ(player.LoadSound(u"QVTest.wav"), S_OK);  // the current folder's, 300 frames
    ASSERT_EQ(player.Play(0x1, FALSE), S_OK);
    Sleep(400);
    // Played once (FALSE), the 300-frame sound has ended by the 400 ms check, while the one-second
    // built sound was still playing at the same point.
    EXPECT_FALSE(player.IsPlaying(0x1));
    player.Stop(0x1, TRUE);
    // Puts the current folder back for the tests that follow.
    SetCurrentDirectoryW(u"C:\\");
}

TEST_F(PlaysoundTest, ABadTestSoundIsRefusedAndNothingPlays) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;  // empty with missing: no file
        bool missing;
        HRESULT load;
    } cases[] = {
        {"missing", {}, true, E_FAIL},
        {"empty", {}, false, E_FAIL},
        {"stereo", Wav([](WavShape& w) { w.channels = 2; }), false, DSERR_BADFORMAT},
        {"8-bit", Wav([](WavShape& w) { w.bits = 8; }), false, DSERR_BADFORMAT},
        {"192 kHz", Wav([](WavShape& w) { w.rate = 192000; }), false, DSERR_BADFORMAT},
        {"truncated", Wav([](WavShape& w) { w.cutData = 100; }), false, E_FAIL},
        {"no sound data", Wav([](WavShape& w) { w.frames = 0; }), false, DSERR_BADFORMAT},
        {"not RIFF", Wav([](WavShape& w) { w.riff = "RIFX"; }), false, E_FAIL},
        {"not WAVE", Wav([](WavShape& w) { w.form = "AVI "; }), false, E_FAIL},
        {"short fmt", Wav([](WavShape& w) { w.fmtSize = 14; }), false, E_FAIL},
        {"not PCM", Wav([](WavShape& w) { w.tag = 3, w.extra = {1, 2}; }), false, DSERR_BADFORMAT},
    };
    // One open serves every case, because each case deletes and rewrites the file so no earlier
    // case's bytes remain.
    ASSERT_EQ(player.OpenByName(kWindow, nullptr), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(kBeside);
        if (!c.missing) {
            ASSERT_TRUE(WriteDriveFile(kBeside, c.bytes));
        }
        EXPECT_EQ(player.LoadSound(u"QVTest.wav"), c.load);
        // After any failed load there is no sound, so Play answers E_FAIL and DirectSound is never
        // taken.
        EXPECT_FALSE(player.HasSound());
        EXPECT_EQ(player.Play(0x1, TRUE), E_FAIL);
        EXPECT_EQ(player.PlayCount(), 0);
        EXPECT_FALSE(player.HasDirectSound());
    }
}

TEST_F(PlaysoundTest, ADeviceThatRefusesEveryFormatPlaysNothingAndIsLetGo) {
    Open();
    pf::dsound::SetFormatsAccepted(false);
    // The masks 0x1 and 0x4 are one speaker that has a 3D buffer and one that does not; both fail
    // the same way while formats are refused.
    for (DWORD mask : {0x1u, 0x4u}) {
        EXPECT_EQ(player.Play(mask, TRUE), DSERR_BADFORMAT);
        EXPECT_EQ(player.PlayCount(), 0);
        EXPECT_FALSE(player.HasDirectSound());
        EXPECT_FALSE(player.IsPlaying(mask));
    }
    pf::dsound::SetFormatsAccepted(true);
    // Once formats are accepted again, the same player plays, so a refused format leaves it
    // usable.
    EXPECT_EQ(player.Play(0x1, TRUE), S_OK);
}

TEST_F(PlaysoundTest, TheCardPulledWhileATestSoundPlaysEndsInAFailureNotACrash) {
    Open();
    ASSERT_EQ(player.Play(0x1, TRUE), S_OK);
    Sleep(200);
    // The card disappears while the buffer is still looping; the stop and the later calls must end
    // in failures, not a crash.
    machine->PullCard(0);
    Sleep(200);
    player.Stop(0x1, TRUE);
    EXPECT_EQ(player.PlayCount(), 0);
    EXPECT_FALSE(player.HasDirectSound());
    EXPECT_TRUE(FAILED(player.Play(0x1, TRUE)));
    EXPECT_EQ(player.PlayCount(), 0);
    EXPECT_FALSE(player.HasDirectSound());
    DWORD config = 0;
    EXPECT_TRUE(FAILED(player.SetSpeakerConfig(DSSPEAKER_5POINT1, TRUE)));
    // A read that is not live returns the kept 7.1 value even though the set on the pulled card
    // failed.
    EXPECT_EQ(player.GetSpeakerConfig(&config, FALSE), S_OK);
    EXPECT_EQ(config, DWORD(DSSPEAKER_7POINT1));
}

TEST_F(PlaysoundTest, TheSpeakerConfigurationIsKeptAndReadLiveOnlyWhileDirectSoundIsHeld) {
    Open();
    DWORD config = 0;
    // A live read needs DirectSound held, and opening has let it go, so the read fails with
    // E_FAIL.
    EXPECT_EQ(player.GetSpeakerConfig(&config, TRUE), E_FAIL);
    ASSERT_EQ(player.SetSpeakerConfig(DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE), FALSE), S_OK);
    EXPECT_TRUE(player.HasDirectSound());
    EXPECT_EQ(player.GetSpeakerConfig(&config, TRUE), S_OK);
    // DSSPEAKER_COMBINED puts the geometry in the high word: STEREO (4) with GEOMETRY_WIDE (20,
    // which is 0x14) gives 0x140004.
    EXPECT_EQ(config, 0x140004u);
    // DirectSound held without buffers makes them for a play, and lets go after its stop.
    ASSERT_EQ(player.Play(0x2, TRUE), S_OK);
    EXPECT_EQ(player.PlayCount(), 1);
    player.Stop(0x2, TRUE);
    EXPECT_FALSE(player.HasDirectSound());
    pf::dsound::SetSevenPointOneAccepted(false);
    // The device refuses 7.1, so the set fails, DirectSound is not kept, and the stored
    // wide-stereo value stays.
    EXPECT_TRUE(FAILED(player.SetSpeakerConfig(DSSPEAKER_7POINT1, TRUE)));
    pf::dsound::SetSevenPointOneAccepted(true);
    EXPECT_FALSE(player.HasDirectSound());
    EXPECT_EQ(player.GetSpeakerConfig(&config, FALSE), S_OK);
    EXPECT_EQ(config, 0x140004u);
    // A new player reads the configuration the machine keeps.
    CDSPlaysound other;
    // A null GUID opens the default device and reads the configuration the machine keeps, not the
    // first player's copy.
    ASSERT_EQ(other.OpenByGuid(kWindow, nullptr), S_OK);
    EXPECT_EQ(other.GetSpeakerConfig(&config, FALSE), S_OK);
    EXPECT_EQ(config, 0x140004u);
}

TEST_F(PlaysoundTest, ComIsCountedOnceAndAnApartmentOfTheOtherKindIsNotCounted) {
    const std::size_t unbalanced = pf::ComUnbalancedUninitializeCount();
    {
        CDSPlaysound a;
        // Two opens on one player initialise COM for the thread only once; the destructor's single
        // uninitialise brings the apartment back to None.
        ASSERT_EQ(a.OpenByName(kWindow, nullptr), S_OK);
        ASSERT_EQ(a.OpenByGuid(kWindow, nullptr), S_OK);
        EXPECT_EQ(pf::ComThreadApartment(), pf::ComApartment::SingleThreaded);
    }
    EXPECT_EQ(pf::ComThreadApartment(), pf::ComApartment::None);
    // With the thread already multithreaded, the player's single-threaded initialisation fails
    // with RPC_E_CHANGED_MODE and is not counted, so the player must not uninitialise it.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
        CDSPlaysound b;
        EXPECT_EQ(b.OpenByGuid(kWindow, nullptr), S_OK);
    }
    EXPECT_EQ(pf::ComThreadApartment(), pf::ComApartment::MultiThreaded);
    CoUninitialize();
    EXPECT_EQ(pf::ComUnbalancedUninitializeCount(), unbalanced);
}

class TwoCardsPlaysoundTest : public PlaysoundTest {
protected:
    TwoCardsPlaysoundTest() : PlaysoundTest(2) {}
};

TEST_F(TwoCardsPlaysoundTest, TheLastDeviceWhoseDescriptionHoldsTheNameIsOpened) {
    ASSERT_EQ(player.OpenByName(kWindow, u"Kestrune Wave"), S_OK);
    // The list has three entries: the primary sound driver, which has a null GUID, and the two
    // cards, which both match, so the later one, card 1, is opened.
    EXPECT_EQ(player.DeviceCount(), 3);
    EXPECT_TRUE(player.Device(0)->guidDevice == GUID{}) << "the primary sound driver";
    EXPECT_TRUE(player.DeviceGuid() == pf::DirectSoundDeviceGuid(1));
    ASSERT_EQ(player.OpenByName(kWindow, u"kestrune wave"), S_OK) << "the match is case-sensitive";
    // With no match, the player opens the primary sound driver, whose GUID is null.
    EXPECT_TRUE(player.DeviceGuid() == GUID{});
    const GUID first = pf::DirectSoundDeviceGuid(0);
    ASSERT_EQ(player.OpenByGuid(kWindow, &first), S_OK);
    EXPECT_TRUE(player.DeviceGuid() == pf::DirectSoundDeviceGuid(0));
    const GUID none = pf::DirectSoundDeviceGuid(5);
    // No device exists in slot 5, so opening by that GUID fails with DSERR_NODRIVER.
    EXPECT_EQ(player.OpenByGuid(kWindow, &none), DSERR_NODRIVER);
}

TEST_F(PlaysoundTest, ThePrivateListHoldsTheRenderingWdmDevicesOnlyAndLetsGoOfItsObjectsFirst) {
    // The extra VXD device and the capture device are added to be left out; only the WDM render
    // device called Other should join the card in the list.
    pf::dsound::AddExtraDevice({DIRECTSOUNDDEVICE_TYPE_VXD, DIRECTSOUNDDEVICE_DATAFLOW_RENDER, {}, u"Old", u"old.vxd", u""});
    pf::dsound::AddExtraDevice({DIRECTSOUNDDEVICE_TYPE_WDM, DIRECTSOUNDDEVICE_DATAFLOW_CAPTURE, {}, u"Rec", u"rec.sys", u""});
    const GUID other{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    pf::dsound::AddExtraDevice({DIRECTSOUNDDEVICE_TYPE_WDM, DIRECTSOUNDDEVICE_DATAFLOW_RENDER, other, u"Other", u"o.sys", u"\\\\?\\x"});
    DSPPrivate dsp;
    DSPDevs devs;
    EXPECT_FALSE(dsp.Enumerate(&devs)) << "nothing loaded";
    ASSERT_TRUE(dsp.Load());
    // The first Enumerate only counts devices; after Allocate, the second one fills the entries;
    // Free comes last, and the checks show every private object was released before the library
    // went.
    ASSERT_TRUE(dsp.Enumerate(&devs));
    EXPECT_EQ(devs.Counted(), 2);
    ASSERT_TRUE(devs.Allocate());
    ASSERT_TRUE(dsp.Enumerate(&devs));
    dsp.Free();
    EXPECT_EQ(pf::dsound::PrivateObjectCount(), 0u);
    EXPECT_EQ(pf::dsound::FreedWhilePrivateObjectsAlive(), 0u);
    ASSERT_EQ(devs.Count(), 2);
    const DSPDevice& card = devs.Device(0);
    EXPECT_EQ(card.type, u"WDM");
    EXPECT_EQ(card.dataFlow, u"RENDER");
    EXPECT_EQ(card.guidText, u"{5A1724D0-D5B1-4C3A-8E51-000000000000}");
    EXPECT_NE(card.description.find(u"Kestrune Wave"), std::u16string::npos);
    std::u16string upper = card.interfacePath;
    for (auto& ch : upper) ch = char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch);
    // The path is upper-cased so that the subsystem check does not depend on the case the path is
    // written in.
    EXPECT_NE(upper.find(u"SUBSYS_5A211D6E"), std::u16string::npos) << std::string(upper.begin(), upper.end());
    EXPECT_EQ(devs.Device(1).guidText, u"{12345678-9ABC-DEF0-0102-030405060708}");
    EXPECT_EQ(devs.Device(1).waveDeviceId.substr(0, 2), u"0x");
    // A wave device id is "0x" followed by eight hex digits, which makes 10 characters.
    EXPECT_EQ(devs.Device(1).waveDeviceId.size(), 10u);
    // A second load frees the first.
    ASSERT_TRUE(dsp.Load());
    // A second Load frees the library from the first, so no private objects outlive a free.
    ASSERT_TRUE(dsp.Load());
    dsp.Free();
    EXPECT_EQ(pf::dsound::FreedWhilePrivateObjectsAlive(), 0u);
}

}  // namespace
