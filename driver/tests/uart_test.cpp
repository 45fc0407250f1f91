// The MIDI UART miniport on a 0x5A2F card: bytes sent through the render pins leave the MPU-401 in
// order at the MIDI rate, with a full transmit FIFO retried from the timer and a stuck one given up
// on; bytes on the MIDI input reach the capture pin with their time stamps, also in a full-rate
// burst, and only while it runs; the MPU interrupt shares the card's line with the DMA interrupts;
// the stream limits and the synthesizer properties; the other editions have no MIDI port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "driver_entry.h"
#include "pf/dmus_client.h"
#include "pf/machine.h"
#include "pf/portcls_state.h"
#include "test_miniports.h"
#include "uart_miniport.h"
#include "uart_tables.h"

namespace {

using pf::card::Bank;
using pf::card::Mpu401;
using pf::portcls::MidiPin;

// kByte is the gap the tests expect between two bytes on the MIDI line, in the same 100-ns units
// as KeQueryInterruptTime; kMs is 10,000 of those units, one millisecond.
constexpr LONGLONG kByte = Mpu401::kByteTime;
constexpr LONGLONG kMs = 10'000;

// A negative interval makes KeDelayExecutionThread wait relative to now, so ticks is a duration in
// 100-ns units; the driver's timer work and the card model run while the test sleeps.
void Wait(LONGLONG ticks) {
    LARGE_INTEGER delay;
    delay.QuadPart = -ticks;
    KeDelayExecutionThread(KernelMode, FALSE, &delay);
}

// A machine with exactly one card of the given edition; every other CardOptions field keeps its
// default.
pf::MachineOptions OneCard(USHORT edition) {
    pf::MachineOptions options;
    pf::CardOptions card;
    card.edition = edition;
    options.cards.push_back(card);
    return options;
}

// A system-exclusive message of length bytes: 0xF0 first, 0xF7 last, and the bytes between count
// up masked to seven bits so none has the top bit set; Sysex(5) gives F0 01 02 03 F7.
std::vector<BYTE> Sysex(std::size_t length) {
    std::vector<BYTE> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = BYTE(i & 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// Each test gets a fresh one-card machine; the default edition 0x5A2F is the one the OtherEditions
// test expects to expose a "Uart" subdevice.
class UartTest : public testing::Test {
protected:
    explicit UartTest(USHORT edition = 0x5A2F) : machine(OneCard(edition)) {}
    // The test factories are installed first, then the UART slot is pointed at the real
    // CreateUartMiniport, so the driver loaded next builds the miniport under test; the card must
    // have started before any pin is opened.
    void SetUp() override {
        drivertest::UseTestFactories();
        g_Factories.CreateUartMiniport = CreateUartMiniport;
        ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
    }
    // Opens a pin of the "Uart" subdevice in the given format, raw MIDI bytes by default, and
    // moves it to RUN; if the open fails, the failure is recorded and the result is null.
    std::unique_ptr<MidiPin> Open(ULONG pin, REFGUID format = KSDATAFORMAT_SUBTYPE_MIDI) {
        std::unique_ptr<MidiPin> opened;
        EXPECT_EQ(pf::portcls::OpenMidiPin(machine.Card(0).fdo, u"Uart", pin, format, &opened), STATUS_SUCCESS);
        if (opened) {
            EXPECT_EQ(opened->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        }
        return opened;
    }
    // The card model behind card 0, whose MIDI lines, FIFOs and registers the tests drive and
    // read.
    pf::card::Card& Card() { return machine.CardModel(0); }

    pf::Machine machine;
};

TEST_F(UartTest, RenderedBytesLeaveInOrderAtTheMidiRate) {
    auto pin = Open(0);
    // Clearing the record first makes index i of MidiOutTimed match byte i of the buffer sent
    // below.
    Card().ClearMidiOut();
    const LONGLONG start = LONGLONG(KeQueryInterruptTime());
    ASSERT_EQ(pin->Send({0x90, 0x3C, 0x64, 0x3E, 0x64}), STATUS_SUCCESS);  // running status
    Wait(2 * kMs);
    const auto sent = Card().MidiOutTimed();
    ASSERT_EQ(sent.size(), 5u);
    const BYTE expected[] = {0x90, 0x3C, 0x64, 0x3E, 0x64};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].value, expected[i]);
        if (i) {
            // Every byte follows the one before it by exactly one byte time, so the driver leaves
            // no idle gap on the line inside a buffer.
            EXPECT_EQ(sent[i].at - sent[i - 1].at, kByte);
        }
    }
    EXPECT_LE(sent[0].at - start, kByte);
    // Once the line has drained, no event is still counted as out.
    EXPECT_EQ(pin->EventsOut(), 0u);
}

TEST_F(UartTest, AFullTransmitFifoIsRetriedFromTheTimerNotDropped) {
    // Pin 1 takes DirectMusic events, so the second send can be a package of two separate events.
    auto pin = Open(1, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC);
    Card().ClearMidiOut();
    const auto sysex = Sysex(100);
    ASSERT_EQ(pin->Send(sysex), STATUS_SUCCESS);
    ASSERT_EQ(pin->SendPackage({{0xC0, 0x05}, {0x90, 0x40, 0x7F}}), STATUS_SUCCESS);
    // Right after the sends the 100-byte message is still far from sent, so some events are still
    // held.
    EXPECT_GT(pin->EventsOut(), 0u);  // waiting for room
    // 110 byte times cover the 105 bytes of both sends, with slack.
    Wait(110 * kByte);
    auto expected = sysex;
    // The program change and the note-on must follow the whole sysex in send order; a byte skipped
    // at a full FIFO would show up as a hole here.
    expected.insert(expected.end(), {0xC0, 0x05, 0x90, 0x40, 0x7F});
    EXPECT_EQ(Card().MidiOut(), expected);
    // No overrun means the driver never wrote into a full transmit FIFO.
    EXPECT_EQ(Card().Mpu().TxOverruns(), 0u);
    EXPECT_EQ(pin->EventsOut(), 0u);
}

TEST_F(UartTest, AMessageWhoseLastByteFindsNoRoomIsFinishedFromTheTimer) {
    auto pin = Open(0);
    // While stuck, the model stops draining the transmit FIFO.
    Card().SetMpuStuck(true);
    ASSERT_EQ(pin->Send(Sysex(13)), STATUS_SUCCESS);
    ASSERT_EQ(pin->Send({0x80, 0x3C, 0x00}), STATUS_SUCCESS);  // two bytes fit, the third waits
    // 13 sysex bytes plus the two note-off bytes that fit make 15 in the FIFO, leaving the
    // note-off's last byte with no room.
    EXPECT_EQ(Card().Peek(Bank::Controller, pf::card::ctl::kMpuTxCount, 1), 15u);
    Card().SetMpuStuck(false);
    // One millisecond for the timer to find room again, then 16 byte times for the FIFO and the
    // waiting byte to leave.
    Wait(kMs + 16 * kByte);
    const auto out = Card().MidiOut();
    // 13 + 3 = 16: the waiting byte went out once, and nothing was lost or repeated.
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(std::vector<BYTE>(out.end() - 3, out.end()), (std::vector<BYTE>{0x80, 0x3C, 0x00}));
    EXPECT_EQ(pin->EventsOut(), 0u);
}

TEST_F(UartTest, AStuckTransmitFifoDropsTheEventAfterAHundredAttempts) {
    auto pin = Open(0);
    Card().SetMpuStuck(true);
    ASSERT_EQ(pin->Send(Sysex(20)), STATUS_SUCCESS);
    // After 90 ms the event is still being retried.
    Wait(90 * kMs);
    EXPECT_EQ(pin->EventsOut(), 1u);
    // By 150 ms after the send the event has been given up on and handed back.
    Wait(60 * kMs);
    EXPECT_EQ(pin->EventsOut(), 0u);
    // The line recovers; the next message goes out.
    Card().SetMpuStuck(false);
    // Twenty byte times let whatever sat in the FIFO leave before the record is cleared, so
    // MidiOut then holds only the new byte.
    Wait(20 * kByte);
    Card().ClearMidiOut();
    ASSERT_EQ(pin->Send({0xF8}), STATUS_SUCCESS);
    Wait(kMs);
    EXPECT_EQ(Card().MidiOut(), (std::vector<BYTE>{0xF8}));
}

TEST_F(UartTest, InputReachesTheCapturePinWithItsTimeStamp) {
    // Pin 4 is the capture pin; in DirectMusic format the received bytes come back as events with
    // flags, channel group and time.
    auto pin = Open(4, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC);
    const LONGLONG start = LONGLONG(KeQueryInterruptTime());
    Card().MidiIn({0x90, 0x40, 0x7F});
    Wait(5 * kMs);
    const auto events = pin->TakeReceived();
    ASSERT_FALSE(events.empty());
    std::vector<BYTE> bytes;
    // The message may arrive split across several events, so their bytes are joined before
    // comparing; each piece is marked DMUS_KEF_EVENT_INCOMPLETE and belongs to channel group 1.
    for (const auto& e : events) {
        bytes.insert(bytes.end(), e.data.begin(), e.data.end());
        EXPECT_EQ(e.flags, DMUS_KEF_EVENT_INCOMPLETE);
        EXPECT_EQ(e.channelGroup, 1);
    }
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x90, 0x40, 0x7F}));
    // Stamped when the first byte arrived.
    EXPECT_GE(events[0].time, start + kByte);
    EXPECT_LT(events[0].time, start + 2 * kByte);
    EXPECT_EQ(pin->EventsOut(), 0u);
}

