// The machine's speaker configuration as DirectSound keeps it, and the primary buffer's format.
#include <unistd.h>

#include <filesystem>

#include "dsound_fixture.h"
#include "pf/dsound_switches.h"
#include "winreg.h"

namespace dstest {
namespace {

// Builds a per-process path such as <temp>/kestrune-dsound-test-1234/restart for pid 1234.
// Anything left there from an earlier run is removed, so the machine boots with an empty registry.
// The folder itself is not created here.
std::filesystem::path FreshFolder(const char* name) {
    auto folder = std::filesystem::temp_directory_path() / ("kestrune-dsound-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(folder);
    return folder;
}

struct ConfigCase {
    DWORD config;
    bool sevenPointOne;  // the machine accepts the 7.1 configurations
    HRESULT result;
};

TEST_F(DirectSoundTest, SpeakerConfigurationsAreTakenOrRefusedByTheirValue) {
    // Each case is the value passed in, whether the machine accepts 7.1 at that moment, and the
    // expected result. The value 0, the value 99 and the value with a high bit set are not known
    // configurations. A geometry is refused when it is below the narrowest or when it is paired
    // with anything but stereo.
    const ConfigCase cases[] = {
        {DSSPEAKER_HEADPHONE, true, DS_OK},
        {DSSPEAKER_MONO, true, DS_OK},
        {DSSPEAKER_QUAD, true, DS_OK},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE), true, DS_OK},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_MAX), true, DS_OK},
        {DSSPEAKER_SURROUND, true, DS_OK},
        {DSSPEAKER_5POINT1, true, DS_OK},
        {DSSPEAKER_7POINT1, true, DS_OK},
        {DSSPEAKER_7POINT1, false, DSERR_INVALIDPARAM},
        {DSSPEAKER_7POINT1_SURROUND, false, DSERR_INVALIDPARAM},
        {99, true, DSERR_INVALIDPARAM},
        {0, true, DSERR_INVALIDPARAM},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 4), true, DSERR_INVALIDPARAM},    // below the narrowest geometry
        {DSSPEAKER_COMBINED(DSSPEAKER_QUAD, 20), true, DSERR_INVALIDPARAM},     // a geometry is for stereo only
        {0x01000004, true, DSERR_INVALIDPARAM},
    };
    IDirectSound* ds = Create(DSSCL_NORMAL);
    // QUAD is set first so that the very first case has a known configuration to compare against
    // after a refusal.
    ASSERT_EQ(ds->SetSpeakerConfig(DSSPEAKER_QUAD), DS_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.config << (c.sevenPointOne ? "" : " without 7.1"));
        // The 7.1 switch is machine-wide, so it is set before each call and affects only that
        // case's SetSpeakerConfig.
        pf::dsound::SetSevenPointOneAccepted(c.sevenPointOne);
        DWORD before = 0;
        ASSERT_EQ(ds->GetSpeakerConfig(&before), DS_OK);
        EXPECT_EQ(ds->SetSpeakerConfig(c.config), c.result);
        DWORD after = 0;
        ASSERT_EQ(ds->GetSpeakerConfig(&after), DS_OK);
        // A refused value must leave the previous configuration in place. For example, 99 after
        // DSSPEAKER_7POINT1 still reads back as DSSPEAKER_7POINT1.
        EXPECT_EQ(after, c.result == DS_OK ? c.config : before);
    }
    // The switch is restored here so that the 5.1 check and the second object below run with the
    // machine's default.
    pf::dsound::SetSevenPointOneAccepted(true);
    EXPECT_EQ(ds->GetSpeakerConfig(nullptr), DSERR_INVALIDPARAM);
    // Another program's DirectSound sees the machine's configuration.
    ASSERT_EQ(ds->SetSpeakerConfig(DSSPEAKER_5POINT1), DS_OK);
    // A second, independent DirectSound object reads the value the first one wrote, which shows
    // the configuration is stored machine-wide rather than per object.
    IDirectSound* other = Create(DSSCL_NORMAL);
    DWORD seen = 0;
    EXPECT_EQ(other->GetSpeakerConfig(&seen), DS_OK);
    EXPECT_EQ(seen, DWORD(DSSPEAKER_5POINT1));
    other->Release();
    ds->Release();
}

class SpeakerConfigRestartTest : public DirectSoundTest {
protected:
    // Gives the machine a folder of its own, so its registry outlives a restart and a new boot.
    // The edition matches the fixture's default.
    SpeakerConfigRestartTest() : DirectSoundTest(0x5A21, FreshFolder("restart")) {}
};

