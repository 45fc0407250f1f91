// The 3D audio filter on the card's stack: where the setup puts it, when it sits on the card, the
// mixer device it gives (its two lines after SW Synth), and its speaker-setup property set answered
// ahead of the card's driver, kept across a restart, with bad requests refused as Windows does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ksmedia.h"
#include "mmeapi.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/speaker_filter.h"
#include "setupapi.h"
#include "windows.h"
#include "winver.h"

namespace {

using pf::WindowsVersion;

// Shorthands for the control types listed in the expected lines below.
constexpr DWORD kVolume = MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr DWORD kMute = MIXERCONTROL_CONTROLTYPE_MUTE;

// The only row given to pf::Install. The first test expects the file on the drive only on 32-bit
// Windows.
const pf::InstalledFile kFilterRow[] = {{"libQV1724SA.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS", {}, u"QV1724SA"}};

// Writes the switch where SwitchOn reads it, in the Settings subkey of the card's driver key. It
// must run before the card driver loads, because AddDevice reads it only once.
void StoreSwitch(DWORD on) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\Settings", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"SensauraEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A machine with exactly one card of the given edition.
pf::MachineOptions OneCard(USHORT edition, WindowsVersion windows) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition;
    options.windows = windows;
    return options;
}

// A machine with the filter installed as the setup does, the switch as given, and the card started.
struct FilterMachine {
    // The order matters: install, store the switch, then load the card driver, because the filter
    // decides at AddDevice whether to attach.
    FilterMachine(USHORT edition, WindowsVersion windows, DWORD sensaura) : machine(OneCard(edition, windows)) {
        installed = pf::Install(machine, kFilterRow);
        StoreSwitch(sensaura);
        status = machine.LoadCardDriver("QV1724ht", u"QV1724ht");
    }
    pf::Machine machine;
    std::size_t installed = 0;
    // Starts as a failure, so a test sees failure if loading never ran.
    NTSTATUS status = STATUS_UNSUCCESSFUL;
};

// The card's wave filter as programs find it among the audio interfaces.
std::u16string WavePath() {
    // Walks the present audio interfaces and keeps the first path longer than five characters that
    // ends in "\Wave", with case counting here. An empty result means none matched.
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    std::u16string found;
    for (DWORD i = 0; set != INVALID_HANDLE_VALUE && found.empty(); ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_AUDIO, i, &data)) break;
        // 128 ULONGLONGs give an 8-aligned buffer of 1024 bytes. An interface whose detail does
        // not fit is skipped by the continue below.
        std::vector<ULONGLONG> block(128);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, DWORD(block.size() * 8), nullptr, nullptr)) continue;
        const std::u16string path = detail->DevicePath;
        if (path.size() > 5 && path.substr(path.size() - 5) == u"\\Wave") found = path;
    }
    if (set != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set);
    return found;
}

// One speaker-setup request on a handle, as the mixer panel sends it: the 24-byte KSPROPERTY in,
// the value buffer out (for a set too). The value buffer sits in the program's heap between guard
// bytes, so a write past it shows.
struct Answer {
    DWORD error;
    DWORD returned;
    LONG value;
    // False if any of the 8 bytes before or after the value buffer lost its 0xA5 fill.
    bool guardsKept;
};

// propertyLength below 24 cuts the KSPROPERTY short, and a valueLength of 0 passes a null output
// buffer. The set's value also travels in the output buffer.
Answer Send(HANDLE h, ULONG id, ULONG flags, LONG value, ULONG valueLength, ULONG propertyLength = sizeof(KSPROPERTY)) {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_SpeakerSetup;
    property.Id = id;
    property.Flags = flags;
    auto* in = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), 0, sizeof property));
    std::memcpy(in, &property, sizeof property);
    // The value sits at block+8, with 8 guard bytes on each side, 16 in total.
    auto* block = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), 0, valueLength + 16));
    std::memset(block, 0xA5, valueLength + 16);
    // Only as much of the value as fits is copied, so a 3-byte set sends 3 of its 4 bytes.
    std::memcpy(block + 8, &value, std::min<ULONG>(valueLength, sizeof value));
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, IOCTL_KS_PROPERTY, in, propertyLength, valueLength ? block + 8 : nullptr, valueLength,
                                    &returned, nullptr);
    Answer a{ok ? DWORD(ERROR_SUCCESS) : GetLastError(), returned, 0, true};
    // Reads back at most four bytes: for a get the answer, otherwise whatever is left in the
    // buffer.
    std::memcpy(&a.value, block + 8, std::min<ULONG>(valueLength, sizeof a.value));
    for (ULONG i = 0; i < 8; ++i) a.guardsKept = a.guardsKept && block[i] == 0xA5 && block[valueLength + 8 + i] == 0xA5;
    HeapFree(GetProcessHeap(), 0, block);
    HeapFree(GetProcessHeap(), 0, in);
    return a;
}