TEST_F(UartTest, AFullRateBurstArrivesWholeAndInOrder) {
    auto pin = Open(4);
    const auto burst = Sysex(600);
    Card().MidiIn(burst);
    // The wait covers the 600 back-to-back bytes plus 5 ms for the last interrupt and the port to
    // hand them on.
    Wait(LONGLONG(burst.size()) * kByte + 5 * kMs);
    EXPECT_EQ(pin->TakeReceivedBytes(), burst);
    // No receive overrun: every byte was read from the MPU before the next one arrived.
    EXPECT_EQ(Card().Mpu().RxOverruns(), 0u);
}

TEST_F(UartTest, InputWhileTheCaptureStreamIsPausedIsDropped) {
    auto pin = Open(4);
    // Bytes that arrive while paused are dropped, not held for RUN, so only 0xF8 shows up below.
    ASSERT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    Card().MidiIn({0xFE, 0xFE});
    Wait(2 * kMs);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Card().MidiIn({0xF8});
    Wait(2 * kMs);
    EXPECT_EQ(pin->TakeReceivedBytes(), (std::vector<BYTE>{0xF8}));
}

TEST_F(UartTest, InputWaitsInTheRingForEventsAndOverflowsAt127Bytes) {
    auto pin = Open(4);
    // With no events to give, received bytes can only collect in the driver's input ring.
    pin->LimitEvents(0);  // the port has no event to give
    const auto burst = Sysex(200);
    Card().MidiIn(burst);
    Wait(LONGLONG(burst.size()) * kByte + 2 * kMs);
    // The 200-byte burst arrives while no event is available, so nothing reaches the pin yet.
    EXPECT_TRUE(pin->TakeReceivedBytes().empty());
    pin->LimitEvents(256);
    Card().MidiIn({0xF8});  // dropped at a full ring, but its interrupt has the port pull what the ring kept
    Wait(2 * kMs);
    // The ring kept the first 127 of the 200 bytes; the other 73 were dropped when it filled.
    EXPECT_EQ(pin->TakeReceivedBytes(), std::vector<BYTE>(burst.begin(), burst.begin() + 127));
    Card().MidiIn({0xFE});
    Wait(2 * kMs);
    // After the drain the ring has room again, so a new byte passes straight through.
    EXPECT_EQ(pin->TakeReceivedBytes(), (std::vector<BYTE>{0xFE}));
}

