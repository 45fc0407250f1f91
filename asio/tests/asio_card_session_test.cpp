// The ASIO driver end to end: a host creates it through COM on a machine with a simulated card and
// the adapter driver, on the virtual clock, and plays and records through the card's ASIO engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "card/card.h"
#include "ice_api.h"
#include "iasio.h"
#include "objbase.h"
#include "pf/asio_install.h"
#include "pf/machine.h"
#include "windows.h"

namespace {

constexpr LONG kBlock = 192;  // 4 ms at 48000 Hz
constexpr char16_t kClassId[] = u"{42996DF8-0680-4837-AAC3-4724BEA2F159}";

// What the host writes at sample position `frame` of output `channel` (from -1 block on, which it
// primes its buffers with): never 0, and every word names its channel and frame.
ULONG OutputWord(LONG channel, LONGLONG frame) { return ULONG(frame + kBlock + 1) << 8 | ULONG(channel + 1); }
// What the card's inputs are fed at their frame n.
ULONG InputWord(ULONG channel, std::uint64_t n) { return ULONG(n + 1) << 8 | (0x10 * (channel + 1)); }

struct Switch {
    LONG index;
    LONGLONG position;  // getSamplePosition inside the switch
    LONGLONG time;      // the machine's performance counter at the switch
};

LONGLONG Now() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void FillOutputs(const std::vector<ASIOBufferInfo>& buffers, LONG index, LONGLONG position) {
    for (const ASIOBufferInfo& b : buffers) {
        if (b.isInput) continue;
        auto* words = static_cast<ULONG*>(b.buffers[index]);
        for (LONG j = 0; j < kBlock; ++j) words[j] = OutputWord(b.channelNum, position + j);
    }
}

// The host: its callbacks fill every output with OutputWord and keep every input half.
struct Host {
    IASIO* driver = nullptr;
    std::vector<ASIOBufferInfo> buffers;
    bool outputReady = true;
    std::size_t stopAt = 0;  // call stop from inside this switch (1-based); 0: never
    std::size_t doneAt = 0;  // signal `done` at this switch
    HANDLE done = nullptr;
    ASIOError stopResult = ASE_OK;
    std::vector<Switch> switches;
    std::vector<ULONG> inputs[2];
    std::vector<LONG> messages;
};
Host* g_host = nullptr;

void BufferSwitch(LONG index, ASIOBool) {
    Host& h = *g_host;
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    h.driver->getSamplePosition(&position, &stamp);
    const auto frame = LONGLONG(ULONGLONG(position.hi) << 32 | position.lo);
    for (const ASIOBufferInfo& b : h.buffers) {
        auto* words = static_cast<ULONG*>(b.buffers[index]);
        if (b.isInput) h.inputs[b.channelNum].insert(h.inputs[b.channelNum].end(), words, words + kBlock);
    }
    FillOutputs(h.buffers, index, frame);
    h.switches.push_back({index, frame, Now()});
    if (h.outputReady) h.driver->outputReady();
    if (h.switches.size() == h.stopAt) {
        h.stopResult = h.driver->stop();
        SetEvent(h.done);
    }
    if (h.switches.size() == h.doneAt) SetEvent(h.done);
}

LONG Message(LONG selector, LONG, void*, double*) {
    g_host->messages.push_back(selector);
    return selector == kAsioResetRequest ? 1 : 0;
}

ASIOCallbacks g_callbacks = {BufferSwitch, nullptr, Message, nullptr};

pf::MachineOptions OneLumoCard() {
    pf::MachineOptions options;
    options.cards.push_back(pf::CardOptions{});
    return options;
}

// For its first ten 250 ms windows after start, the adapter calibrates its rate measurement: in
// every window that opens while no client runs it holds the card at 44.1 kHz, also over a rate set
// just before (a session started then plays at 44.1 kHz until the window closes). The sessions
// here start after the calibration, so that the card runs at the rate they set.
void WaitForTheRateCalibration() { Sleep(2600); }

class AsioCardSessionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
        ASSERT_EQ(pf::InstallAsioDriver({kClassId, u"QVAsioht.dll", u"QVK7 Asio", u"QVK7 Asio"}), ERROR_SUCCESS);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        for (ULONG c = 0; c < 2; ++c)
            Card().SetInputSignal(pf::card::Input(c), [c](std::uint64_t n) { return InputWord(c, n); });
        host.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        g_host = &host;
        WaitForTheRateCalibration();
    }
    void TearDown() override {
        if (host.driver) host.driver->Release();
        CloseHandle(host.done);
        g_host = nullptr;
        CoUninitialize();
    }
    pf::card::Card& Card() { return machine.CardModel(0); }

    // Created through COM by the class id as hosts do, initialised, with every channel buffered.
    void CreateDriverWithAllBuffers() {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromString(kClassId, &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, reinterpret_cast<void**>(&host.driver)),
                  S_OK);
        ASSERT_EQ(host.driver->init(nullptr), ASIOTrue);
        ASSERT_EQ(host.driver->setSampleRate(48000), ASE_OK);
        CreateAllBuffers();
    }
    void CreateAllBuffers() {
        LONG ins = 0, outs = 0;
        ASSERT_EQ(host.driver->getChannels(&ins, &outs), ASE_OK);
        ASSERT_EQ(outs, 8);
        host.buffers.clear();
        for (LONG c = 0; c < ins; ++c) host.buffers.push_back({ASIOTrue, c, {}});
        for (LONG c = 0; c < outs; ++c) host.buffers.push_back({ASIOFalse, c, {}});
        ASSERT_EQ(host.driver->createBuffers(host.buffers.data(), LONG(host.buffers.size()), kBlock, &g_callbacks),
                  ASE_OK);
        // Primed with the two blocks before the first switch's position (one block): half 0 goes
        // to the card at the start, half 1 at the first switch.
        FillOutputs(host.buffers, 0, -kBlock);
        FillOutputs(host.buffers, 1, 0);
    }
    // Starts, lets `switches` buffer switches come and stops from the host's thread.
    void Play(std::size_t switches) {
        host.doneAt = switches;
        ASSERT_EQ(host.driver->start(), ASE_OK);
        ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
        ASSERT_EQ(host.driver->stop(), ASE_OK);
    }
    // Indices 0, 1, 0, ... from the first switch, positions a block further each, and one switch
    // per block of the card's clock (late by less than a quarter block when the adapter's other
    // threads hold the processor at the period's end).
    void ExpectSwitchesWithoutGaps() {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        const double period = double(frequency.QuadPart) * kBlock / 48000;
        for (std::size_t i = 0; i < host.switches.size(); ++i) {
            const Switch& s = host.switches[i];
            EXPECT_EQ(s.index, LONG(i % 2)) << i;
            EXPECT_EQ(s.position, LONGLONG(i + 1) * kBlock) << i;
            EXPECT_NEAR(double(s.time - host.switches[0].time), double(i) * period, period / 4) << i;
        }
    }

    pf::Machine machine{OneLumoCard()};
    Host host;
};