// An empty path is recorded as a failure but still tried, so the caller's check against
// INVALID_HANDLE_VALUE stops the test.
HANDLE OpenWave() {
    const std::u16string path = WavePath();
    EXPECT_FALSE(path.empty());
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

bool FileOnDrive(const char16_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

TEST(SpeakerFilterTest, SitsOnTheCardOnlyOn32BitWindowsAndOnlyWithTheSwitchOnAtStart) {
    struct Case {
        WindowsVersion windows;
        DWORD sensaura;
        bool installed;
        bool attached;
    } cases[] = {
        {WindowsVersion::Xp, 1, true, true},     {WindowsVersion::Xp, 0, true, false},
        {WindowsVersion::Vista, 1, true, true},  {WindowsVersion::Xp64, 1, false, false},
        {WindowsVersion::Vista64, 1, false, false},
    };
    // Each case builds a fresh machine, so neither the switch nor the filter's globals, which
    // DriverEntry resets, carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "windows " << int(c.windows) << " switch " << c.sensaura);
        FilterMachine pc(0x5A21, c.windows, c.sensaura);
        ASSERT_EQ(pc.status, STATUS_SUCCESS);
        EXPECT_TRUE(pc.machine.Card(0).started);
        EXPECT_EQ(pc.installed, c.installed ? 1u : 0u);
        EXPECT_EQ(FileOnDrive(u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS"), c.installed);
        EXPECT_FALSE(FileOnDrive(u"C:\\WINDOWS\\SysWOW64\\drivers\\QV1724SA.SYS"));
        // On 64-bit Windows the file is not installed, so nothing attaches even with the switch
        // on.
        EXPECT_EQ(pf::speaker_filter::Observe().attachedDevices, c.attached ? 1u : 0u);
        if (c.installed) {
            DWORD handle = 0;
            // A nonzero size shows the installed driver file carries a version resource.
            const DWORD size = GetFileVersionInfoSizeW(u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS", &handle);
            EXPECT_GT(size, 0u);
        }
        // The card's mixer device (XP's) has the filter's lines exactly while it sits on the card.
        if (c.windows == WindowsVersion::Xp || c.windows == WindowsVersion::Xp64) {
            HMIXER m = nullptr;
            ASSERT_EQ(mixerOpen(&m, 0, 0, 0, 0), MMRESULT(MMSYSERR_NOERROR));
            MIXERLINEW line{};
            line.cbStruct = sizeof line;
            ASSERT_EQ(mixerGetLineInfoW(reinterpret_cast<HMIXEROBJ>(m), &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER),
                      MMRESULT(MMSYSERR_NOERROR));
            // The filter's two lines, 3D Sound and 3D Reverb, raise the card's 11 speaker sources
            // to 13.
            EXPECT_EQ(line.cConnections, c.attached ? 13u : 11u);
            mixerClose(m);
        }
        // Without the filter the card's driver refuses the set it does not know.
        HANDLE h = OpenWave();
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // A 4-byte get of the configuration. When attached, the filter answers it; otherwise the
        // card's driver refuses it, which becomes ERROR_NOT_FOUND.
        const Answer a = Send(h, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_GET, 0, 4);
        EXPECT_EQ(a.error, c.attached ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_FOUND));
        CloseHandle(h);
    }
}

TEST(SpeakerFilterTest, AnswersTheSpeakerSetupAheadOfTheDriverAndKeepsItAcrossARestart) {
    FilterMachine pc(0x5A23, WindowsVersion::Xp, 1);
    ASSERT_EQ(pc.status, STATUS_SUCCESS);
    HANDLE h = OpenWave();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A fresh machine reports configuration 3 and geometry 20 before any set.
    EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_GET, 0, 4).value, 3);
    EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_GEOMETRY, KSPROPERTY_TYPE_GET, 0, 4).value, 20);
    // The speaker page's rows: headphone, quad, 5.1, 7.1 (configuration, then geometry).
    const LONG rows[][2] = {{3, -1}, {51, 0}, {63, 0}, {1599, 0}, {3, 20}};
    // In hex the configurations are 0x3, 0x33, 0x3F and 0x63F, all in KnownConfiguration's list.
    // Geometries -1, 0 and 20 all pass KnownGeometry.
    for (const auto& row : rows) {
        EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_SET, row[0], 4).error, DWORD(ERROR_SUCCESS));
        EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_GEOMETRY, KSPROPERTY_TYPE_SET, row[1], 4).error, DWORD(ERROR_SUCCESS));
        EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_GET, 0, 4).value, row[0]);
        EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_GEOMETRY, KSPROPERTY_TYPE_GET, 0, 4).value, row[1]);
    }
    // Setting 1599 again makes the last logged request a successful set carrying that value.
    EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_SET, 1599, 4).error, DWORD(ERROR_SUCCESS));
    const pf::speaker_filter::Snapshot seen = pf::speaker_filter::Observe();
    ASSERT_FALSE(seen.requests.empty());
    EXPECT_EQ(seen.requests.back().flags, ULONG(KSPROPERTY_TYPE_SET));
    EXPECT_EQ(seen.requests.back().value, 1599);
    EXPECT_EQ(seen.configuration, 1599);
    CloseHandle(h);

    // Kept under the filter's key, and read again when it loads.
    HKEY key = nullptr;
    // HKLM\Software\Sensaura\Speaker is the key kSpeakerKey names, where WriteSpeakerValue stores
    // each accepted set.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Sensaura\\Speaker", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD stored = 0, size = sizeof stored;
    EXPECT_EQ(RegQueryValueExW(key, u"Configuration", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size), ERROR_SUCCESS);
    EXPECT_EQ(stored, 1599u);
    RegCloseKey(key);
    // Restart reloads the driver, and DriverEntry reads the stored values back. The final row set
    // geometry to 20, so 20 is what returns.
    ASSERT_EQ(pc.machine.Restart(), STATUS_SUCCESS);
    // The switch is still stored as on, so the filter attaches again after the restart.
    EXPECT_EQ(pf::speaker_filter::Observe().attachedDevices, 1u);
    h = OpenWave();
    EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_GET, 0, 4).value, 1599);
    EXPECT_EQ(Send(h, KSPROPERTY_SPEAKERSETUP_GEOMETRY, KSPROPERTY_TYPE_GET, 0, 4).value, 20);
    CloseHandle(h);
}

