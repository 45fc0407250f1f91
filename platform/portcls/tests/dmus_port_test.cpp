// The DirectMusic port's streams as a MIDI client meets them: pins opened only where the filter
// has them, states walked one step at a time, messages, long messages and packages delivered as
// events, captured events pulled from the service group's DPC with the master clock's times, and
// every event back with its allocator.
#include <gtest/gtest.h>

#include "dmus_test_driver.h"
#include "pf/dmus_client.h"
#include "pf/machine.h"

namespace {

using pf::portcls::MidiPin;
using pf::portcls::OpenMidiPin;

pf::MachineOptions OneCard() {
    pf::MachineOptions options;
    options.cards.resize(1);
    return options;
}

// A negative interval is relative, in 100 ns units, so Wait(50'000) sleeps about 5 ms.
void Wait(LONGLONG ticks) {
    LARGE_INTEGER delay;
    delay.QuadPart = -ticks;
    KeDelayExecutionThread(KernelMode, FALSE, &delay);
}

class DMusPortTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test starts with the driver loaded and card 0 started; a failed ASSERT here ends
        // the test before its body runs.
        ASSERT_EQ(machine.LoadCardDriver(dmustest::DriverEntry, u"DMusTest"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
    }
    // Opens the pin on card 0's Uart subdevice. A failure is recorded without stopping the test,
    // and the returned pointer is then empty.
    std::unique_ptr<MidiPin> Open(ULONG pin, REFGUID format = KSDATAFORMAT_SUBTYPE_MIDI) {
        std::unique_ptr<MidiPin> opened;
        EXPECT_EQ(OpenMidiPin(machine.Card(0).fdo, u"Uart", pin, format, &opened), STATUS_SUCCESS);
        return opened;
    }

    pf::Machine machine{OneCard()};
};

TEST_F(DMusPortTest, PinsOpenOnlyWhereTheFilterHasThem) {
    struct Case {
        const char16_t* subdevice;
        ULONG pin;
        const GUID* format;
        NTSTATUS expected;
    };
    // This driver has no Wave subdevice, pin 3 is beyond the filter's pins, pin 2 is a bridge that
    // cannot be opened, and PCM does not match pin 0. A lowercase name with the DirectMusic
    // subtype opens.
    const Case cases[] = {
        {u"Wave", 0, &KSDATAFORMAT_SUBTYPE_MIDI, STATUS_OBJECT_NAME_NOT_FOUND},
        {u"Uart", 3, &KSDATAFORMAT_SUBTYPE_MIDI, STATUS_INVALID_PARAMETER},
        {u"Uart", 2, &KSDATAFORMAT_SUBTYPE_MIDI_BUS, STATUS_INVALID_DEVICE_REQUEST},  // a bridge
        {u"Uart", 0, &KSDATAFORMAT_SUBTYPE_PCM, STATUS_NO_MATCH},
        {u"uart", 0, &KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MidiPin> pin;
        EXPECT_EQ(OpenMidiPin(machine.Card(0).fdo, c.subdevice, c.pin, *c.format, &pin), c.expected);
        EXPECT_EQ(pin != nullptr, c.expected == STATUS_SUCCESS);
    }
    auto first = Open(0);
    std::unique_ptr<MidiPin> second;
    // Pin 0 takes one instance at a time and is busy until the first is closed.
    EXPECT_EQ(OpenMidiPin(machine.Card(0).fdo, u"Uart", 0, KSDATAFORMAT_SUBTYPE_MIDI, &second), STATUS_DEVICE_BUSY);
    first.reset();
    EXPECT_NE(Open(0), nullptr);
}

TEST_F(DMusPortTest, StatesAreWalkedOneStepAtATime) {
    auto pin = Open(0);
    EXPECT_TRUE(dmustest::StreamGotMasterClock());
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetState(KSSTATE_ACQUIRE), STATUS_SUCCESS);
    pin.reset();  // closing stops it
    // RUN from STOP passes ACQUIRE and PAUSE, the return to ACQUIRE passes PAUSE, and closing from
    // ACQUIRE adds STOP.
    EXPECT_EQ(dmustest::TakeStates(), (std::vector<KSSTATE>{KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN, KSSTATE_PAUSE,
                                                             KSSTATE_ACQUIRE, KSSTATE_STOP}));
}

TEST_F(DMusPortTest, MessagesLongMessagesAndPackagesArriveAsEvents) {
    auto pin = Open(0);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // A 300-byte long message, 0xF0 first and 0xF7 last, too long for one event.
    std::vector<BYTE> sysex(300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    ASSERT_EQ(pin->Send({0x90, 0x3C, 0x64}, 1234), STATUS_SUCCESS);
    ASSERT_EQ(pin->Send(sysex), STATUS_SUCCESS);
    ASSERT_EQ(pin->SendPackage({{0xC0, 0x05}, {0x3C, 0x00}}), STATUS_SUCCESS);

    const auto events = dmustest::TakeRendered();
    // Five events: the note message, two pieces of the long message and one event per package
    // entry.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].data, (std::vector<BYTE>{0x90, 0x3C, 0x64}));
    EXPECT_EQ(events[0].time, 1234);
    // The long message in two pieces, the first marked as continued.
    EXPECT_EQ(events[1].data.size() + events[2].data.size(), sysex.size());
    EXPECT_EQ(events[1].flags, DMUS_KEF_EVENT_INCOMPLETE);
    EXPECT_EQ(events[2].flags, DMUS_KEF_EVENT_COMPLETE);
    EXPECT_EQ(events[2].data.back(), 0xF7);
    EXPECT_EQ(events[3].data, (std::vector<BYTE>{0xC0, 0x05}));
    EXPECT_EQ(events[4].data, (std::vector<BYTE>{0x3C, 0x00}));
    // Every rendered event has gone back to its allocator.
    EXPECT_EQ(pin->EventsOut(), 0u);
}

TEST_F(DMusPortTest, AnEmptyAllocatorRefusesASend) {
    auto pin = Open(0);
    // With one event available, the two-event package is refused as a whole and takes none. A
    // single message needs one and goes through.
    pin->LimitEvents(1);
    EXPECT_EQ(pin->SendPackage({{0xF8}}), STATUS_INSUFFICIENT_RESOURCES);  // the package needs two
    EXPECT_EQ(pin->EventsOut(), 0u);
    EXPECT_EQ(pin->Send({0xF8}), STATUS_SUCCESS);
}

TEST_F(DMusPortTest, NotifyPullsCapturedEventsFromTheServiceDpc) {
    auto pin = Open(1, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Wait(50'000);
    const REFERENCE_TIME before = pf::portcls::MasterClockNow();
    const ULONG calls = dmustest::ServiceCalls();
    // Ten captured bytes arrive as two events: 8 bytes with the clock time read just before, then
    // the remaining 0x02 0xF7.
    dmustest::InjectCaptureAndNotify({0x90, 0x40, 0x7F, 0x80, 0x40, 0x00, 0xF0, 0x01, 0x02, 0xF7});
    // The pull runs in the group's DPC.
    KeFlushQueuedDpcs();
    EXPECT_GT(dmustest::ServiceCalls(), calls);
    const auto events = pin->TakeReceived();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data.size(), 8u);
    EXPECT_EQ(events[0].time, before);
    // Captured events come out on channel group 1.
    EXPECT_EQ(events[0].channelGroup, 1);
    EXPECT_EQ(events[1].data, (std::vector<BYTE>{0x02, 0xF7}));
    EXPECT_EQ(pin->EventsOut(), 0u);
    // A second notify with nothing new delivers nothing.
    dmustest::InjectCaptureAndNotify({});
    KeFlushQueuedDpcs();
    EXPECT_TRUE(pin->TakeReceivedBytes().empty());
}

}  // namespace
