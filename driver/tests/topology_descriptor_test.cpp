// The topology filter of each edition as Windows reads it: pin, node and connection counts, and the
// paths that the connections make from each input to the speakers and to the recording
// multiplexer, found by walking the graph.
#include <map>
#include <set>

#include "topology_fixture.h"

namespace topotest {
namespace {

struct EditionShape {
    USHORT ssid;
    ULONG pins, nodes, connections;
    std::set<ULONG> speakerSources;        // input pins whose paths reach the speakers (pin 11)
    std::map<ULONG, ULONG> recordSources;  // multiplexer input -> the pin that feeds it
};

const std::set<ULONG> kSpeakerSources51 = {0, 1, 2, 3, 5, 7, 8, 9, 10};
const std::map<ULONG, ULONG> kRecordSources = {{1, 0}, {2, 1}, {3, 2}, {5, 3}, {6, 4}, {7, 6}};

EditionShape ShapeOf(USHORT ssid) {
    switch (ssid) {
    case SSID_DRAVO: return {ssid, 13, 26, 41, kSpeakerSources51, kRecordSources};
    case SSID_LUMO: {
        auto speakers = kSpeakerSources51;
        speakers.insert(13);
        return {ssid, 14, 28, 44, speakers, kRecordSources};
    }
    default: {
        auto speakers = kSpeakerSources51;
        speakers.insert({13, 14});
        auto record = kRecordSources;
        record[8] = 14;
        return {ssid, 15, 31, 49, speakers, record};
    }
    }
}

// A path from a filter pin: the types of the nodes it passes and where it ends.
struct Path {
    std::vector<GUID> nodeTypes;
    ULONG endNode;  // KSFILTER_NODE for a filter pin
    ULONG endPin;   // the filter pin, or the node's input
};

class Graph {
public:
    Graph(std::vector<KSTOPOLOGY_CONNECTION> connections, std::vector<GUID> types)
        : connections_(std::move(connections)), types_(std::move(types)) {}

    // Every path from input pin `pin` to a filter pin; paths into the multiplexer also end there.
    std::vector<Path> From(ULONG pin) const {
        std::vector<Path> paths;
        Walk(KSFILTER_NODE, pin, {}, &paths);
        return paths;
    }

private:
    void Walk(ULONG node, ULONG pin, std::vector<GUID> types, std::vector<Path>* paths) const {
        for (const auto& c : connections_) {
            if (c.FromNode != node || c.FromNodePin != pin) continue;
            if (c.ToNode == KSFILTER_NODE) {
                paths->push_back({types, KSFILTER_NODE, c.ToNodePin});
                continue;
            }
            std::vector<GUID> next = types;
            next.push_back(types_.at(c.ToNode));
            if (types_.at(c.ToNode) == KSNODETYPE_MUX) paths->push_back({next, c.ToNode, c.ToNodePin});
            ASSERT_LT(next.size(), types_.size()) << "the connections form a loop";
            Walk(c.ToNode, 0, next, paths);
        }
    }