TEST_F(SpeakerConfigRestartTest, TheSpeakerConfigurationSurvivesARestartAndANewBoot) {
    IDirectSound* ds = Create(DSSCL_NORMAL);
    DWORD config = 0;
    ASSERT_EQ(ds->GetSpeakerConfig(&config), DS_OK);
    EXPECT_EQ(config, DWORD(DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE))) << "a fresh machine's";
    ASSERT_EQ(ds->SetSpeakerConfig(DSSPEAKER_7POINT1), DS_OK);
    ds->Release();

    // Restart keeps the machine's registry, so the written configuration must still be read back
    // afterwards.
    ASSERT_EQ(machine->Restart(), STATUS_SUCCESS);
    ds = Create(DSSCL_NORMAL);
    ASSERT_EQ(ds->GetSpeakerConfig(&config), DS_OK);
    EXPECT_EQ(config, DWORD(DSSPEAKER_7POINT1));
    ds->Release();

    // The machine stops and boots again from its folder's registry.
    machine.reset();
    // SetUp builds a new machine from the same folder_, simulating a cold boot. TearDown later
    // resets this second machine as usual.
    SetUp();
    ds = Create(DSSCL_NORMAL);
    ASSERT_EQ(ds->GetSpeakerConfig(&config), DS_OK);
    EXPECT_EQ(config, DWORD(DSSPEAKER_7POINT1));
    ds->Release();
    // Windows keeps it in the device's driver key.
    HKEY key = nullptr;
    // The value is read directly from the registry path of the single card's driver key on this
    // machine, without going through DirectSound.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\DirectSound\\Speaker Configuration",
                            0, KEY_READ, &key),
              LONG(ERROR_SUCCESS));
    DWORD value = 0, bytes = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"Speaker Configuration", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(value, DWORD(DSSPEAKER_7POINT1));
    RegCloseKey(key);
}

// Uses EXPECT rather than ASSERT because the helper returns a value. On failure it returns null
// and the caller's next call fails.
IDirectSoundBuffer* Primary(IDirectSound* ds, DWORD flags = 0) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | flags;
    IDirectSoundBuffer* primary = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    return primary;
}

TEST_F(DirectSoundTest, ThePrimaryFormatNeedsThePriorityLevelAndTakesExtensibleFormatsWhileTheMachineDoes) {
    const WAVEFORMATEXTENSIBLE extensible = MonoFormat(SPEAKER_FRONT_LEFT, 44100);
    const WAVEFORMATEXTENSIBLE pcm = MonoFormat(0, 44100, false);
    IDirectSound* ds = Create(DSSCL_NORMAL);
    IDirectSoundBuffer* primary = Primary(ds);
    // Under DSSCL_NORMAL the primary buffer can be created, but setting its format is refused.
    EXPECT_EQ(primary->SetFormat(&pcm.Format), DSERR_PRIOLEVELNEEDED);
    primary->Release();
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    primary = Primary(ds);
    EXPECT_EQ(primary->SetFormat(&extensible.Format), DS_OK);
    WAVEFORMATEXTENSIBLE read{};
    DWORD written = 0;
    ASSERT_EQ(primary->GetFormat(&read.Format, sizeof read, &written), DS_OK);
    EXPECT_EQ(written, sizeof(WAVEFORMATEXTENSIBLE));
    EXPECT_EQ(read.dwChannelMask, DWORD(SPEAKER_FRONT_LEFT));
    EXPECT_EQ(read.Format.nSamplesPerSec, 44100u);
    // A WAVEFORMATEX-sized buffer cannot hold the stored WAVEFORMATEXTENSIBLE, so GetFormat
    // refuses it rather than truncating.
    EXPECT_EQ(primary->GetFormat(&read.Format, sizeof(WAVEFORMATEX), &written), DSERR_INVALIDPARAM) << "too short";
    primary->Release();

    // A machine whose device takes only WAVEFORMATEX: the speaker test's fallback to 3D.
    pf::dsound::SetExtensibleFormatAccepted(false);
    primary = Primary(ds);
    EXPECT_EQ(primary->SetFormat(&extensible.Format), DSERR_BADFORMAT);
    primary->Release();
    // With the extensible format refused, a 3D primary still reports a format, takes plain PCM and
    // exposes a working listener.
    primary = Primary(ds, DSBCAPS_CTRL3D);
    ASSERT_EQ(primary->GetFormat(&read.Format, sizeof read, &written), DS_OK);
    EXPECT_EQ(primary->SetFormat(&pcm.Format), DS_OK);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
    EXPECT_EQ(listener->SetPosition(0, 0, 0, DS3D_IMMEDIATE), DS_OK);
    listener->Release();
    primary->Release();
    // The switches are machine state, so each one is restored before the next part of the test.
    pf::dsound::SetExtensibleFormatAccepted(true);

    // A device that takes no format at all refuses the primary's and every secondary buffer's.
    pf::dsound::SetFormatsAccepted(false);
    primary = Primary(ds);
    EXPECT_EQ(primary->SetFormat(&pcm.Format), DSERR_BADFORMAT);
    primary->Release();
    // The aggregate follows DSBUFFERDESC's field order: size, flags, bytes, reserved, format and
    // 3D algorithm.
    DSBUFFERDESC secondary{sizeof(DSBUFFERDESC), 0, 4096, 0, const_cast<WAVEFORMATEX*>(&pcm.Format), GUID_NULL};
    IDirectSoundBuffer* none = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&secondary, &none, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(none, nullptr);
    pf::dsound::SetFormatsAccepted(true);

    // The primary buffer takes no size and no format of its own at creation.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 4096, 0, nullptr, GUID_NULL};
    IDirectSoundBuffer* refused = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &refused, nullptr), DSERR_INVALIDPARAM);
    ds->Release();
}

}  // namespace
}  // namespace dstest
