// The device utilities on a machine with cards: the DirectSound values written to (and read from)
// the hardware key of the card that SetupAPI finds by its hardware id, and the speaker-setup
// channel opened on the card's kernel-streaming filter, as the product sheet finds it through
// DirectSound's private device list.
#include <gtest/gtest.h>

#include <optional>

#include "ds_private.h"
#include "dsound_util.h"
#include "pf/machine.h"
#include "setupapi.h"
#include "speaker_channel.h"
#include "winreg.h"

namespace {

// Each of these ids carries the same four digits as one of the editions that the fixture's default
// Cards list creates. FindCard maps slot 0 to kDravoId and any other slot to kLumoId.
constexpr const char16_t* kDravoId = u"PCI\\VEN_1412&DEV_1724&SUBSYS_5A231D6E";
constexpr const char16_t* kLumoId = u"PCI\\VEN_1412&DEV_1724&SUBSYS_5A211D6E";
// The device class that both the helpers and the delete test enumerate. Only present devices of
// this class are searched.
const GUID kMediaClass = {0x4d36e96c, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Gives one card per edition, in the order given, each with a value-initialized second field.
pf::MachineOptions Cards(std::initializer_list<USHORT> editions) {
    pf::MachineOptions options;
    for (USHORT e : editions) options.cards.push_back({e, {}});
    return options;
}

// Each test gets a fresh machine with both cards and the card driver loaded. The helpers read the
// hardware key through SetupAPI themselves, apart from the code under test.
class DeviceUtilitiesTest : public testing::Test {
protected:
    // The default gives two cards. The options are moved into the machine member.
    explicit DeviceUtilitiesTest(pf::MachineOptions options = Cards({0x5A23, 0x5A21})) : machine(std::move(options)) {}
    // An ASSERT in SetUp stops the test before its body runs, so no test searches for devices on a
    // machine whose driver failed to load.
    void SetUp() override { ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS); }

    // The MEDIA device of the card in the slot, by its instance id's subsystem.
    static bool FindCard(HDEVINFO set, std::size_t slot, SP_DEVINFO_DATA* info) {
        // Slot 0 wants kDravoId, and every other slot wants kLumoId.
        const std::u16string wanted = slot == 0 ? kDravoId : kLumoId;
        // Walks the set by index until SetupDiEnumDeviceInfo fails past the last device, which
        // ends the search with false.
        for (DWORD i = 0;; ++i) {
            // cbSize must be set before every enumeration call, so it is set inside the loop.
            info->cbSize = sizeof *info;
            if (!SetupDiEnumDeviceInfo(set, i, info)) return false;
            // The property is a multi-string. The zeroed buffer and a size two bytes short keep it
            // terminated, so u16string(ids) holds only the first hardware id.
            WCHAR ids[512] = {};
            // Comparing the find result with 0 is a prefix test: a first hardware id that extends
            // the wanted one still matches.
            if (SetupDiGetDeviceRegistryPropertyW(set, info, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(ids),
                                                  sizeof ids - 2, nullptr) &&
                std::u16string(ids).find(wanted) == 0)
                return true;
        }
    }
    // A value under the card's hardware key (the current profile's), as SetupAPI opens it.
    std::optional<DWORD> Value(std::size_t slot, const char16_t* subkey, const char16_t* name) {
        // Every read builds and destroys its own device list, so it sees the registry as it is at
        // that moment.
        HDEVINFO set = SetupDiGetClassDevsW(&kMediaClass, nullptr, nullptr, DIGCF_PRESENT);
        SP_DEVINFO_DATA info{};
        std::optional<DWORD> result;
        if (FindCard(set, slot, &info)) {
            // The configuration-specific device key, opened read-only. A failure returns
            // INVALID_HANDLE_VALUE rather than null, which the checks below compare against.
            HKEY hardware = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_CONFIGSPECIFIC, 0, DIREG_DEV, KEY_READ);
            HKEY key = nullptr;
            if (hardware != HKEY(INVALID_HANDLE_VALUE) && RegOpenKeyExW(hardware, subkey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
                DWORD type = 0, value = 0, size = sizeof value;
                // Only a REG_DWORD counts. Any other type leaves the result empty, and a value
                // longer than four bytes makes the query itself fail.
                if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                    type == REG_DWORD)
                    result = value;
                RegCloseKey(key);
            }
            if (hardware != HKEY(INVALID_HANDLE_VALUE)) RegCloseKey(hardware);
        }
        // Destroyed on every path, including when no card matched.
        SetupDiDestroyDeviceInfoList(set);
        return result;
    }
    std::optional<DWORD> Acceleration(std::size_t slot) { return Value(slot, u"DirectSound\\Mixer Defaults", u"Acceleration"); }
    // Defaults to "VxD". The first test also reads "WDM" and expects the same number in both.
    std::optional<DWORD> Presence(std::size_t slot, const char16_t* name = u"VxD") {
        return Value(slot, u"DirectSound\\Device Presence", name);
    }

