// The ASIO driver as a host meets it: created through COM after the install step, run against a
// test engine on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "asio_host.h"
#include "asio_test_driver.h"
#include "ice_api.h"
#include "pf/asio_install.h"
#include "pf/machine.h"
#include "pf/shell_log.h"

namespace {

using namespace asiotest;

constexpr LONG kBlock = 192;  // 4 ms at 48000 Hz

// Joins the two words of the stamp; for example hi 1 and lo 0 give 4294967296 ns.
ULONGLONG Nanoseconds(const ASIOTimeStamp& stamp) { return ULONGLONG(stamp.hi) << 32 | stamp.lo; }

// Only the channel and the direction are set; the driver fills in the rest.
ASIOChannelInfo ChannelQuery(LONG channel, ASIOBool input) {
    ASIOChannelInfo info{};
    info.channel = channel;
    info.isInput = input;
    return info;
}

class AsioDriverTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.LoadDriver(AsioTestDriverEntry, u"QVK7AsioTest"), STATUS_SUCCESS);
        ASSERT_EQ(pf::InstallAsioDriver({kClassId, kModule, kDriverName, kDriverName}), ERROR_SUCCESS);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // TheHost is process-wide, so it is reset here; otherwise settings and records from an
        // earlier test would carry over.
        host = Host{};
        host.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override {
        // Tests that release the driver themselves set asio to null, so it is released only once.
        if (asio) asio->Release();
        CloseHandle(host.done);
        CoUninitialize();
    }
    IASIO* Create() {
        HRESULT hr;
        asio = CreateDriverAsHost(&hr);
        EXPECT_EQ(hr, S_OK);
        // The callbacks call into whatever object host.driver points at.
        host.driver = asio;
        return asio;
    }
    std::string ErrorText() {
        char text[kAsioErrorMessageSize];
        asio->getErrorMessage(text);
        return text;
    }
    // Every channel of the driver, inputs first.
    void CreateAllBuffers(LONG size = kBlock) {
        LONG ins = 0, outs = 0;
        ASSERT_EQ(asio->getChannels(&ins, &outs), ASE_OK);
        infos.clear();
        for (LONG c = 0; c < ins; ++c) infos.push_back({ASIOTrue, c, {}});
        for (LONG c = 0; c < outs; ++c) infos.push_back({ASIOFalse, c, {}});
        // The host's view is pointed at the fixture's vector before createBuffers, because
        // switches read it from the driver's thread. A later call clears and refills the same
        // vector and points it here again.
        host.buffers = infos.data();
        host.bufferCount = LONG(infos.size());
        host.bufferSize = size;
        ASSERT_EQ(asio->createBuffers(infos.data(), LONG(infos.size()), size, HostCallbacks()), ASE_OK);
    }
    std::vector<ULONG> ValuesSent(ULONG code) {
        // Collects the values of every request the test engine logged with this code, in the order
        // they were sent.
        std::vector<ULONG> values;
        for (const Request& r : Requests())
            if (r.code == code) values.push_back(r.value);
        return values;
    }

    pf::Machine machine{{}};
    Host& host = TheHost();
    IASIO* asio = nullptr;
    std::vector<ASIOBufferInfo> infos;
};

struct EditionCase {
    USHORT edition;
    bool answered;
    LONG outputs;
    const char* names[8];
};

