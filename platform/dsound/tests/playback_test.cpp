// DirectSound as a program uses it: the devices it lists, buffers created, filled and played, and
// what the card's outputs carry for them.
#include <cstring>
#include <string>
#include <vector>

#include "dsound_fixture.h"
#include "mmeapi.h"
#include "pf/dsound_devices.h"
#include "pf/dsound_switches.h"
#include "winbase.h"

namespace dstest {
namespace {

struct Listed {
    bool hasGuid;
    GUID guid;
    std::u16string description, module;
};

// Enumeration callback: a null GUID marks the entry without a device GUID, so hasGuid records that
// and the GUID field stays zeroed. The description and module are copied into the list. Answering
// TRUE asks for the next entry.
BOOL Collect(GUID* guid, LPCWSTR description, LPCWSTR module, LPVOID context) {
    auto* list = static_cast<std::vector<Listed>*>(context);
    list->push_back({guid != nullptr, guid ? *guid : GUID{}, description, module});
    return TRUE;
}

// The wide list must hold exactly two entries. The first has no GUID and the name of the primary
// driver. The second has the GUID that pf::DirectSoundDeviceGuid gives for card 0, plus the card's
// description and module.
TEST_F(DirectSoundTest, ThePrimarySoundDriverIsListedFirstThenTheCard) {
    std::vector<Listed> list;
    ASSERT_EQ(DirectSoundEnumerateW(&Collect, &list), DS_OK);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].hasGuid);
    EXPECT_EQ(list[0].description, u"Primary Sound Driver");
    EXPECT_TRUE(list[1].hasGuid);
    EXPECT_TRUE(list[1].guid == pf::DirectSoundDeviceGuid(0));
    EXPECT_NE(list[1].description.find(u"Kestrune Wave"), std::u16string::npos);
    EXPECT_EQ(list[1].module, u"QV1724ht.sys");

    // A callback that answers FALSE ends the list; the 8-bit list has the same entries.
    int calls = 0;
    // The comma operator counts the call, then returns FALSE. A count of 1 shows that the first
    // FALSE ends the enumeration.
    DirectSoundEnumerateW([](GUID*, LPCWSTR, LPCWSTR, LPVOID c) { return ++*static_cast<int*>(c), FALSE; }, &calls);
    EXPECT_EQ(calls, 1);
    std::vector<std::string> names;
    // push_back returns nothing, so the comma operator makes the lambda answer TRUE and collect
    // every narrow-string description.
    DirectSoundEnumerateA([](GUID*, LPCSTR d, LPCSTR, LPVOID c) { return static_cast<std::vector<std::string>*>(c)->push_back(d), TRUE; },
                          &names);
    EXPECT_EQ(names, (std::vector<std::string>{"Primary Sound Driver", "Kestrune Wave"}));

