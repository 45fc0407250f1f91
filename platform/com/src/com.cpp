// COM activation of in-process servers: the class registration in the registry, the server
// modules COM holds loaded, and their unload when DllCanUnloadNow allows it.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "objbase.h"
#include "winbase.h"
#include "winreg.h"

namespace {

// One server module COM holds loaded; its registry path is its identity, so classes naming the
// same path share one load and one entry.
struct Server {
    std::u16string path;
    HMODULE module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

std::mutex g_lock;
std::vector<Server> g_servers;  // each loaded once by COM, freed by CoFreeUnusedLibraries
// Successful initialisations across all threads not yet balanced; when CoUninitialize brings it to
// zero it runs CoFreeUnusedLibraries.
LONG g_processInits = 0;
std::size_t g_unbalancedUninits = 0;
// The thread's apartment: entered by its first successful initialisation, left by the
// CoUninitialize that balances the last one.
thread_local LONG t_threadInits = 0;
thread_local pf::ComApartment t_apartment = pf::ComApartment::None;

// The InprocServer32 default value of the class, or empty when the class is not registered.
std::u16string InprocServerPath(REFCLSID clsid) {
    // 39 characters: the 38 of the braced form and the terminator, exactly what StringFromGUID2
    // needs to write anything.
    WCHAR guid[39];
    StringFromGUID2(clsid, guid, 39);
    std::u16string keyName = u"CLSID\\" + std::u16string(guid) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    WCHAR path[260] = {};
    // The byte count leaves out the last WCHAR, so the zero-filled buffer stays terminated however
    // long the stored value is.
    DWORD type = 0, bytes = sizeof path - sizeof(WCHAR);
    LSTATUS err = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(path), &bytes);
    RegCloseKey(key);
    // A value of any type other than REG_SZ or REG_EXPAND_SZ counts as no registration.
    if (err != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    return path;
}

// The server of the path, loaded on first use; null (with the HRESULT) when it cannot serve.
const Server* LoadServer(const std::u16string& path, HRESULT* hr) {
    // A path already loaded is served from its entry, without a second LoadLibraryW.
    for (const Server& s : g_servers)
        if (s.path == path) return &s;
    Server server{path};
    server.module = LoadLibraryW(path.c_str());
    if (!server.module) {
        *hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    server.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(server.module, "DllGetClassObject"));
    server.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(server.module, "DllCanUnloadNow"));
    // Only DllGetClassObject is required; a server without DllCanUnloadNow loads but is never
    // unloaded, as CoFreeUnusedLibraries frees only on an S_OK answer.
    if (!server.getClassObject) {
        FreeLibrary(server.module);
        *hr = CO_E_ERRORINDLL;
        return nullptr;
    }
    g_servers.push_back(server);
    // The pointer aims into g_servers, so it holds only while g_lock is held: a later push_back or
    // erase may move the elements.
    return &g_servers.back();
}

int HexDigit(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    // Any flag outside these three is refused; COINIT_MULTITHREADED is 0, so a value without the
    // apartment bit asks for the multithreaded apartment.
    if (coInit & ~DWORD(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY)) return E_INVALIDARG;
    const pf::ComApartment wanted =
        (coInit & COINIT_APARTMENTTHREADED) ? pf::ComApartment::SingleThreaded : pf::ComApartment::MultiThreaded;
    std::lock_guard lk(g_lock);
    // A thread stays in the apartment it entered first: another model is refused and not counted,
    // so the caller must not balance it with CoUninitialize.
    if (t_threadInits > 0 && t_apartment != wanted) return RPC_E_CHANGED_MODE;
    ++g_processInits;
    t_apartment = wanted;
    // The first initialisation of the thread returns S_OK, later ones S_FALSE; both count and each
    // needs its CoUninitialize.
    return t_threadInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    bool last = false;
    {
        std::lock_guard lk(g_lock);
        if (t_threadInits == 0) {
            ++g_unbalancedUninits;  // more CoUninitialize than successful initialisations
            return;
        }
        if (--t_threadInits == 0) t_apartment = pf::ComApartment::None;
        last = --g_processInits == 0;
    }
    // Runs after the lock is released, since CoFreeUnusedLibraries takes g_lock itself and
    // std::mutex is not recursive.
    if (last) CoFreeUnusedLibraries();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (t_threadInits == 0) return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;  // only in-process servers here
    std::u16string path = InprocServerPath(clsid);
    if (path.empty()) return REGDB_E_CLASSNOTREG;
    LPFNGETCLASSOBJECT getClassObject;
    {
        std::lock_guard lk(g_lock);
        HRESULT hr = S_OK;
        const Server* server = LoadServer(path, &hr);
        if (!server) return hr;
        getClassObject = server->getClassObject;
    }
    // Called outside the lock, so server code may call back into these functions without blocking
    // on g_lock.
    return getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory reference is released whether CreateInstance succeeds or fails; its result is
    // returned as it is.
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries() {
    std::vector<HMODULE> unload;
    {
        std::lock_guard lk(g_lock);
        for (auto it = g_servers.begin(); it != g_servers.end();) {
            if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
                unload.push_back(it->module);
                it = g_servers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Modules are freed after the lock is released, from handles collected while the list was
    // edited.
    for (HMODULE module : unload) FreeLibrary(module);
}

int StringFromGUID2(REFGUID g, LPWSTR out, int cchMax) {
    constexpr int kChars = 39;  // 38 characters and the terminator
    if (!out || cchMax < kChars) return 0;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    int n = 0;
    auto put = [&](ULONGLONG value, int digits) {
        // Writes the most significant digit first: put(0x1A2B, 4) gives "1A2B".
        for (int i = digits - 1; i >= 0; --i) out[n++] = kHex[(value >> (4 * i)) & 0xF];
    };
    out[n++] = u'{';
    put(g.Data1, 8);
    out[n++] = u'-';
    put(g.Data2, 4);
    out[n++] = u'-';
    put(g.Data3, 4);
    out[n++] = u'-';
    // The first two bytes of Data4 form the fourth group, the other six the last.
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    out[n++] = u'-';
    for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
    out[n++] = u'}';
    out[n++] = 0;
    return n;
}

HRESULT CLSIDFromString(LPCWSTR s, LPCLSID out) {
    if (!s || !out) return E_INVALIDARG;
    // Positions of the 32 hex digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    static constexpr int kDashes[] = {9, 14, 19, 24};
    if (s[0] != u'{') return CO_E_CLASSSTRING;
    BYTE bytes[16] = {};
    int digit = 0;
    int i = 1;
    // i walks the characters, dashes included, while digit counts only hex digits; the loop ends
    // after the 32nd digit.
    for (; digit < 32; ++i) {
        bool dash = false;
        for (int d : kDashes) dash |= (i == d);
        if (dash) {
            if (s[i] != u'-') return CO_E_CLASSSTRING;
            continue;
        }
        int v = HexDigit(s[i]);
        if (v < 0) return CO_E_CLASSSTRING;
        // Two digits per byte, high nibble first: "3F" becomes 0x3F.
        bytes[digit / 2] = BYTE(bytes[digit / 2] << 4 | v);
        ++digit;
    }
    // Four dashes and 32 digits after the brace leave i at 37, where the closing brace must stand,
    // with the terminator at 38.
    if (s[i] != u'}' || s[i + 1] != 0) return CO_E_CLASSSTRING;
    // Bytes go into Data1 to Data3 most significant first, the order StringFromGUID2 writes them.
    out->Data1 = ULONG(bytes[0]) << 24 | ULONG(bytes[1]) << 16 | ULONG(bytes[2]) << 8 | bytes[3];
    out->Data2 = USHORT(bytes[4] << 8 | bytes[5]);
    out->Data3 = USHORT(bytes[6] << 8 | bytes[7]);
    for (int k = 0; k < 8; ++k) out->Data4[k] = bytes[8 + k];
    return S_OK;
}

namespace pf {
std::size_t ComLoadedServerCount() {
    std::lock_guard lk(g_lock);
    return g_servers.size();
}
}  // namespace pf

// No lock: the value is thread_local, so each thread reads only its own apartment.
pf::ComApartment pf::ComThreadApartment() { return t_apartment; }

std::size_t pf::ComUnbalancedUninitializeCount() {
    std::lock_guard lk(g_lock);
    return g_unbalancedUninits;
}
