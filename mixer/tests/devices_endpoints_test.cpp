// The card's Vista endpoint as the product sheet finds it: by the edition title among the active
// render endpoints, with its DirectSound device GUID (on which the speaker test opens and plays on
// that card) and its physical speakers; the searches that fail; the thread's COM apartment left
// as it was found; and the same from a program that is not elevated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio_endpoints.h"
#include "devices_wav_files.h"
#include "ds_playsound.h"
#include "pf/core_audio.h"
#include "pf/dsound_devices.h"
#include "pf/machine.h"
#include "testsupport/program_runs.h"
#include "testsupport/test_program.h"
#include "windows.h"

namespace {

using pf::WindowsVersion;
using pf::core_audio::Step;

constexpr const char16_t* kDravo = u"Kestrune 5.1 Dravo";
constexpr const char16_t* kLumo = u"Kestrune 7.1 Lumo";
constexpr DWORD kNotRead = 0xFFFFFFFF;

pf::MachineOptions Cards(WindowsVersion windows, std::initializer_list<USHORT> editions,
                         pf::UserRights user = pf::UserRights::Administrator) {
    pf::MachineOptions options;
    options.windows = windows;
    options.user = user;
    for (USHORT e : editions) options.cards.push_back({e, {}});
    return options;
}

// What the endpoint object found, read as the sheet reads it.
struct Found {
    BOOL found = FALSE;
    DWORD slot = kNotRead;
    DWORD speakers = kNotRead;
};

Found Look(CAudioEndpoints& endpoints, LPCWSTR title) {
    Found f;
    f.found = endpoints.FindEndpoint(title);
    GUID guid{};
    std::size_t slot = 0;
    if (endpoints.GetEndpointGuid(&guid) && pf::DirectSoundDeviceSlot(guid, &slot)) f.slot = DWORD(slot);
    DWORD mask = 0;
    if (endpoints.GetPhysicalSpeakers(&mask)) f.speakers = mask;
    return f;
}

class EndpointsTest : public testing::Test {
protected:
    explicit EndpointsTest(pf::MachineOptions options = Cards(WindowsVersion::Vista, {0x5A23, 0x5A21}))
        : machine(std::move(options)) {}
    void SetUp() override {
        pf::core_audio::ClearFailures();
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    }
    void TearDown() override { pf::core_audio::ClearFailures(); }

    pf::Machine machine;
};

TEST_F(EndpointsTest, FindsTheCardsEndpointByTheEditionTitleAndReadsItsGuidAndSpeakers) {
    struct Case {
        const char16_t* title;
        Found expected;
    } cases[] = {
        {kDravo, {TRUE, 0, 0x3F}},
        {kLumo, {TRUE, 1, 0x63F}},
        {u"Kestrune", {TRUE, 0, 0x3F}},          // both names hold it: the first in enumeration order
        {u"kestrune 7.1 lumo", {FALSE}},         // the name is compared case-sensitively
        {u"Kestrune 7.1 Tessaly", {FALSE}},      // no such endpoint
    };
    CAudioEndpoints endpoints;
    ASSERT_TRUE(endpoints.HasEnumerator());
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::ToU8(c.title));
        // One object searching again and again, as each search replaces what the last one found.
        const Found f = Look(endpoints, c.title);
        EXPECT_EQ(f.found, c.expected.found);
        EXPECT_EQ(f.slot, c.expected.slot);
        EXPECT_EQ(f.speakers, c.expected.speakers);
        EXPECT_EQ(endpoints.HasEndpoint(), c.expected.found);
    }
    WCHAR name[64];
    EXPECT_TRUE(endpoints.GetEndpointName(1, name, 64));
    EXPECT_EQ(std::u16string(name), u"Speakers (Kestrune 7.1 Lumo)");
    EXPECT_TRUE(endpoints.GetEndpointName(1, name, 12));  // cut to the buffer
    EXPECT_EQ(std::u16string(name), u"Speakers (K");
    EXPECT_FALSE(endpoints.GetEndpointName(2, name, 64));
    endpoints.ReleaseAll();
    EXPECT_FALSE(endpoints.HasEnumerator());
    EXPECT_FALSE(endpoints.HasEndpoint());
    EXPECT_EQ(pf::core_audio::LiveObjects(), 0u);
}

// The speaker test opens DirectSound on the endpoint's GUID and plays on that card alone.
TEST_F(EndpointsTest, TheEndpointsGuidOpensTheSpeakerTestOnThatCard) {
    constexpr const char16_t* kSound = u"C:\\WINDOWS\\system32\\QVTest.wav";
    ASSERT_TRUE(devtest::WriteDriveFile(kSound, devtest::MakeWav({})));
    for (std::size_t slot : {std::size_t(1), std::size_t(0)}) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        CAudioEndpoints endpoints;
        ASSERT_TRUE(endpoints.FindEndpoint(slot == 0 ? kDravo : kLumo));
        GUID guid{};
        ASSERT_TRUE(endpoints.GetEndpointGuid(&guid));
        CDSPlaysound player;
        ASSERT_EQ(player.OpenByGuid(reinterpret_cast<HWND>(1), &guid), S_OK);
        EXPECT_TRUE(player.DeviceGuid() == guid);
        ASSERT_EQ(player.LoadSound(kSound), S_OK);
        for (std::size_t c = 0; c < machine.CardCount(); ++c) machine.CardModel(c).ClearPlayedSamples();
        ASSERT_EQ(player.Play(0x1, TRUE), S_OK);
        Sleep(600);
        player.Stop(0x1, TRUE);
        Sleep(400);
        player.Close();
        for (std::size_t c = 0; c < machine.CardCount(); ++c) {
            int peak = 0;
            for (std::uint32_t w : machine.CardModel(c).PlayedSamples(pf::card::Output::FrontLeft))
                peak = std::max(peak, std::abs(int(std::int16_t(w >> 16))));
            EXPECT_EQ(peak > 0, c == slot) << "card " << c;
        }
    }
}

