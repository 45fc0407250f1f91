// The adapter driver with its own wave and topology miniports on a simulated PC with one or more
// cards, and a GSIF host that runs in a kernel thread of that PC.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "card/card.h"
#include "card_hardware.h"
#include "card_table.h"
#include "driver_entry.h"
#include "driver_fixture.h"
#include "pf/machine.h"
#include "test_miniports.h"
#include "testsupport/gsif_host.h"
#include "topology_miniport.h"
#include "wave_miniport.h"

namespace gsiftest {

class GsifTest : public testing::Test {
protected:
    explicit GsifTest(std::vector<USHORT> editions = {SSID_LUMO}) : machine(drivertest::CardsOf(editions)) {}

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        drivertest::UseTestFactories();
        g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
        g_Factories.CreateWaveMiniport = CreateWaveMiniport;
        ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
        for (std::size_t i = 0; i < machine.CardCount(); ++i) ASSERT_TRUE(machine.Card(i).started) << i;
    }

    // Runs `body` as a kernel-mode host does: in a system thread, at PASSIVE_LEVEL.
    void AsHost(std::function<void()> body) { machine.Io().RunAsSystem("GSIF host", std::move(body)); }

    // The card's GSIF interface as a host finds it through the registry (null when it finds none).
    IGsifInterface* Interface(std::size_t card = 0) {
        IGsifInterface* found = nullptr;
        AsHost([&] {
            const auto links = testsupport::FindGsifInterfaces();
            if (links.size() <= card) return;
            testsupport::GsifValues values;
            GSIF_INTERFACE_INFO info{};
            if (NT_SUCCESS(testsupport::ReadGsifValues(links[card], &values)) &&
                NT_SUCCESS(testsupport::GetGsifInterface(values, &info)))
                found = info.Interface;
        });
        return found;
    }

    CCardHardware& Hw(ULONG card = 1) {
        LockCardTable();
        IAdapterCore* adapter = CardFromNumber(card);
        UnlockCardTable();
        return *adapter->GetHardware();
    }

    pf::Machine machine;
};

}  // namespace gsiftest
