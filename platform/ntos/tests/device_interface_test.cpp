// Device interfaces on a card's physical device: registration, the enabled state with its link,
// enumeration by class and device, the interface's registry key; and bus ranges mapped only inside
// contiguous memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/machine.h"
#include "wdm.h"

namespace {

// {0C3A97E1-5B2D-4C6F-9A10-2B7E4D8F6A31}: a class of this test's own.
DEFINE_GUID_VALUE(kTestClass, 0x0C3A97E1, 0x5B2D, 0x4C6F, 0x9A, 0x10, 0x2B, 0x7E, 0x4D, 0x8F, 0x6A, 0x31);
// The link that registering card 0's device with no reference string is expected to return; it
// ends in the class GUID written in lowercase.
constexpr char16_t kLink[] = u"\\??\\PCI#VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01#0001#{0c3a97e1-5b2d-4c6f-9a10-2b7e4d8f6a31}";

// Splits the returned multi-string, which ends at an empty string, into a vector. A null list
// gives an empty vector, and the list is freed with ExFreePool.
std::vector<std::u16string> Interfaces(PDEVICE_OBJECT device, ULONG flags) {
    std::vector<std::u16string> names;
    PWSTR list = nullptr;
    EXPECT_EQ(IoGetDeviceInterfaces(&kTestClass, device, flags, &list), STATUS_SUCCESS);
    if (!list) return names;
    for (PWSTR p = list; *p; p += wcslen16(p) + 1) names.emplace_back(p);
    ExFreePool(list);
    return names;
}

class DeviceInterfaceTest : public testing::Test {
protected:
    // Two cards are configured, so card 1's device can show that card 0's interface is not listed
    // for it.
    DeviceInterfaceTest() : machine([] {
          pf::MachineOptions options;
          options.cards.resize(2);
          return options;
      }()) {}
    // Every test runs its kernel calls inside a system thread named "test".
    void AsSystem(std::function<void()> body) { machine.Io().RunAsSystem("test", std::move(body)); }
    pf::Machine machine;
};

TEST_F(DeviceInterfaceTest, AnEnabledInterfaceIsListedWithItsLinkAndKeepsValuesInItsKey) {
    PDEVICE_OBJECT pdo = machine.Card(0).pdo;
    AsSystem([&] {
        UNICODE_STRING link{};
        ASSERT_EQ(IoRegisterDeviceInterface(pdo, &kTestClass, nullptr, &link), STATUS_SUCCESS);
        EXPECT_EQ(pf::FromUnicodeString(&link), kLink);
        // Registered but not yet enabled, the interface is listed only with
        // DEVICE_INTERFACE_INCLUDE_NONACTIVE, and its link does not resolve.
        EXPECT_TRUE(Interfaces(nullptr, 0).empty());
        EXPECT_EQ(Interfaces(nullptr, DEVICE_INTERFACE_INCLUDE_NONACTIVE).size(), 1u);
        EXPECT_EQ(machine.Io().Resolve(kLink, nullptr), nullptr);

        ASSERT_EQ(IoSetDeviceInterfaceState(&link, TRUE), STATUS_SUCCESS);
        EXPECT_EQ(Interfaces(nullptr, 0), std::vector<std::u16string>{kLink});
        EXPECT_EQ(Interfaces(pdo, 0).size(), 1u);
        EXPECT_TRUE(Interfaces(machine.Card(1).pdo, 0).empty());
        EXPECT_EQ(machine.Io().Resolve(kLink, nullptr), pdo);

        // The value is written through one handle and read through a fresh one, so it must persist
        // in the interface's key between opens.
        HANDLE key;
        ASSERT_EQ(IoOpenDeviceInterfaceRegistryKey(&link, KEY_ALL_ACCESS, &key), STATUS_SUCCESS);
        UNICODE_STRING name = RTL_CONSTANT_STRING(u"Value");
        ULONG value = 0x1234;
        EXPECT_EQ(ZwSetValueKey(key, &name, 0, REG_DWORD, &value, sizeof value), STATUS_SUCCESS);
        ZwClose(key);
        ASSERT_EQ(IoOpenDeviceInterfaceRegistryKey(&link, KEY_READ, &key), STATUS_SUCCESS);
        UCHAR buffer[32];
        ULONG length = 0;
        // The 32-byte buffer holds the 12-byte header plus the 4-byte DWORD.
        ASSERT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof buffer, &length), STATUS_SUCCESS);
        EXPECT_EQ(*reinterpret_cast<ULONG*>(reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer)->Data), value);
        ZwClose(key);

