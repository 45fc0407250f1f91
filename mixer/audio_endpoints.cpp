// The card's Vista endpoint through Core Audio (audio_endpoints.h).
#include "audio_endpoints.h"

#include <string_view>

#include "functiondiscoverykeys_devpkey.h"
#include "objbase.h"

namespace {

// Releases and then nulls the pointer, so a member let go in FindEndpoint and again in ReleaseAll
// is released only once.
template <class T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

constexpr UINT kNameLength = 512;

// Copies at most length - 1 characters and always ends the text with a zero. For example, length 4
// and "Speakers" give "Spe". A null source gives an empty string.
void CopyCut(LPWSTR to, UINT length, LPCWSTR from) {
    if (!to || length == 0) return;
    UINT n = 0;
    if (from)
        for (; n + 1 < length && from[n]; ++n) to[n] = from[n];
    to[n] = 0;
}

// One value of the device's property store, opened for reading: a standard user (and an
// administrator who is not elevated) may not open it for writing.
bool ReadProperty(IMMDevice* device, const PROPERTYKEY& key, PROPVARIANT* value) {
    // Initialized before any early return, so the caller's PropVariantClear is valid on every
    // path.
    PropVariantInit(value);
    if (!device) return false;
    IPropertyStore* store = nullptr;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &store)) || !store) return false;
    const HRESULT hr = store->GetValue(key, value);
    store->Release();
    // A property that is not stored comes back as VT_EMPTY and counts as not read.
    return SUCCEEDED(hr) && value->vt != VT_EMPTY;
}

}  // namespace

CAudioEndpoints::CAudioEndpoints() {
    // The UI thread is a single-threaded apartment (the framework's and DirectSound's); asking
    // for the multithreaded one there would fail and leave nothing to balance.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already initialized on this thread, but the call still counts and must
    // be balanced. Any failure, such as a thread already in another apartment, is not balanced in
    // the destructor.
    m_bComCounted = hr == S_OK || hr == S_FALSE;
    // A failed creation leaves the enumerator null, and every later FindEndpoint then returns
    // FALSE.
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&m_pEnumerator))))
        m_pEnumerator = nullptr;
}

CAudioEndpoints::~CAudioEndpoints() {
    ReleaseAll();
    if (m_bComCounted) CoUninitialize();
    m_bComCounted = FALSE;
}

void CAudioEndpoints::ReleaseAll() {
    SafeRelease(m_pTopology);
    SafeRelease(m_pEndpoint);
    SafeRelease(m_pCollection);
    SafeRelease(m_pEnumerator);
}

BOOL CAudioEndpoints::GetFriendlyName(IMMDevice* device, LPWSTR buffer, UINT length) {
    PROPVARIANT value;
    const bool read = ReadProperty(device, PKEY_Device_FriendlyName, &value) && value.vt == VT_LPWSTR && value.pwszVal;
    // On failure the buffer still gets a placeholder text, but FALSE tells FindEndpoint to skip
    // that endpoint.
    CopyCut(buffer, length, read ? value.pwszVal : u"<Device not available>");
    PropVariantClear(&value);
    return read;
}

BOOL CAudioEndpoints::GetEndpointName(UINT index, LPWSTR buffer, UINT length) {
    if (!m_pCollection) return FALSE;
    IMMDevice* device = nullptr;
    if (FAILED(m_pCollection->Item(index, &device)) || !device) return FALSE;
    const BOOL read = GetFriendlyName(device, buffer, length);
    device->Release();
    return read;
}

BOOL CAudioEndpoints::HasFormFactor(IMMDevice* device) {
    PROPVARIANT value;
    const bool read = ReadProperty(device, PKEY_AudioEndpoint_FormFactor, &value) && value.vt == VT_UI4;
    // Only a UI4 value that is not zero counts. A missing value and a zero value are treated
    // alike.
    const BOOL has = read && value.ulVal != 0;
    PropVariantClear(&value);
    return has;
}

