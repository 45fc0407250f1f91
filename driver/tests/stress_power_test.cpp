// Power transitions D0 → D3 → D0, many times, while card 1's ASIO engine runs a host's session and
// card 2 plays a wave stream: after each return to full power the periods come again, the stream
// moves on, the cards keep their settings, and each card has its interrupt connected once.
#include <atomic>

#include "pf/interrupts.h"
#include "pf/plug_and_play.h"
#include "stress_fixture.h"

namespace stresstest {
namespace {

constexpr unsigned kCycles = 16;

class StressPowerTest : public StressTest {
protected:
    StressPowerTest() : StressTest({SSID_LUMO, SSID_DRAVO}) {}

    void SetPower(DEVICE_POWER_STATE state) {
        for (std::size_t slot = 0; slot < 2; ++slot)
            ASSERT_EQ(pf::SendDevicePowerRequest(machine.Card(slot).fdo, IRP_MN_SET_POWER, state), STATUS_SUCCESS);
    }
};

struct HostThread {
    std::atomic<bool> leave{false};
    std::atomic<unsigned> periods{0};
    bool started = false;
    unsigned long long operations = 0;
};

DWORD WINAPI RunHost(LPVOID p) {
    auto* t = static_cast<HostThread*>(p);
    AsioHost host(256);
    t->started = host.Start();
    while (t->started && !t->leave) {
        // In D3 the card raises no period: the wait times out and is tried again.
        if (host.WaitPeriod(50) && host.Exchange()) ++t->periods;
    }
    host.Stop();
    host.Close();
    t->operations = host.Operations();
    return 0;
}

TEST_F(StressPowerTest, StreamsAndSessionsSurviveRepeatedPowerCycles) {
    HANDLE h = Open();
    CardRequest(h, ICEAPI_OUTVOLUME, 1, 1, 0x00010001, 77);
    CardRequest(h, ICEAPI_OUTVOLUME, 2, 1, 0x00020001, 55);
    std::unique_ptr<pf::portcls::WavePin> stream;
    ASSERT_EQ(Play(1, 10 * kRate, &stream), STATUS_SUCCESS);
    HostThread host;
    HANDLE thread = CreateThread(nullptr, 0, RunHost, &host, 0, nullptr);
    Sleep(30);
    unsigned long long operations = 0;
    for (unsigned cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        const unsigned periods = host.periods;
        const ULONGLONG copied = stream->BytesCopied();
        SetPower(PowerDeviceD3);
        Sleep(20 + cycle % 4 * 7);
        SetPower(PowerDeviceD0);
        Sleep(40);
        EXPECT_GT(host.periods.load(), periods) << "no ASIO period after the return to D0";
        EXPECT_GT(stream->BytesCopied(), copied) << "the stream stopped moving";
        EXPECT_EQ(machine.Kern().Interrupts().ConnectedCount(), 2u);
        operations += 4;
    }
    host.leave = true;
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(host.started);
    ASSERT_EQ(stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    stream.reset();
    EXPECT_EQ(CardRequest(h, ICEAPI_OUTVOLUME, 1, 0, 0x00010001, 0).Value, 77u);
    EXPECT_EQ(CardRequest(h, ICEAPI_OUTVOLUME, 2, 0, 0x00020001, 0).Value, 55u);
    CloseHandle(h);
    // The host's own count depends on how many periods fell between the cycles; the cycles and the
    // control requests are the fixed part.
    std::printf("stress: ASIO periods across the power cycles: %u\n", host.periods.load());
    Report("power cycles with a stream and an ASIO session", operations + 4);
}

}  // namespace
}  // namespace stresstest