TEST_F(UartTest, TheMpuAndTheDmaInterruptsShareTheLine) {
    auto pin = Open(4);
    for (auto& n : drivertest::g_NotifiedSlots) n = 0;
    Card().Write(Bank::MultiTrack, 0x03, 1, 0x00);  // every multi-track interrupt let through
    // A read-modify-write that clears bit 0x10 of controller register 1 and keeps its other bits.
    Card().Write(Bank::Controller, 0x01, 1, Card().Peek(Bank::Controller, 0x01, 1) & ~0x10u);
    const auto burst = Sysex(40);
    Card().MidiIn(burst);
    // Ten DMA status interrupts, each one byte time plus 0.1 ms apart, fall while the 40 MIDI
    // bytes arrive, so both kinds of interrupt are pending on the shared line together.
    for (int i = 0; i < 10; ++i) {
        Card().RaiseDmaStatus(0x01);
        Wait(kByte + 1000);
    }
    Wait(40 * kByte);
    EXPECT_EQ(drivertest::g_NotifiedSlots[0].load(), 10);
    EXPECT_EQ(pin->TakeReceivedBytes(), burst);
    // With both sources serviced, nothing is left pending and the line is released.
    EXPECT_FALSE(Card().InterruptAsserted());
}

// An allocator of a few events for streams made without a port.
class FewEvents : public IAllocatorMXF {
public:
    NTSTATUS STDMETHODCALLTYPE QueryInterface(REFIID, PVOID*) override { return STATUS_NOT_IMPLEMENTED; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE) override { return STATUS_SUCCESS; }
    NTSTATUS STDMETHODCALLTYPE PutMessage(PDMUS_KERNEL_EVENT) override { return STATUS_SUCCESS; }
    NTSTATUS STDMETHODCALLTYPE ConnectOutput(PMXF) override { return STATUS_NOT_IMPLEMENTED; }
    NTSTATUS STDMETHODCALLTYPE DisconnectOutput(PMXF) override { return STATUS_NOT_IMPLEMENTED; }
    // No event is ever handed out, so a stream built on this allocator never gets an event of its
    // own.
    NTSTATUS STDMETHODCALLTYPE GetMessage(PDMUS_KERNEL_EVENT* e) override {
        *e = nullptr;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    USHORT STDMETHODCALLTYPE GetBufferSize() override { return 0; }
    ULONG refs = 1;
};

TEST(UartMiniport, OneCaptureAndTwoRenderStreamsAtMost) {
    pf::Machine machine(OneCard(0x5A2F));
    PUNKNOWN unknown = nullptr;
    ASSERT_EQ(CreateUartMiniport(&unknown, CLSID_MiniportDriverDMusUART, nullptr, NonPagedPool), STATUS_SUCCESS);
    PMINIPORTDMUS miniport = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IMiniportDMus, reinterpret_cast<PVOID*>(&miniport)), STATUS_SUCCESS);
    // Set to a non-null value to show that the refused QueryInterface clears the out pointer.
    PVOID other = reinterpret_cast<PVOID>(1);
    EXPECT_EQ(unknown->QueryInterface(IID_IPortDMus, &other), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(other, nullptr);
    FewEvents allocator;
    KSDATAFORMAT format{};
    struct Case {
        DMUS_STREAM_TYPE type;
        NTSTATUS expected;
    };
    // Order matters: all streams stay open, so the second capture and the third render are refused
    // because the earlier ones hold their places, and the wave-sink type is refused outright.
    const Case cases[] = {
        {DMUS_STREAM_MIDI_CAPTURE, STATUS_SUCCESS}, {DMUS_STREAM_MIDI_CAPTURE, STATUS_INVALID_DEVICE_REQUEST},
        {DMUS_STREAM_MIDI_RENDER, STATUS_SUCCESS},  {DMUS_STREAM_MIDI_RENDER, STATUS_SUCCESS},
        {DMUS_STREAM_MIDI_RENDER, STATUS_INVALID_DEVICE_REQUEST}, {DMUS_STREAM_WAVE_SINK, STATUS_INVALID_DEVICE_REQUEST},
    };
    std::vector<PMXF> streams;
    for (const Case& c : cases) {
        PMXF stream = nullptr;
        PSERVICEGROUP group = nullptr;
        // Preset to 7 to show that NewStream writes a prefetch of 0 on success and on refusal
        // alike.
        ULONGLONG prefetch = 7;
        EXPECT_EQ(miniport->NewStream(&stream, nullptr, NonPagedPool, 0, c.type, &format, &group, &allocator, nullptr,
                                      &prefetch),
                  c.expected);
        EXPECT_EQ(prefetch, 0u);
        EXPECT_EQ(stream != nullptr, c.expected == STATUS_SUCCESS);
        if (stream) streams.push_back(stream);
    }
    PMXF stream = nullptr;
    PSERVICEGROUP group = nullptr;
    ULONGLONG prefetch = 0;
    for (PMXF s : streams) s->Release();
    // Once a stream is gone, its place is free again; without an allocator there is no stream.
    EXPECT_EQ(miniport->NewStream(&stream, nullptr, NonPagedPool, 0, DMUS_STREAM_MIDI_CAPTURE, &format, &group, nullptr,
                                  nullptr, &prefetch),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(miniport->NewStream(&stream, nullptr, NonPagedPool, 0, DMUS_STREAM_MIDI_CAPTURE, &format, &group,
                                  &allocator, nullptr, &prefetch),
              STATUS_SUCCESS);
    stream->Release();
    EXPECT_EQ(allocator.refs, 1u);
    miniport->Release();
    unknown->Release();
}

TEST(UartMiniport, SynthCapsNameEachNode) {
    struct Case {
        ULONG node;
        const GUID* guid;
        const char16_t* description;
    };
    const Case cases[] = {{0, &CLSID_MiniportDriverDMusUART, u"DMusic MPU-401 Out 0x7821534"},
                          {1, &CLSID_MiniportDriverDMusUARTCapture, u"DMusic MPU-401 In 0x7821534"}};
    for (const Case& c : cases) {
        SYNTHCAPS caps;
        // Filling with 0xEE means a field the handler did not write would fail the checks below.
        std::memset(&caps, 0xEE, sizeof caps);
        PCPROPERTY_ITEM item{&KSPROPSETID_Synth, KSPROPERTY_SYNTH_CAPS, PCPROPERTY_ITEM_FLAG_GET, SynthPropertyHandler};
        PCPROPERTY_REQUEST r{};
        r.Node = c.node;
        r.PropertyItem = &item;
        r.Verb = KSPROPERTY_TYPE_GET;
        r.ValueSize = sizeof caps;
        r.Value = &caps;
        ASSERT_EQ(SynthPropertyHandler(&r), STATUS_SUCCESS);
        // 296 is sizeof(SYNTHCAPS): a 16-byte GUID, six DWORDs and 128 wide characters.
        EXPECT_EQ(r.ValueSize, 296u);
        EXPECT_EQ(caps.Guid, *c.guid);
        // Description is read as a null-terminated UTF-16 string; node 0 names the output and node
        // 1 the input.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(caps.Description)), c.description);
        EXPECT_EQ(caps.dwFlags, DWORD(SYNTH_PC_EXTERNAL));
        EXPECT_EQ(caps.dwMaxChannelGroups, 1u);
        EXPECT_EQ(caps.dwMaxVoices, 0xFFFFFFFFu);
        // A buffer too small for SYNTHCAPS is refused, and the size it needs is still reported in
        // ValueSize.
        r.ValueSize = 100;
        EXPECT_EQ(SynthPropertyHandler(&r), STATUS_BUFFER_TOO_SMALL);
        EXPECT_EQ(r.ValueSize, 296u);
    }
}

TEST(UartMiniport, SynthBasicSupportAndPortParameters) {
    struct Case {
        ULONG id;
        ULONG access;
    };
    // The access mask the handler writes for each synth property id from 0 to 6 under
    // BASICSUPPORT.
    const Case cases[] = {{0, 0x202}, {1, 0x202}, {2, 0x201}, {3, 0x200}, {4, 0x203}, {5, 0x202}, {6, 0x200}};
    for (const Case& c : cases) {
        ULONG value = 0;
        PCPROPERTY_ITEM item{&KSPROPSETID_Synth, c.id, 0, SynthPropertyHandler};
        PCPROPERTY_REQUEST r{};
        r.PropertyItem = &item;
        r.Verb = KSPROPERTY_TYPE_BASICSUPPORT;
        r.ValueSize = sizeof value;
        r.Value = &value;
        ASSERT_EQ(SynthPropertyHandler(&r), STATUS_SUCCESS);
        EXPECT_EQ(value, c.access) << c.id;
    }
    // In field order: ValidParams, Voices, ChannelGroups, AudioChannels, SampleRate, EffectsFlags,
    // Share; the request asks for 4 channel groups.
    SYNTH_PORTPARAMS in{0xFF, 32, 4, 2, 44100, 1, 0};
    SYNTH_PORTPARAMS out{};
    PCPROPERTY_ITEM item{&KSPROPSETID_Synth, KSPROPERTY_SYNTH_PORTPARAMETERS, 0, SynthPropertyHandler};
    PCPROPERTY_REQUEST r{};
    r.PropertyItem = &item;
    r.Verb = KSPROPERTY_TYPE_GET;
    r.Instance = &in;
    r.InstanceSize = sizeof in;
    r.Value = &out;
    r.ValueSize = sizeof out;
    ASSERT_EQ(SynthPropertyHandler(&r), STATUS_SUCCESS);
    // Only the channel-group count is marked valid, it is cut to the one group, and the sample
    // rate is passed back unchanged.
    EXPECT_EQ(out.ValidParams, DWORD(SYNTH_PORTPARAMS_CHANNELGROUPS));
    EXPECT_EQ(out.ChannelGroups, 1u);
    EXPECT_EQ(out.SampleRate, 44100u);
    r.Verb = KSPROPERTY_TYPE_SET;
    // Port parameters can only be read.
    EXPECT_EQ(SynthPropertyHandler(&r), STATUS_INVALID_DEVICE_REQUEST);
}

class OtherEditions : public testing::TestWithParam<USHORT> {};

TEST_P(OtherEditions, HaveNoUartSubdevice) {
    pf::Machine machine(OneCard(GetParam()));
    drivertest::UseTestFactories();
    g_Factories.CreateUartMiniport = CreateUartMiniport;
    ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
    pf::portcls::AdapterDeviceInfo info;
    ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(0).fdo, &info));
    const bool hasUart = std::find(info.subdevices.begin(), info.subdevices.end(), u"Uart") != info.subdevices.end();
    EXPECT_EQ(hasUart, GetParam() == 0x5A2F);
}

// 0x5A2F is included as the one edition that must have the subdevice, so the test checks both
// outcomes.
INSTANTIATE_TEST_SUITE_P(Editions, OtherEditions, testing::Values(USHORT(0x5A23), USHORT(0x5A21), USHORT(0x5A2F)));

}  // namespace