TEST(SpeakerFilterTest, BadRequestsGetWindowsErrorsAndNothingIsWrittenPastTheBuffer) {
    FilterMachine pc(0x5A21, WindowsVersion::Xp, 1);
    ASSERT_EQ(pc.status, STATUS_SUCCESS);
    HANDLE h = OpenWave();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // NTSTATUS values reach the caller as Win32 errors: BUFFER_TOO_SMALL becomes
    // ERROR_INSUFFICIENT_BUFFER, BUFFER_OVERFLOW becomes ERROR_MORE_DATA with 4 bytes returned,
    // NOT_FOUND becomes ERROR_NOT_FOUND, and INVALID_PARAMETER becomes ERROR_INVALID_PARAMETER.
    // The 20-byte record is shorter than a KSPROPERTY, so the filter passes it down and the card's
    // driver gives the refusal.
    struct Case {
        const char* what;
        ULONG id, flags;
        LONG value;
        ULONG valueLength, propertyLength;
        DWORD error;
        DWORD returned;
    } cases[] = {
        {"get into a short buffer", 0, KSPROPERTY_TYPE_GET, 0, 2, 24, ERROR_INSUFFICIENT_BUFFER, 0},
        {"get without a buffer asks the size", 1, KSPROPERTY_TYPE_GET, 0, 0, 24, ERROR_MORE_DATA, 4},
        {"set from a short buffer", 0, KSPROPERTY_TYPE_SET, 51, 3, 24, ERROR_INSUFFICIENT_BUFFER, 0},
        {"unknown property id", 7, KSPROPERTY_TYPE_GET, 0, 4, 24, ERROR_NOT_FOUND, 0},
        {"unknown property id set", 2, KSPROPERTY_TYPE_SET, 3, 4, 24, ERROR_NOT_FOUND, 0},
        {"no channel mask of a speaker set", 0, KSPROPERTY_TYPE_SET, 5, 4, 24, ERROR_INVALID_PARAMETER, 0},
        {"no geometry", 1, KSPROPERTY_TYPE_SET, -2, 4, 24, ERROR_INVALID_PARAMETER, 0},
        {"no verb", 0, 0, 0, 4, 24, ERROR_INVALID_PARAMETER, 0},
        {"a property record cut short", 0, KSPROPERTY_TYPE_GET, 0, 4, 20, ERROR_INVALID_USER_BUFFER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Send(h, c.id, c.flags, c.value, c.valueLength, c.propertyLength);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.returned, c.returned);
        // The guards are checked on every refusal, including the size query that has no buffer.
        EXPECT_TRUE(a.guardsKept);
    }
    // Nothing refused changed the setting.
    EXPECT_EQ(Send(h, 0, KSPROPERTY_TYPE_GET, 0, 4).value, pf::speaker_filter::kDefaultConfiguration);
    EXPECT_EQ(Send(h, 1, KSPROPERTY_TYPE_GET, 0, 4).value, pf::speaker_filter::kDefaultGeometry);
    // Basic support tells the verbs.
    const Answer support = Send(h, 0, KSPROPERTY_TYPE_BASICSUPPORT, 0, 4);
    EXPECT_EQ(support.error, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ULONG(support.value), ULONG(KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT));
    CloseHandle(h);
}