// A failing step of the search ends it without an endpoint; the questions then answer FALSE.
TEST_F(EndpointsTest, ASearchThatFailsOnTheWayLeavesNoEndpoint) {
    for (Step step : {Step::EnumAudioEndpoints, Step::CollectionItem, Step::OpenPropertyStore, Step::GetValue, Step::Activate,
                      Step::GetConnector, Step::GetConnectedTo, Step::QueryPart, Step::GetTopologyObject}) {
        SCOPED_TRACE(testing::Message() << "step " << int(step));
        CAudioEndpoints endpoints;
        ASSERT_TRUE(Look(endpoints, kLumo).found) << "works without the failure";
        pf::core_audio::SetFailure(step, E_FAIL);
        const Found f = Look(endpoints, kLumo);
        pf::core_audio::SetFailure(step, S_OK);
        EXPECT_FALSE(f.found);
        EXPECT_FALSE(endpoints.HasEndpoint());
        EXPECT_EQ(f.slot, kNotRead);
        EXPECT_EQ(f.speakers, kNotRead);
    }
    EXPECT_EQ(pf::core_audio::LiveObjects(), 0u);
}

// Whatever apartment the thread is in, the object leaves it so and makes no unbalanced call.
TEST_F(EndpointsTest, TheThreadsApartmentIsLeftAsItWas) {
    struct Case {
        const char* name;
        bool init;
        DWORD mode;
        pf::ComApartment apartment;
    } cases[] = {
        {"none", false, 0, pf::ComApartment::None},
        {"single-threaded", true, COINIT_APARTMENTTHREADED, pf::ComApartment::SingleThreaded},
        {"multithreaded", true, COINIT_MULTITHREADED, pf::ComApartment::MultiThreaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.init) {
            ASSERT_EQ(CoInitializeEx(nullptr, c.mode), S_OK);
        }
        const std::size_t unbalanced = pf::ComUnbalancedUninitializeCount();
        {
            CAudioEndpoints endpoints;
            EXPECT_TRUE(endpoints.HasEnumerator());
            EXPECT_EQ(pf::ComThreadApartment(), c.init ? c.apartment : pf::ComApartment::SingleThreaded);
            EXPECT_TRUE(endpoints.FindEndpoint(kDravo));
            endpoints.ReleaseAll();
        }
        EXPECT_EQ(pf::ComThreadApartment(), c.apartment);
        EXPECT_EQ(pf::ComUnbalancedUninitializeCount(), unbalanced);
        if (c.init) CoUninitialize();
        EXPECT_EQ(pf::ComThreadApartment(), pf::ComApartment::None);
    }
}

// Before Vista there is no Core Audio: no enumerator, and every question answers FALSE.
class EndpointsOnXpTest : public EndpointsTest {
protected:
    EndpointsOnXpTest() : EndpointsTest(Cards(WindowsVersion::Xp, {0x5A21})) {}
};

TEST_F(EndpointsOnXpTest, WithoutAnEnumeratorNothingIsFound) {
    CAudioEndpoints endpoints;
    EXPECT_FALSE(endpoints.HasEnumerator());
    const Found f = Look(endpoints, kLumo);
    EXPECT_FALSE(f.found);
    EXPECT_EQ(f.slot, kNotRead);
    EXPECT_EQ(f.speakers, kNotRead);
    WCHAR name[8];
    EXPECT_FALSE(endpoints.GetEndpointName(0, name, 8));
}

// A program on Vista runs unelevated, also for an administrator: the endpoint's property store
// opens for reading only, and that is all the search and its questions need.
TEST(EndpointsProgram, AProgramThatIsNotElevatedFindsTheEndpointAndReadsIt) {
    constexpr char16_t kProgram[] = u"C:\\Program Files\\Pf Test\\Endpoints.exe";
    for (pf::UserRights user : {pf::UserRights::Administrator, pf::UserRights::Standard}) {
        SCOPED_TRACE(int(user));
        pf::Machine machine(Cards(WindowsVersion::Vista, {0x5A23, 0x5A21}, user));
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.InstallModuleFile("libmixer_endpoints_program.so", kProgram));
        EXPECT_EQ(testsupport::FinishProgram(testsupport::StartProgram(kProgram, u"\"Kestrune 7.1 Lumo\" E")), 0u);
        EXPECT_EQ(testsupport::ReportNumber(u"E", u"Enumerator"), 1u);
        EXPECT_EQ(testsupport::ReportNumber(u"E", u"Found"), 1u);
        EXPECT_EQ(testsupport::ReportNumber(u"E", u"Slot"), 1u);
        EXPECT_EQ(testsupport::ReportNumber(u"E", u"Speakers"), 0x63Fu);
        EXPECT_EQ(testsupport::ReportNumber(u"E", u"Apartment"), DWORD(pf::ComApartment::None));
        EXPECT_EQ(testsupport::ReportNumber(u"E", u"Unbalanced"), 0u);
    }
}

}  // namespace
