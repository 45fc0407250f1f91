// SetupAPI over the machine's Plug and Play devices: the cards found by setup class and enumerator
// with their hardware ids, their device and driver keys (global and of the current hardware
// profile), and presence that follows the card in its slot.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pf/machine.h"
#include "setupapi.h"
#include "winreg.h"

namespace {

const GUID kMediaClass = {0x4d36e96c, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Two cards whose editions differ, so each card's hardware id carries its own SUBSYS part; the
// tests expect the card at index 1 (edition 0x5A21) to be listed before the one at index 0
// (0x5A23).
pf::MachineOptions TwoCards() {
    pf::MachineOptions options;
    options.cards.resize(2);
    options.cards[0].edition = 0x5A23;
    options.cards[1].edition = 0x5A21;
    return options;
}

class SetupApiDevicesTest : public testing::Test {
protected:
    // Every test needs the card driver loaded before any SetupAPI call, and a failed load stops
    // the test there.
    void SetUp() override { ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS); }

    // Walks indices from 0 until SetupDiEnumDeviceInfo fails, and requires that failure to be
    // ERROR_NO_MORE_ITEMS; with two devices it reads indices 0 and 1 and stops at 2. Each element
    // gets its cbSize set before the call.
    std::vector<SP_DEVINFO_DATA> Devices(HDEVINFO set) {
        std::vector<SP_DEVINFO_DATA> out;
        for (DWORD i = 0;; ++i) {
            SP_DEVINFO_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInfo(set, i, &data)) {
                EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
                break;
            }
            out.push_back(data);
        }
        return out;
    }
    // Builds a fresh set on each call and destroys it afterwards; passing nullptr for cls together
    // with DIGCF_ALLCLASSES searches every class.
    std::size_t Count(PCWSTR enumerator, DWORD flags, const GUID* cls = &kMediaClass) {
        HDEVINFO set = SetupDiGetClassDevsW(cls, enumerator, nullptr, flags);
        EXPECT_NE(set, INVALID_HANDLE_VALUE);
        const std::size_t n = Devices(set).size();
        SetupDiDestroyDeviceInfoList(set);
        return n;
    }
    // The REG_MULTI_SZ strings of a property.
    std::vector<std::u16string> MultiSz(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
        DWORD type = 0, required = 0;
        // With no buffer, the call must fail and report only the size needed in `required`.
        EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &required));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        // Eight spare bytes filled with 0xCC let any write beyond the length given to the call
        // show up.
        std::vector<BYTE> block(required + 8, 0xCC);
        DWORD small = 0;
        // A buffer two bytes short must fail and leave the byte just past that shorter length
        // untouched.
        EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, block.data(), required - 2, &small));
        EXPECT_EQ(block[required - 2], 0xCC);  // nothing past the buffer the caller gave
        // The exact size succeeds, and the byte at `required` must still be 0xCC.
        EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, block.data(), required, nullptr));
        EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
        EXPECT_EQ(block[required], 0xCC);
        std::vector<std::u16string> out;
        const auto* text = reinterpret_cast<const char16_t*>(block.data());
        // Each string ends at its own terminator, and an empty string ends the list, so
        // "A\0BC\0\0" gives {"A", "BC"}.
        while (*text) {
            out.emplace_back(text);
            text += out.back().size() + 1;
        }
        return out;
    }

    // Constructed as a member, so the machine exists before SetUp loads the driver into it.
    pf::Machine machine{TwoCards()};
};

