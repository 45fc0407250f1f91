// "dsound.dll": DirectSound's exports under their Windows names. The work is the platform's
// (pf_dsound), so that programs' copies of this module share one engine per card.
#include "../src/api.h"
#include "../src/private_set.h"
#include "../src/state.h"

namespace {

// The module's unload: the property set's objects must not outlive it.
struct ModuleLife {
    ~ModuleLife() { pf::dsound::ModuleFreed(); }
} g_life;

}  // namespace

extern "C" {

HRESULT DirectSoundCreate(const GUID* pcGuidDevice, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter) {
    return pf::dsound::Create(pcGuidDevice, ppDS, pUnkOuter);
}

HRESULT DirectSoundEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext) {
    return pf::dsound::EnumerateW(pDSEnumCallback, pContext);
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA pDSEnumCallback, LPVOID pContext) {
    return pf::dsound::EnumerateA(pDSEnumCallback, pContext);
}

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return pf::dsound::GetPrivateClassObject(rclsid, riid, ppv);
}

HRESULT DllCanUnloadNow() { return pf::dsound::PrivateObjectCount() == 0 ? S_OK : S_FALSE; }

}  // extern "C"
