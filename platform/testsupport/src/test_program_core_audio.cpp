// The test program's Core Audio step: what a program gets from the device enumerator.
#include "functiondiscoverykeys_devpkey.h"
#include "mmdeviceapi.h"
#include "test_program_steps.h"

namespace testprogram {

// Writes each HRESULT as a DWORD under the tag.
void CoreAudio(const std::u16string& tag) {
    // Joins the multithreaded apartment before any COM call; CoUninitialize at the end pairs with
    // it.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                  reinterpret_cast<void**>(&enumerator));
    SetReportNumber(tag, u"Create", DWORD(hr));
    IMMDevice* device = nullptr;
    // "Default" is written only when the enumerator was created.
    if (enumerator) SetReportNumber(tag, u"Default", DWORD(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)));
    if (device) {
        // Opens the store twice, read-only and read-write; when both succeed, the second "Name"
        // overwrites the first.
        for (auto [mode, name] : {std::pair{DWORD(STGM_READ), u"Read"}, std::pair{DWORD(STGM_READWRITE), u"ReadWrite"}}) {
            IPropertyStore* store = nullptr;
            SetReportNumber(tag, name, DWORD(device->OpenPropertyStore(mode, &store)));
            if (!store) continue;
            PROPVARIANT v;
            PropVariantInit(&v);
            // Only a wide-string value is recorded as the name.
            if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &v)) && v.vt == VT_LPWSTR) SetReportText(tag, u"Name", v.pwszVal);
            PropVariantClear(&v);
            store->Release();
        }
        device->Release();
    }
    if (enumerator) enumerator->Release();
    CoUninitialize();
}

}  // namespace testprogram