TEST_F(AsioDriverTest, ChannelsAndNamesFollowTheEdition) {
    // The three listed editions name their channels, and only the eight-output ones get "BS". An
    // unknown id, or a card query left unanswered, gives six outputs with empty names.
    const EditionCase cases[] = {
        {SSID_LUMO, true, 8, {"Front", "Front", "Rear", "Rear", "Center", "LFE", "BS", "BS"}},
        {SSID_TESSALY, true, 8, {"Front", "Front", "Rear", "Rear", "Center", "LFE", "BS", "BS"}},
        {SSID_DRAVO, true, 6, {"Front", "Front", "Rear", "Rear", "Center", "LFE"}},
        {0x1234, true, 6, {"", "", "", "", "", ""}},
        {SSID_LUMO, false, 6, {"", "", "", "", "", ""}},  // the card query is not answered
    };
    for (const EditionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.edition << " answered " << c.answered);
        Config().edition = c.edition;
        Config().answerCardInfo = c.answered;
        ASSERT_TRUE(Create());
        ASSERT_EQ(asio->init(nullptr), ASIOTrue);
        LONG ins = 0, outs = 0;
        ASSERT_EQ(asio->getChannels(&ins, &outs), ASE_OK);
        EXPECT_EQ(ins, 2);
        EXPECT_EQ(outs, c.outputs);
        // The loop runs one past the last output so that the first out-of-range channel is checked
        // to be refused.
        for (LONG ch = 0; ch <= outs; ++ch) {
            ASIOChannelInfo info = ChannelQuery(ch, ASIOFalse);
            if (ch == outs) {
                EXPECT_EQ(asio->getChannelInfo(&info), ASE_InvalidParameter);
                break;
            }
            ASSERT_EQ(asio->getChannelInfo(&info), ASE_OK);
            EXPECT_STREQ(info.name, c.names[ch]);
            EXPECT_EQ(info.type, ASIOSTInt32LSB);
            EXPECT_EQ(info.isActive, ASIOTrue);
        }
        const char* inputNames[] = {"In Left", "In Right"};
        for (LONG ch = 0; ch < 2; ++ch) {
            ASIOChannelInfo info = ChannelQuery(ch, ASIOTrue);
            ASSERT_EQ(asio->getChannelInfo(&info), ASE_OK);
            EXPECT_STREQ(info.name, inputNames[ch]);
        }
        ASIOChannelInfo third = ChannelQuery(2, ASIOTrue);
        EXPECT_EQ(asio->getChannelInfo(&third), ASE_InvalidParameter);
        // The text comes from the refused third input just before.
        EXPECT_EQ(ErrorText(), "ASIO Internal error");
        asio->Release();
        asio = nullptr;
        EXPECT_FALSE(Acquired());  // the release gave the engine back
    }
}

TEST_F(AsioDriverTest, IdentityClockAndSizes) {
    ASSERT_TRUE(Create());
    EXPECT_EQ(ErrorText(), "");  // no error id before the first init
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    // The driver's error text is set to "not found" before the device is opened and is not cleared
    // when the open succeeds.
    EXPECT_EQ(ErrorText(), "ASIO Kernel Driver not found");  // set before the open, kept on success
    char name[kAsioDriverNameSize];
    asio->getDriverName(name);
    EXPECT_STREQ(name, "QVK7 Asio");
    EXPECT_EQ(asio->getDriverVersion(), 2);

    LONG minSize, maxSize, preferred, granularity;
    ASSERT_EQ(asio->getBufferSize(&minSize, &maxSize, &preferred, &granularity), ASE_OK);
    EXPECT_EQ(minSize, 192);
    EXPECT_EQ(maxSize, 2048);
    EXPECT_EQ(preferred, 1024);
    EXPECT_EQ(granularity, 4);

    ASIOClockSource clocks[2]{};
    LONG count = 1;
    // A count of 1 is refused; with 2, the driver fills in its one source and writes back a count
    // of 1.
    EXPECT_EQ(asio->getClockSources(clocks, &count), ASE_InvalidParameter);
    count = 2;
    ASSERT_EQ(asio->getClockSources(clocks, &count), ASE_OK);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(clocks[0].name, "Kestrune Clock");
    EXPECT_EQ(clocks[0].isCurrentSource, ASIOTrue);
    // Choosing the one listed source is still refused.
    EXPECT_EQ(asio->setClockSource(0), ASE_InvalidParameter);
    EXPECT_EQ(asio->future(kAsioCanTimeInfo, nullptr), ASE_NotPresent);
}