    // Each GUID the list gave opens the card; another does not.
    IDirectSound* ds = nullptr;
    // Opening by the listed GUID must succeed. Card index 3 gives a GUID of no present device,
    // which is refused with DSERR_NODRIVER and leaves the out pointer null.
    ASSERT_EQ(DirectSoundCreate(&list[1].guid, &ds, nullptr), DS_OK);
    ds->Release();
    const GUID other = pf::DirectSoundDeviceGuid(3);
    EXPECT_EQ(DirectSoundCreate(&other, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
}

// One row of the channel-mask table: the channel mask the buffer's format carries, the speaker
// configuration set before the buffer is made, and the single output expected to carry the signal.
struct MaskCase {
    DWORD mask;
    DWORD speakers;  // the machine's speaker configuration
    Output output;
};

TEST_F(DirectSoundTest, ABufferOnOneChannelMaskPlaysBitForBitOnThatOutputOnly) {
    // The first rows put each mask on a configuration that has that speaker. The last three rows
    // pick configurations without it, so the fold target is checked. For example, a back-left
    // buffer under stereo must come out on FrontLeft.
    const MaskCase cases[] = {
        {SPEAKER_FRONT_LEFT, DSSPEAKER_7POINT1, Output::FrontLeft},
        {SPEAKER_FRONT_RIGHT, DSSPEAKER_7POINT1, Output::FrontRight},
        {SPEAKER_FRONT_CENTER, DSSPEAKER_7POINT1, Output::Center},
        {SPEAKER_LOW_FREQUENCY, DSSPEAKER_7POINT1, Output::Lfe},
        {SPEAKER_BACK_LEFT, DSSPEAKER_7POINT1, Output::RearLeft},
        {SPEAKER_BACK_RIGHT, DSSPEAKER_7POINT1, Output::RearRight},
        {SPEAKER_FRONT_LEFT_OF_CENTER, DSSPEAKER_7POINT1, Output::BackLeft},
        {SPEAKER_FRONT_RIGHT_OF_CENTER, DSSPEAKER_7POINT1, Output::BackRight},
        {SPEAKER_SIDE_LEFT, DSSPEAKER_7POINT1_SURROUND, Output::BackLeft},
        {SPEAKER_SIDE_RIGHT, DSSPEAKER_7POINT1_SURROUND, Output::BackRight},
        // Speakers the configuration lacks fold onto one it has.
        {SPEAKER_BACK_LEFT, DSSPEAKER_STEREO, Output::FrontLeft},
        {SPEAKER_SIDE_RIGHT, DSSPEAKER_5POINT1, Output::RearRight},
        {SPEAKER_FRONT_LEFT_OF_CENTER, DSSPEAKER_QUAD, Output::FrontLeft},
    };
    IDirectSound* ds = Create();
    ASSERT_NE(ds, nullptr);
    const ULONG frames = 4800;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask << " speakers " << c.speakers);
        ASSERT_EQ(ds->SetSpeakerConfig(c.speakers), DS_OK);
        // Cleared per case so samples from the previous mask do not count toward this case's
        // outputs.
        Card().ClearPlayedSamples();
        // Software-located mono buffer of 4800 frames whose format carries only this case's mask.
        IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(c.mask), frames, DSBCAPS_LOCSOFTWARE);
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        DWORD status = 0;
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        // While it plays, the status is exactly DSBSTATUS_PLAYING, with no looping bit because
        // Play was given no flags.
        EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING));
        PlayOut();
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        EXPECT_EQ(status, 0u) << "a buffer played once stops at its end";
        // Every card output is checked. The expected one must carry all 4800 frames of the signal
        // and every other output must stay silent.
        for (Output o : kOutputOfChannel)
            if (o == c.output) ExpectSignal(o, frames);
            else ExpectSilent(o);
        buffer->Release();
    }
    ds->Release();
}

TEST_F(DirectSoundTest, AMonoBufferOfWaveFormatExPlaysOnBothFrontSpeakers) {
    // A mask of 0 with the last argument false asks for a format without a channel mask. Such a
    // mono buffer must reach both front outputs and leave the center silent.
    IDirectSound* ds = Create(DSSCL_NORMAL);
    IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(0, 48000, false), 2400);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    PlayOut();
    ExpectSignal(Output::FrontLeft, 2400);
    ExpectSignal(Output::FrontRight, 2400);
    ExpectSilent(Output::Center);
    buffer->Release();
    ds->Release();
}

