// A subdevice's kernel-streaming filter as a user program reaches it: found through its interfaces,
// described by the port from the miniport's descriptor, and its node properties routed to the
// miniport's handlers only when node, item and verb fit.
#include <gtest/gtest.h>

#include <cstring>

#include "ks_client.h"
#include "setupapi.h"
#include "winreg.h"
#include "ks_test_driver.h"
#include "pf/machine.h"
#include "pf/portcls_state.h"

namespace {

using kstest::LoggedRequest;

// Exactly one card; every other option keeps its default.
pf::MachineOptions OneCard() {
    pf::MachineOptions options;
    options.cards.resize(1);
    return options;
}

// Upper-case, braced text of the GUID, 38 characters plus the terminator within the 40-byte
// buffer. A Data1 of 0x1A prints as 0000001A.
std::u16string GuidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return pf::ToU16(text);
}

class KsFilterTest : public testing::Test {
protected:
    // Each test gets a fresh machine with the KsTest driver loaded on card 0, the Topology filter
    // open through the topology category, and an empty request log. Draining the log here keeps
    // requests made during Open out of the tests' counts.
    void SetUp() override {
        ASSERT_EQ(machine.LoadCardDriver(kstest::DriverEntry, u"KsTest"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
        pf::portcls::AdapterDeviceInfo info;
        ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(0).fdo, &info));
        interfaces = info.interfaces;
        ASSERT_EQ(filter.Open(DevicePath(KSCATEGORY_TOPOLOGY), u"Topology"), DWORD(ERROR_SUCCESS));
        kstest::TakeRequests();
    }

    // The card's device path with the category GUID appended. The subdevice name is added
    // separately, by Open or by the tests.
    static std::u16string DevicePath(const GUID& category) {
        return u"\\\\?\\PCI#VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01#0001#" + GuidText(category);
    }

    // Sends only the first inputSize bytes of a full KSNODEPROPERTY_AUDIO_CHANNEL, so cases can
    // pass truncated requests. valueSize bytes of a zeroed 64-byte buffer are offered for the
    // value.
    DWORD NodeRequest(ULONG flags, ULONG id, ULONG node, ULONG inputSize, ULONG valueSize, ULONG* returned = nullptr) {
        KSNODEPROPERTY_AUDIO_CHANNEL property{};
        property.NodeProperty.Property.Set = KSPROPSETID_Audio;
        property.NodeProperty.Property.Id = id;
        property.NodeProperty.Property.Flags = flags;
        property.NodeProperty.NodeId = node;
        property.Channel = 1;
        UCHAR value[64] = {};
        return filter.Request(&property, inputSize, value, valueSize, returned);
    }

    // Declared before filter, so the filter handle is destroyed before the machine.
    pf::Machine machine{OneCard()};
    std::vector<pf::portcls::SubdeviceInterface> interfaces;
    CKsFilter filter;
};

TEST_F(KsFilterTest, TheSubdeviceIsListedUnderEachCategoryOfItsPortAndOpensByName) {
    // The interfaces come in category order, audio first, then topology.
    ASSERT_EQ(interfaces.size(), 2u);
    const GUID categories[] = {KSCATEGORY_AUDIO, KSCATEGORY_TOPOLOGY};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(interfaces[i].subdevice, u"Topology");
        EXPECT_TRUE(interfaces[i].category == categories[i]);
        EXPECT_EQ(interfaces[i].path, DevicePath(categories[i]) + u"\\Topology");
        CKsFilter other;
        // Opening with a lower-case name succeeds, so subdevice names match without regard to
        // case.
        EXPECT_EQ(other.Open(DevicePath(categories[i]), u"topology"), DWORD(ERROR_SUCCESS));
    }
    CKsFilter unknown;
    // A name that is no subdevice of the card is not found.
    EXPECT_EQ(unknown.Open(DevicePath(KSCATEGORY_AUDIO), u"Wave"), DWORD(ERROR_FILE_NOT_FOUND));
    std::vector<GUID> listed;
    ASSERT_EQ(filter.GetCategories(&listed), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0] == KSCATEGORY_AUDIO && listed[1] == KSCATEGORY_TOPOLOGY);
}