TEST_F(AsioDriverTest, TheControlPanelIsStartedFromTheMixersAppPathsEntry) {
    ASSERT_NE(Create(), nullptr);
    // No mixer App Paths entry on this machine: the message and a failure.
    pf::ClearShellLog();
    // Without the key the driver never calls the shell and shows its message once.
    EXPECT_EQ(asio->controlPanel(), ASE_HWMalfunction);
    EXPECT_TRUE(pf::ShellExecuteCalls().empty());
    ASSERT_EQ(pf::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(pf::MessageBoxCalls()[0].text, "ASIO ControlPanel not found");
    EXPECT_EQ(pf::MessageBoxCalls()[0].caption, "ASIO");

    // With the entry, the panel beside the mixer is started with "-ASIO" (here it is not installed,
    // so the start fails and the message follows).
    HKEY key;
    // The driver reads the Path value and appends KestruneAsioCpl.exe to it, as the expected file
    // below shows.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KestruneMixer.exe",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char path[] = "C:\\Program Files\\Kestrune";
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(key);
    pf::ClearShellLog();
    EXPECT_EQ(asio->controlPanel(), ASE_HWMalfunction);
    ASSERT_EQ(pf::ShellExecuteCalls().size(), 1u);
    EXPECT_EQ(pf::ShellExecuteCalls()[0].operation, "open");
    EXPECT_EQ(pf::ShellExecuteCalls()[0].file, "C:\\Program Files\\Kestrune\\KestruneAsioCpl.exe");
    EXPECT_EQ(pf::ShellExecuteCalls()[0].parameters, "-ASIO");
    // The log was cleared, so this count is the one message that follows the failed start.
    EXPECT_EQ(pf::MessageBoxCalls().size(), 1u);
}

struct RateCase {
    const char* what;
    ULONG engineRate;   // what the engine reports
    ULONG refusedRate;  // what it refuses to check or set
    ULONG unofferedRate;  // what it refuses to check but would set
    double asked;
    ASIOError can, get, set;
    ULONG sentHz;
};

TEST_F(AsioDriverTest, SampleRatesAreAskedInWholeHzAndRefusalsAreFailures) {
    // Worked example: a request of 44100.7 goes to the engine as 44100. An engine rate of 4999
    // makes getSampleRate fail and leaves rate at -1. An unoffered rate fails setSampleRate with
    // ASE_NoClock, so setting goes through the same check as canSampleRate.
    const RateCase cases[] = {
        {"fractional rate truncated", 48000, 0, 0, 44100.7, ASE_OK, ASE_OK, ASE_OK, 44100},
        {"refused by the engine", 48000, 96000, 0, 96000, ASE_NoClock, ASE_OK, ASE_NoClock, 96000},
        {"engine reports below 5000", 4999, 0, 0, 44100, ASE_OK, ASE_InvalidParameter, ASE_OK, 44100},
        {"not offered, so not set", 48000, 0, 64000, 64000, ASE_NoClock, ASE_OK, ASE_NoClock, 64000},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Config().sampleRate = c.engineRate;
        Config().refusedRate = c.refusedRate;
        Config().unofferedRate = c.unofferedRate;
        ASSERT_TRUE(Create());
        ASSERT_EQ(asio->init(nullptr), ASIOTrue);
        EXPECT_EQ(asio->canSampleRate(c.asked), c.can);
        // The last CANSAMPLERATE request holds the whole-Hz value the driver sent for this case.
        EXPECT_EQ(ValuesSent(ICEAPI_ASIO_CANSAMPLERATE).back(), c.sentHz);
        double rate = -1;
        EXPECT_EQ(asio->getSampleRate(&rate), c.get);
        EXPECT_EQ(rate, c.get == ASE_OK ? double(c.engineRate) : -1);
        EXPECT_EQ(asio->setSampleRate(c.asked), c.set);
        if (c.set != ASE_OK) {
            // A refused set must leave the engine's own rate unchanged.
            EXPECT_EQ(Config().sampleRate, c.engineRate) << "the engine's rate stays";
        }
        asio->Release();
        asio = nullptr;
    }
}

TEST_F(AsioDriverTest, ASessionSwitchesAtTheBlockRateAndExchangesEveryOutputReady) {
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    LONG inLatency, outLatency;
    ASSERT_EQ(asio->getLatencies(&inLatency, &outLatency), ASE_OK);
    // With kBlock 192, the term 192 % kBlock is 0, so both latencies come to 384 frames.
    EXPECT_EQ(inLatency, 2 * kBlock + 192 % kBlock);
    EXPECT_EQ(outLatency, 2 * kBlock);
    // The halves lie in the sample block as the engine expects them.
    auto* block = static_cast<BYTE*>(infos[0].buffers[0]) - IceApiInputOffset(kBlock, 0, 0);
    for (const ASIOBufferInfo& b : infos)
        for (ULONG half = 0; half < 2; ++half)
            EXPECT_EQ(b.buffers[half], block + (b.isInput ? IceApiInputOffset(kBlock, ULONG(b.channelNum), half)
                                                          : IceApiOutputOffset(kBlock, ULONG(b.channelNum), half)));

    constexpr ULONG kSwitches = 50;
    host.doneAt = kSwitches;
    const DWORD started = GetTickCount();
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(asio->stop(), ASE_OK);
    const std::size_t switchesAtStop = host.switches.size();
    // The stop is checked to end the switches for good: 100 ms of virtual time is 25 periods in
    // which none may come.
    Sleep(100);  // virtual time: 25 more periods would have come
    EXPECT_EQ(host.switches.size(), switchesAtStop);
    EXPECT_FALSE(Running());

    ASSERT_GE(host.switches.size(), kSwitches);
    // The clock is virtual, so the time taken is exact: 50 periods of 4 ms plus the 100 ms sleep,
    // 300 ms in all.
    EXPECT_EQ(GetTickCount() - started, DWORD(kSwitches * 4 + 100));
    for (std::size_t i = 0; i < host.switches.size(); ++i) {
        const Switch& s = host.switches[i];
        EXPECT_EQ(s.index, LONG(i % 2)) << i;
        // The switches must arrive on a thread raised to time-critical priority.
        EXPECT_EQ(s.threadPriority, THREAD_PRIORITY_TIME_CRITICAL);
        EXPECT_EQ(s.position.hi, 0u);
        // The card's frame at the switch, and the time of the switch: a block and 4 ms of machine
        // clock further each.
        EXPECT_EQ(s.position.lo, ULONG((i + 1) * kBlock)) << i;
        const ULONGLONG ns = Nanoseconds(s.stamp);
        // The first stamp is one period after start; for example, a start at tick 1000 gives
        // 1004000000 ns. Each later stamp is 4000000 ns after the one before.
        EXPECT_EQ(ns, i == 0 ? ULONGLONG(started + 4) * 1000000 : Nanoseconds(host.switches[i - 1].stamp) + 4000000) << i;
    }
    EXPECT_EQ(host.exchangeMismatches, 0u);
    // One exchange in start, one per outputReady, each with the block's lengths.
    std::vector<Exchange> exchanges = Exchanges();
    // The start makes one exchange, and each outputReady makes one more.
    EXPECT_EQ(exchanges.size(), host.switches.size() + 1);
    for (const Exchange& x : exchanges) {
        // At kBlock 192 these lengths are 3072 and 12288 on every exchange.
        EXPECT_EQ(x.inputLength, ULONG(16 * kBlock));
        EXPECT_EQ(x.outputLength, ULONG(64 * kBlock));
    }
    std::vector<ULONG> ready = ValuesSent(ICEAPI_ASIO_OUTPUTREADY);
    ASSERT_EQ(ready.size(), host.switches.size());
    // Each outputReady sends the index of the switch it was called in: 0, 1, 0, and so on.
    for (std::size_t i = 0; i < ready.size(); ++i) EXPECT_EQ(ready[i], ULONG(i % 2));
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_SETBLOCKSIZE), std::vector<ULONG>{ULONG(kBlock)});
    // One buffer request is sent for each channel, outputs 0 to 7 and inputs 0 to 1, and one block
    // size request for the whole session.
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_INIT_OUTPUTBUF), (std::vector<ULONG>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_INIT_INPUTBUF), (std::vector<ULONG>{0, 1}));

    EXPECT_EQ(asio->disposeBuffers(), ASE_OK);
    asio->Release();
    asio = nullptr;
    EXPECT_FALSE(Acquired());
    // The dispose and release must leave no request pending at the machine.
    EXPECT_EQ(machine.Io().LiveIrpCount(), 0u);
}

