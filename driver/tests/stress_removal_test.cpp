// A card removed while it streams and while a request waits on it: card 1 streams through its
// ASIO engine with the host's period wait held (or plays a wave stream), card 2 plays a wave
// stream. The removal must end the held wait, leave the card table with card 2 alone (under its own
// number, no dangling slot), and card 2 must play on bit-exact and take the next ASIO host.
#include "pf/plug_and_play.h"
#include "stress_fixture.h"

namespace stresstest {
namespace {

constexpr ULONG kFrames = 9600;  // 200 ms of the signal

class StressRemovalTest : public StressTest {
protected:
    StressRemovalTest() : StressTest({SSID_LUMO, SSID_TESSALY}) {}

    void RemoveCard(std::size_t slot) {
        machine.Io().RunAsSystem("Plug and Play", [&] { pf::SendPnpRequest(machine.Card(slot).pdo, IRP_MN_REMOVE_DEVICE); });
    }
};

TEST_F(StressRemovalTest, ARemovedCardEndsItsHeldRequestAndTheOtherCardWorksOn) {
    std::unique_ptr<pf::portcls::WavePin> second;
    ASSERT_EQ(Play(1, kFrames, &second), STATUS_SUCCESS);
    AsioHost host(192);
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.WaitPeriod());
    ASSERT_TRUE(host.Exchange());
    ASSERT_TRUE(host.HoldWait());
    Sleep(20);
    LockCardTable();
    IAdapterCore* removed = CardFromNumber(1);
    IAdapterCore* remaining = CardFromNumber(2);
    UnlockCardTable();

    RemoveCard(0);
    EXPECT_TRUE(host.WaitEnded()) << "the held wait outlived its card";
    EXPECT_EQ(g_Driver.CardCount, 1u);
    EXPECT_EQ(g_Driver.Cards[1], remaining) << "card 2 keeps its number";
    EXPECT_EQ(g_Driver.FirstCard, remaining);
    for (ULONG i = 0; i < ICEAPI_MAX_CARDS; ++i) {
        if (i != 1) {
            EXPECT_EQ(g_Driver.Cards[i], nullptr) << i;
        }
        EXPECT_NE(g_Driver.Cards[i], removed) << i;
    }

    // The host's engine went with its card; its requests reach card 2's engine, which it does not own.
    EXPECT_NE(host.Request(ICEAPI_ASIO_STOP), 0u);
    host.Close();
    HANDLE h = Open();
    BOOL ok = FALSE;
    EXPECT_EQ(CardRequest(h, ICEAPI_GETCARDINFO, 2, 0, 0, 0, &ok).Value & 0xFFFF, ULONG(SSID_TESSALY));
    EXPECT_TRUE(ok);
    CardRequest(h, ICEAPI_OUTVOLUME, 1, 0, 1, 0, &ok);
    EXPECT_FALSE(ok) << "a request to a card that is gone";
    CardRequest(h, ICEAPI_OUTVOLUME, 2, 0, 1, 0, &ok);
    EXPECT_TRUE(ok);
    CloseHandle(h);

    Sleep(kFrames * 1000 / kRate + 40);
    ASSERT_EQ(second->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    second.reset();
    ExpectPlayed(1, kFrames);
    AsioHost next(192);
    EXPECT_TRUE(next.Start());
    EXPECT_TRUE(next.WaitPeriod());
    EXPECT_TRUE(next.Stop());
    // And the removal, three card requests and the stream on card 2.
    Report("card removal with a held wait and streams", host.Operations() + next.Operations() + 5);
}

TEST_F(StressRemovalTest, ACardPulledWhileItsWaveStreamRunsLeavesTheOtherPlaying) {
    std::unique_ptr<pf::portcls::WavePin> first, second;
    ASSERT_EQ(Play(0, 10 * kFrames, &first), STATUS_SUCCESS);
    ASSERT_EQ(Play(1, kFrames, &second), STATUS_SUCCESS);
    Sleep(30);
    // As Plug and Play removes a card that is pulled: the surprise removal while the stream runs,
    // the client closing its pin, then the removal. (A removal while a pin is still open frees the
    // adapter device that the card's adapter object still uses: the layer's device objects are not
    // reference counted, so the client must let go first, as the pin's file object makes it on
    // Windows.)
    machine.Io().RunAsSystem("Plug and Play", [&] { pf::SendPnpRequest(machine.Card(0).pdo, IRP_MN_SURPRISE_REMOVAL); });
    first->SetState(KSSTATE_STOP);
    first.reset();
    RemoveCard(0);
    EXPECT_EQ(g_Driver.CardCount, 1u);
    EXPECT_EQ(g_Driver.Cards[0], nullptr);
    Sleep(kFrames * 1000 / kRate + 40);
    ASSERT_EQ(second->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    second.reset();
    ExpectPlayed(1, kFrames);
    Report("card pulled while its wave stream runs", 6);
}

// A removal that Plug and Play sends while a kernel-mode client still holds a pin on the card: the
// adapter device is out of the namespace at once but lives while the pin holds it, so the card's
// adapter object (kept by the pin) can still use it, its poll thread's saves included; the pin then
// closes as usual, the card leaves the table and its device object goes.
TEST_F(StressRemovalTest, ARemovalUnderAnOpenPinKeepsTheAdapterDeviceUntilItCloses) {
    std::unique_ptr<pf::portcls::WavePin> held, second;
    ASSERT_EQ(Play(0, 10 * kFrames, &held), STATUS_SUCCESS);
    ASSERT_EQ(Play(1, kFrames, &second), STATUS_SUCCESS);
    Sleep(30);
    PDEVICE_OBJECT adapterDevice = machine.Card(0).fdo;
    EXPECT_EQ(adapterDevice->ReferenceCount, 1) << "the open pin holds its adapter device";

    RemoveCard(0);
    Sleep(600);  // past two of the poll thread's saves
    held->SetState(KSSTATE_STOP);
    held.reset();  // the last hold on the removed card's adapter device and adapter object
    EXPECT_EQ(g_Driver.CardCount, 1u);
    EXPECT_EQ(g_Driver.Cards[0], nullptr);

    Sleep(kFrames * 1000 / kRate);
    ASSERT_EQ(second->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    second.reset();
    ExpectPlayed(1, kFrames);
    Report("card removed under an open pin", 5);
}

}  // namespace
}  // namespace stresstest
