// GSIF hosts on simulated cards: each card's interface found through the registry, a whole session
// played bit-exact through the card, and the interface withdrawn with the card while it plays.
#include <algorithm>

#include "gsif_fixture.h"
#include "gsif_port.h"
#include "windows.h"

namespace gsiftest {
namespace {

using pf::card::Output;
using testsupport::GsifHost;
using testsupport::GsifValues;

constexpr ULONG kBufferBytes = 4096;
constexpr ULONG kPeriods = 20;
constexpr Output kOutputs[] = {Output::FrontLeft, Output::FrontRight, Output::RearLeft, Output::RearRight,
                               Output::Center,    Output::Lfe,        Output::BackLeft, Output::BackRight};

// The host's sample of (pair, channel, frame), never 0, with the channel in its top bits.
ULONG HostSample(ULONG pair, ULONG channel, ULONGLONG frame, ULONG bps) {
    const ULONG channelTag = 2 * pair + channel + 1;
    return bps == 2 ? (channelTag << 12) | ULONG(frame & 0xFFF) : (channelTag << 24) | ULONG(frame & 0xFFFFFF);
}
// The word the card plays for it.
ULONG CardWord(ULONG pair, ULONG channel, ULONGLONG frame, ULONG bps) {
    const ULONG sample = HostSample(pair, channel, frame, bps);
    return bps == 2 ? sample << 16 : sample;
}

class GsifTwoCardsTest : public GsifTest {
protected:
    GsifTwoCardsTest() : GsifTest({SSID_DRAVO, SSID_LUMO}) {}
};

TEST_F(GsifTwoCardsTest, EachCardsInterfaceLeadsToItsOwnPortAndForgedValuesLeadNowhere) {
    AsHost([&] {
        const auto links = testsupport::FindGsifInterfaces();
        ASSERT_EQ(links.size(), 2u);
        const char* names[] = {"Kestrune Dravo GSIF (1)", "Kestrune Lumo GSIF (1)"};
        const ULONG channels[] = {6, 8};
        IGsifInterface* seen[2] = {};
        GsifValues values[2];
        for (ULONG i = 0; i < 2; ++i) {
            ASSERT_EQ(testsupport::ReadGsifValues(links[i], &values[i]), STATUS_SUCCESS);
            GSIF_INTERFACE_INFO info{};
            ASSERT_EQ(testsupport::GetGsifInterface(values[i], &info), STATUS_SUCCESS);
            EXPECT_STREQ(info.DriverName, "QV1724ht.sys");
            EXPECT_EQ(info.Version, 1u);
            ASSERT_NE(info.Interface, nullptr);
            seen[i] = info.Interface;
            GSIF_CAPS caps{};
            EXPECT_EQ(info.Interface->Request(GSIF_REQ_GETCAPS, 0, &caps), 0u);
            // Interfaces come in the order of the cards' instance paths, which name the edition.
            const ULONG card = links[i].find(u"SUBSYS_5A23") != std::u16string::npos ? 0 : 1;
            EXPECT_STREQ(caps.DeviceName, names[card]);
            EXPECT_EQ(caps.Channels, channels[card]);
            EXPECT_EQ(caps.BufferBytes, kBufferBytes);
            EXPECT_EQ(caps.BufferBytes2, kBufferBytes);
        }
        EXPECT_NE(seen[0], seen[1]);
        // The values are numbers the driver resolves, not addresses: a made-up device number is
        // refused with the info untouched, a made-up interface version is handed out by no stack.
        const struct {
            ULONG getInterface, device;
            NTSTATUS expected;
        } forgeries[] = {
            {values[0].getInterface, values[0].device ^ values[1].device ^ 0x80, STATUS_INVALID_PARAMETER},
            {values[0].getInterface + 1, values[0].device, STATUS_NOT_FOUND},
            {ULONG(reinterpret_cast<ULONG_PTR>(&GsifResolveInterface)), values[0].device, STATUS_NOT_FOUND},
        };
        for (const auto& forgery : forgeries) {
            GSIF_INTERFACE_INFO untouched{};
            GsifValues forged = values[0];
            forged.getInterface = forgery.getInterface;
            forged.device = forgery.device;
            EXPECT_EQ(testsupport::GetGsifInterface(forged, &untouched), forgery.expected) << forgery.getInterface;
            EXPECT_EQ(untouched.Interface, nullptr);
        }
    });
}

struct SessionCase {
    ULONG format;
    ULONG bytesPerSample;
};

class GsifSessionTest : public GsifTest, public testing::WithParamInterface<SessionCase> {};

TEST_P(GsifSessionTest, AHostsSamplesReachTheOutputsBitExactWithAlternatingPositions) {
    const SessionCase c = GetParam();
    IGsifInterface* gsif = Interface();
    ASSERT_NE(gsif, nullptr);
    std::vector<ULONG> positions;
    AsHost([&] {
        GsifHost host(gsif);
        GSIF_CONFIG config{};
        ASSERT_EQ(gsif->SetConfig(&config), STATUS_SUCCESS);
        GSIF_CAPS caps{};
        ASSERT_EQ(host.Request(GSIF_REQ_GETCAPS, &caps), 0u);
        // Pairs 0 and 1 play; the first open is refused for the new sample size and repeated.
        const auto signal = [bps = c.bytesPerSample](ULONG pair, ULONG ch, ULONGLONG f) { return HostSample(pair, ch, f, bps); };
        ASSERT_EQ(host.Open(caps.BufferBytes, GSIF_RATE_48000 | c.format, 0x3, signal), 0u);
        ASSERT_EQ(host.Start(), 0u);
        ASSERT_EQ(host.WaitPeriods(kPeriods), STATUS_SUCCESS);
        EXPECT_EQ(host.Stop(), 0u);
        EXPECT_EQ(host.Close(), 0u);
        positions = host.Positions();
    });
    EXPECT_EQ(machine.CardModel(0).SampleRate(), 48000u);
    EXPECT_FALSE(Hw().m_bGsifOpen);
    EXPECT_EQ(machine.CardModel(0).Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x01, 0u);

    // The first callback asks for the second half, then the halves alternate.
    ASSERT_GE(positions.size(), kPeriods);
    for (ULONG k = 0; k < positions.size(); ++k) ASSERT_EQ(positions[k], k % 2 ? 0 : kBufferBytes / 2) << k;

    // Each enabled channel played silence, then the host's samples from frame 0 without a gap, up
    // to the stop; the pairs that were not opened played silence throughout.
    const ULONG halfFrames = kBufferBytes / (4 * c.bytesPerSample);
    std::size_t start = 0;
    for (ULONG k = 0; k < 8; ++k) {
        const auto played = machine.CardModel(0).PlayedSamples(kOutputs[k]);
        const auto first = std::find_if(played.begin(), played.end(), [](ULONG w) { return w != 0; });
        if (k >= 4) {
            EXPECT_EQ(first, played.end()) << "output " << k;
            continue;
        }
        const std::size_t at = std::size_t(first - played.begin());
        if (k == 0) start = at;
        ASSERT_EQ(at, start) << "output " << k;
        ASSERT_GE(played.size() - at, std::size_t(kPeriods - 4) * halfFrames) << "output " << k;
        for (std::size_t f = 0; at + f < played.size(); ++f)
            ASSERT_EQ(played[at + f], CardWord(k / 2, k % 2, f, c.bytesPerSample)) << "output " << k << " frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleSizes, GsifSessionTest,
                         testing::Values(SessionCase{GSIF_FORMAT_32, 4}, SessionCase{GSIF_FORMAT_16, 2}));

TEST_F(GsifTest, TheCardsRemovalStopsARunningStreamAndWithdrawsTheInterface) {
    IGsifInterface* gsif = Interface();
    ASSERT_NE(gsif, nullptr);
    GsifHost* host = nullptr;
    GsifValues values;
    AsHost([&] {
        const auto links = testsupport::FindGsifInterfaces();
        ASSERT_EQ(links.size(), 1u);
        ASSERT_EQ(testsupport::ReadGsifValues(links[0], &values), STATUS_SUCCESS);
        host = new GsifHost(gsif);
        const auto signal = [](ULONG pair, ULONG ch, ULONGLONG f) { return HostSample(pair, ch, f, 4); };
        ASSERT_EQ(host->Open(kBufferBytes, GSIF_RATE_48000 | GSIF_FORMAT_32, 0x1, signal), 0u);
        ASSERT_EQ(host->Start(), 0u);
        ASSERT_EQ(host->WaitPeriods(4), STATUS_SUCCESS);
    });
    ASSERT_NE(host, nullptr);
    machine.RemoveCardDevices();
    const std::size_t periods = host->Positions().size();
    EXPECT_EQ(machine.CardModel(0).Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x01, 0u);
    Sleep(50);
    EXPECT_EQ(host->Positions().size(), periods);  // no callback after the withdrawal
    AsHost([&] {
        EXPECT_TRUE(testsupport::FindGsifInterfaces().empty());
        GSIF_INTERFACE_INFO info{};
        EXPECT_NE(testsupport::GetGsifInterface(values, &info), STATUS_SUCCESS);
        EXPECT_EQ(info.Interface, nullptr);
        delete host;
    });
}

}  // namespace
}  // namespace gsiftest
