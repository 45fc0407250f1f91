// The card's DMA engines shared by wave streams, the ASIO engine and GSIF hosts: each engine has
// one client at a time, every other client asking for it is refused until it is let go, and what
// other clients open, run and close on the engines they hold leaves a running ASIO session's
// periods and samples as they were.
#include <functional>
#include <memory>

#include "asio_session_fixture.h"
#include "pf/pool.h"
#include "pf/wave_pin.h"
#include "testsupport/gsif_host.h"

namespace asiotest {
namespace {

using testsupport::GsifHost;

constexpr ULONG kGsifBytes = 4096;
constexpr ULONG kGsifFormat = GSIF_RATE_48000 | GSIF_FORMAT_32;
ULONG GsifWord(ULONG pair, ULONG channel, ULONGLONG frame) { return ((2 * pair + channel + 1) << 24) | ULONG(frame); }

class EngineSharingTest : public KernelAsioSessionTest {
protected:
    void SetUp() override {
        KernelAsioSessionTest::SetUp();
        if (HasFatalFailure()) return;
        AsHost([&] {
            const auto links = testsupport::FindGsifInterfaces();
            testsupport::GsifValues values;
            GSIF_INTERFACE_INFO info{};
            if (!links.empty() && NT_SUCCESS(testsupport::ReadGsifValues(links[0], &values)) &&
                NT_SUCCESS(testsupport::GetGsifInterface(values, &info)))
                gsif_ = info.Interface;
        });
        ASSERT_NE(gsif_, nullptr);
    }
    void TearDown() override {
        if (gsifHost_) DropGsif();
        KernelAsioSessionTest::TearDown();
    }