        // Registering again finds the same interface; a reference string is an interface of its own.
        UNICODE_STRING again{}, wave{};
        UNICODE_STRING reference = RTL_CONSTANT_STRING(u"Wave");
        ASSERT_EQ(IoRegisterDeviceInterface(pdo, &kTestClass, nullptr, &again), STATUS_SUCCESS);
        EXPECT_EQ(pf::FromUnicodeString(&again), kLink);
        ASSERT_EQ(IoRegisterDeviceInterface(pdo, &kTestClass, &reference, &wave), STATUS_SUCCESS);
        EXPECT_EQ(pf::FromUnicodeString(&wave), std::u16string(kLink) + u"\\Wave");
        ASSERT_EQ(IoSetDeviceInterfaceState(&wave, TRUE), STATUS_SUCCESS);
        EXPECT_EQ(Interfaces(nullptr, 0).size(), 2u);

        // Both interfaces must be disabled for the enabled list to become empty.
        ASSERT_EQ(IoSetDeviceInterfaceState(&link, FALSE), STATUS_SUCCESS);
        ASSERT_EQ(IoSetDeviceInterfaceState(&wave, FALSE), STATUS_SUCCESS);
        EXPECT_TRUE(Interfaces(nullptr, 0).empty());
        EXPECT_EQ(machine.Io().Resolve(kLink, nullptr), nullptr);
        for (UNICODE_STRING* s : {&link, &again, &wave}) RtlFreeUnicodeString(s);

        // A well-formed link that was never registered is not found, and registering with a null
        // device is rejected.
        UNICODE_STRING unknown = RTL_CONSTANT_STRING(u"\\??\\PCI#VEN_1412&DEV_1724#0009#{0c3a97e1-5b2d-4c6f-9a10-2b7e4d8f6a31}");
        EXPECT_EQ(IoSetDeviceInterfaceState(&unknown, TRUE), STATUS_OBJECT_NAME_NOT_FOUND);
        EXPECT_EQ(IoRegisterDeviceInterface(nullptr, &kTestClass, nullptr, &link), STATUS_INVALID_PARAMETER);
    });
}

TEST_F(DeviceInterfaceTest, BusRangesMapOnlyInsideOneContiguousBlock) {
    AsSystem([&] {
        PHYSICAL_ADDRESS highest;
        highest.QuadPart = 0xFFFFFFFF;
        // The highest acceptable physical address is 0xFFFFFFFF, and the block is 8192 bytes.
        auto* block = static_cast<UCHAR*>(MmAllocateContiguousMemory(8192, highest));
        ASSERT_NE(block, nullptr);
        PHYSICAL_ADDRESS bus = MmGetPhysicalAddress(block);
        // The bus address starts 16 bytes into the block. Mapping the remaining 8176 bytes fits
        // exactly and returns the matching virtual address. Mapping a full 8192 bytes from there
        // would end 16 bytes past the block.
        bus.QuadPart += 16;
        EXPECT_EQ(MmMapIoSpace(bus, 8192 - 16, MmCached), block + 16);
        EXPECT_EQ(MmMapIoSpace(bus, 8192, MmCached), nullptr);  // runs past the block
        PHYSICAL_ADDRESS nowhere;
        nowhere.QuadPart = 0x1000;
        // Physical address 0x1000 lies in no allocated contiguous block, so nothing is mapped.
        EXPECT_EQ(MmMapIoSpace(nowhere, 4, MmCached), nullptr);
        MmFreeContiguousMemory(block);
    });
}

}  // namespace