TEST_F(AsioCardSessionTest, EveryChannelReachesItsCardOutputAndTheInputsComeBackInOrder) {
    CreateDriverWithAllBuffers();
    constexpr std::size_t kSwitches = 60;
    Play(kSwitches);
    ASSERT_EQ(host.switches.size(), kSwitches);
    ExpectSwitchesWithoutGaps();

    // Each output channel plays what the host wrote for it, bit-exact and in order: one block of
    // silence, the primed blocks, then every block of the switches, two blocks after its sample
    // position (the card's frame at the switch: the engine copies the half the host filled at the
    // switch before, into the DMA half that plays after the current one), as the driver reports.
    constexpr LONGLONG kDelay = 2 * kBlock;
    LONG inputLatency = 0, outputLatency = 0;
    ASSERT_EQ(host.driver->getLatencies(&inputLatency, &outputLatency), ASE_OK);
    EXPECT_EQ(outputLatency, kDelay);
    for (LONG k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::uint32_t> played = Card().PlayedSamples(pf::card::Output(k));
        ASSERT_GE(played.size(), std::size_t(kSwitches * kBlock));
        for (std::size_t n = 0; n < played.size(); ++n)
            ASSERT_EQ(played[n], LONGLONG(n) < kBlock ? 0u : OutputWord(k, LONGLONG(n) - kDelay)) << n;
    }

    // The inputs: the first block, which the start's exchange read before the record engine had
    // filled a half, is silence (nothing of an earlier recording); every block after it continues
    // the card's input signal without a gap.
    for (ULONG c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::vector<ULONG>& got = host.inputs[c];
        ASSERT_EQ(got.size(), kSwitches * kBlock);
        const std::size_t first = kBlock;
        for (std::size_t i = 0; i < first; ++i) ASSERT_EQ(got[i], 0u) << i;
        const ULONG frame0 = (got[first] >> 8) - 1;
        for (std::size_t i = first; i < got.size(); ++i)
            ASSERT_EQ(got[i], InputWord(c, frame0 + (i - first))) << i;
    }
    EXPECT_EQ(Card().Underruns(pf::card::DmaChannel::MultiChannelPlay), 0u);
}

