// A card arriving and leaving: every top-level window hears WM_DEVICECHANGE with
// DBT_DEVNODES_CHANGED, hidden windows too, children not.
#include <algorithm>

#include "dbt.h"
#include "user_fixture.h"
#include "wdm.h"

using namespace usertest;

namespace {

// The smallest function driver of a card: it attaches to the card and lets the bus do the rest.
struct CardExtension {
    // The next device down the stack, as returned by IoAttachDeviceToDeviceStack; PassDown sends
    // every PnP request here.
    PDEVICE_OBJECT lower;
};

// Forwards every PnP request unchanged. Skipping the stack location lets the lower driver see the
// same parameters. The minor code is read first because after IoCallDriver the request may already
// be completed and must not be touched.
NTSTATUS PassDown(PDEVICE_OBJECT device, PIRP irp) {
    PDEVICE_OBJECT lower = static_cast<CardExtension*>(device->DeviceExtension)->lower;
    const UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    IoSkipCurrentIrpStackLocation(irp);
    NTSTATUS status = IoCallDriver(lower, irp);
    // The card is detached and its device deleted only after the lower driver has seen the remove.
    // `lower` is held in a local because the extension goes away with the device.
    if (minor == IRP_MN_REMOVE_DEVICE) {
        IoDetachDevice(lower);
        IoDeleteDevice(device);
    }
    return status;
}

// Creates an unnamed device with room for a CardExtension and stacks it on the card's physical
// device. If creation fails, that status is returned and nothing is attached.
NTSTATUS AddCard(PDRIVER_OBJECT driver, PDEVICE_OBJECT physical) {
    PDEVICE_OBJECT device = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(CardExtension), nullptr, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) return status;
    static_cast<CardExtension*>(device->DeviceExtension)->lower = IoAttachDeviceToDeviceStack(device, physical);
    // Until this flag is cleared the new device is still initializing, and the PnP manager does
    // not go on to start the card.
    device->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    return STATUS_SUCCESS;
}

// Nothing to free here; each device is deleted by PassDown when its card is removed.
void Unload(PDRIVER_OBJECT) {}

NTSTATUS CardDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    driver->DriverExtension->AddDevice = AddCard;
    driver->MajorFunction[IRP_MJ_PNP] = PassDown;
    driver->DriverUnload = Unload;
    return STATUS_SUCCESS;
}

// One card with default settings. The fixture's `machine` member is built from this in the
// constructor, so before SetUp runs.
pf::MachineOptions OneCard() {
    pf::MachineOptions options;
    options.cards.resize(1);
    return options;
}

class DeviceChangeTest : public ::testing::Test {
protected:
    // Starts each test with an empty record and no handler, so nothing from an earlier test is
    // seen. If registering "Spy" fails, the assertion ends the test here.
    void SetUp() override {
        TheSpy().Clear();
        TheSpy().handler = nullptr;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = SpyProc;
        wc.lpszClassName = u"Spy";
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    // Windows that heard WM_DEVICECHANGE, in record order. A wrong wParam or lParam fails the
    // test, but the window is still collected so the set comparison reports it too.
    std::vector<HWND> Told() {
        std::vector<HWND> out;
        for (const Seen& s : TheSpy().Of(WM_DEVICECHANGE)) {
            EXPECT_EQ(s.wParam, WPARAM(DBT_DEVNODES_CHANGED));
            EXPECT_EQ(s.lParam, 0);
            out.push_back(s.hwnd);
        }
        return out;
    }
    pf::Machine machine{OneCard()};
};

TEST_F(DeviceChangeTest, ACardArrivingAndLeavingReachesEveryTopLevelWindow) {
    HWND shown = CreateWindowExW(0, u"Spy", u"shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    // Not visible, yet still top-level, so it must be told.
    HWND hidden = CreateWindowExW(0, u"Spy", u"wss cb", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A child of `shown`, so it must not appear in either list.
    HWND child = CreateWindowExW(0, u"Spy", nullptr, WS_CHILD, 0, 0, 10, 10, shown, nullptr, nullptr, nullptr);
    (void)child;
    // Loading the driver runs AddCard and starts the card, and the arrival broadcast must already
    // be recorded when this returns.
    ASSERT_EQ(machine.LoadCardDriver(CardDriverEntry, u"UserTestCard"), STATUS_SUCCESS);
    ASSERT_TRUE(machine.Card(0).started);
    auto arrived = Told();
    // Broadcast order is not part of the rule, so both sides are sorted before they are compared.
    std::sort(arrived.begin(), arrived.end());
    std::vector<HWND> both{shown, hidden};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(arrived, both);
    // Cleared so the removal's notifications are counted on their own.
    TheSpy().Clear();
    machine.PullCard(0);
    auto left = Told();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, both);
    DestroyWindow(shown);
    DestroyWindow(hidden);
}

}  // namespace
