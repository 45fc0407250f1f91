// A program that looks for the card's Vista endpoint as the product sheet does, for the endpoint
// tests that run it unelevated. Arguments: TITLE TAG. It reports under TAG (testsupport's report
// key): "Enumerator" and "Found" (1 or 0), "Slot" (the card slot of the endpoint's DirectSound GUID,
// 0xFFFFFFFF when none was read), "Speakers" (the physical speaker mask, 0xFFFFFFFF when not read),
// and, once the object is gone, "Apartment" (the thread's pf::ComApartment) and "Unbalanced" (the
// thread's CoUninitialize calls without an initialisation).
#include "audio_endpoints.h"
#include "pf/dsound_devices.h"
#include "shellapi.h"
#include "testsupport/test_program.h"
#include "windows.h"

namespace {

void Report(HKEY key, const char16_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace

extern "C" int wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count < 3) return 1;
    const std::u16string title = args[1];
    const std::u16string name = testsupport::kTestProgramReportKey + std::u16string(args[2]);
    LocalFree(args);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 2;
    {
        CAudioEndpoints endpoints;
        Report(key, u"Enumerator", endpoints.HasEnumerator() ? 1 : 0);
        Report(key, u"Found", endpoints.FindEndpoint(title.c_str()) ? 1 : 0);
        GUID guid{};
        std::size_t slot = 0;
        Report(key, u"Slot", endpoints.GetEndpointGuid(&guid) && pf::DirectSoundDeviceSlot(guid, &slot) ? DWORD(slot) : 0xFFFFFFFF);
        DWORD mask = 0;
        Report(key, u"Speakers", endpoints.GetPhysicalSpeakers(&mask) ? mask : 0xFFFFFFFF);
        endpoints.ReleaseAll();
    }
    Report(key, u"Apartment", DWORD(pf::ComThreadApartment()));
    Report(key, u"Unbalanced", DWORD(pf::ComUnbalancedUninitializeCount()));
    RegCloseKey(key);
    return 0;
}