TEST_F(DirectSoundTest, ALoopingBufferPlaysOnUntilStoppedAndThePositionCanBeSet) {
    IDirectSound* ds = Create();
    const ULONG frames = 960;  // 20 ms
    IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_LEFT), frames);
    // The position is in bytes. With 2-byte mono frames, byte 960 is frame 480, half-way through
    // the 960-frame buffer, and GetCurrentPosition reports it back unchanged.
    ASSERT_EQ(buffer->SetCurrentPosition(frames), DS_OK);  // bytes: the middle
    DWORD play = 0, write = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, frames);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Sleep(200);
    DWORD status = 0;
    buffer->GetStatus(&status);
    // Mid-loop the status shows both the playing and looping bits. After Stop it must drop to 0.
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    ASSERT_EQ(buffer->Stop(), DS_OK);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    PlayOut();
    // The loop began at the middle and went round many times, sample for sample.
    const auto played = Card().PlayedSamples(Output::FrontLeft);
    // The first nonzero word on FrontLeft is where the buffer's sound starts. Words are then
    // compared until the first zero word.
    auto at = std::find_if(played.begin(), played.end(), [](std::uint32_t w) { return w != 0; });
    ASSERT_NE(at, played.end());
    std::size_t n = 0;
    for (; at != played.end() && *at != 0; ++at, ++n)
        ASSERT_EQ(*at, std::uint32_t(std::uint16_t(TestSample(ULONG((frames / 2 + n) % frames)))) << 16) << "frame " << n;
    // More than 5 × 960 = 4800 matching frames means the loop went round more than five times in
    // the 200 ms it was left playing.
    EXPECT_GT(n, 5 * frames);
    buffer->Release();
    ds->Release();
}