TEST_F(AsioDriverTest, TimeInformationCarriesPositionAndARateChange) {
    // The host answers kAsioSupportsTimeInfo with 1, so the switches go through
    // BufferSwitchTimeInfo and their flags are recorded.
    host.timeInfo = true;
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    host.doneAt = 3;
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    // The rate changes while switches are running; the wait below then continues on the same event
    // up to switch 8.
    ASSERT_EQ(asio->setSampleRate(96000), ASE_OK);  // stops and restarts the engine around it
    host.doneAt = 8;
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(asio->stop(), ASE_OK);
    ULONG changed = 0;
    for (const Switch& s : host.switches) {
        // All switches carry the low three flags, and exactly one carries the rate change.
        EXPECT_EQ(s.timeInfoFlags & 7u, 7u);
        changed += (s.timeInfoFlags & kSampleRateChanged) ? 1 : 0;
    }
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), kAsioLatenciesChanged), 1);
}

TEST_F(AsioDriverTest, ABufferSizeChangeAsksTheHostForOneReset) {
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    // Checks come every 48000 / (2 * 192) = 125 periods, from the first period on.
    host.doneAt = 10;
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    // The test engine's block size now differs from the session's 192.
    SetBufferSize(512);
    host.doneAt = 400;
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(asio->stop(), ASE_OK);
    // The checks at periods 125, 250 and 375 all see the new size, yet the host is asked only
    // once.
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), kAsioResetRequest), 1);
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_GETLATENCY).size(), 1u + 4u);  // init, then at periods 0, 125, 250, 375
}

