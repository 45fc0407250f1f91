// Driver entry and device start: cards get their numbers in start order, each edition gets its
// subdevices and the two physical connections, failed starts leave no card behind, and the
// control device opens before any card.
#include "driver_fixture.h"
#include "pf/plug_and_play.h"
#include "pf/portcls_state.h"

namespace drivertest {
namespace {

// Fixture with a Lumo card in slot 0 and a Tessaly card in slot 1; the base SetUp loads the driver
// on both before each test body runs.
class TwoCardsTest : public DriverTest {
protected:
    TwoCardsTest() : DriverTest({SSID_LUMO, SSID_TESSALY}) {}
};

TEST_F(TwoCardsTest, CardsAreNumberedInStartOrderAndListed) {
    ASSERT_TRUE(machine.Card(0).started);
    ASSERT_TRUE(machine.Card(1).started);
    HANDLE h = Open();
    ICEAPI_CARDLIST list;
    // Filling the list with 0xEE first means the zero entries checked below prove the driver
    // writes the unused slots rather than leaving them untouched.
    std::memset(&list, 0xEE, sizeof list);
    DWORD bytes = 0;
    // The card list request takes no input buffer, and the reply must fill the whole list record.
    ASSERT_TRUE(Send(h, ICEAPI_GETCARDS, nullptr, 0, &list, sizeof list, &bytes));
    EXPECT_EQ(bytes, sizeof list);
    EXPECT_EQ(list.Count, 2u);
    // Numbers start at 1 and follow start order, so slot 0 becomes card 1 and slot 1 becomes card
    // 2.
    EXPECT_EQ(list.CardNumber[0], 1u);
    EXPECT_EQ(list.CardNumber[1], 2u);
    EXPECT_EQ(list.CardNumber[2], 0u);
    EXPECT_EQ(list.CardNumber[3], 0u);

    // Card 2 is the 0x5A2F board.
    EXPECT_EQ(CardRequest(h, ICEAPI_GETCARDINFO, 2, 0, 0, 0).Value & 0xFFFF, ULONG(SSID_TESSALY));
    // The low 16 bits of the card info reply carry the card's edition.
    EXPECT_EQ(CardRequest(h, ICEAPI_GETCARDINFO, 1, 0, 0, 0).Value & 0xFFFF, ULONG(SSID_LUMO));
    EXPECT_EQ(g_Driver.FirstCard, CardFromNumber(1));
    CloseHandle(h);
}

// Four cards of mixed editions: each answers for itself, and a card that leaves takes its number
// with it while the others keep theirs.
class FourCardsTest : public DriverTest {
protected:
    // Tessaly appears twice, so only the card number tells cards 2 and 4 apart.
    FourCardsTest() : DriverTest({SSID_LUMO, SSID_TESSALY, SSID_DRAVO, SSID_TESSALY}) {}

    // Returns just the first Count entries; the list is zeroed so a failed request yields an empty
    // vector.
    std::vector<ULONG> Listed(HANDLE h) {
        ICEAPI_CARDLIST list{};
        EXPECT_TRUE(Send(h, ICEAPI_GETCARDS, nullptr, 0, &list, sizeof list));
        return {list.CardNumber, list.CardNumber + list.Count};
    }
    ULONG Edition(HANDLE h, ULONG card, BOOL* ok = nullptr) {
        return CardRequest(h, ICEAPI_GETCARDINFO, card, 0, 0, 0, ok).Value & 0xFFFF;
    }
};

TEST_F(FourCardsTest, EachCardAnswersForItselfAndKeepsItsNumber) {
    HANDLE h = Open();
    const ULONG editions[] = {SSID_LUMO, SSID_TESSALY, SSID_DRAVO, SSID_TESSALY};
    EXPECT_EQ(Listed(h), (std::vector<ULONG>{1, 2, 3, 4}));
    for (ULONG card = 1; card <= 4; ++card) EXPECT_EQ(Edition(h, card), editions[card - 1]) << card;

    // Removes slot 1, which is card number 2, through a Plug and Play remove request sent as the
    // system.
    machine.Io().RunAsSystem("Plug and Play", [&] { pf::SendPnpRequest(machine.Card(1).pdo, IRP_MN_REMOVE_DEVICE); });
    EXPECT_EQ(Listed(h), (std::vector<ULONG>{1, 3, 4}));
    BOOL ok = TRUE;
    // ok is preset to TRUE, so the check below shows the request itself reported failure.
    Edition(h, 2, &ok);
    EXPECT_FALSE(ok) << "the removed card's number reaches no other card";
    EXPECT_EQ(Edition(h, 3), ULONG(SSID_DRAVO));
    EXPECT_EQ(Edition(h, 4), ULONG(SSID_TESSALY));
    // A set request (flag 1) on selector 1 with value 55; the check reads the DAC level back from
    // card 3's own hardware.
    CardRequest(h, ICEAPI_OUTVOLUME, 3, 1, 1, 55, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CardFromNumber(3)->GetHardware()->GetDacLevel(1), 55) << "card 3's request reached card 3";

    // With card 1 gone the first card, which the ASIO requests use, is the lowest number left.
    machine.Io().RunAsSystem("Plug and Play", [&] { pf::SendPnpRequest(machine.Card(0).pdo, IRP_MN_REMOVE_DEVICE); });
    EXPECT_EQ(Listed(h), (std::vector<ULONG>{3, 4}));
    EXPECT_EQ(g_Driver.FirstCard, CardFromNumber(3));
    // ASIO requests carry no card number, so this reply comes from whichever card FirstCard points
    // at, here card 3.
    EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_GETSAMPLERATE), 44100u);
    CloseHandle(h);
}

