// Settings changed just before the machine stops are kept: a program sets output levels through
// the control device at every offset around the poll thread's 250 ms saves, the machine stops at
// once, and the registry it leaves holds the new values when it boots again.
#include <unistd.h>

#include <filesystem>

#include "driver_fixture.h"
#include "registry_hive.h"

namespace stresstest {
namespace {

constexpr char16_t kSettings[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\Settings";

std::filesystem::path FreshFolder(unsigned offset) {
    auto folder = std::filesystem::temp_directory_path() /
                  ("kestrune-stress-settings-" + std::to_string(getpid())) / std::to_string(offset);
    std::filesystem::remove_all(folder);
    return folder;
}

ULONG StoredValue(const std::filesystem::path& folder, const std::u16string& name) {
    pf::MachineOptions options;
    options.folder = folder;
    pf::Machine bare(options);
    pf::RegKey key;
    pf::RegValue v;
    ULONG value = ~0u;
    if (NT_SUCCESS(bare.Registry().OpenKey(nullptr, kSettings, KEY_READ, &key)) &&
        NT_SUCCESS(bare.Registry().QueryValue(key, name, &v)) && v.data.size() == 4)
        std::memcpy(&value, v.data.data(), 4);
    return value;
}

TEST(StressSettingsTest, ALevelSetJustBeforeTheStopIsInTheRegistryAfterIt) {
    // Offsets after boot (ms) at which the level is set, the machine stopping right after.
    const unsigned offsets[] = {0, 1, 10, 124, 248, 249, 250, 251, 252, 260, 499, 500, 501, 749};
    unsigned long long operations = 0;
    for (unsigned offset : offsets) {
        SCOPED_TRACE(testing::Message() << "set " << offset << " ms after boot");
        const auto folder = FreshFolder(offset);
        const ULONG value = 20 + offset % 100;
        {
            pf::MachineOptions options = drivertest::CardsOf({SSID_LUMO});
            options.folder = folder;
            pf::Machine machine(options);
            drivertest::UseTestFactories();
            ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
            Sleep(offset);
            HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            ICEAPI_REQUEST request{};
            request.CardNumber = 1;
            request.SetFlag = 1;
            request.Selector = 1;  // front left
            request.Value = value;
            DWORD bytes = 0;
            ASSERT_TRUE(DeviceIoControl(h, ICEAPI_OUTVOLUME, &request, sizeof request, &request, sizeof request, &bytes,
                                        nullptr));
            request.Selector = 0x00010002;  // rear right
            ASSERT_TRUE(DeviceIoControl(h, ICEAPI_OUTVOLUME, &request, sizeof request, &request, sizeof request, &bytes,
                                        nullptr));
            CloseHandle(h);
            machine.Stop();
        }
        EXPECT_EQ(StoredValue(folder, u"WMFrontVol_L"), value);
        EXPECT_EQ(StoredValue(folder, u"WMRearVol_R"), value);
        std::filesystem::remove_all(folder);
        operations += 4;
    }
    std::printf("stress: settings just before a stop: %llu operations\n", operations);
}

}  // namespace
}  // namespace stresstest
