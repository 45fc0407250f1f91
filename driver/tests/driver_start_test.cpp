// Driver entry and device start: cards get their numbers in start order, each edition gets its
// subdevices and the two physical connections, failed starts leave no card behind, and the
// control device opens before any card.
#include "driver_fixture.h"
#include "pf/portcls_state.h"

namespace drivertest {
namespace {

class TwoCardsTest : public DriverTest {
protected:
    TwoCardsTest() : DriverTest({SSID_LUMO, SSID_TESSALY}) {}
};

TEST_F(TwoCardsTest, CardsAreNumberedInStartOrderAndListed) {
    ASSERT_TRUE(machine.Card(0).started);
    ASSERT_TRUE(machine.Card(1).started);
    HANDLE h = Open();
    ICEAPI_CARDLIST list;
    std::memset(&list, 0xEE, sizeof list);
    DWORD bytes = 0;
    ASSERT_TRUE(Send(h, ICEAPI_GETCARDS, nullptr, 0, &list, sizeof list, &bytes));
    EXPECT_EQ(bytes, sizeof list);
    EXPECT_EQ(list.Count, 2u);
    EXPECT_EQ(list.CardNumber[0], 1u);
    EXPECT_EQ(list.CardNumber[1], 2u);
    EXPECT_EQ(list.CardNumber[2], 0u);
    EXPECT_EQ(list.CardNumber[3], 0u);

    // Card 2 is the 0x5A2F board; the card-information request answers for card 1 whatever it names.
    ICEAPI_REQUEST info = CardRequest(h, ICEAPI_GETCARDINFO, 2, 0, 0, 0);
    EXPECT_EQ(info.Value & 0xFFFF, ULONG(SSID_LUMO));
    EXPECT_EQ(g_Driver.FirstCard, CardFromNumber(1));
    CloseHandle(h);
}

TEST_F(TwoCardsTest, EachEditionGetsItsSubdevicesAndTheTwoConnections) {
    const std::vector<std::u16string> expected[] = {{u"Topology", u"Wave"}, {u"Topology", u"Wave", u"Uart"}};
    for (size_t slot = 0; slot < 2; ++slot) {
        pf::portcls::AdapterDeviceInfo info;
        ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(slot).fdo, &info));
        EXPECT_EQ(info.subdevices, expected[slot]) << slot;
        EXPECT_TRUE(info.powerManagement);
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
    DWORD bytes = 99;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(WriteFile(h, "data", 4, &bytes, nullptr));
    EXPECT_EQ(bytes, 0u);
    // No card yet: card and ASIO requests fail without touching the empty table.
    BOOL ok = TRUE;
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
        pf::Machine machine(CardsOf({SSID_DRAVO, SSID_TESSALY}));
        UseTestFactories();
        c.arrange();
        ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
        EXPECT_FALSE(machine.Card(0).started);
        EXPECT_TRUE(machine.Card(1).started);
        EXPECT_EQ(g_Driver.CardCount, 1u);
        HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ICEAPI_REQUEST in{}, out{};
        in.CardNumber = 1;
        DWORD bytes;
        ASSERT_TRUE(DeviceIoControl(h, ICEAPI_GETCARDINFO, &in, sizeof in, &out, sizeof out, &bytes, nullptr));
        EXPECT_EQ(out.Value & 0xFFFF, ULONG(SSID_TESSALY));
        CloseHandle(h);
        pf::portcls::ClearFaults();
    }
}

}  // namespace
}  // namespace drivertest