    void AsHost(std::function<void()> body) { machine.Io().RunAsSystem("GSIF host", std::move(body)); }

public:
    NTSTATUS OpenPin(ULONG pin, std::unique_ptr<pf::portcls::WavePin>* out) { return Open(pin, {}, out); }
    ULONG OpenGsif() {
        ULONG result = 0;
        AsHost([&] {
            if (!gsifHost_) gsifHost_ = new GsifHost(gsif_);
            result = gsifHost_->Open(kGsifBytes, kGsifFormat, 0x1, GsifWord);
        });
        return result;
    }
    void DropGsif() {
        AsHost([&] {
            gsifHost_->Close();
            delete gsifHost_;
        });
        gsifHost_ = nullptr;
    }
    GsifHost* Gsif() { return gsifHost_; }

protected:

private:
    IGsifInterface* gsif_ = nullptr;
    GsifHost* gsifHost_ = nullptr;
};

// One kind of client: what it takes, how it asks and how it lets go.
struct Contender {
    const char* name;
    ULONG engines;
    std::function<bool()> take;
    std::function<void()> drop;
};

TEST_F(EngineSharingTest, EachEngineServesOneClientAndTheNextIsGrantedOnceItIsLetGo) {
    std::unique_ptr<pf::portcls::WavePin> render, capture;
    AsioSessionClient asio;
    ASSERT_TRUE(asio.Open());
    const Contender clients[] = {
        {"wave render", CARD_ENGINE_PLAY, [&] { return OpenPin(2, &render) == STATUS_SUCCESS; }, [&] { render.reset(); }},
        {"wave capture", CARD_ENGINE_RECORD, [&] { return OpenPin(0, &capture) == STATUS_SUCCESS; },
         [&] { capture.reset(); }},
        {"ASIO", CARD_ENGINE_PLAY | CARD_ENGINE_RECORD, [&] { return asio.Send(ICEAPI_ASIO_ACQUIRE, 1) == 0; },
         [&] { EXPECT_EQ(asio.Send(ICEAPI_ASIO_RELEASE), 0u); }},
        {"GSIF", CARD_ENGINE_PLAY, [&] { return OpenGsif() == 0; }, [&] { DropGsif(); }},
    };
    for (const Contender& first : clients) {
        for (const Contender& second : clients) {
            if (&first == &second) continue;
            SCOPED_TRACE(testing::Message() << first.name << ", then " << second.name);
            const bool shared = (first.engines & second.engines) != 0;
            ASSERT_TRUE(first.take());
            const bool granted = second.take();
            EXPECT_EQ(granted, !shared) << (shared ? "refused while the first holds the engine" : "no engine in common");
            if (granted) second.drop();
            // The refused client changed nothing: the first still holds what it took.
            EXPECT_TRUE(Hw().EnginesTaken(first.engines));
            first.drop();
            EXPECT_FALSE(Hw().EnginesTaken(CARD_ENGINE_PLAY | CARD_ENGINE_RECORD)) << "every engine free again";
            ASSERT_TRUE(second.take()) << "granted once the first let go";
            second.drop();
        }
    }
}

TEST_F(EngineSharingTest, WhatOtherClientsOpenAndCloseLeavesARunningAsioSessionAsItWas) {
    constexpr ULONG bs = 256, periods = 130;
    AsioSessionClient client;
    OpenSession(client, bs, kAllOutputs, {0, 1});
    StartSession(client);
    client.WaitForSwitches(20);

    // The engines ASIO holds: refused, and the refused pins and GSIF stream close without effect.
    std::unique_ptr<pf::portcls::WavePin> pin;
    EXPECT_EQ(OpenPin(2, &pin), STATUS_UNSUCCESSFUL) << "render";
    EXPECT_EQ(OpenPin(0, &pin), STATUS_UNSUCCESSFUL) << "capture from the ADC";
    EXPECT_EQ(OpenGsif(), GSIF_REFUSED);
    AsHost([&] {
        EXPECT_EQ(Gsif()->Stop(), 0u);
        EXPECT_EQ(Gsif()->Close(), 0u);
    });
    client.WaitForSwitches(40);

    // The digital input's record engine is free: a capture pin there opens, closes idle, runs and
    // closes running.
    Hw().m_bDigitalRecord = 1;
    ASSERT_EQ(OpenPin(0, &pin), STATUS_SUCCESS);
    pin.reset();
    ASSERT_EQ(OpenPin(0, &pin), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    client.WaitForSwitches(70);
    pin.reset();
    Hw().m_bDigitalRecord = 0;
    EXPECT_EQ(Card().SampleRate(), kAsioRate) << "the capture's stop left the session's rate";

    client.WaitForSwitches(periods);
    ASSERT_EQ(client.Stop(), 0u);
    ExpectOutputsCarryTheStream(bs, kAllOutputs, periods);
    ExpectInputsCarryTheRecording(client, {0, 1});
    EXPECT_EQ(client.Send(ICEAPI_ASIO_RELEASE), 0u);
}

// Two programs' worth of careless wave clients: each opens and closes pins a few hundred times in
// a tight loop while ASIO plays (now and then running one first). The ASIO session loses no period
// and no sample, and nothing the pins allocated is left behind.
TEST_F(EngineSharingTest, PinsOpenedAndClosedInATightLoopCostTheAsioSessionNothing) {
    constexpr ULONG bs = 256, kRounds = 500;
    const std::size_t poolBefore = machine.Kern().Pool().OutstandingCount();
    AsioSessionClient client;
    OpenSession(client, bs, kAllOutputs, {0, 1});
    StartSession(client);
    client.WaitForSwitches(5);
    Hw().m_bDigitalRecord = 1;  // capture pins open on the digital input's engine, which ASIO leaves free

    struct Loop {
        EngineSharingTest* test;
        ULONG opened = 0, refused = 0, unexpected = 0;
    };
    auto body = [](LPVOID context) -> DWORD {
        auto& loop = *static_cast<Loop*>(context);
        for (ULONG i = 0; i < kRounds; ++i) {
            std::unique_ptr<pf::portcls::WavePin> pin;
            const NTSTATUS status = loop.test->OpenPin(i % 3 ? 0 : 2, &pin);
            if (status == STATUS_SUCCESS) {
                ++loop.opened;
                if (i % 7 == 0 && pin->SetState(KSSTATE_RUN) != STATUS_SUCCESS) ++loop.unexpected;
            } else if (status == STATUS_UNSUCCESSFUL || status == STATUS_INSUFFICIENT_RESOURCES) {
                ++loop.refused;  // ASIO's engine, or the other thread's capture pin
            } else {
                ++loop.unexpected;
            }
            pin.reset();
            if (i % 8 == 0) Sleep(1);  // the periods go on meanwhile
        }
        return 0;
    };
    Loop loops[2] = {{this}, {this}};
    HANDLE threads[2];
    for (int t = 0; t < 2; ++t) threads[t] = CreateThread(nullptr, 0, body, &loops[t], 0, nullptr);
    for (HANDLE h : threads) {
        ASSERT_NE(h, nullptr);
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    Hw().m_bDigitalRecord = 0;
    for (const Loop& loop : loops) {
        EXPECT_EQ(loop.unexpected, 0u);
        EXPECT_GT(loop.opened, 0u);
        EXPECT_EQ(loop.opened + loop.refused, kRounds);
    }

    const ULONG periods = client.Switches() + 10;
    client.WaitForSwitches(periods);
    ASSERT_EQ(client.Stop(), 0u);
    ExpectOutputsCarryTheStream(bs, kAllOutputs, periods);
    ExpectInputsCarryTheRecording(client, {0, 1});
    EXPECT_EQ(client.Send(ICEAPI_ASIO_RELEASE), 0u);
    client.CloseHandles();
    EXPECT_EQ(machine.Kern().Pool().OutstandingCount(), poolBefore) << machine.Kern().Pool().DescribeOutstanding();
}

}  // namespace
}  // namespace asiotest