HRESULT CAudioEndpoints::GetConnectedTopology(IMMDevice* device, IDeviceTopology** topology) {
    if (!device || !topology) return E_POINTER;
    *topology = nullptr;
    IDeviceTopology* own = nullptr;
    IConnector* connector = nullptr;
    IConnector* other = nullptr;
    IPart* part = nullptr;
    // Each step runs only if the one before it succeeded. The path goes from the endpoint's own
    // topology, through its connector 0, across to the part it connects to, and on to that part's
    // topology.
    HRESULT hr = device->Activate(IID_IDeviceTopology, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&own));
    if (SUCCEEDED(hr)) hr = own->GetConnector(0, &connector);
    if (SUCCEEDED(hr)) hr = connector->GetConnectedTo(&other);
    if (SUCCEEDED(hr)) hr = other->QueryInterface(IID_IPart, reinterpret_cast<void**>(&part));
    if (SUCCEEDED(hr)) hr = part->GetTopologyObject(topology);
    // On any failure the caller gets null, never a partly obtained topology. The intermediates
    // below are released on both paths.
    if (FAILED(hr)) *topology = nullptr;
    SafeRelease(part);
    SafeRelease(other);
    SafeRelease(connector);
    SafeRelease(own);
    return hr;
}

BOOL CAudioEndpoints::FindEndpoint(LPCWSTR text) {
    // Each search starts afresh: what an earlier one found is let go first, so that a search that
    // fails leaves no endpoint behind for the questions that follow.
    SafeRelease(m_pTopology);
    SafeRelease(m_pEndpoint);
    SafeRelease(m_pCollection);
    if (!m_pEnumerator || !text) return FALSE;
    if (FAILED(m_pEnumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &m_pCollection)) || !m_pCollection) {
        m_pCollection = nullptr;
        return FALSE;
    }
    UINT count = 0;
    // A failed count leaves the collection held but no endpoint, so later questions still return
    // FALSE.
    if (FAILED(m_pCollection->GetCount(&count))) return FALSE;
    for (UINT index = 0; index < count; ++index) {
        WCHAR name[kNameLength + 1];
        // Names longer than kNameLength are cut, so the match runs on the cut name.
        if (!GetEndpointName(index, name, kNameLength + 1)) continue;
        // The first active render endpoint whose name contains the text and which has a form
        // factor wins. Later matches are not looked at.
        if (std::u16string_view(name).find(text) == std::u16string_view::npos) continue;
        IMMDevice* device = nullptr;
        if (FAILED(m_pCollection->Item(index, &device)) || !device) continue;
        if (!HasFormFactor(device)) {
            device->Release();
            continue;
        }
        IDeviceTopology* topology = nullptr;
        // A match whose topology cannot be reached ends the search with FALSE instead of moving on
        // to the next match.
        if (FAILED(GetConnectedTopology(device, &topology))) {
            device->Release();
            return FALSE;
        }
        // The reference from Item passes to m_pEndpoint, and ReleaseAll or the next search
        // releases it.
        m_pEndpoint = device;
        m_pTopology = topology;
        return TRUE;
    }
    return FALSE;
}

BOOL CAudioEndpoints::GetPhysicalSpeakers(DWORD* mask) {
    if (!m_pEndpoint || !mask) return FALSE;
    PROPVARIANT value;
    const bool read = ReadProperty(m_pEndpoint, PKEY_AudioEndpoint_PhysicalSpeakers, &value) && value.vt == VT_UI4;
    // When the property cannot be read, *mask is left as the caller set it.
    if (read) *mask = value.ulVal;
    PropVariantClear(&value);
    return read;
}

BOOL CAudioEndpoints::GetEndpointGuid(GUID* guid) {
    if (!m_pEndpoint || !guid) return FALSE;
    PROPVARIANT value;
    bool read = ReadProperty(m_pEndpoint, PKEY_AudioEndpoint_GUID, &value) && value.vt == VT_LPWSTR && value.pwszVal;
    // The property holds the GUID as text, so the result depends on CLSIDFromString parsing it.
    if (read) read = SUCCEEDED(CLSIDFromString(value.pwszVal, guid));
    PropVariantClear(&value);
    return read;
}
