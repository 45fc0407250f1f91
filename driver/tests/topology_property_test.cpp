// The topology filter's node properties on each edition, from user mode to the codec registers:
// volumes (dB to register at the ends and the middle of each range), mutes, the record multiplexer,
// basic support, CPU resources, the level cache, and the requests that are refused.
#include "topology_fixture.h"

namespace topotest {
namespace {

constexpr LONG kAllChannels = -1;                    // 0xFFFFFFFF
constexpr LONG kNone = CKsFilter::kNoChannel;  // a bare KSNODEPROPERTY

class TopologyProperties : public TopologyTest, public testing::WithParamInterface<USHORT> {
protected:
    TopologyProperties() : TopologyTest(GetParam()) {}
    bool Tessaly() const { return edition_ == SSID_TESSALY; }
    ULONG NodeCount() const { return edition_ == SSID_DRAVO ? 26 : edition_ == SSID_LUMO ? 28 : 31; }
    UCHAR Ac97Register(UCHAR dravoAndLumo, UCHAR tessaly) const { return Tessaly() ? tessaly : dravoAndLumo; }
};

enum class Where { Codec, Ac97High, Ac97Low };

struct VolumeCase {
    ULONG node;
    LONG channel;
    LONG value;
    ULONG recordSource;  // set first (0: none), so that the node's gain slot is the current one
    Where where;
    UCHAR reg;           // codec register, or AC'97 register on the 5.1 and 7.1 editions
    UCHAR regTessaly;    // AC'97 register on the Tessaly board (0: the node is not there)
    ULONG expected;
};

// The DAC channels start at level 127 with the master at 127, so a channel's register is 0x180 plus
// its level. Without an AC'97 register on the 5.1 and 7.1 editions (0), the case is the Tessaly's.
const VolumeCase kVolumeCases[] = {
    // AC'97 inputs: attenuation steps of 1.5 dB, left in the high byte.
    {0, 0, Db(0), 0, Where::Ac97High, 0x12, 0x16, 0},
    {0, 0, Db(-12), 0, Where::Ac97High, 0x12, 0x16, 8},
    {0, 0, Db(-46.5), 0, Where::Ac97High, 0x12, 0x16, 31},
    {0, 1, Db(-46.5), 0, Where::Ac97Low, 0x12, 0x16, 31},
    {0, 0, Db(-90), 0, Where::Ac97High, 0x12, 0x16, 31},  // clamped to the range
    {2, 0, Db(-12), 0, Where::Ac97High, 0x10, 0x10, 8},
    {2, 1, Db(-3), 0, Where::Ac97Low, 0x10, 0x10, 2},
    {4, 1, Db(-12), 0, Where::Ac97Low, 0x16, 0x14, 8},
    {6, 0, Db(-12), 0, Where::Ac97Low, 0x0E, 0x0E, 8},
    {28, 0, Db(-12), 0, Where::Ac97High, 0, 0x12, 8},
    // DAC pairs and channels: 1 dB steps from -128 dB.
    {9, 0, Db(0), 0, Where::Codec, 0, 0, 0x180 + 127},
    {9, 0, Db(-64), 0, Where::Codec, 0, 0, 0x180 + 64},
    {9, 0, Db(-128), 0, Where::Codec, 0, 0, 0x180},
    {9, 1, Db(-64), 0, Where::Codec, 1, 1, 0x180 + 64},
    {9, kAllChannels, Db(-64), 0, Where::Codec, 0, 0, 0x180 + 64},
    {11, 0, Db(-10), 0, Where::Codec, 2, 2, 0x180 + 118},
    {11, 1, Db(-10), 0, Where::Codec, 3, 3, 0x180 + 118},
    {13, 0, Db(-20), 0, Where::Codec, 4, 4, 0x180 + 108},
    {15, 0, Db(-20), 0, Where::Codec, 5, 5, 0x180 + 108},
    {17, 0, Db(-64), 0, Where::Codec, 7, 7, 0x180 + 64},  // the master drives every channel
    // ADC gain of the current record source's slot: 1 dB steps from -32 dB, at most 31.
    {19, 0, Db(0), 1, Where::Codec, 25, 25, 31},
    {19, 0, Db(-16), 1, Where::Codec, 25, 25, 16},
    {19, 0, Db(-32), 1, Where::Codec, 25, 25, 0},
    {19, 1, Db(-16), 1, Where::Codec, 26, 26, 16},
    {20, 0, Db(-8), 2, Where::Codec, 25, 25, 24},
    {21, 1, Db(-8), 3, Where::Codec, 26, 26, 24},
    {22, 0, Db(-8), 5, Where::Codec, 26, 26, 24},  // mono: both gain registers
    {24, 1, Db(-1), 7, Where::Codec, 26, 26, 31},
};

TEST_P(TopologyProperties, VolumeSetsReachTheirRegisterWithTheDbMapping) {
    for (const VolumeCase& c : kVolumeCases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node << " channel " << c.channel << " value " << c.value);
        const bool ac97 = c.where != Where::Codec;
        if (c.node >= NodeCount() || (ac97 && !Tessaly() && c.reg == 0)) continue;
        if (c.recordSource) {
            ASSERT_EQ(SetMux(c.recordSource), DWORD(ERROR_SUCCESS));
        }
        ASSERT_EQ(SetVolume(c.node, c.channel, c.value), DWORD(ERROR_SUCCESS));
        ULONG actual;
        if (ac97) {
            const USHORT word = Card().Ac97().Register(Ac97Register(c.reg, c.regTessaly));
            actual = c.where == Where::Ac97High ? (word >> 8) & 0x7F : word & 0xFF;
        } else {
            actual = Card().Dac().Register(c.reg);
        }
        EXPECT_EQ(actual, c.expected);
        // Put the DAC back at full level for the next case.
        if (c.node == 17) {
            ASSERT_EQ(SetVolume(17, 0, Db(0)), DWORD(ERROR_SUCCESS));
        }
    }
}

TEST_P(TopologyProperties, AGetAnswersTheCachedLevelOrElseTheHardwareLevel) {
    // Nothing set yet: the hardware's level 127 of the front left is -1 dB.
    LONG value = 1;
    ASSERT_EQ(GetVolume(9, 0, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, Db(-1));
    const USHORT line = Card().Ac97().Register(0x10);
    ASSERT_EQ(GetVolume(2, 1, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, -LONG(line & 0xFF) * 0x18000);
    // Set to 0 dB: the codec clamps at 127, and the get answers 0 dB from the cache.
    ASSERT_EQ(SetVolume(9, 0, Db(0)), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Hw().m_DacLevel[0], 127);
    ASSERT_EQ(GetVolume(9, 0, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, Db(0));
    ASSERT_EQ(GetVolume(9, 1, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, Db(-1));  // the right channel was not set
    // A value beyond the range is kept as the range's end.
    ASSERT_EQ(SetVolume(11, 1, Db(-200)), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(GetVolume(11, 1, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, Db(-128));
}

TEST_P(TopologyProperties, ARecordGainOfAnotherSourceIsOnlyCached) {
    ASSERT_EQ(SetMux(1), DWORD(ERROR_SUCCESS));
    const USHORT slot2 = Hw().m_AdcGain[2];
    Card().Dac().ClearWrites();
    ASSERT_EQ(SetVolume(20, 0, Db(-8)), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(Card().Dac().Writes().empty());
    EXPECT_EQ(Hw().m_AdcGain[2], slot2);
    LONG value = 0;
    ASSERT_EQ(GetVolume(20, 0, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, Db(-8));
}

struct MuteCase {
    ULONG node;
    bool ac97;
    UCHAR input, inputTessaly;  // the AC'97 input whose stored word an unmute writes
    UCHAR reg;         // AC'97 register (5.1 and 7.1 editions; 0: none there), or the first codec register
    UCHAR regTessaly;  // AC'97 register on the Tessaly board
    UCHAR lastReg;     // the last codec register the mute reaches
};
const MuteCase kMuteCases[] = {
    {1, true, 0, 0, 0x12, 0x16, 0},  {3, true, 2, 2, 0x10, 0x10, 0},   {5, true, 1, 5, 0x16, 0x14, 0},
    {7, true, 3, 3, 0x0E, 0x0E, 0},  {29, true, 4, 4, 0, 0x12, 0},      {10, false, 0, 0, 0, 0, 1},
    {12, false, 0, 0, 2, 2, 3},      {14, false, 0, 0, 4, 4, 4},        {16, false, 0, 0, 5, 5, 5},
    {27, false, 0, 0, 6, 6, 7},      {18, false, 0, 0, 0, 0, 7},
};

TEST_P(TopologyProperties, MutesReachTheirRegistersAndReadBackWhole) {
    for (const MuteCase& c : kMuteCases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node);
        if (c.node >= NodeCount() || (c.ac97 && !Tessaly() && c.reg == 0)) continue;
        const UCHAR ac97Reg = Ac97Register(c.reg, c.regTessaly);
        ASSERT_EQ(SetMute(c.node, 0, 1), DWORD(ERROR_SUCCESS));
        if (c.ac97) {
            EXPECT_EQ(Card().Ac97().Register(ac97Reg), 0x8000);
        } else {
            for (UCHAR r = c.reg; r <= c.lastReg; ++r) EXPECT_EQ(Card().Dac().Register(r), 0x100) << "register " << int(r);
        }
        ULONG mute = 0xFFFFFFFF;
        ASSERT_EQ(GetMute(c.node, 0, &mute), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(mute, 1u);
        ASSERT_EQ(SetMute(c.node, 0, 0), DWORD(ERROR_SUCCESS));
        if (c.ac97) {
            EXPECT_EQ(Card().Ac97().Register(ac97Reg), Hw().m_Ac97Volume[Tessaly() ? c.inputTessaly : c.input]);
        } else {
            for (UCHAR r = c.reg; r <= c.lastReg; ++r) EXPECT_EQ(Card().Dac().Register(r), 0x1FF) << "register " << int(r);
        }
        mute = 0xFFFFFFFF;
        ASSERT_EQ(GetMute(c.node, 0, &mute), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(mute, 0u);
    }
}

TEST_P(TopologyProperties, AMuteOfTheRightChannelChangesNothingAndNodesWithoutAMuteReadUnmuted) {
    Card().Dac().ClearWrites();
    EXPECT_EQ(SetMute(10, 1, 1), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(Card().Dac().Writes().empty());
    EXPECT_EQ(Hw().m_DacMute[0], 0);
    EXPECT_EQ(Hw().m_DacMute[1], 0);
    ULONG mute = 0xFFFFFFFF;
    ASSERT_EQ(GetMute(23, 0, &mute), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(mute, 0u);
    EXPECT_EQ(SetMute(23, 0, 1), DWORD(ERROR_SUCCESS));
}

TEST_P(TopologyProperties, TheMultiplexerSelectsTheRecordSource) {
    ULONG source = 0;
    ASSERT_EQ(GetMux(&source), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(source, 7u);  // the stereo mix after start-up
    const struct {
        ULONG source;
        UCHAR selector, selectorTessaly;
    } kCases[] = {{2, 0x22, 0x33}, {1, 0x00, 0x11}, {5, 0x33, 0x55}, {7, 0x44, 0x77}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(SetMux(c.source), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(GetMux(&source), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(Card().Dac().Register(27), Tessaly() ? c.selectorTessaly : c.selector);
    }
    // A source the edition's multiplexer has no input for is refused and changes nothing.
    std::vector<ULONG> absent = {0, 4, 9, 0xFFFFFFFF};
    if (!Tessaly()) absent.push_back(8);
    for (ULONG bad : absent) {
        SCOPED_TRACE(bad);
        EXPECT_NE(SetMux(bad), DWORD(ERROR_SUCCESS));
        ASSERT_EQ(GetMux(&source), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(source, 7u);
    }
}


TEST_P(TopologyProperties, BasicSupportDescribesEachVolumeRange) {
    const struct {
        ULONG node;
        LONG minimum;
        ULONG step;
    } kRanges[] = {{0, LONG(0xFFD18000), 0x18000}, {6, LONG(0xFFD18000), 0x18000}, {9, LONG(0xFF800000), 0x10000},
                   {17, LONG(0xFF800000), 0x10000}, {19, LONG(0xFFE00020), 0x10000}, {24, LONG(0xFFE00020), 0x10000}};
    struct Reply {
        KSPROPERTY_DESCRIPTION description;
        KSPROPERTY_MEMBERSHEADER members;
        KSPROPERTY_STEPPING_LONG stepping;
    };
    static_assert(sizeof(Reply) == 72);
    for (const auto& r : kRanges) {
        SCOPED_TRACE(r.node);
        Reply reply{};
        ULONG returned = 0;
        ASSERT_EQ(filter.BasicSupportNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, r.node, 0, &reply,
                                                  sizeof reply, &returned),
                  DWORD(ERROR_SUCCESS));
        EXPECT_EQ(returned, 72u);
        EXPECT_EQ(reply.description.AccessFlags, 0x203u);
        EXPECT_EQ(reply.description.DescriptionSize, 72u);
        EXPECT_TRUE(reply.description.PropTypeSet.Set == KSPROPTYPESETID_General);
        EXPECT_EQ(reply.description.PropTypeSet.Id, ULONG(VT_I4));
        EXPECT_EQ(reply.description.MembersListCount, 1u);
        EXPECT_EQ(reply.members.MembersFlags, ULONG(KSPROPERTY_MEMBER_STEPPEDRANGES));
        EXPECT_EQ(reply.members.MembersSize, 16u);
        EXPECT_EQ(reply.members.MembersCount, 1u);
        EXPECT_EQ(reply.stepping.SteppingDelta, r.step);
        EXPECT_EQ(reply.stepping.Bounds.SignedMinimum, r.minimum);
        EXPECT_EQ(reply.stepping.Bounds.SignedMaximum, 0);
    }
    // Shorter replies: the description alone, the access flags alone, nothing.
    const struct {
        ULONG size;
        DWORD error;
        ULONG returned;
    } kSizes[] = {{71, ERROR_SUCCESS, 40}, {40, ERROR_SUCCESS, 40}, {39, ERROR_SUCCESS, 4}, {4, ERROR_SUCCESS, 4},
                  {3, ERROR_INVALID_FUNCTION, 0}};
    for (const auto& s : kSizes) {
        SCOPED_TRACE(s.size);
        Reply reply{};
        ULONG returned = 0;
        EXPECT_EQ(filter.BasicSupportNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 9, 0, &reply, s.size,
                                                  &returned),
                  s.error);
        EXPECT_EQ(returned, s.returned);
        if (s.returned) {
            EXPECT_EQ(reply.description.AccessFlags, 0x203u);
        }
        if (s.returned == 40) {
            EXPECT_EQ(reply.description.DescriptionSize, 72u);
        }
    }
}

TEST_P(TopologyProperties, EveryNodeAnswersItsProcessingIsNotOnTheHostProcessor) {
    for (ULONG node = 0; node < NodeCount(); ++node) {
        SCOPED_TRACE(node);
        LONG where = -1;
        ULONG returned = 0;
        ASSERT_EQ(filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, node, kNone, &where,
                                         sizeof where, &returned),
                  DWORD(ERROR_SUCCESS));
        EXPECT_EQ(where, KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU);
        EXPECT_EQ(returned, sizeof where);
    }
}

TEST_P(TopologyProperties, InvalidNodesVerbsChannelsAndShortBuffersAreRefused) {
    LONG value = 0;
    ULONG word = 0;
    const struct {
        const char* what;
        DWORD actual;
        DWORD expected;
    } kCases[] = {
        {"a node past the edition's last", GetVolume(NodeCount(), 0, &value), ERROR_INVALID_FUNCTION},
        {"a volume of a mute node", GetVolume(1, 0, &value), ERROR_NOT_FOUND},
        {"a mute of a volume node", GetMute(0, 0, &word), ERROR_NOT_FOUND},
        {"the multiplexer of the sum", filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, 8, kNone,
                                                               &word, sizeof word),
         ERROR_NOT_FOUND},
        {"a set of the CPU resources", filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, 0, 0,
                                                               &value, sizeof value),
         ERROR_INVALID_FUNCTION},
        {"the right channel of the mono master", SetVolume(17, 1, Db(-6)), ERROR_INVALID_PARAMETER},
        {"all channels of the mono microphone", SetVolume(6, kAllChannels, Db(-6)), ERROR_INVALID_PARAMETER},
        {"channel 2 of a pair", SetVolume(9, 2, Db(-6)), ERROR_INVALID_PARAMETER},
        {"the right channel of the mono master mute", SetMute(18, 1, 1), ERROR_INVALID_PARAMETER},
        {"a volume without a channel", filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 9, kNone,
                                                               &value, sizeof value),
         ERROR_INVALID_PARAMETER},
        {"a mute without a channel", filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, 10, kNone, &word,
                                                             sizeof word),
         ERROR_INVALID_PARAMETER},
        {"a two-byte volume", filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, 9, 0, &value, 2),
         ERROR_INVALID_PARAMETER},
        {"a two-byte mute", filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, 10, 0, &word, 2),
         ERROR_INVALID_PARAMETER},
        {"a two-byte record source", filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, 25, kNone,
                                                             &word, 2),
         ERROR_INVALID_PARAMETER},
        {"a two-byte CPU resources", filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, 0, kNone,
                                                             &value, 2),
         ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_EQ(Hw().m_DacLevel[8], 127);  // nothing refused reached the card
    EXPECT_EQ(Hw().m_DacMute[8], 0);
}

std::string EditionName(const testing::TestParamInfo<USHORT>& info) {
    return info.param == SSID_DRAVO ? "Dravo" : info.param == SSID_LUMO ? "Lumo" : "Tessaly";
}

INSTANTIATE_TEST_SUITE_P(Editions, TopologyProperties, testing::Values(SSID_DRAVO, SSID_LUMO, SSID_TESSALY), EditionName);

// The Tessaly board's aux line: its volume node drives AC'97 input 5 and its mute node input 1, one
// register (0x14) for both. Volume and mute keep both inputs alike, so the register ends the same
// whichever input is restored last.
class TessalyAux : public TopologyTest {
protected:
    TessalyAux() : TopologyTest(SSID_TESSALY) {}
};

TEST_F(TessalyAux, VolumeAndMuteOfTheAuxLineKeepBothInputsOfItsRegisterAlike) {
    ASSERT_EQ(SetVolume(4, 0, Db(-12)), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(SetVolume(4, 1, Db(-6)), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Card().Ac97().Register(0x14), 0x0804);
    EXPECT_EQ(Hw().m_Ac97Volume[5], 0x0804);
    EXPECT_EQ(Hw().m_Ac97Volume[1], 0x0804);
    ASSERT_EQ(SetMute(5, 0, 1), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Card().Ac97().Register(0x14), 0x8000);
    EXPECT_EQ(Hw().m_Ac97Mute[1], 1);
    EXPECT_EQ(Hw().m_Ac97Mute[5], 1);
    ASSERT_EQ(SetMute(5, 0, 0), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Card().Ac97().Register(0x14), 0x0804);
    LONG value = 0;
    ASSERT_EQ(GetVolume(4, 0, &value), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, Db(-12));
}

// The Tessaly board's phono record volume (node 30) reaches the codec while phono is recorded.
TEST_F(TessalyAux, ThePhonoRecordVolumeReachesTheCodec) {
    ASSERT_EQ(SetMux(8), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Card().Dac().Register(27), 0x22);
    ASSERT_EQ(SetVolume(30, 0, Db(-10)), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(SetVolume(30, 1, Db(-20)), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Card().Dac().Register(25), 22);  // -10 dB: 22 steps above the minimum
    EXPECT_EQ(Card().Dac().Register(26), 12);
    ASSERT_EQ(SetVolume(20, 0, Db(-5)), DWORD(ERROR_SUCCESS));  // the line's gain is not phono's
    EXPECT_EQ(Card().Dac().Register(25), 22);
}

// Creation and Init outside a port's start: the interfaces the object answers, and an adapter that
// is not the driver's.
TEST(TopologyMiniportObject, AnswersItsInterfacesAndFailsInitWithoutTheAdapterCore) {
    pf::Machine machine{{}};
    PUNKNOWN unknown = nullptr;
    ASSERT_EQ(CreateTopologyMiniport(&unknown, GUID{}, nullptr, NonPagedPool), STATUS_SUCCESS);
    PMINIPORTTOPOLOGY miniport = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IMiniportTopology, reinterpret_cast<PVOID*>(&miniport)), STATUS_SUCCESS);
    PVOID other = &machine;
    EXPECT_EQ(unknown->QueryInterface(IID_IPortTopology, &other), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(other, nullptr);

    PPORT port = nullptr;
    ASSERT_EQ(PcNewPort(&port, CLSID_PortTopology), STATUS_SUCCESS);
    PPORTTOPOLOGY topologyPort = nullptr;
    ASSERT_EQ(port->QueryInterface(IID_IPortTopology, reinterpret_cast<PVOID*>(&topologyPort)), STATUS_SUCCESS);
    // A port is no adapter: Init fails with the query's status before it reaches for the hardware.
    EXPECT_EQ(miniport->Init(port, nullptr, topologyPort), STATUS_INVALID_PARAMETER);
    topologyPort->Release();
    miniport->Release();
    unknown->Release();
    port->Release();
}

}  // namespace
}  // namespace topotest
