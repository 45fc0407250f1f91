// A program for the DirectSound tests ("libpf_dsound_test_program.so"). Its command line is one
// step and event names:
//   writeprimary READY DONE  takes the card with DSSCL_WRITEPRIMARY, sets READY, waits for DONE,
//                            then lets go of DirectSound
//   private READY DONE       loads "dsound.dll" by name, takes the private property set, frees the
//                            module while the set is alive, sets READY and waits for DONE
// It returns 0 when every call it made succeeded, else the step's number of the failed call.
#include <string>

#include "dsound.h"
#include "dsprivate.h"
#include "libloaderapi.h"
#include "shellapi.h"
#include "windows.h"

namespace {

void Signal(LPCWSTR name) { SetEvent(CreateEventW(nullptr, TRUE, FALSE, name)); }
void Wait(LPCWSTR name) { WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, name), INFINITE); }

int WritePrimary(LPCWSTR ready, LPCWSTR done) {
    using Create = HRESULT (*)(const GUID*, LPDIRECTSOUND*, LPUNKNOWN);
    HMODULE module = LoadLibraryW(u"dsound.dll");
    auto create = module ? reinterpret_cast<Create>(GetProcAddress(module, "DirectSoundCreate")) : nullptr;
    IDirectSound* ds = nullptr;
    if (!create || create(nullptr, &ds, nullptr) != DS_OK) return 1;
    if (ds->SetCooperativeLevel(nullptr, DSSCL_WRITEPRIMARY) != DS_OK) return 2;
    Signal(ready);
    Wait(done);
    ds->Release();
    FreeLibrary(module);
    return 0;
}

int Private(LPCWSTR ready, LPCWSTR done) {
    HMODULE module = LoadLibraryW(u"dsound.dll");
    auto get = module ? reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject")) : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || get(CLSID_DirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) return 1;
    IKsPropertySet* set = nullptr;
    if (factory->CreateInstance(nullptr, IID_IKsPropertySet, reinterpret_cast<void**>(&set)) != S_OK) return 2;
    factory->Release();
    FreeLibrary(module);  // the set is still alive
    Signal(ready);
    Wait(done);
    set->Release();  // its code is the platform's, still loaded: the program leaves nothing behind
    return 0;
}

}  // namespace

extern "C" int wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count < 4) return 100;
    const std::u16string step = args[1];
    if (step == u"writeprimary") return WritePrimary(args[2], args[3]);
    if (step == u"private") return Private(args[2], args[3]);
    return 101;
}