    pf::Machine machine;
};

TEST_F(DeviceUtilitiesTest, TheDefaultsGoToTheCardWithTheHardwareIdAndReadBackNormalised) {
    // The low word of the packed value goes to Acceleration and the high word to both presence
    // values; for example, 0x0001000F writes 15 and 1. The last case writes 5 and 2 as given, yet
    // both the write and the read-back leave the default packed value 0x00010008.
    struct Case {
        DWORD given;
        DWORD acceleration, presence;  // written
        DWORD packed;                  // left after the write and after a read
    } cases[] = {
        {0x00010000, 0, 1, 0x00010000},
        {0x0001000F, 15, 1, 0x0001000F},
        {0x0000000F, 15, 0, 0x0000000F},
        {0x00010008, 8, 1, 0x00010008},
        {0x00020005, 5, 2, 0x00010008},
    };
    // All cases run on the same card, each overwriting the previous case's values.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.given);
        DWORD packed = c.given;
        // TRUE selects a write, which also rewrites packed in place.
        EXPECT_TRUE(AccessDSoundDefaults(kLumoId, &packed, TRUE));
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(Acceleration(1), c.acceleration);
        EXPECT_EQ(Presence(1), c.presence);
        EXPECT_EQ(Presence(1, u"WDM"), c.presence);
        // A marker value, so the read is seen to overwrite packed rather than leave the written
        // value in it.
        packed = 0x12345678;
        EXPECT_TRUE(AccessDSoundDefaults(kLumoId, &packed, FALSE));
        EXPECT_EQ(packed, c.packed);
    }
    EXPECT_FALSE(Acceleration(0).has_value()) << "the other card is left alone";
    // The class's setter writes through the same path: packed 0x10000 on the other card gives
    // Acceleration 0 and presence 1.
    CQVDSoundUtil util;
    EXPECT_TRUE(util.SetDSoundDefaults(kDravoId, 0x10000));
    EXPECT_EQ(Acceleration(0), 0u);
    EXPECT_EQ(Presence(0, u"WDM"), 1u);
}