TEST_F(SetupApiDevicesTest, TheCardsAreFoundByClassAndEnumeratorWithTheirHardwareIds) {
    EXPECT_EQ(Count(u"PCI", DIGCF_PRESENT), 2u);
    EXPECT_EQ(Count(nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES, nullptr), 2u);
    EXPECT_EQ(Count(u"USB", DIGCF_PRESENT), 0u);
    const GUID other = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    // A class other than kMediaClass finds neither card, even under the PCI enumerator.
    EXPECT_EQ(Count(u"PCI", DIGCF_PRESENT, &other), 0u);

    HDEVINFO set = SetupDiGetClassDevs(&kMediaClass, u"PCI", nullptr, DIGCF_PRESENT);
    auto devices = Devices(set);
    ASSERT_EQ(devices.size(), 2u);
    // In the order of their instance paths, as Windows lists them: the second slot's card sorts first.
    const char16_t* kSubsys[] = {u"SUBSYS_5A211D6E", u"SUBSYS_5A231D6E"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(devices[i].ClassGuid == kMediaClass);
        const auto ids = MultiSz(set, devices[i], SPDRP_HARDWAREID);
        ASSERT_FALSE(ids.empty());
        // rfind with position 0 returns 0 only when the id starts with this prefix.
        EXPECT_EQ(ids[0].rfind(u"PCI\\VEN_1412&DEV_1724&", 0), 0u);
        EXPECT_NE(ids[0].find(kSubsys[i]), std::u16string::npos);
        // The last id is the least specific one, without the subsystem part.
        EXPECT_EQ(ids.back(), u"PCI\\VEN_1412&DEV_1724");
    }
    DWORD type = 0;
    BYTE buffer[16];
    // A property code outside the known ones is refused with ERROR_INVALID_REG_PROPERTY.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &devices[0], 0x7777, &type, buffer, sizeof buffer, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_REG_PROPERTY));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiDevicesTest, DeviceAndDriverKeysAreTheOnesTheDriverUses) {
    HDEVINFO set = SetupDiGetClassDevs(&kMediaClass, u"PCI", nullptr, DIGCF_PRESENT);
    auto devices = Devices(set);
    ASSERT_EQ(devices.size(), 2u);
    const struct {
        DWORD scope, keyType;
        const char16_t* path;  // of the first card listed (the second slot's), below HKLM
    } kKeys[] = {
        {DICS_FLAG_GLOBAL, DIREG_DEV, u"SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01\\0002\\Device Parameters"},
        {DICS_FLAG_GLOBAL, DIREG_DRV, u"SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0002"},
        {DICS_FLAG_CONFIGSPECIFIC, DIREG_DEV,
         u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01\\0002"},
        {DICS_FLAG_CONFIGSPECIFIC, DIREG_DRV,
         u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0002"},
    };
    // Raised before each key is written, so no key can pass by showing a value left by an earlier
    // iteration.
    DWORD marker = 0x1234;
    for (const auto& k : kKeys) {
        SCOPED_TRACE(pf::ToU8(k.path));
        // Creates the key through SetupAPI, then reads the value back through the plain registry
        // path, which proves both name the same key.
        HKEY created = SetupDiCreateDevRegKeyW(set, &devices[0], k.scope, 0, k.keyType, nullptr, nullptr);
        ASSERT_NE(created, INVALID_HANDLE_VALUE);
        ++marker;
        ASSERT_EQ(RegSetValueExW(created, u"Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&marker), sizeof marker),
                  LONG(ERROR_SUCCESS));
        RegCloseKey(created);
        HKEY direct = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.path, 0, KEY_READ, &direct), LONG(ERROR_SUCCESS));
        DWORD read = 0, bytes = sizeof read;
        EXPECT_EQ(RegQueryValueExW(direct, u"Probe", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &bytes), LONG(ERROR_SUCCESS));
        EXPECT_EQ(read, marker);
        RegCloseKey(direct);
        // Once the key has been created, opening it through SetupAPI must succeed.
        HKEY opened = SetupDiOpenDevRegKey(set, &devices[0], k.scope, 0, k.keyType, KEY_READ);
        EXPECT_NE(opened, INVALID_HANDLE_VALUE);
        RegCloseKey(opened);
    }
    // The second card's profile key was never made; another profile is none of ours.
    EXPECT_EQ(SetupDiOpenDevRegKey(set, &devices[1], DICS_FLAG_CONFIGSPECIFIC, 0, DIREG_DEV, KEY_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_KEY_DOES_NOT_EXIST));
    // Profile 7 is not the current profile (0), so the open fails with ERROR_INVALID_HWPROFILE
    // rather than a missing-key error.
    EXPECT_EQ(SetupDiOpenDevRegKey(set, &devices[0], DICS_FLAG_CONFIGSPECIFIC, 7, DIREG_DEV, KEY_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HWPROFILE));
    // DIREG_BOTH is accepted by neither open path here; it fails with ERROR_INVALID_FLAGS.
    EXPECT_EQ(SetupDiOpenDevRegKey(set, &devices[0], DICS_FLAG_GLOBAL, 0, DIREG_BOTH, KEY_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApiDevicesTest, APulledCardIsNoLongerPresent) {
    // After the pull, DIGCF_PRESENT counts only the remaining card, while flags 0 still list both
    // because the pulled card stays known.
    machine.PullCard(0);
    EXPECT_EQ(Count(u"PCI", DIGCF_PRESENT), 1u);
    EXPECT_EQ(Count(u"PCI", 0), 2u);
}

}  // namespace