TEST_F(AsioDriverTest, AHostWithoutOutputReadyStillGetsEverySwitch) {
    host.outputReady = false;
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    host.doneAt = 20;
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(asio->stop(), ASE_OK);
    // No outputReady was called, so only the exchange made by start took place.
    EXPECT_EQ(Exchanges().size(), 1u);  // start's only
    for (std::size_t i = 0; i < host.switches.size(); ++i) EXPECT_EQ(host.switches[i].index, LONG(i % 2));
}

// A host that lets go of the driver inside its buffer switch: the call returns, the session ends and
// the object goes with its buffer thread.
TEST_F(AsioDriverTest, ReleaseFromInsideTheBufferSwitchEndsTheObject) {
    // The callback gives up the last reference at switch 3 and signals done.
    host.releaseAt = 3;
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    ASSERT_EQ(asio->start(), ASE_OK);
    asio = nullptr;  // the host's reference is the callback's to give up
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    while (Acquired()) Sleep(1);  // the object's end releases the engine
    EXPECT_EQ(host.switches.size(), 3u);
    // Because the driver is gone, switches after the third return at once, and the engine no
    // longer runs.
    EXPECT_FALSE(Running());
}

TEST_F(AsioDriverTest, StopFromInsideTheBufferSwitchEndsTheSession) {
    host.stopAt = 3;
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(host.stopResult, ASE_OK);
    Sleep(100);
    EXPECT_EQ(host.switches.size(), 3u);
    EXPECT_FALSE(Running());
    // After a stop from inside the callback, a second stop finds no running session, yet the
    // buffers can still be disposed.
    EXPECT_EQ(asio->stop(), ASE_InvalidMode);
    EXPECT_EQ(asio->disposeBuffers(), ASE_OK);
    // A new start after new buffers runs again.
    host = Host{};
    host.driver = asio;
    host.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CreateAllBuffers();
    // doneAt 2 leaves the session running when Release is called below.
    host.doneAt = 2;
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    // Released while started: the object stops, waits for its thread, disposes and closes.
    asio->Release();
    asio = nullptr;
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Acquired());
}

