// An adapter driver on PortCls in a machine with cards: Plug and Play starts each card with its own
// resources, PortCls records the subdevices, connections and power callbacks per card, failures
// during start fail only that card, and removal releases everything the driver made.
#include <gtest/gtest.h>

#include "pf/machine.h"
#include "pf/pci_bus.h"
#include "pf/plug_and_play.h"
#include "pf/pool.h"
#include "pf/portcls_state.h"
#include "test_adapter.h"

namespace {

using pf::portcls::AdapterDeviceInfo;

pf::MachineOptions WithCards(std::size_t n) {
    pf::MachineOptions options;
    options.cards.resize(n);
    return options;
}

class AdapterTest : public testing::Test {
protected:
    void SetUp() override {
        pf::portcls::ClearFaults();
        testadapter::Reset();
    }
    AdapterDeviceInfo Describe(std::size_t slot) {
        AdapterDeviceInfo info;
        EXPECT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(slot).fdo, &info)) << "slot " << slot;
        return info;
    }
    pf::Machine machine{WithCards(2)};
};

// LoadCardDriver returning success says nothing about each card: in the fault test it still
// succeeds while card 0 fails, so every slot's start is checked on its own below.
TEST_F(AdapterTest, EachCardStartsWithItsResourcesSubdevicesAndConnection) {
    ASSERT_EQ(machine.LoadCardDriver(testadapter::DriverEntry, u"PcTest"), STATUS_SUCCESS);
    for (std::size_t slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const pf::CardSlot& card = machine.Card(slot);
        ASSERT_TRUE(card.started);
        EXPECT_EQ(card.startStatus, STATUS_SUCCESS);
        EXPECT_EQ(card.fdo->DeviceType, ULONG(FILE_DEVICE_KS));

        // Bases and the interrupt vector come from the slot's resources, while both lengths are
        // compared with fixed values, so slot 0 and slot 1 differ only in where and on which
        // vector.
        const pf::PciSlotResources expected = pf::SlotResources(slot);
        const testadapter::CardRecord& record = *testadapter::RecordOf(card.fdo);
        EXPECT_EQ(record.controllerBase, expected.controllerBase);
        EXPECT_EQ(record.controllerLength, 0x20u);
        EXPECT_EQ(record.multiTrackBase, expected.multiTrackBase);
        EXPECT_EQ(record.multiTrackLength, 0x80u);
        EXPECT_EQ(record.interruptVector, expected.interruptVector);
        EXPECT_EQ(record.interruptShare, CmResourceShareShared);

        const AdapterDeviceInfo info = Describe(slot);
        EXPECT_EQ(info.physicalDevice, card.pdo);
        EXPECT_TRUE(info.started);
        // Vector equality also fixes the order: Topology is registered before Wave.
        EXPECT_EQ(info.subdevices, (std::vector<std::u16string>{u"Topology", u"Wave"}));
        ASSERT_EQ(info.connections.size(), 1u);
        EXPECT_EQ(info.connections[0].fromSubdevice, u"Wave");
        // One physical connection: Wave's pin 3 feeds Topology's pin 5, both named by subdevice
        // rather than by port pointer.
        EXPECT_EQ(info.connections[0].fromPin, 3u);
        EXPECT_EQ(info.connections[0].toSubdevice, u"Topology");
        EXPECT_EQ(info.connections[0].toPin, 5u);
        EXPECT_TRUE(info.powerManagement);

        // Each port kept what Init got, and gave itself to its miniport.
        for (PUNKNOWN port : {record.topologyPort, record.wavePort}) {
            pf::portcls::PortInfo portInfo;
            ASSERT_TRUE(pf::portcls::DescribePort(port, &portInfo));
            EXPECT_TRUE(portInfo.initialised);
            EXPECT_EQ(portInfo.deviceObject, card.fdo);
            EXPECT_EQ(portInfo.adapter, record.adapter);
            ASSERT_NE(portInfo.resources, nullptr);
            EXPECT_EQ(portInfo.resources->NumberOfEntries(), 3u);
        }
        pf::portcls::PortInfo wave;
        pf::portcls::DescribePort(record.wavePort, &wave);
        EXPECT_TRUE(wave.classId == CLSID_PortWaveCyclic);
        PUNKNOWN given = nullptr;
        // QueryInterface adds a reference to the port handed to the wave miniport, and the Release
        // below drops it so that removal can still take the object count down to zero.
        ASSERT_EQ(record.portGivenToWaveMiniport->QueryInterface(IID_IUnknown, reinterpret_cast<PVOID*>(&given)),
                  STATUS_SUCCESS);
        EXPECT_EQ(given, record.wavePort);
        given->Release();
    }
    // Two cards times three objects each gives 6.
    EXPECT_EQ(testadapter::LiveObjects(), 2 * 3);  // per card: the adapter and two miniports

    // Removal releases the ports, and through them the miniports and the adapter.
    machine.RemoveCardDevices();
    EXPECT_EQ(testadapter::LiveObjects(), 0);
    for (std::size_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(machine.Card(slot).pdo->AttachedDevice, nullptr);
        EXPECT_FALSE(machine.Card(slot).started);
    }
    machine.Stop();  // unload with the pool check
}