    std::vector<KSTOPOLOGY_CONNECTION> connections_;
    std::vector<GUID> types_;
};

class TopologyEdition : public TopologyTest, public testing::WithParamInterface<USHORT> {
protected:
    TopologyEdition() : TopologyTest(GetParam()) {}
};

TEST_P(TopologyEdition, CountsAndDataFlowOfTheEdition) {
    const EditionShape shape = ShapeOf(GetParam());
    ULONG pins = 0;
    ASSERT_EQ(filter.GetPinCount(&pins), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(pins, shape.pins);
    std::vector<GUID> types;
    ASSERT_EQ(filter.GetNodeTypes(&types), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(types.size(), shape.nodes);
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    ASSERT_EQ(filter.GetConnections(&connections), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(connections.size(), shape.connections);

    for (ULONG pin = 0; pin < pins; ++pin) {
        SCOPED_TRACE(pin);
        KSPIN_DATAFLOW flow{};
        KSPIN_COMMUNICATION communication{};
        std::vector<std::vector<UCHAR>> ranges;
        ASSERT_EQ(filter.GetPinDataFlow(pin, &flow), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(flow, pin == 11 || pin == 12 ? KSPIN_DATAFLOW_OUT : KSPIN_DATAFLOW_IN);
        ASSERT_EQ(filter.GetPinCommunication(pin, &communication), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(communication, KSPIN_COMMUNICATION_NONE);
        ASSERT_EQ(filter.GetPinDataRanges(pin, &ranges), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(ranges.size(), 1u);
        ASSERT_EQ(ranges[0].size(), 64u);
        KSDATARANGE range;
        std::memcpy(&range, ranges[0].data(), sizeof range);
        EXPECT_TRUE(range.MajorFormat == KSDATAFORMAT_TYPE_AUDIO && range.SubFormat == KSDATAFORMAT_SUBTYPE_ANALOG &&
                    range.Specifier == KSDATAFORMAT_SPECIFIER_NONE);
    }
    // Past the edition's last pin and node there is nothing.
    KSPIN_DATAFLOW flow{};
    EXPECT_EQ(filter.GetPinDataFlow(pins, &flow), DWORD(ERROR_INVALID_PARAMETER));
    LONG level = 0;
    EXPECT_EQ(GetVolume(shape.nodes, 0, &level), DWORD(ERROR_INVALID_FUNCTION));
}

TEST_P(TopologyEdition, EachInputReachesTheSpeakersThroughItsLevelsTheMixAndTheMaster) {
    const EditionShape shape = ShapeOf(GetParam());
    std::vector<GUID> types;
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    ASSERT_EQ(filter.GetNodeTypes(&types), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(filter.GetConnections(&connections), DWORD(ERROR_SUCCESS));
    const Graph graph(connections, types);
    const std::vector<GUID> kMixToSpeakers = {KSNODETYPE_SUM, KSNODETYPE_VOLUME, KSNODETYPE_MUTE};

    std::set<ULONG> reaching;
    for (ULONG pin = 0; pin < shape.pins; ++pin) {
        for (const Path& path : graph.From(pin)) {
            if (path.endNode != KSFILTER_NODE || path.endPin != 11) continue;
            SCOPED_TRACE(testing::Message() << "pin " << pin);
            reaching.insert(pin);
            ASSERT_GE(path.nodeTypes.size(), 3u);
            EXPECT_TRUE(std::equal(kMixToSpeakers.begin(), kMixToSpeakers.end(), path.nodeTypes.end() - 3));
            // Every input but the wave playback has a volume and a mute of its own before the mix.
            if (pin != 5) {
                ASSERT_EQ(path.nodeTypes.size(), 5u);
                EXPECT_TRUE(path.nodeTypes[0] == KSNODETYPE_VOLUME && path.nodeTypes[1] == KSNODETYPE_MUTE);
            } else {
                EXPECT_EQ(path.nodeTypes.size(), 3u);
            }
        }
    }
    EXPECT_EQ(reaching, shape.speakerSources);
}

TEST_P(TopologyEdition, TheRecordMultiplexerInputsAreTheRecordSourceCodes) {
    const EditionShape shape = ShapeOf(GetParam());
    std::vector<GUID> types;
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    ASSERT_EQ(filter.GetNodeTypes(&types), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(filter.GetConnections(&connections), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(types.at(25) == KSNODETYPE_MUX);
    const Graph graph(connections, types);

    std::map<ULONG, ULONG> feeding;
    for (ULONG pin = 0; pin < shape.pins; ++pin) {
        for (const Path& path : graph.From(pin)) {
            if (path.endNode == 25) {
                SCOPED_TRACE(testing::Message() << "pin " << pin);
                EXPECT_TRUE(feeding.emplace(path.endPin, pin).second) << "multiplexer input " << path.endPin << " fed twice";
                // One record level (the digital input: its interface node) before the multiplexer.
                ASSERT_EQ(path.nodeTypes.size(), 2u);
                EXPECT_TRUE(path.nodeTypes[0] == (pin == 4 ? KSNODETYPE_SPDIF_INTERFACE : KSNODETYPE_VOLUME));
            }
            // The record path leaves by pin 12 only, and only through the multiplexer.
            if (path.endNode == KSFILTER_NODE && path.endPin == 12) {
                EXPECT_TRUE(path.nodeTypes.back() == KSNODETYPE_MUX);
            }
        }
    }
    EXPECT_EQ(feeding, shape.recordSources);
}

std::string EditionName(const testing::TestParamInfo<USHORT>& info) {
    return info.param == SSID_DRAVO ? "Dravo" : info.param == SSID_LUMO ? "Lumo" : "Tessaly";
}

INSTANTIATE_TEST_SUITE_P(Editions, TopologyEdition, testing::Values(SSID_DRAVO, SSID_LUMO, SSID_TESSALY), EditionName);

}  // namespace
}  // namespace topotest
