// The wave filter as user mode sees it through kernel-streaming properties: pins, nodes,
// connections and the DAC node's speaker setup.
#include "ks_client.h"
#include "pf/portcls_state.h"
#include "wave_fixture.h"

namespace wavetest {
namespace {

// Opens the "Wave" filter from user mode through its device interface, on top of the card set up
// by WaveTest.
class WaveFilterTest : public WaveTest {
protected:
    void SetUp() override {
        WaveTest::SetUp();
        pf::portcls::AdapterDeviceInfo info;
        ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(0).fdo, &info));
        // Looks for the render-category interface of the "Wave" subdevice; removing the trailing
        // "\Wave" from its path leaves the device path, and the filter is opened by device and
        // reference name.
        for (const auto& i : info.interfaces)
            if (i.subdevice == u"Wave" && i.category == KSCATEGORY_RENDER) {
                const std::u16string device = i.path.substr(0, i.path.size() - std::u16string(u"\\Wave").size());
                ASSERT_EQ(filter.Open(device, u"Wave"), DWORD(ERROR_SUCCESS));
            }
        // Fails here if no matching interface was found and the filter was never opened.
        ASSERT_TRUE(filter.IsOpen());
    }
    void TearDown() override {
        // The filter handle is closed before the base TearDown releases the port.
        filter.Close();
        WaveTest::TearDown();
    }
    CKsFilter filter;
};

TEST_F(WaveFilterTest, PinsNodesAndConnections) {
    ULONG pins = 0;
    ASSERT_EQ(filter.GetPinCount(&pins), DWORD(ERROR_SUCCESS));
    // Expected per pin: pin 2 is the render input with nine ranges, and pin 0 is the capture
    // output.
    EXPECT_EQ(pins, 4u);
    const struct {
        KSPIN_DATAFLOW flow;
        KSPIN_COMMUNICATION communication;
        GUID category;
        size_t ranges;
    } expected[] = {
        {KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, PINNAME_CAPTURE, 1},
        {KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_NONE, KSCATEGORY_AUDIO, 1},
        {KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, KSCATEGORY_AUDIO, 9},
        {KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, KSCATEGORY_AUDIO, 1},
    };
    for (ULONG pin = 0; pin < 4; ++pin) {
        KSPIN_DATAFLOW flow{};
        KSPIN_COMMUNICATION communication{};
        GUID category{};
        std::vector<std::vector<UCHAR>> ranges;
        ASSERT_EQ(filter.GetPinDataFlow(pin, &flow), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(filter.GetPinCommunication(pin, &communication), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(filter.GetPinCategory(pin, &category), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(filter.GetPinDataRanges(pin, &ranges), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(flow, expected[pin].flow) << pin;
        EXPECT_EQ(communication, expected[pin].communication) << pin;
        EXPECT_EQ(category, expected[pin].category) << pin;
        EXPECT_EQ(ranges.size(), expected[pin].ranges) << pin;
    }
    std::vector<GUID> nodes;
    ASSERT_EQ(filter.GetNodeTypes(&nodes), DWORD(ERROR_SUCCESS));
    // The node order makes the DAC node 1, the node the speaker setup is sent to.
    EXPECT_EQ(nodes, (std::vector<GUID>{KSNODETYPE_ADC, KSNODETYPE_DAC}));
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    ASSERT_EQ(filter.GetConnections(&connections), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(connections.size(), 4u);
    // Connection 2 runs from filter pin 2, the render input, into node 1, the DAC.
    EXPECT_EQ(connections[2].FromNode, KSFILTER_NODE);
    EXPECT_EQ(connections[2].FromNodePin, 2u);
    EXPECT_EQ(connections[2].ToNode, 1u);
}

TEST_F(WaveFilterTest, TheSpeakerSetupOnTheDacNodeReachesTheAdapter) {
    ULONG mask = 0x3F;
    ASSERT_EQ(filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, 1, CKsFilter::kNoChannel, &mask,
                                     sizeof mask),
              DWORD(ERROR_SUCCESS));
    ULONG stored = 0;
    USHORT channels = 0;
    ASSERT_EQ(Hw().m_pAdapter->GetChannelConfig(&stored, &channels), STATUS_SUCCESS);
    EXPECT_EQ(stored, 0x3Fu);
    // 0x7 is a mask the DAC node refuses, the same one the miniport's speaker test refuses.
    ULONG odd = 0x7;
    EXPECT_NE(filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, 1, CKsFilter::kNoChannel, &odd,
                                     sizeof odd),
              DWORD(ERROR_SUCCESS));
    ULONG read = 0;
    // A GET of the same property fails because the property can only be set.
    EXPECT_NE(filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, 1, CKsFilter::kNoChannel, &read,
                                     sizeof read),
              DWORD(ERROR_SUCCESS));  // set only
}

}  // namespace
}  // namespace wavetest