TEST_F(TwoCardsTest, EachEditionGetsItsSubdevicesAndTheTwoConnections) {
    // The Lumo card in slot 0 gets Topology and Wave; the Tessaly card in slot 1 also gets Uart.
    const std::vector<std::u16string> expected[] = {{u"Topology", u"Wave"}, {u"Topology", u"Wave", u"Uart"}};
    for (size_t slot = 0; slot < 2; ++slot) {
        pf::portcls::AdapterDeviceInfo info;
        ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(slot).fdo, &info));
        EXPECT_EQ(info.subdevices, expected[slot]) << slot;
        EXPECT_TRUE(info.powerManagement);
        // Both editions share the same two connections: Wave pin 3 to Topology pin 5, and Topology
        // pin 12 back to Wave pin 1.
        ASSERT_EQ(info.connections.size(), 2u);
        EXPECT_EQ(info.connections[0].fromSubdevice, u"Wave");
        EXPECT_EQ(info.connections[0].fromPin, 3u);
        EXPECT_EQ(info.connections[0].toSubdevice, u"Topology");
        EXPECT_EQ(info.connections[0].toPin, 5u);
        EXPECT_EQ(info.connections[1].fromSubdevice, u"Topology");
        EXPECT_EQ(info.connections[1].fromPin, 12u);
        EXPECT_EQ(info.connections[1].toSubdevice, u"Wave");
        EXPECT_EQ(info.connections[1].toPin, 1u);
    }
}

// Fails the first adapter it is asked for, then makes the driver's own.
int g_AdapterFailures = 0;
NTSTATUS FailFirstAdapter(PUNKNOWN* unknown, REFCLSID id, PUNKNOWN outer, POOL_TYPE pool) {
    // Post-decrement: with the counter at 1, the first call sees 1 and fails, and later calls see
    // 0 or less and make the real adapter.
    if (g_AdapterFailures-- > 0) {
        *unknown = nullptr;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return CreateAdapterCore(unknown, id, outer, pool);
}

class NoCardTest : public DriverTest {
protected:
    NoCardTest() : DriverTest({}) {}
};

TEST_F(NoCardTest, ControlDeviceOpensBeforeAnyCardAndReadWriteDoNothing) {
    HANDLE h = Open();
    char buffer[8] = {};
    // bytes is preset to 99 so the zero checks show that ReadFile and WriteFile each wrote the
    // count.
    DWORD bytes = 99;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(WriteFile(h, "data", 4, &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
    // No card yet: card and ASIO requests fail without touching the empty table.
    BOOL ok = TRUE;
    // With no card entered, card number 1 matches nothing and the request fails.
    CardRequest(h, ICEAPI_GETCARDINFO, 1, 0, 0, 0, &ok);
    EXPECT_FALSE(ok);
    AsioRequest(h, ICEAPI_ASIO_GETLATENCY, 0, &ok);
    EXPECT_FALSE(ok);
    CloseHandle(h);
}

TEST(DriverStartFailureTest, AFailedStartLeavesNoCardAndTheNextCardIsCardOne) {
    struct Case {
        const char* what;
        void (*arrange)();
    };
    const Case cases[] = {
        {"the adapter object cannot be created",
         [] {
             g_AdapterFailures = 1;
             g_Factories.CreateAdapter = FailFirstAdapter;
         }},
        {"the topology port's Init fails",
         [] { pf::portcls::FailNextPortInit(CLSID_PortTopology, STATUS_DEVICE_CONFIGURATION_ERROR); }},
        {"power management cannot be registered",
         [] { pf::portcls::FailNextAdapterPowerManagement(STATUS_UNSUCCESSFUL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh machine with Dravo in slot 0 and Tessaly in slot 1, so no state
        // carries over from the previous case.
        pf::Machine machine(CardsOf({SSID_DRAVO, SSID_TESSALY}));
        UseTestFactories();
        // arrange runs after UseTestFactories so the adapter override in the first case is not
        // replaced by the default factories.
        c.arrange();
        ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
        // Only the first start is made to fail, so the Tessaly card that starts next must still be
        // card number 1.
        EXPECT_FALSE(machine.Card(0).started);
        EXPECT_TRUE(machine.Card(1).started);
        EXPECT_EQ(g_Driver.CardCount, 1u);
        HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ICEAPI_REQUEST in{}, out{};
        // The request record is zeroed and only the card number is set.
        in.CardNumber = 1;
        DWORD bytes;
        ASSERT_TRUE(DeviceIoControl(h, ICEAPI_GETCARDINFO, &in, sizeof in, &out, sizeof out, &bytes, nullptr));
        EXPECT_EQ(out.Value & 0xFFFF, ULONG(SSID_TESSALY));
        CloseHandle(h);
        // Clears any injected portcls faults so one left armed in this case cannot make a start
        // fail in the next.
        pf::portcls::ClearFaults();
    }
}

}  // namespace
}  // namespace drivertest