// One injected start failure: a label for the trace, a function arming a one-shot fault in PortCls
// with the given status, and that status, which card 0 must then report as its startStatus.
struct StartFault {
    const char* what;
    void (*arm)(NTSTATUS);
    NTSTATUS status;
};

// Each fault needs a fresh machine and a cleared fault table, so this test builds its own per
// iteration instead of using the fixture.
TEST(AdapterStartTest, AFailureDuringStartFailsThatCardOnlyAndLeaksNothing) {
    const StartFault faults[] = {
        {"probe port", [](NTSTATUS s) { pf::portcls::FailNextNewPort(CLSID_PortWaveCyclic, s); }, STATUS_INSUFFICIENT_RESOURCES},
        {"power management", [](NTSTATUS s) { pf::portcls::FailNextAdapterPowerManagement(s); }, STATUS_UNSUCCESSFUL},
        // The topology subdevice is registered by then, and is released again at the removal.
        {"wave port Init", [](NTSTATUS s) { pf::portcls::FailNextPortInit(CLSID_PortWaveCyclic, s); },
         STATUS_DEVICE_CONFIGURATION_ERROR},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        pf::portcls::ClearFaults();
        testadapter::Reset();
        pf::Machine cards(WithCards(2));
        // Armed after the machine is built and before the driver loads, so card 0's start is the
        // first call to meet the one-shot fault, and card 1 starts normally.
        fault.arm(fault.status);
        ASSERT_EQ(cards.LoadCardDriver(testadapter::DriverEntry, u"PcTest"), STATUS_SUCCESS);
        EXPECT_FALSE(cards.Card(0).started);
        EXPECT_EQ(cards.Card(0).startStatus, fault.status);
        EXPECT_EQ(cards.Card(0).pdo->AttachedDevice, nullptr);  // removed at once
        EXPECT_TRUE(cards.Card(1).started);
        // Only card 1's adapter and two miniports are alive, so card 0's objects were all
        // released, even when the failure came after its topology subdevice was registered.
        EXPECT_EQ(testadapter::LiveObjects(), 3);  // the second card's only
        cards.Stop();
        EXPECT_EQ(testadapter::LiveObjects(), 0);
    }
}