TEST_F(AsioDriverTest, StopEndsTheBufferThreadAlsoWhenItsWaitStaysHeld) {
    // The engine completes no waiting request when it stops, so stop has to end the thread's wait
    // on its own.
    Config().stopCompletesWait = false;  // as when the wait reaches the engine after its stop
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    host.doneAt = 3;
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(asio->stop(), ASE_OK);
    // The thread gave its wait up and ended before stop returned: nothing is pending any more.
    EXPECT_EQ(machine.Io().LiveIrpCount(), 0u);
    EXPECT_EQ(host.switches.size(), 3u);
}

TEST_F(AsioDriverTest, ASecondInitStopsDisposesAndReacquires) {
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    CreateAllBuffers();
    host.doneAt = 2;
    ASSERT_EQ(asio->start(), ASE_OK);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    // A second init while running stops the session, disposes the buffers and acquires the engine
    // again. That is why ACQUIRE is sent twice with 1 and RELEASE only once.
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(Acquired());
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_ACQUIRE), (std::vector<ULONG>{1, 1}));
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_RELEASE).size(), 1u);
    // The buffers went with the second init, so start finds nothing to run.
    EXPECT_EQ(asio->start(), ASE_InvalidMode);  // the host needs new buffers
    EXPECT_EQ(ErrorText(), "ASIO Driver not initialized");
}

TEST_F(AsioDriverTest, InitFailsWithoutTheDeviceAndWhenTheEngineIsRefused) {
    // The engine answers the acquire with an error, so init fails with the kernel error text and
    // gives the engine back.
    Config().acquireReply = ICEAPI_ASIO_ERR_ENGINE;
    ASSERT_TRUE(Create());
    EXPECT_EQ(asio->init(nullptr), ASIOFalse);
    EXPECT_EQ(ErrorText(), "ASIO Kernel Error");
    EXPECT_EQ(ValuesSent(ICEAPI_ASIO_RELEASE).size(), 1u);  // given back at once
    LONG ins, outs;
    // After a failed init, every call that needs the engine reports ASE_NotPresent.
    EXPECT_EQ(asio->getChannels(&ins, &outs), ASE_NotPresent);
    EXPECT_EQ(asio->start(), ASE_NotPresent);
    EXPECT_EQ(ErrorText(), "ASIO Driver not initialized");

    asio->Release();
    asio = nullptr;
    // With the drivers unloaded there is no control device to open. Here the text after the failed
    // init is the not-initialised one, not "not found".
    machine.UnloadDrivers();  // no control device
    ASSERT_TRUE(Create());
    EXPECT_EQ(asio->init(nullptr), ASIOFalse);
    EXPECT_EQ(ErrorText(), "ASIO Driver not initialized");
    EXPECT_EQ(asio->createBuffers(nullptr, 0, kBlock, HostCallbacks()), ASE_NotPresent);
}

