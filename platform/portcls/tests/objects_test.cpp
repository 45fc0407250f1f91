// Resource lists, ports and miniports as objects: lookups by type and index, sublists filled from a
// parent, the classes PcNewPort and PcNewMiniport know, and that every object goes back to pool.
#include <gtest/gtest.h>

#include "pf/machine.h"
#include "pf/pci_bus.h"
#include "pf/pool.h"
#include "pf/portcls_state.h"
#include "test_adapter.h"

namespace {

// SetUp clears injected faults, and TearDown demands that nothing is left in pool, so every test
// must release every object it makes; the machine has one card, which gives Bus().Resources(0).
class PortClsObjectTest : public testing::Test {
protected:
    void SetUp() override { pf::portcls::ClearFaults(); }
    void TearDown() override { EXPECT_EQ(machine.Kern().Pool().OutstandingCount(), 0u); }
    pf::Machine machine{[] {
        pf::MachineOptions options;
        options.cards.resize(1);
        return options;
    }()};
};

TEST_F(PortClsObjectTest, ResourceListFindsEntriesByTypeAndIndex) {
    PCM_RESOURCE_LIST slot = machine.Bus().Resources(0);
    PRESOURCELIST list = nullptr;
    // The slot's list serves as both the translated and the untranslated list.
    ASSERT_EQ(PcNewResourceList(&list, nullptr, NonPagedPool, slot, slot), STATUS_SUCCESS);
    EXPECT_EQ(list->NumberOfEntries(), 3u);
    EXPECT_EQ(list->NumberOfPorts(), 2u);
    EXPECT_EQ(list->NumberOfInterrupts(), 1u);
    EXPECT_EQ(list->NumberOfMemories(), 0u);
    // Indices count within each type, so port 1 is the second port, the multi-track block.
    EXPECT_EQ(list->FindTranslatedPort(1)->u.Port.Start.QuadPart, LONGLONG(pf::SlotResources(0).multiTrackBase));
    EXPECT_EQ(list->FindUntranslatedPort(0)->u.Port.Length, 0x20u);
    EXPECT_EQ(list->FindTranslatedInterrupt(0)->u.Interrupt.Vector, pf::SlotResources(0).interruptVector);
    // An index past the count of its type gives null, not an error.
    EXPECT_EQ(list->FindTranslatedPort(2), nullptr);
    EXPECT_EQ(list->FindTranslatedInterrupt(1), nullptr);
    EXPECT_EQ(list->TranslatedList()->List[0].PartialResourceList.Count, 3u);

    // A sublist of the multi-track block and the interrupt, with room for two.
    PRESOURCELIST sub = nullptr;
    // The sublist has room for two entries, which it fills in the order they are added.
    ASSERT_EQ(PcNewResourceSublist(&sub, nullptr, NonPagedPool, list, 2), STATUS_SUCCESS);
    EXPECT_EQ(sub->AddPortFromParent(list, 1), STATUS_SUCCESS);
    EXPECT_EQ(sub->AddInterruptFromParent(list, 0), STATUS_SUCCESS);
    // A third entry is refused for lack of room.
    EXPECT_EQ(sub->AddPortFromParent(list, 0), STATUS_INSUFFICIENT_RESOURCES);
    // The full sublist still answers invalid parameter here, so the parent index is checked before
    // the room.
    EXPECT_EQ(sub->AddPortFromParent(list, 5), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(sub->NumberOfEntries(), 2u);
    // In the sublist the multi-track block is port 0, because it was added first.
    EXPECT_EQ(sub->FindTranslatedPort(0)->u.Port.Start.QuadPart, LONGLONG(pf::SlotResources(0).multiTrackBase));
    EXPECT_EQ(sub->UntranslatedList()->List[0].PartialResourceList.Count, 2u);

    PUNKNOWN unknown = nullptr;
    ASSERT_EQ(sub->QueryInterface(IID_IUnknown, reinterpret_cast<PVOID*>(&unknown)), STATUS_SUCCESS);
    // Starts non-null, so the expectation below shows that a failed QueryInterface writes null.
    PVOID other = &other;
    EXPECT_EQ(sub->QueryInterface(IID_IPort, &other), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(other, nullptr);
    // A count of 1 is left, because the sublist's own reference from PcNewResourceSublist is still
    // held.
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(sub->Release(), 0u);
    EXPECT_EQ(list->Release(), 0u);
}

TEST_F(PortClsObjectTest, PortsAndMiniportsOfKnownClassesOnly) {
    struct PortCase {
        const GUID* classId;
        const GUID* interfaceId;
    } ports[] = {
        {&CLSID_PortWaveCyclic, &IID_IPortWaveCyclic},
        {&CLSID_PortTopology, &IID_IPortTopology},
        {&CLSID_PortDMus, &IID_IPortDMus},
    };
    for (const auto& c : ports) {
        PPORT port = nullptr;
        ASSERT_EQ(PcNewPort(&port, *c.classId), STATUS_SUCCESS);
        PUNKNOWN specific = nullptr;
        EXPECT_EQ(port->QueryInterface(*c.interfaceId, reinterpret_cast<PVOID*>(&specific)), STATUS_SUCCESS);
        pf::portcls::PortInfo info;
        ASSERT_TRUE(pf::portcls::DescribePort(specific, &info));
        EXPECT_TRUE(info.classId == *c.classId);
        EXPECT_FALSE(info.initialised);
        specific->Release();
        EXPECT_EQ(port->Release(), 0u);
    }
    // Seeded non-null, to show that a refused class writes null back.
    PPORT port = reinterpret_cast<PPORT>(&port);
    EXPECT_EQ(PcNewPort(&port, IID_IResourceList), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(port, nullptr);
    pf::portcls::FailNextNewPort(CLSID_PortTopology, STATUS_NO_MEMORY);
    // The injected failure lasts one call only; the next PcNewPort below succeeds.
    EXPECT_EQ(PcNewPort(&port, CLSID_PortTopology), STATUS_NO_MEMORY);
    ASSERT_EQ(PcNewPort(&port, CLSID_PortTopology), STATUS_SUCCESS);  // once only
    port->Release();
    machine.Kern().Pool().FailAllocations(0, 1);  // objects live in pool
    // With the pool failing allocations, PcNewPort reports STATUS_INSUFFICIENT_RESOURCES and gives
    // no port to release.
    EXPECT_EQ(PcNewPort(&port, CLSID_PortWaveCyclic), STATUS_INSUFFICIENT_RESOURCES);

    PMINIPORT miniport = nullptr;
    // No factory is registered for this class yet, so it is refused.
    EXPECT_EQ(PcNewMiniport(&miniport, CLSID_MiniportDriverDMusUART), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(miniport, nullptr);

    // With a factory for the class; a DirectMusic port refuses a miniport without IMiniportDMus and
    // keeps nothing of it.
    pf::portcls::RegisterMiniportFactory(CLSID_MiniportDriverDMusUART, testadapter::CreateMiniport);
    ASSERT_EQ(PcNewMiniport(&miniport, CLSID_MiniportDriverDMusUART), STATUS_SUCCESS);
    // The factory is unregistered right away, so it does not carry over to other tests.
    pf::portcls::RegisterMiniportFactory(CLSID_MiniportDriverDMusUART, nullptr);
    ASSERT_EQ(PcNewPort(&port, CLSID_PortDMus), STATUS_SUCCESS);
    // TestMiniport answers only topology, wave-cyclic and power-notify interfaces, so the
    // DirectMusic port refuses it.
    EXPECT_EQ(port->Init(machine.Card(0).pdo, nullptr, miniport, nullptr, nullptr), STATUS_INVALID_PARAMETER);
    pf::portcls::PortInfo info;
    pf::portcls::DescribePort(port, &info);
    EXPECT_FALSE(info.initialised);
    EXPECT_EQ(info.miniport, nullptr);
    EXPECT_EQ(port->Release(), 0u);
    EXPECT_EQ(miniport->Release(), 0u);
    // Both TestMiniport and TestAdapter count themselves in LiveObjects, so zero means the port
    // kept no reference to the miniport.
    EXPECT_EQ(testadapter::LiveObjects(), 0);
}

}  // namespace