TEST_F(AdapterTest, RegistrationsFollowPortClsRules) {
    // Reset(true) prepares the run whose refused registrations Rules() reports below, and the card
    // must still start.
    testadapter::Reset(true);
    ASSERT_EQ(machine.LoadCardDriver(testadapter::DriverEntry, u"PcTest"), STATUS_SUCCESS);
    ASSERT_TRUE(machine.Card(0).started);
    const testadapter::RuleResults& rules = testadapter::Rules();
    EXPECT_EQ(rules.secondAdapterDevice, STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(rules.duplicateName, STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(rules.beyondMaxObjects, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(rules.uninitialisedPort, STATUS_INVALID_DEVICE_STATE);
    EXPECT_EQ(rules.notAPort, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(rules.unregisteredEnd, STATUS_INVALID_PARAMETER);
    // The refused calls left nothing behind: the counts equal those of a normal start, 2
    // subdevices and 1 connection.
    EXPECT_EQ(Describe(0).subdevices.size(), 2u);
    EXPECT_EQ(Describe(0).connections.size(), 1u);
}

TEST_F(AdapterTest, SubdevicesOpenByNameBelowTheCardsDevice) {
    ASSERT_EQ(machine.LoadCardDriver(testadapter::DriverEntry, u"PcTest"), STATUS_SUCCESS);
    struct Case {
        const char16_t* path;
        NTSTATUS status;
    } cases[] = {
        {u"\\Device\\PciSlot1\\Wave", STATUS_SUCCESS},
        {u"\\Device\\PciSlot2\\topology", STATUS_SUCCESS},
        {u"\\Device\\PciSlot1\\Uart", STATUS_OBJECT_NAME_NOT_FOUND},
        {u"\\Device\\PciSlot1", STATUS_OBJECT_NAME_NOT_FOUND},
    };
    for (const auto& c : cases) {
        pf::FileRecord* file = nullptr;
        ASSERT_EQ(machine.Io().OpenFile(c.path, GENERIC_READ | GENERIC_WRITE, false, pf::Caller::System, &file), c.status)
            << pf::ToU8(c.path);
        // A failed open leaves file null, so only opened files get the request and the close.
        if (!file) continue;
        // Kernel-streaming requests are not served yet.
        IO_STATUS_BLOCK result{};
        EXPECT_EQ(machine.Io().DeviceControl(file, CTL_CODE(FILE_DEVICE_KS, 1, METHOD_NEITHER, FILE_ANY_ACCESS), nullptr, 0,
                                             nullptr, 0, &result, nullptr),
                  STATUS_INVALID_DEVICE_REQUEST);
        machine.Io().CloseFile(file);
    }
}

TEST_F(AdapterTest, DevicePowerRequestsReachTheAdapter) {
    ASSERT_EQ(machine.LoadCardDriver(testadapter::DriverEntry, u"PcTest"), STATUS_SUCCESS);
    struct Step {
        UCHAR minor;
        DEVICE_POWER_STATE state;
        NTSTATUS status;
    } steps[] = {
        {IRP_MN_QUERY_POWER, PowerDeviceD3, STATUS_SUCCESS},
        {IRP_MN_QUERY_POWER, PowerDeviceD1, STATUS_NOT_SUPPORTED},  // the adapter refuses D1
        {IRP_MN_SET_POWER, PowerDeviceD3, STATUS_SUCCESS},
        {IRP_MN_SET_POWER, PowerDeviceD3, STATUS_SUCCESS},  // no change: the adapter is not called
        {IRP_MN_SET_POWER, PowerDeviceD0, STATUS_SUCCESS},
    };
    // Requests go to card 0's PDO only, and PortCls above it forwards them to the adapter.
    PDEVICE_OBJECT pdo = machine.Card(0).pdo;
    for (const auto& step : steps) {
        // Starting at STATUS_PENDING means that if the callback never ran, the value would match
        // none of the expected statuses.
        NTSTATUS status = STATUS_PENDING;
        machine.Io().RunAsSystem("power", [&] { status = pf::SendDevicePowerRequest(pdo, step.minor, step.state); });
        // DEVICE_POWER_STATE puts PowerDeviceUnspecified at 0, so subtracting 1 prints the
        // D-number. PowerDeviceD3, which is 4, prints as D3.
        EXPECT_EQ(status, step.status) << int(step.minor) << " D" << step.state - 1;
    }
    // Only two changes: queries change nothing, the refused D1 query is not applied, and the
    // repeated D3 set is skipped.
    EXPECT_EQ(testadapter::PowerChanges(), (std::vector<DEVICE_POWER_STATE>{PowerDeviceD3, PowerDeviceD0}));
    // The miniports (both subdevices') hear of a change before the adapter on the way down, after
    // it on the way up.
    EXPECT_EQ(testadapter::PowerLog(), (std::vector<std::string>{"miniport D3", "miniport D3", "adapter D3", "adapter D0",
                                                                 "miniport D0", "miniport D0"}));
    EXPECT_EQ(Describe(0).powerState, PowerDeviceD0);
    // Card 1 got no requests and never left D0.
    EXPECT_EQ(Describe(1).powerState, PowerDeviceD0);
}

}  // namespace