// The Wave line's mute, set through the mixer API as a program sets it.
void MuteWaveLine(bool mute) {
    HMIXER mixer = nullptr;
    // Opens mixer device 0. Every later call addresses it through the handle, hence
    // MIXER_OBJECTF_HMIXER.
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    const auto obj = reinterpret_cast<HMIXEROBJ>(mixer);
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    // Finds the wave-output source line by its component type; its line ID selects the control
    // next.
    ASSERT_EQ(mixerGetLineInfoW(obj, &line, MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    MIXERCONTROLW control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSW controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    // Asks for the single mute control of that line. ONEBYTYPE fills the one MIXERCONTROLW
    // supplied.
    ASSERT_EQ(mixerGetLineControlsW(obj, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS_BOOLEAN value{mute ? 1 : 0};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    // One channel: a single value sets the control for all channels of the line alike.
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    ASSERT_EQ(mixerSetControlDetails(obj, &details, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    mixerClose(mixer);
}

TEST_F(DirectSoundTest, TwoBuffersPlayTogetherAndTheWaveLinesMuteSilencesThem) {
    IDirectSound* ds = Create();
    IDirectSoundBuffer* left = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_LEFT), 2400);
    IDirectSoundBuffer* right = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_RIGHT), 2400);
    ASSERT_EQ(left->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(right->Play(0, 0, 0), DS_OK);
    PlayOut();
    ExpectSignal(Output::FrontLeft, 2400);
    ExpectSignal(Output::FrontRight, 2400);

    // Mutes the Wave line, then replays only the left buffer. Clearing in between leaves only
    // post-mute samples to check.
    MuteWaveLine(true);
    Card().ClearPlayedSamples();
    ASSERT_EQ(left->Play(0, 0, 0), DS_OK);
    PlayOut();
    // With the line muted the card still receives samples for the output, but they must all be
    // silent.
    EXPECT_FALSE(Card().PlayedSamples(Output::FrontLeft).empty()) << "the mix streams on, silent";
    ExpectSilent(Output::FrontLeft);
    MuteWaveLine(false);
    right->Release();
    left->Release();
    ds->Release();
}

struct BadBuffer {
    const char* what;
    DWORD size;
    DWORD flags;
    DWORD descSize;
    WORD channels;
    HRESULT result;
};

TEST_F(DirectSoundTest, BadBuffersAreRefusedWithDirectSoundsCodes) {
    IDirectSound* ds = Create();
    // Each row alters one thing in an otherwise valid mono 48 kHz description: byte count, flags,
    // dwSize or channel count. Sizes of 0, 1 byte (below a 2-byte frame) and 2^31 are refused. A
    // dwSize of 36 is refused as well, and so is 3D control on two channels. Nine channels is a
    // format error rather than a parameter error.
    const BadBuffer cases[] = {
        {"no bytes", 0, 0, sizeof(DSBUFFERDESC), 1, DSERR_INVALIDPARAM},
        {"2^31 bytes", 0x80000000u, 0, sizeof(DSBUFFERDESC), 1, DSERR_INVALIDPARAM},
        {"below a frame", 1, 0, sizeof(DSBUFFERDESC), 1, DSERR_INVALIDPARAM},
        {"the 32-bit record size", 4800, 0, 36, 1, DSERR_INVALIDPARAM},
        {"3D in stereo", 4800, DSBCAPS_CTRL3D, sizeof(DSBUFFERDESC), 2, DSERR_INVALIDPARAM},
        {"nine channels", 4800, 0, sizeof(DSBUFFERDESC), 9, DSERR_BADFORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WAVEFORMATEXTENSIBLE format = MonoFormat(0, 48000, false);
        format.Format.nChannels = c.channels;
        // Two bytes per sample per channel. For example, nine channels give a block of 18 bytes
        // and 864000 bytes a second.
        format.Format.nBlockAlign = WORD(2 * c.channels);
        format.Format.nAvgBytesPerSec = 48000u * format.Format.nBlockAlign;
        DSBUFFERDESC desc{};
        desc.dwSize = c.descSize;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.size;
        desc.lpwfxFormat = &format.Format;
        // Pre-set to a non-null value so the check below proves a failed create writes null.
        IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), c.result);
        EXPECT_EQ(buffer, nullptr);
    }
    ds->Release();
}

struct BadLock {
    DWORD offset, bytes;
    HRESULT result;
    DWORD first, second;
};

TEST_F(DirectSoundTest, LockGivesOnlyTheBuffersOwnBytes) {
    IDirectSound* ds = Create();
    // A 200-frame buffer of 2-byte frames, so 400 bytes.
    const DWORD size = 400;
    IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_LEFT), size / 2);
    // Rows: the whole buffer; 200 bytes from 300, which wraps into 100 at the end and 100 at the
    // start; an offset at the end; a length past the end; an offset plus length that overflows 32
    // bits; a zero length. Every failure must leave both lengths 0.
    const BadLock cases[] = {
        {0, size, DS_OK, size, 0},          {300, 200, DS_OK, 100, 100},        {size, 2, DSERR_INVALIDPARAM, 0, 0},
        {0, size + 2, DSERR_INVALIDPARAM, 0, 0}, {0xFFFFFFF0u, 0x20, DSERR_INVALIDPARAM, 0, 0}, {10, 0, DSERR_INVALIDPARAM, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes);
        // Non-null pointers and lengths of 7 show that Lock overwrites its outputs, including on
        // failure.
        void *p1 = reinterpret_cast<void*>(1), *p2 = reinterpret_cast<void*>(1);
        DWORD n1 = 7, n2 = 7;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, 0), c.result);
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        if (c.result != DS_OK) {
            EXPECT_EQ(p1, nullptr);
            continue;
        }
        // The parts lie in one block of `size` bytes: the second starts it, the first ends at its end.
        if (c.second) {
            // For the wrapped 300+200 case, p1 + 100 reaches base + 400, which is p2 + size, so
            // the second part is the buffer's start.
            EXPECT_EQ(static_cast<BYTE*>(p1) + n1, static_cast<BYTE*>(p2) + size);
        }
        EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
        // One byte more than was locked, in a single part, runs past the buffer's end and must be
        // refused.
        EXPECT_EQ(buffer->Unlock(p1, n1 + 1 + n2, nullptr, 0), DSERR_INVALIDPARAM) << "an unlock past the end";
    }
    ds->Release();
    buffer->Release();
}