TEST_F(DeviceUtilitiesTest, AReadOfMissingValuesOrOfNoCardFailsWithTheDefaultPackedValue) {
    // Starts from a non-default value, so the failed read is seen to set 0x00010008.
    DWORD packed = 0x0001000F;
    EXPECT_FALSE(AccessDSoundDefaults(kLumoId, &packed, FALSE)) << "nothing written yet";
    EXPECT_EQ(packed, 0x00010008u);

    // "Acceleration" 0 and no "VxD".
    packed = 0;
    // Packed 0 creates all three values. The block below deletes VxD directly, leaving
    // Acceleration and WDM in place.
    ASSERT_TRUE(AccessDSoundDefaults(kLumoId, &packed, TRUE));
    HDEVINFO set = SetupDiGetClassDevsW(&kMediaClass, nullptr, nullptr, DIGCF_PRESENT);
    SP_DEVINFO_DATA info{};
    ASSERT_TRUE(FindCard(set, 1, &info));
    // Opened with full access, because the value is deleted through a subkey of it.
    HKEY hardware = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_CONFIGSPECIFIC, 0, DIREG_DEV, KEY_ALL_ACCESS);
    ASSERT_NE(hardware, HKEY(INVALID_HANDLE_VALUE));
    HKEY presence = nullptr;
    ASSERT_EQ(RegOpenKeyExW(hardware, u"DirectSound\\Device Presence", 0, KEY_ALL_ACCESS, &presence), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(presence, u"VxD"), ERROR_SUCCESS);
    RegCloseKey(presence);
    RegCloseKey(hardware);
    SetupDiDestroyDeviceInfoList(set);
    // With VxD gone, the read fails even though Acceleration and WDM remain, and packed falls back
    // to the default again.
    EXPECT_FALSE(AccessDSoundDefaults(kLumoId, &packed, FALSE));
    EXPECT_EQ(packed, 0x00010008u);

    // No device has the id (a hardware id of another board, a null id).
    packed = 0x10000;
    // An id that matches no device fails even as a write, and it still sets the default packed
    // value.
    EXPECT_FALSE(AccessDSoundDefaults(u"PCI\\VEN_1412&DEV_1724&SUBSYS_5A2F1D6E", &packed, TRUE));
    EXPECT_EQ(packed, 0x00010008u);
    // A null id and a null output pointer each make the call return FALSE.
    EXPECT_FALSE(AccessDSoundDefaults(nullptr, &packed, FALSE));
    EXPECT_FALSE(AccessDSoundDefaults(kLumoId, nullptr, FALSE));
}

// The card's kernel-streaming render filter, as the sheet takes it from DirectSound's private list.
std::u16string CardFilterPath(std::size_t index) {
    DSPPrivate dsp;
    DSPDevs devs;
    // Enumerate runs before and after Allocate. Any failing step, or an index at or past Count(),
    // gives an empty path.
    if (!dsp.Load() || !dsp.Enumerate(&devs) || !devs.Allocate() || !dsp.Enumerate(&devs) || devs.Count() <= int(index))
        return {};
    return devs.Device(int(index)).interfacePath;
}

TEST_F(DeviceUtilitiesTest, WithoutTheFilterTheChannelOpensButItsSetsFailAndItsGetsGiveZero) {
    CSpeakerSetupChannel channel;
    EXPECT_FALSE(channel.SetConfiguration(63)) << "not open";
    EXPECT_EQ(channel.GetConfiguration(), 0);
    // A path that names no device makes Open fail and leaves the channel closed. The set and Close
    // below then fail as before.
    EXPECT_FALSE(channel.Open(u"\\\\?\\no#such#device"));
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_FALSE(channel.SetGeometry(20));
    EXPECT_FALSE(channel.Close());

    // The path of the first device in the list.
    const std::u16string path = CardFilterPath(0);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(channel.Open(path.c_str()));
    // Opening again with the same path succeeds, and the channel still closes only once
    // afterwards.
    ASSERT_TRUE(channel.Open(path.c_str())) << "a second open replaces the handle";
    // The open filter does not take the speaker settings here: 1599 and -1 are refused, and both
    // gets return 0, as on a closed channel.
    EXPECT_FALSE(channel.SetConfiguration(1599));
    EXPECT_FALSE(channel.SetGeometry(-1));
    EXPECT_EQ(channel.GetConfiguration(), 0);
    EXPECT_EQ(channel.GetGeometry(), 0);
    EXPECT_TRUE(channel.Close());
    // The first Close released the handle, so there is nothing left to close.
    EXPECT_FALSE(channel.Close());
}

}  // namespace