// --- The mixer device with the filter ---

struct ExpectedLine {
    const char16_t* name;  // the whole name for the filter's lines, else a part of it
    bool exact;
    DWORD componentType;   // 0: any but SRC_UNDEFINED and SRC_DIGITAL
    DWORD channels;
    std::vector<DWORD> controls;
    // Expected only when the card's edition is 0x5A21; the other edition lists one fewer speaker
    // source.
    bool onLumoOnly = false;
};

// Speaker sources in their expected order, with the filter's lines at indices 2 and 3, straight
// after SW Synth.
const ExpectedLine kSpeakerSources[] = {
    {u"Wave", true, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 2, {kVolume, kMute}},
    {u"SW Synth", true, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, 2, {kVolume, kMute}},
    {u"3D Sound", true, 0, 2, {kVolume, kMute}},
    {u"3D Reverb", true, 0, 2, {kVolume, kMute}},
    {u"Front", false, 0, 2, {kVolume, kMute}},
    {u"Rear", false, 0, 2, {kVolume, kMute}},
    {u"LFE", false, 0, 1, {kVolume, kMute}},
    {u"Center", false, 0, 1, {kVolume, kMute}},
    {u"Back", false, 0, 2, {kVolume, kMute}, true},
    {u"Mic", false, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, {kVolume, kMute}},
    {u"Aux", false, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, 2, {kVolume, kMute}},
    {u"Line", false, MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, {kVolume, kMute}},
    {u"CD", false, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 2, {kVolume, kMute}},
};
// Record sources in their expected order; the filter adds none here.
const ExpectedLine kRecordSources[] = {
    {u"Stereo Mix", false, 0, 2, {kVolume}},
    {u"SPDIF", false, MIXERLINE_COMPONENTTYPE_SRC_DIGITAL, 2, {}},
    {u"Mic", false, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, {kVolume}},
    {u"Aux", false, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, 2, {kVolume}},
    {u"Line", false, MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, {kVolume}},
    {u"CD", false, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 2, {kVolume}},
};

