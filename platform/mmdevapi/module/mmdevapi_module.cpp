// "MMDevApi.dll": the in-process server of CLSID_MMDeviceEnumerator, registered on Windows Vista.
// Its objects live in the layer's Core Audio library, one for the machine.
#include "pf/core_audio.h"

#define MMDEVAPI_EXPORT extern "C" __attribute__((visibility("default")))

MMDEVAPI_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return pf::core_audio::GetClassObject(rclsid, riid, ppv);
}

MMDEVAPI_EXPORT HRESULT DllCanUnloadNow() { return pf::core_audio::CanUnloadNow(); }