TEST_F(AsioDriverTest, CreateBuffersRefusesBadChannelsAndSizes) {
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    struct Case {
        const char* what;
        std::vector<ASIOBufferInfo> channels;
        LONG size;
        ASIOError result;
    } cases[] = {
        {"size 0", {{ASIOFalse, 0, {}}}, 0, ASE_InvalidParameter},
        {"negative size", {{ASIOFalse, 0, {}}}, -4, ASE_InvalidParameter},
        {"above the largest block", {{ASIOFalse, 0, {}}}, 2049, ASE_InvalidParameter},
        {"one frame", {{ASIOFalse, 0, {}}}, 1, ASE_InvalidParameter},
        {"two frames", {{ASIOFalse, 0, {}}}, 2, ASE_InvalidParameter},
        {"seven frames", {{ASIOFalse, 0, {}}}, 7, ASE_InvalidParameter},
        {"100 frames", {{ASIOFalse, 0, {}}}, 100, ASE_InvalidParameter},
        {"just below the smallest size", {{ASIOFalse, 0, {}}}, 190, ASE_InvalidParameter},
        {"one below the smallest size", {{ASIOFalse, 0, {}}}, 191, ASE_InvalidParameter},
        {"one above the smallest size", {{ASIOFalse, 0, {}}}, 193, ASE_InvalidParameter},
        {"between two sizes", {{ASIOFalse, 0, {}}}, 250, ASE_InvalidParameter},
        {"no channels", {}, kBlock, ASE_InvalidParameter},
        {"output 8 of 8", {{ASIOFalse, 8, {}}}, kBlock, ASE_InvalidParameter},
        {"input 2 of 2", {{ASIOTrue, 2, {}}}, kBlock, ASE_InvalidParameter},
        {"negative channel", {{ASIOTrue, -1, {}}}, kBlock, ASE_InvalidParameter},
        {"an input listed three times", {{ASIOTrue, 0, {}}, {ASIOTrue, 0, {}}, {ASIOTrue, 1, {}}}, kBlock,
         ASE_InvalidParameter},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(asio->createBuffers(c.channels.empty() ? nullptr : c.channels.data(), LONG(c.channels.size()),
                                      c.size, HostCallbacks()),
                  c.result);
        EXPECT_EQ(ErrorText(), "ASIO Internal error");
    }
    EXPECT_TRUE(ValuesSent(ICEAPI_ASIO_SETBLOCKSIZE).empty());
    // After only refusals there are no buffers, so start is refused.
    EXPECT_EQ(asio->start(), ASE_InvalidMode);

    // The engine refuses what the driver let through: a size and a channel.
    Config().maxBlockSize = 512;
    ASIOBufferInfo one{ASIOFalse, 0, {}};
    EXPECT_EQ(asio->createBuffers(&one, 1, 1024, HostCallbacks()), ASE_HWMalfunction);
    Config().refusedOutput = 3;
    ASIOBufferInfo two[] = {{ASIOFalse, 2, {}}, {ASIOFalse, 3, {}}};
    // The engine refuses output 3 of the pair, so the whole call fails with ASE_NoMemory.
    EXPECT_EQ(asio->createBuffers(two, 2, kBlock, HostCallbacks()), ASE_NoMemory);
    EXPECT_EQ(ErrorText(), "ASIO Internal error");
    EXPECT_EQ(asio->start(), ASE_InvalidMode);  // nothing was created
}

TEST_F(AsioDriverTest, StartAndStopInTheWrongStateAreRefused) {
    ASSERT_TRUE(Create());
    ASSERT_EQ(asio->init(nullptr), ASIOTrue);
    // A stop before any buffers exist is refused and sets the not-initialised text.
    EXPECT_EQ(asio->stop(), ASE_InvalidMode);
    EXPECT_EQ(ErrorText(), "ASIO Driver not initialized");
    CreateAllBuffers();
    Config().refuseStart = true;
    // The engine's refusal of the start shows as ASE_HWMalfunction, and the session does not run.
    EXPECT_EQ(asio->start(), ASE_HWMalfunction);
    EXPECT_EQ(ErrorText(), "ASIO Driver not initialized");
    Config().refuseStart = false;
    host.doneAt = 1;
    ASSERT_EQ(asio->start(), ASE_OK);
    // A start while running is refused; the session keeps running until the switch signals done.
    EXPECT_EQ(asio->start(), ASE_InvalidMode);
    ASSERT_EQ(WaitForSingleObject(host.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(asio->stop(), ASE_OK);
    // After a stop, a second stop is refused in the same way as before the start.
    EXPECT_EQ(asio->stop(), ASE_InvalidMode);
}

}  // namespace