// Parameterized over the card edition. Each test gets a fresh XP machine with the switch on.
class SpeakerFilterMixerTest : public testing::TestWithParam<USHORT> {
protected:
    SpeakerFilterMixerTest() : pc(GetParam(), WindowsVersion::Xp, 1) {}
    HMIXEROBJ Obj() { return reinterpret_cast<HMIXEROBJ>(h); }
    // A failed query is recorded, but the zero-filled line is still returned.
    MIXERLINEW Line(DWORD dest, DWORD source, DWORD flags) {
        MIXERLINEW line{};
        line.cbStruct = sizeof line;
        line.dwDestination = dest;
        line.dwSource = source;
        EXPECT_EQ(mixerGetLineInfoW(Obj(), &line, flags | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
        return line;
    }
    // Returns all of a line's controls in order; a line without controls skips the query.
    std::vector<MIXERCONTROLW> Controls(const MIXERLINEW& line) {
        if (!line.cControls) return {};
        std::vector<MIXERCONTROLW> controls(line.cControls);
        MIXERLINECONTROLSW request{};
        request.cbStruct = sizeof request;
        request.dwLineID = line.dwLineID;
        request.cControls = line.cControls;
        request.cbmxctrl = sizeof(MIXERCONTROLW);
        request.pamxctrl = controls.data();
        EXPECT_EQ(mixerGetLineControlsW(Obj(), &request, MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
        return controls;
    }
    // Exact entries must match both the long and the short name. The others need only contain the
    // given text.
    void Expect(const MIXERLINEW& line, const ExpectedLine& e) {
        const std::u16string name = line.szName;
        if (e.exact) {
            EXPECT_EQ(name, e.name);
            EXPECT_EQ(std::u16string(line.szShortName), e.name);
        } else {
            EXPECT_NE(name.find(e.name), std::u16string::npos) << pf::ToU8(name);
        }
        if (e.componentType) EXPECT_EQ(line.dwComponentType, e.componentType);
        else {
            EXPECT_NE(line.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED));
            EXPECT_NE(line.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_SRC_DIGITAL));
        }
        EXPECT_EQ(line.cChannels, e.channels);
        const auto controls = Controls(line);
        ASSERT_EQ(controls.size(), e.controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(controls[i].dwControlType, e.controls[i]) << i;
    }

    FilterMachine pc;
    // Opened by the test body, which also closes it.
    HMIXER h = nullptr;
};

TEST_P(SpeakerFilterMixerTest, TheFiltersTwoLinesFollowTheSynthesizerAndHoldTheirValues) {
    ASSERT_EQ(pc.status, STATUS_SUCCESS);
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    ASSERT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMRESULT(MMSYSERR_NOERROR));
    MIXERCAPSW caps{};
    ASSERT_EQ(mixerGetDevCapsW(0, &caps, sizeof caps), MMRESULT(MMSYSERR_NOERROR));
    // Two destinations: speakers at index 0 and recording at index 1.
    EXPECT_EQ(caps.cDestinations, 2u);

    const MIXERLINEW speakers = Line(0, 0, MIXER_GETLINEINFOF_DESTINATION);
    EXPECT_EQ(speakers.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    EXPECT_EQ(Controls(speakers).size(), 2u);
    std::vector<const ExpectedLine*> expected;
    for (const auto& e : kSpeakerSources)
        if (!e.onLumoOnly || GetParam() == 0x5A21) expected.push_back(&e);
    // 13 sources with the Back line on edition 0x5A21, 12 without it.
    ASSERT_EQ(speakers.cConnections, GetParam() == 0x5A21 ? 13u : 12u);
    ASSERT_EQ(speakers.cConnections, expected.size());
    for (DWORD s = 0; s < speakers.cConnections; ++s) {
        SCOPED_TRACE(testing::Message() << "speaker source " << s);
        Expect(Line(0, s, MIXER_GETLINEINFOF_SOURCE), *expected[s]);
    }
    const MIXERLINEW record = Line(1, 0, MIXER_GETLINEINFOF_DESTINATION);
    EXPECT_EQ(record.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_DST_WAVEIN));
    ASSERT_EQ(record.cConnections, std::size(kRecordSources));
    for (DWORD s = 0; s < record.cConnections; ++s) {
        SCOPED_TRACE(testing::Message() << "record source " << s);
        Expect(Line(1, s, MIXER_GETLINEINFOF_SOURCE), kRecordSources[s]);
    }

    // The second line's volume and mute reach the filter and read back.
    const auto controls = Controls(Line(0, 3, MIXER_GETLINEINFOF_SOURCE));
    // Source 3 is 3D Reverb, the filter's lines[1]. Both volumes lie within 0..65535, so
    // FilterLine accepts them.
    DWORD volume[2] = {1200, 34000}, mute = 1;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = controls[0].dwControlID;
    d.cChannels = 2;
    // One DWORD for each channel.
    d.cbDetails = sizeof(DWORD);
    d.paDetails = volume;
    ASSERT_EQ(mixerSetControlDetails(Obj(), &d, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    d.dwControlID = controls[1].dwControlID;
    // Mute is set as one value for the whole line.
    d.cChannels = 1;
    d.paDetails = &mute;
    ASSERT_EQ(mixerSetControlDetails(Obj(), &d, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    const pf::speaker_filter::Snapshot held = pf::speaker_filter::Observe();
    EXPECT_EQ(held.lines[1].Volume[0], 1200u);
    EXPECT_EQ(held.lines[1].Volume[1], 34000u);
    EXPECT_EQ(held.lines[1].Mute, 1u);
    // The first line keeps its full volume and stays unmuted, so the sets reached only their own
    // line.
    EXPECT_EQ(held.lines[0].Volume[0], 65535u);
    EXPECT_EQ(held.lines[0].Mute, 0u);
    DWORD read[2] = {};
    d.dwControlID = controls[0].dwControlID;
    d.cChannels = 2;
    d.paDetails = read;
    ASSERT_EQ(mixerGetControlDetailsW(Obj(), &d, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(read[0], 1200u);
    EXPECT_EQ(read[1], 34000u);
    mixerClose(h);
}

// Both editions run the same test; the expectations branch on 0x5A21.
INSTANTIATE_TEST_SUITE_P(Editions, SpeakerFilterMixerTest, testing::Values(USHORT(0x5A23), USHORT(0x5A21)));

}  // namespace