TEST_F(AsioCardSessionTest, ABufferSizeChangeThroughTheControlDeviceAsksForExactlyOneReset) {
    CreateDriverWithAllBuffers();
    // The driver checks every 48000 / (2 * 192) = 125 periods, from the first period on.
    host.doneAt = 10;
    ASSERT_EQ(host.driver->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    // As the ASIO control panel changes it.
    HANDLE device = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    ICEAPI_REQUEST request{};
    request.Value = 256;
    ULONG reply = 0;
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(device, ICEAPI_ASIO_SETLATENCY, &request, sizeof request, &reply, sizeof reply, &bytes,
                                nullptr));
    CloseHandle(device);
    host.doneAt = 400;  // three more checks
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(host.driver->stop(), ASE_OK);
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), kAsioResetRequest), 1);
    LONG minSize, maxSize, preferred, granularity;
    ASSERT_EQ(host.driver->getBufferSize(&minSize, &maxSize, &preferred, &granularity), ASE_OK);
    EXPECT_EQ(preferred, 256);
    ExpectSwitchesWithoutGaps();
}

TEST_F(AsioCardSessionTest, AHostThatNeverCallsOutputReadyGetsEverySwitchAndTheCardRunsDry) {
    host.outputReady = false;
    CreateDriverWithAllBuffers();
    constexpr std::size_t kSwitches = 20;
    Play(kSwitches);
    ExpectSwitchesWithoutGaps();
    // Only the start's exchange reached the card (primed half 0, played in the second period);
    // from the third period on the card replays what it played and counts each period.
    const std::vector<std::uint32_t> played = Card().PlayedSamples(pf::card::Output::FrontLeft);
    ASSERT_GE(played.size(), 3u * kBlock);
    for (LONG j = 0; j < kBlock; ++j) ASSERT_EQ(played[kBlock + j], OutputWord(0, j - kBlock)) << j;
    EXPECT_GE(Card().Underruns(pf::card::DmaChannel::MultiChannelPlay), kSwitches - 2);
    // Nor did any input after the start's exchange: every switch reads its half as the first
    // switch with the same index read it.
    const std::vector<ULONG>& got = host.inputs[0];
    ASSERT_EQ(got.size(), kSwitches * kBlock);
    for (std::size_t i = 2 * kBlock; i < got.size(); ++i) ASSERT_EQ(got[i], got[i % (2 * kBlock)]) << i;
}

TEST_F(AsioCardSessionTest, StopFromInsideTheBufferSwitchEndsTheSessionAndTheCardsEngine) {
    host.stopAt = 3;
    CreateDriverWithAllBuffers();
    ASSERT_EQ(host.driver->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(host.stopResult, ASE_OK);
    const std::size_t playedAtStop = Card().PlayedSamples(pf::card::Output::FrontLeft).size();
    Sleep(100);  // 25 periods of machine time
    EXPECT_EQ(host.switches.size(), 3u);
    EXPECT_EQ(Card().PlayedSamples(pf::card::Output::FrontLeft).size(), playedAtStop);
    EXPECT_EQ(machine.Io().LiveIrpCount(), 0u);
    EXPECT_EQ(host.driver->stop(), ASE_InvalidMode);

    // The same object plays again after new buffers, and its release while started stops the
    // engine and gives it back.
    ASSERT_EQ(host.driver->disposeBuffers(), ASE_OK);
    host.switches.clear();
    host.stopAt = 0;
    CreateAllBuffers();
    Play(5);
    ExpectSwitchesWithoutGaps();
    host.doneAt = 7;
    ASSERT_EQ(host.driver->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    host.driver->Release();
    host.driver = nullptr;
    const std::size_t playedAtRelease = Card().PlayedSamples(pf::card::Output::FrontLeft).size();
    Sleep(100);
    EXPECT_EQ(Card().PlayedSamples(pf::card::Output::FrontLeft).size(), playedAtRelease);
    EXPECT_EQ(machine.Io().LiveIrpCount(), 0u);
}

}  // namespace
