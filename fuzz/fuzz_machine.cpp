/*
 * Builds one simulated machine per process, with one card of each edition, and loads the card
 * driver with the real topology and wave miniports over the test factories. For each card it
 * records the device paths of the topology and wave filters. It then opens the control device once
 * and only after that registers the stop to run at exit. The lookups take the slot modulo kCards,
 * so any slot number picks a card.
 */
#include "fuzz_machine.h"

#include <cstdio>
#include <cstdlib>

#include "driver_entry.h"
#include "ice_api.h"
#include "ks.h"
#include "pf/machine.h"
#include "pf/portcls_state.h"
#include "test_miniports.h"
#include "topology_miniport.h"
#include "wave_miniport.h"
#include "winbase.h"

namespace fuzz {

namespace {

pf::Machine* g_machine = nullptr;
std::u16string g_topology[kCards];
std::u16string g_wave[kCards];

[[noreturn]] void Fail(const char* what, unsigned slot, NTSTATUS status) {
    std::fprintf(stderr, "fuzz machine: %s (card %u, status 0x%08X)\n", what, slot, unsigned(status));
    std::abort();
}

void StopMachine() {
    // Unloading runs the driver's leak checks; a bug-check aborts here.
    g_machine->Stop();
    delete g_machine;
    g_machine = nullptr;
}

// Exit handlers and static destructors run in reverse order of registration: the user-mode
// layer's tables must be made before the stop is registered, so that they outlive it.
void WarmUp() {
    HANDLE file = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("control device does not open", 0, 0);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ICEAPI_CARDLIST list{};
    DWORD bytes = 0;
    // The handle is overlapped, but a pending request returns FALSE, so the card list must
    // complete at once and report exactly kCards cards. The count is passed in place of a slot so
    // that the abort message shows it.
    if (!DeviceIoControl(file, ICEAPI_GETCARDS, nullptr, 0, &list, sizeof list, &bytes, &overlapped) ||
        list.Count != kCards)
        Fail("card list", list.Count, 0);
    CloseHandle(overlapped.hEvent);
    CloseHandle(file);
    // Each allocation is freed at once: only the tables it makes the layer build matter, so that
    // they exist before atexit registers the stop.
    HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 16));
    VirtualFree(VirtualAlloc(nullptr, 16, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY), 0, MEM_RELEASE);
}

}  // namespace

void StartMachine() {
    // Later calls from other harnesses return here, so the cards keep their state across every
    // input.
    if (g_machine) return;
    pf::MachineOptions options;
    for (USHORT edition : {USHORT(SSID_LUMO), USHORT(SSID_TESSALY), USHORT(SSID_DRAVO)}) {
        pf::CardOptions card;
        card.edition = edition;
        options.cards.push_back(card);
    }
    g_machine = new pf::Machine(options);
    drivertest::UseTestFactories();
    g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
    g_Factories.CreateWaveMiniport = CreateWaveMiniport;
    const NTSTATUS entry = g_machine->LoadCardDriver(DriverEntry, u"QV1724ht");
    if (entry != STATUS_SUCCESS) Fail("driver entry failed", 0, entry);
    for (unsigned slot = 0; slot < kCards; ++slot) {
        const pf::CardSlot& card = g_machine->Card(slot);
        if (!card.started) Fail("card did not start", slot, card.startStatus);
        pf::portcls::AdapterDeviceInfo info;
        if (!pf::portcls::DescribeAdapterDevice(card.fdo, &info)) Fail("no adapter device", slot, 0);
        for (const auto& i : info.interfaces) {
            // Any topology interface is taken; if there are several, the last one listed wins.
            if (i.category == KSCATEGORY_TOPOLOGY) g_topology[slot] = i.path;
            if (i.subdevice == u"Wave" && i.category == KSCATEGORY_AUDIO) g_wave[slot] = i.path;
        }
        if (g_topology[slot].empty()) Fail("no topology filter", slot, 0);
        if (g_wave[slot].empty()) Fail("no wave filter", slot, 0);
        // The card's record of every port access is for tests; over a run it would fill memory.
        g_machine->CardModel(slot).Ports().SetEnabled(false);
    }
    WarmUp();
    std::atexit(StopMachine);
}

// For example, slot 4 maps to card 1.
const std::u16string& TopologyFilterPath(unsigned slot) { return g_topology[slot % kCards]; }
const std::u16string& WaveFilterPath(unsigned slot) { return g_wave[slot % kCards]; }
PDEVICE_OBJECT AdapterDevice(unsigned slot) { return g_machine->Card(slot % kCards).fdo; }

bool EnvFlag(const char* name) {
    const char* value = std::getenv(name);
    // Only the first character is checked, so "10" counts as set; an unset or empty variable does
    // not.
    return value && *value == '1';
}

}  // namespace fuzz