TEST_F(DirectSoundTest, BuffersNeedACooperativeLevelAndTheRightFlagsForTheirControls) {
    IDirectSound* ds = nullptr;
    // Made without the fixture's Create, so no cooperative level is set yet and the first
    // CreateSoundBuffer must fail.
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEXTENSIBLE format = MonoFormat(SPEAKER_FRONT_LEFT);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 4800, 0, &format.Format, GUID_NULL};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_PRIOLEVELNEEDED);
    // 5 is not an accepted cooperative level and is refused.
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 5), DSERR_INVALIDPARAM);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    // A buffer made without DSBCAPS_CTRLVOLUME has no volume control. SetFormat is refused on this
    // non-primary buffer. Without DSBCAPS_CTRL3D it offers no 3D interface.
    EXPECT_EQ(buffer->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->SetFormat(&format.Format), DSERR_INVALIDCALL);
    IDirectSound3DBuffer* b3d = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)), E_NOINTERFACE);
    buffer->Release();
    desc.dwFlags = DSBCAPS_CTRLVOLUME;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    // -10001 lies below the -10000 floor of DirectSound's volume range. -600 is inside it and
    // reads back unchanged.
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-600), DS_OK);
    LONG volume = 0;
    EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -600);
    buffer->Release();
    // A count of 0 shows that this Release dropped the last reference to the device object.
    EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(DirectSoundTest, AProgramThatTakesThePrimaryBufferLosesTheOthersBuffers) {
    IDirectSound* first = Create();
    IDirectSoundBuffer* buffer = MonoBuffer(first, MonoFormat(SPEAKER_FRONT_LEFT), 4800);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // A second device object taking DSSCL_WRITEPRIMARY takes the card. The first object's looping
    // buffer then reports only DSBSTATUS_BUFFERLOST, with its playing bits cleared.
    IDirectSound* second = Create(DSSCL_WRITEPRIMARY);
    ASSERT_NE(second, nullptr);
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_BUFFERLOST));
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Lock(0, 2, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST) << "while the other program holds the device";
    IDirectSound* third = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &third, nullptr), DS_OK);
    // While the second object holds write-primary, another one asking for it gets
    // DSERR_OTHERAPPHASPRIO.
    EXPECT_EQ(third->SetCooperativeLevel(nullptr, DSSCL_WRITEPRIMARY), DSERR_OTHERAPPHASPRIO);
    third->Release();
    second->Release();
    // Once the holder is released, Restore succeeds and the buffer plays again.
    EXPECT_EQ(buffer->Restore(), DS_OK);
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    buffer->Release();
    first->Release();
}

TEST_F(DirectSoundTest, AnInjectedLossNeedsTheGivenNumberOfRestores) {
    IDirectSound* ds = Create();
    IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_LEFT), 4800);
    // An injected loss of 2: each buffer's first two Restore calls fail and the third succeeds.
    pf::dsound::LoseBuffers(2);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DS_OK);
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // Buffers made while the loss lasts are lost from the start.
    WAVEFORMATEXTENSIBLE format = MonoFormat(SPEAKER_FRONT_LEFT);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 4800, 0, &format.Format, GUID_NULL};
    IDirectSoundBuffer* later = nullptr;
    // Creating during the loss succeeds, but the buffer starts out lost and needs its own two
    // failing restores.
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &later, nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(later->Lock(0, 2, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(later->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(later->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(later->Restore(), DS_OK);
    later->Release();
    // Ends the injection before release so that later tests' buffers are not lost.
    pf::dsound::StopLosingBuffers();
    buffer->Release();
    ds->Release();
}

TEST_F(DirectSoundTest, ACardPulledWhileABufferPlaysLosesTheBuffer) {
    IDirectSound* ds = Create();
    IDirectSoundBuffer* buffer = MonoBuffer(ds, MonoFormat(SPEAKER_FRONT_LEFT), 4800);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The sleeps let the playing buffer run before the card is pulled and let the loss be seen
    // afterwards.
    Sleep(100);
    machine->PullCard(0);
    Sleep(100);
    DWORD status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DWORD(DSBSTATUS_BUFFERLOST));
    // With no card left, Restore keeps failing. DirectSoundCreate on the default device then finds
    // no driver.
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    buffer->Release();
    ds->Release();
    IDirectSound* none = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &none, nullptr), DSERR_NODRIVER);
}

}  // namespace
}  // namespace dstest