TEST_F(KsFilterTest, PinsNodesAndConnectionsComeFromTheDescriptor) {
    ULONG pins = 0;
    ASSERT_EQ(filter.GetPinCount(&pins), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(pins, kstest::kPinCount);
    // Three rows, indexed by pin number, so the loop relies on kPinCount being 3.
    const struct {
        KSPIN_DATAFLOW flow;
        GUID category;
        std::u16string name;
    } kPins[] = {
        {KSPIN_DATAFLOW_IN, KSNODETYPE_CD_PLAYER, GuidText(KSAUDFNAME_CD_VOLUME)},
        {KSPIN_DATAFLOW_IN, KSNODETYPE_LINE_CONNECTOR, GuidText(KSNODETYPE_LINE_CONNECTOR)},  // no name: the category
        {KSPIN_DATAFLOW_OUT, KSNODETYPE_SPEAKER, GuidText(KSAUDFNAME_MASTER_VOLUME)},
    };
    for (ULONG pin = 0; pin < pins; ++pin) {
        SCOPED_TRACE(pin);
        KSPIN_DATAFLOW flow{};
        KSPIN_COMMUNICATION communication{};
        GUID category{};
        std::u16string name;
        std::vector<std::vector<UCHAR>> ranges;
        EXPECT_EQ(filter.GetPinDataFlow(pin, &flow), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(flow, kPins[pin].flow);
        EXPECT_EQ(filter.GetPinCommunication(pin, &communication), DWORD(ERROR_SUCCESS));
        // Every pin of this descriptor is a bridge: communication is none.
        EXPECT_EQ(communication, KSPIN_COMMUNICATION_NONE);
        EXPECT_EQ(filter.GetPinCategory(pin, &category), DWORD(ERROR_SUCCESS));
        EXPECT_TRUE(category == kPins[pin].category);
        EXPECT_EQ(filter.GetPinName(pin, &name), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(name, kPins[pin].name);
        ASSERT_EQ(filter.GetPinDataRanges(pin, &ranges), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(ranges.size(), 1u);
        KSDATARANGE range;
        // One range of exactly a KSDATARANGE, with no format-specific tail.
        ASSERT_EQ(ranges[0].size(), sizeof range);
        std::memcpy(&range, ranges[0].data(), sizeof range);
        EXPECT_TRUE(range.MajorFormat == KSDATAFORMAT_TYPE_AUDIO && range.SubFormat == KSDATAFORMAT_SUBTYPE_ANALOG);
    }
    KSPIN_DATAFLOW flow{};
    // The pin id one past the last pin is an invalid parameter.
    EXPECT_EQ(filter.GetPinDataFlow(pins, &flow), DWORD(ERROR_INVALID_PARAMETER));

    std::vector<GUID> types;
    ASSERT_EQ(filter.GetNodeTypes(&types), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(types.size(), kstest::kNodeCount);
    EXPECT_TRUE(types[0] == KSNODETYPE_VOLUME && types[1] == KSNODETYPE_MUTE && types[2] == KSNODETYPE_SUM);
    std::u16string name;
    EXPECT_EQ(filter.GetNodeName(0, &name), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(name, GuidText(KSAUDFNAME_CD_VOLUME));
    EXPECT_EQ(filter.GetNodeName(2, &name), DWORD(ERROR_SUCCESS));
    // Node 2 has no name, so its type GUID is given instead.
    EXPECT_EQ(name, GuidText(KSNODETYPE_SUM));
    EXPECT_EQ(filter.GetNodeName(3, &name), DWORD(ERROR_INVALID_PARAMETER));

    std::vector<KSTOPOLOGY_CONNECTION> connections;
    ASSERT_EQ(filter.GetConnections(&connections), DWORD(ERROR_SUCCESS));
    // Five connections. The last runs from the sum node to filter pin 2.
    ASSERT_EQ(connections.size(), 5u);
    EXPECT_EQ(connections[4].FromNode, 2u);
    EXPECT_EQ(connections[4].ToNode, KSFILTER_NODE);
    EXPECT_EQ(connections[4].ToNodePin, 2u);
}

TEST_F(KsFilterTest, TheRegistryNamesIdentifiersWhereTheInstallationGaveThem) {
    HKEY key;
    // A Name value under MediaCategories for a name GUID replaces the GUID text. Pin 0 and node 0
    // both use the CD volume name, so both pick up the text.
    const std::u16string path = u"System\\CurrentControlSet\\Control\\MediaCategories\\" + GuidText(KSAUDFNAME_CD_VOLUME);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    const std::u16string text = u"CD Audio";
    RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    std::u16string name;
    EXPECT_EQ(filter.GetPinName(0, &name), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(name, text);
    EXPECT_EQ(filter.GetNodeName(0, &name), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(name, text);
}

TEST_F(KsFilterTest, NodePropertiesReachTheHandlerWithTheChannelFromTheInstanceData) {
    // Volume levels are in 1/65536 dB, so -0x60000 is -6 dB.
    const LONG level = -0x60000;
    for (LONG channel : {0, 1}) {
        EXPECT_EQ(filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, channel, &level, sizeof level),
                  DWORD(ERROR_SUCCESS));
    }
    LONG read = 0;
    ULONG returned = 0;
    // Reading channel 1 returns what the second set wrote there.
    EXPECT_EQ(filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, 1, &read, sizeof read, &returned),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(read, level);
    EXPECT_EQ(returned, sizeof read);
    const auto requests = kstest::TakeRequests();
    // Two sets and one get, each reaching the handler once.
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].node, 0u);
        EXPECT_EQ(requests[i].id, ULONG(KSPROPERTY_AUDIO_VOLUMELEVEL));
        EXPECT_EQ(requests[i].instanceSize, 8u);  // Channel and Reserved after the KSNODEPROPERTY
        EXPECT_EQ(requests[i].valueSize, 4u);
    }
    EXPECT_EQ(requests[0].channel, 0);
    EXPECT_EQ(requests[1].channel, 1);
    EXPECT_EQ(requests[2].verb, ULONG(KSPROPERTY_TYPE_GET));
}

// Requests the port refuses or answers itself, and whether the handler saw them.
TEST_F(KsFilterTest, NodeItemAndVerbAreCheckedBeforeAHandlerRuns) {
    // Node properties carry the topology flag alongside the verb.
    const ULONG kGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    const ULONG kSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    const ULONG kBasic = KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_TOPOLOGY;
    const ULONG kFull = sizeof(KSNODEPROPERTY_AUDIO_CHANNEL);
    // Each case gives the expected error and whether the driver's handler saw the request. Only
    // the two basic-support cases and the short value differ from the rest.
    const struct {
        const char* what;
        ULONG flags, id, node, inputSize, valueSize;
        DWORD error;
        bool handled;
    } kCases[] = {
        {"node id past the last node", kGet, KSPROPERTY_AUDIO_VOLUMELEVEL, kstest::kNodeCount, kFull, 4,
         ERROR_INVALID_FUNCTION, false},
        {"node id of the filter", kGet, KSPROPERTY_AUDIO_VOLUMELEVEL, KSFILTER_NODE, kFull, 4, ERROR_INVALID_FUNCTION, false},
        {"item the node's table lacks", kGet, KSPROPERTY_AUDIO_MUTE, 0, kFull, 4, ERROR_NOT_FOUND, false},
        {"node without a table", kGet, KSPROPERTY_AUDIO_CPU_RESOURCES, 2, kFull, 4, ERROR_NOT_FOUND, false},
        {"set of a get-only item", kSet, KSPROPERTY_AUDIO_CPU_RESOURCES, 0, kFull, 4, ERROR_INVALID_FUNCTION, false},
        {"get and set at once", kGet | kSet, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, kFull, 4, ERROR_INVALID_PARAMETER, false},
        {"no verb", KSPROPERTY_TYPE_TOPOLOGY, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, kFull, 4, ERROR_INVALID_PARAMETER, false},
        {"node request shorter than KSNODEPROPERTY", kGet, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, sizeof(KSPROPERTY) + 4, 4,
         ERROR_INVALID_USER_BUFFER, false},
        {"property shorter than KSPROPERTY", kGet, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, sizeof(KSPROPERTY) - 1, 4,
         ERROR_INVALID_USER_BUFFER, false},
        {"basic support the handler asks for", kBasic, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, kFull, 4, ERROR_SUCCESS, true},
        {"basic support the port answers", kBasic, KSPROPERTY_AUDIO_MUTE, 1, kFull, 4, ERROR_SUCCESS, false},
        {"short value the handler refuses", kGet, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, kFull, 2, ERROR_INVALID_PARAMETER, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NodeRequest(c.flags, c.id, c.node, c.inputSize, c.valueSize), c.error);
        // TakeRequests both counts and clears, so no case counts another's request.
        EXPECT_EQ(kstest::TakeRequests().size(), c.handled ? 1u : 0u);
    }
}

TEST_F(KsFilterTest, BasicSupportWithoutTheItemFlagDescribesTheItemsVerbs) {
    KSPROPERTY_DESCRIPTION description{};
    ULONG returned = 0;
    // Mute on node 1 has no handler for basic support, so the port fills the full description
    // itself: get, set and basic support, the general type set, and no member lists.
    ASSERT_EQ(filter.BasicSupportNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, 1, 0, &description,
                                              sizeof description, &returned),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(returned, sizeof description);
    EXPECT_EQ(description.AccessFlags, ULONG(KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT));
    EXPECT_TRUE(description.PropTypeSet.Set == KSPROPTYPESETID_General);
    EXPECT_EQ(description.MembersListCount, 0u);
    ULONG access = 0;
    // With room for one ULONG, the port returns only the access flags: get and basic support for
    // the get-only item.
    ASSERT_EQ(filter.BasicSupportNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, 0, 0, &access,
                                              sizeof access, &returned),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(access, ULONG(KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_BASICSUPPORT));
    ULONG marker = 0;
    // The volume item's handler answers itself, as the marker shows.
    ASSERT_EQ(filter.BasicSupportNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, 0, &marker,
                                              sizeof marker, &returned),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(marker, kstest::kVolumeBasicSupport);
}

TEST_F(KsFilterTest, VariableRepliesAnswerTheirSizeToAnEmptyBufferAndRefuseAShortOne) {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_Topology;
    property.Id = KSPROPERTY_TOPOLOGY_CONNECTIONS;
    property.Flags = KSPROPERTY_TYPE_GET;
    ULONG returned = 0;
    // An empty buffer gets ERROR_MORE_DATA and the full size: the KSMULTIPLE_ITEM header plus five
    // connections.
    EXPECT_EQ(filter.Request(&property, sizeof property, nullptr, 0, &returned), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(returned, sizeof(KSMULTIPLE_ITEM) + 5 * sizeof(KSTOPOLOGY_CONNECTION));
    UCHAR shortBuffer[sizeof(KSMULTIPLE_ITEM)];
    // A buffer holding just the header is refused.
    EXPECT_EQ(filter.Request(&property, sizeof property, shortBuffer, sizeof shortBuffer, &returned),
              DWORD(ERROR_INSUFFICIENT_BUFFER));
    property.Flags = KSPROPERTY_TYPE_SET;
    UCHAR buffer[128];
    // Connections can only be read, so a set is an invalid function.
    EXPECT_EQ(filter.Request(&property, sizeof property, buffer, sizeof buffer, &returned), DWORD(ERROR_INVALID_FUNCTION));
    property.Set = KSPROPSETID_Connection;
    property.Flags = KSPROPERTY_TYPE_GET;
    // The filter has no connection property set at all.
    EXPECT_EQ(filter.Request(&property, sizeof property, buffer, sizeof buffer, &returned), DWORD(ERROR_NOT_FOUND));
}

TEST_F(KsFilterTest, BuffersOutsideTheUserAddressSpaceAreRefused) {
    // Stack and heap blocks of the program are user memory; a block of the host's allocator is not.
    auto* foreign = new KSNODEPROPERTY_AUDIO_CHANNEL{};
    foreign->NodeProperty.Property.Set = KSPROPSETID_Audio;
    foreign->NodeProperty.Property.Id = KSPROPERTY_AUDIO_VOLUMELEVEL;
    foreign->NodeProperty.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    LONG* foreignValue = new LONG(0);
    DWORD bytes = 0;
    // Input and output both lie outside the program's memory.
    EXPECT_FALSE(DeviceIoControl(filter.Handle(), IOCTL_KS_PROPERTY, foreign, sizeof *foreign, foreignValue,
                                 sizeof *foreignValue, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    KSNODEPROPERTY_AUDIO_CHANNEL local = *foreign;
    // A local input with a foreign output is refused as well, so the output buffer is checked too.
    EXPECT_FALSE(DeviceIoControl(filter.Handle(), IOCTL_KS_PROPERTY, &local, sizeof local, foreignValue,
                                 sizeof *foreignValue, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    // Neither request reached a handler.
    EXPECT_TRUE(kstest::TakeRequests().empty());
    delete foreign;
    delete foreignValue;
}

// Each thread opens its own handle through the audio category. The thread's exit code is 1 when
// Open fails, otherwise the set's result, so 0 means both worked.
DWORD SetFromThread(LPVOID context) {
    auto* path = static_cast<std::u16string*>(context);
    CKsFilter filter;
    if (filter.Open(*path, u"Topology") != ERROR_SUCCESS) return 1;
    // -1 dB in the 1/65536 dB units of the volume level.
    const LONG level = -0x10000;
    return filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, 0, &level, sizeof level);
}

TEST_F(KsFilterTest, HandlersOfOneFilterRunOneAtATime) {
    std::u16string path = DevicePath(KSCATEGORY_AUDIO);
    HANDLE threads[3];
    // path lives on this stack and outlives the threads, because the wait below never times out.
    for (HANDLE& thread : threads) thread = CreateThread(nullptr, 0, SetFromThread, &path, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    for (HANDLE thread : threads) {
        // Starts at 1, so a failed GetExitCodeThread also fails the check.
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, DWORD(ERROR_SUCCESS));
        CloseHandle(thread);
    }
    EXPECT_EQ(kstest::TakeRequests().size(), 3u);
    // Three sets through three handles ran, yet at no moment was more than one handler active.
    EXPECT_EQ(kstest::g_MostHandlersAtOnce.load(), 1);
}

// The interfaces of a class as a program lists them, with their device paths.
std::vector<std::u16string> ListInterfaces(const GUID& category, DWORD flags) {
    // An invalid set yields an empty list rather than a failure.
    std::vector<std::u16string> paths;
    HDEVINFO set = SetupDiGetClassDevsW(&category, nullptr, nullptr, flags | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &category, i, &data); ++i) {
        DWORD required = 0;
        // First call with no buffer: it must fail with ERROR_INSUFFICIENT_BUFFER and report the
        // size.
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        // Rounded up to whole ULONGLONGs for alignment: a required size of 100 gives 13 of them,
        // 104 bytes.
        std::vector<ULONGLONG> block((required + 7) / 8);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
        // cbSize is the fixed size of the structure, not the required size.
        detail->cbSize = sizeof *detail;
        EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr));
        paths.emplace_back(detail->DevicePath);
    }
    // Enumeration ends only by running out of items.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

TEST_F(KsFilterTest, ProgramsFindTheFilterThroughSetupApiAndOpenItsDevicePath) {
    const std::vector<std::u16string> paths = ListInterfaces(KSCATEGORY_TOPOLOGY, DIGCF_PRESENT);
    ASSERT_EQ(paths.size(), 1u);
    // Compared in lower case, since SetupAPI's spelling of the path may differ in case.
    EXPECT_EQ(pf::Lower(paths[0]), pf::Lower(DevicePath(KSCATEGORY_TOPOLOGY) + u"\\Topology"));
    const HANDLE opened = CreateFileW(paths[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    KSPROPERTY property{};
    property.Set = KSPROPSETID_Pin;
    property.Id = KSPROPERTY_PIN_CTYPES;
    property.Flags = KSPROPERTY_TYPE_GET;
    ULONG pins = 0;
    EXPECT_EQ(KsHandleRequest(opened, IOCTL_KS_PROPERTY, &property, sizeof property, &pins, sizeof pins), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(pins, kstest::kPinCount);
    CloseHandle(opened);
    // The descriptor gives no render category, so none is listed.
    EXPECT_EQ(ListInterfaces(KSCATEGORY_RENDER, DIGCF_PRESENT).size(), 0u);

    // A record of the wrong size is refused; once the card is gone its interfaces are no longer present.
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_TOPOLOGY, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{};
    // Four bytes short of the structure.
    data.cbSize = sizeof data - 4;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_TOPOLOGY, 0, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_USER_BUFFER));
    SetupDiDestroyDeviceInfoList(set);
    // The handle is closed before the card's devices are removed.
    filter.Close();
    machine.RemoveCardDevices();
    EXPECT_EQ(ListInterfaces(KSCATEGORY_TOPOLOGY, DIGCF_PRESENT).size(), 0u);
    EXPECT_EQ(ListInterfaces(KSCATEGORY_TOPOLOGY, 0).size(), 1u);  // registered, no longer enabled
}

// The mute node's control-change event (KSE_NODE) on the filter's handle.
KSE_NODE ControlChange(ULONG node, ULONG flags = KSEVENT_TYPE_ENABLE) {
    KSE_NODE event{};
    event.Event.Set = KSEVENTSETID_AudioControlChange;
    event.Event.Id = KSEVENT_CONTROL_CHANGE;
    // Node events carry the topology flag, and NodeId selects the node.
    event.Event.Flags = flags | KSEVENT_TYPE_TOPOLOGY;
    event.NodeId = node;
    return event;
}

// Polls without waiting. Both events in these tests are auto-reset, so a true result also consumes
// the signal.
bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST_F(KsFilterTest, AControlChangeSignalsTheEnabledEventsOfItsNodeUntilTheyAreDisabled) {
    const HANDLE notify = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE once = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const KSE_NODE mute = ControlChange(1), muteOnce = ControlChange(1, KSEVENT_TYPE_ONESHOT);
    CKsEvent event, oneShot;
    ASSERT_EQ(event.Enable(filter.Handle(), &mute, sizeof mute, notify), DWORD(ERROR_SUCCESS));
    // Two registrations reach the driver's add handler.
    ASSERT_EQ(oneShot.Enable(filter.Handle(), &muteOnce, sizeof muteOnce, once), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(kstest::g_EventAdds.load(), 2);
    const LONG on = TRUE;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, 1, 0, &on, sizeof on), DWORD(ERROR_SUCCESS));
        EXPECT_TRUE(Signalled(notify));
        // The one-shot event fires in the first round only; the ordinary one fires every round.
        EXPECT_EQ(Signalled(once), round == 0);
    }
    // Another node's change is not this node's event.
    ASSERT_EQ(filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 0, 0, &on, sizeof on),
              DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(Signalled(notify));
    ASSERT_EQ(event.Disable(), DWORD(ERROR_SUCCESS));
    // Disabling one registration calls the driver's remove handler once.
    EXPECT_EQ(kstest::g_EventRemoves.load(), 1);
    ASSERT_EQ(filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, 1, 0, &on, sizeof on), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(Signalled(notify));
    // Closing the handle disables what is left, and the program may close its event first.
    CloseHandle(once);
    filter.Close();
    // The one-shot registration, which had already fired, is removed at close, bringing removals
    // to two.
    EXPECT_EQ(kstest::g_EventRemoves.load(), 2);
    CloseHandle(notify);
}

TEST_F(KsFilterTest, EventsTheTablesDoNotHaveOrCannotSignalAreRefused) {
    const HANDLE notify = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    KSEVENT filterEvent = ControlChange(1).Event;
    filterEvent.Flags = KSEVENT_TYPE_ENABLE;
    const struct {
        const char* what;
        KSE_NODE event;
        ULONG size;
        HANDLE handle;
        DWORD error;
    } kCases[] = {
        {"node without the event", ControlChange(0), sizeof(KSE_NODE), notify, ERROR_NOT_FOUND},
        {"node past the last", ControlChange(kstest::kNodeCount), sizeof(KSE_NODE), notify, ERROR_INVALID_FUNCTION},
        {"the filter, which has none", {filterEvent, 1, 0}, sizeof(KSEVENT), notify, ERROR_NOT_FOUND},
        {"a topology event without its node", ControlChange(1), sizeof(KSEVENT), notify, ERROR_INVALID_USER_BUFFER},
        {"a handle that is no event", ControlChange(1), sizeof(KSE_NODE), GetCurrentProcess(), ERROR_INVALID_HANDLE},
        {"no handle", ControlChange(1), sizeof(KSE_NODE), nullptr, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        CKsEvent event;
        EXPECT_EQ(event.Enable(filter.Handle(), &c.event, c.size, c.handle), c.error);
        // A failed Enable leaves the object disabled, and none of the cases reached the driver's
        // add handler.
        EXPECT_FALSE(event.IsEnabled());
    }
    EXPECT_EQ(kstest::g_EventAdds.load(), 0);
    CloseHandle(notify);
}

TEST_F(KsFilterTest, ThePortAnswersTheInstanceInterfaceAndMediumPropertiesOfBridgePins) {
    KSP_PIN property{};
    property.Property.Set = KSPROPSETID_Pin;
    property.Property.Flags = KSPROPERTY_TYPE_GET;
    property.PinId = 2;
    property.Property.Id = KSPROPERTY_PIN_CINSTANCES;
    // Pre-filled with 9 so that zeros prove the port wrote the reply. The bridge pin's descriptor
    // allows zero instances.
    KSPIN_CINSTANCES instances{9, 9};
    ASSERT_EQ(filter.Request(&property, sizeof property, &instances, sizeof instances, nullptr), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(instances.PossibleCount, 0u);
    EXPECT_EQ(instances.CurrentCount, 0u);
    // A pin that names none has the standard interface and medium.
    const struct {
        ULONG id;
        GUID set;
    } kStandard[] = {{KSPROPERTY_PIN_INTERFACES, KSINTERFACESETID_Standard}, {KSPROPERTY_PIN_MEDIUMS, KSMEDIUMSETID_Standard}};
    for (const auto& c : kStandard) {
        property.Property.Id = c.id;
        struct {
            KSMULTIPLE_ITEM head;
            KSIDENTIFIER item;
        } reply{};
        ULONG returned = 0;
        ASSERT_EQ(filter.Request(&property, sizeof property, &reply, sizeof reply, &returned), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(returned, sizeof reply);
        // One identifier, the standard set with id 0.
        EXPECT_EQ(reply.head.Count, 1u);
        EXPECT_TRUE(reply.item.Set == c.set);
        EXPECT_EQ(reply.item.Id, 0u);
    }
    // The bridge pins of one filter have no wiring of the card to name.
    property.Property.Id = KSPROPERTY_PIN_PHYSICALCONNECTION;
    UCHAR connection[256];
    EXPECT_EQ(filter.Request(&property, sizeof property, connection, sizeof connection, nullptr), DWORD(ERROR_NOT_FOUND));
}

TEST(KsFilterDescriptorTest, TwoConnectionsIntoOneNodeInputStopTheMachine) {
    // The threadsafe style re-runs the test binary for the death test, so the machine is built in
    // the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The broken descriptor gives node 2's input 1 two sources, and loading it must end the
    // process with this message.
    EXPECT_DEATH(
        {
            pf::Machine machine{OneCard()};
            machine.LoadCardDriver(kstest::BrokenDriverEntry, u"KsTest");
        },
        "two sources into input 1 of node 2");
}

}  // namespace
