// The speaker-setup channel on a machine where the 3D filter sits on the card: opened on the card's
// kernel-streaming filter as the product sheet finds it in DirectSound's private device list (the
// path that names the card's subsystem), it sets and reads the filter's speaker configuration and
// geometry, and what it set is what the filter holds.
#include <gtest/gtest.h>

#include "ds_private.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/speaker_filter.h"
#include "speaker_channel.h"
#include "winreg.h"

namespace {

const pf::InstalledFile kFilterRow[] = {{"libQV1724SA.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS", {}, u"QV1724SA"}};

bool NamesTheCard(std::u16string path) {
    for (auto& c : path) c = char16_t(c >= u'a' && c <= u'z' ? c - 32 : c);
    return path.find(u"5A231D6E") != std::u16string::npos || path.find(u"5A211D6E") != std::u16string::npos;
}

class FilterChannelTest : public testing::TestWithParam<USHORT> {
protected:
    FilterChannelTest() : machine([] {
        pf::MachineOptions options;
        options.cards.resize(1);
        options.cards[0].edition = GetParam();
        return options;
    }()) {}
    void SetUp() override {
        ASSERT_EQ(pf::Install(machine, kFilterRow), 1u);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\Settings", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD on = 1;
        RegSetValueExW(key, u"SensauraEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_EQ(pf::speaker_filter::Observe().attachedDevices, 1u);
    }
    // The sheet's way: every listed device whose path names a card opens the channel.
    void OpenAsTheSheetDoes(CSpeakerSetupChannel& channel) {
        DSPPrivate dsp;
        DSPDevs devs;
        ASSERT_TRUE(dsp.Load());
        dsp.Enumerate(&devs);
        ASSERT_TRUE(devs.Allocate());
        dsp.Enumerate(&devs);
        dsp.Free();
        for (int i = 0; i < devs.Count(); ++i)
            if (NamesTheCard(devs.Device(i).interfacePath)) channel.Open(devs.Device(i).interfacePath.c_str());
        ASSERT_TRUE(channel.IsOpen());
    }
    pf::Machine machine;
};

TEST_P(FilterChannelTest, EachSpeakerModesValuesReachTheFilterAndReadBack) {
    CSpeakerSetupChannel channel;
    OpenAsTheSheetDoes(channel);
    EXPECT_EQ(channel.GetConfiguration(), pf::speaker_filter::kDefaultConfiguration);
    EXPECT_EQ(channel.GetGeometry(), pf::speaker_filter::kDefaultGeometry);
    const struct {
        LONG configuration, geometry;
    } modes[] = {{3, -1}, {3, 20}, {51, 0}, {63, 0}, {1599, 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.configuration);
        EXPECT_TRUE(channel.SetConfiguration(m.configuration));
        EXPECT_TRUE(channel.SetGeometry(m.geometry));
        EXPECT_EQ(channel.GetConfiguration(), m.configuration);
        EXPECT_EQ(channel.GetGeometry(), m.geometry);
        const pf::speaker_filter::Snapshot held = pf::speaker_filter::Observe();
        EXPECT_EQ(held.configuration, m.configuration);
        EXPECT_EQ(held.geometry, m.geometry);
        ASSERT_FALSE(held.requests.empty());
        EXPECT_EQ(held.requests.back().valueLength, 4u);
    }
    // A value the filter refuses is a failed set, and the setting stays.
    EXPECT_FALSE(channel.SetConfiguration(12345));
    EXPECT_EQ(channel.GetConfiguration(), 1599);
    // Closed, it sends nothing.
    const std::size_t sent = pf::speaker_filter::Observe().requests.size();
    EXPECT_TRUE(channel.Close());
    EXPECT_FALSE(channel.SetGeometry(20));
    EXPECT_EQ(channel.GetGeometry(), 0);
    EXPECT_EQ(pf::speaker_filter::Observe().requests.size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Editions, FilterChannelTest, testing::Values(USHORT(0x5A23), USHORT(0x5A21)));

}  // namespace
