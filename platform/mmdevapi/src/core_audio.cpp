// Core Audio over the machine's cards: the endpoints are found afresh on each enumeration from the
// audio interfaces SetupAPI lists and the topology filters' pins (pf/core_audio.h).
#include "pf/core_audio.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devicetopology.h"
#include "functiondiscoverykeys_devpkey.h"
#include "ks_client.h"
#include "ksmedia.h"
#include "pf/dsound_devices.h"
#include "pf/os_identity.h"
#include "setupapi.h"

namespace pf::core_audio {
namespace {

// Guards g_failures only; the two counters below are atomics and are read and changed without it.
std::mutex g_lock;
// A step with no entry does its work; a stored result is always a failure code, because SetFailure
// removes the entry for any success code.
std::map<Step, HRESULT> g_failures;
// Incremented by every Object and Plug on construction and decremented on destruction; LiveObjects
// reports it, and CanUnloadNow needs it at zero.
std::atomic<std::size_t> g_live{0};
// LockServer(TRUE) calls less LockServer(FALSE) calls; CanUnloadNow also needs this at zero.
std::atomic<LONG> g_serverLocks{0};

// Steps that can be made to fail call this and return its result when FAILED; it is S_OK when no
// switch is set for the step.
HRESULT Failure(Step step) {
    std::lock_guard lock(g_lock);
    auto it = g_failures.find(step);
    return it == g_failures.end() ? S_OK : it->second;
}

// Widens byte by byte, so only ASCII input keeps its meaning; it is used for GUID text and decimal
// numbers.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Uppercase hex in braces: 38 characters, which with the terminator fit in the 40-byte buffer.
std::u16string GuidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return Ascii(text);
}

// Only a to z are changed, so paths and ids compare case-insensitively for ASCII, e.g. "\Topology"
// matches "\TOPOLOGY".
std::u16string Upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return s;
}

// The copy includes the terminator and is CoTaskMemAlloc memory that the receiver frees with
// CoTaskMemFree; the result is null when the allocation fails.
LPWSTR TaskString(const std::u16string& s) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
    if (out) std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
    return out;
}

// Every string getter goes through this: E_POINTER for a null out pointer, and E_OUTOFMEMORY with
// *out null when the copy cannot be made.
HRESULT HandOutString(const std::u16string& s, LPWSTR* out) {
    if (!out) return E_POINTER;
    *out = TaskString(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// One card's render endpoint.
struct Endpoint {
    // "{0.0.0.00000000}." followed by the lowercase GUID text; GetDevice matches it
    // case-insensitively.
    std::u16string id;
    std::u16string name;
    ULONG formFactor = Speakers;
    // Channel mask from SpeakersOfRenderPin; 0 makes the store leave
    // PKEY_AudioEndpoint_PhysicalSpeakers out.
    ULONG speakers = 0;
    // Both the id and the store's GUID value are built from this.
    GUID guid{};
    std::u16string cardPath;  // "\\?\<instance>#{category}" of the card's filters
    std::u16string wavePath;  // the wave filter's interface path
    std::size_t slot = 0;     // the card's PCI slot
};

// Pin index meaning "no render pin"; AdapterTopology::kNone has the same value, so the two compare
// directly.
constexpr ULONG kNoPin = 0xFFFFFFFF;

// The wave filter's render pin: the sink that streams enter.
ULONG WaveRenderPin(CKsFilter& wave) {
    ULONG pins = 0;
    // Any failed query gives kNoPin rather than an error, and callers treat that as the card
    // saying nothing.
    if (wave.GetPinCount(&pins) != ERROR_SUCCESS) return kNoPin;
    // The first pin that takes data in and accepts a connection (sink or both) wins; later
    // matching pins are never chosen.
    for (ULONG p = 0; p < pins; ++p) {
        KSPIN_DATAFLOW flow{};
        KSPIN_COMMUNICATION communication{};
        if (wave.GetPinDataFlow(p, &flow) == ERROR_SUCCESS && flow == KSPIN_DATAFLOW_IN &&
            wave.GetPinCommunication(p, &communication) == ERROR_SUCCESS &&
            (communication == KSPIN_COMMUNICATION_SINK || communication == KSPIN_COMMUNICATION_BOTH))
            return p;
    }
    return kNoPin;
}

// The physical speakers of the card: the channel mask of the most channels the driver's render pin
// takes (its audio data ranges), 0 when the driver does not say.
ULONG SpeakersOfRenderPin(CKsFilter& wave, ULONG pin) {
    std::vector<std::vector<UCHAR>> ranges;
    // A missing pin or a failed query gives 0, which leaves the physical speakers value out of the
    // store.
    if (pin == kNoPin || wave.GetPinDataRanges(pin, &ranges) != ERROR_SUCCESS) return 0;
    ULONG channels = 0;
    for (const auto& bytes : ranges) {
        KSDATARANGE_AUDIO range;
        // A range shorter than KSDATARANGE_AUDIO cannot hold the channel field, so it is skipped;
        // memcpy copies the struct out of the byte buffer.
        if (bytes.size() < sizeof range) continue;
        std::memcpy(&range, bytes.data(), sizeof range);
        // Only audio ranges count, and the largest MaximumChannels among them wins, e.g. ranges of
        // 2 and 6 channels give 6.
        if (range.DataRange.MajorFormat == KSDATAFORMAT_TYPE_AUDIO) channels = std::max(channels, range.MaximumChannels);
    }
    // A count with no case here, such as 3 or 5, gives 0, the same as the driver not saying.
    switch (channels) {
    case 1: return 0x4;      // centre
    case 2: return 0x3;      // stereo
    case 4: return 0x33;     // quad
    case 6: return 0x3F;     // 5.1
    case 8: return 0x63F;    // 7.1, the back pair as side speakers
    default: return 0;
    }
}

// The present audio interfaces, grouped by card: each card with a topology filter whose speaker pin
// makes the render endpoint, and a wave filter that plays it.
std::vector<Endpoint> FindEndpoints() {
    std::vector<std::u16string> paths;
    // Only present interfaces are listed, so a card that is not present never becomes an endpoint.
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    // No device list means no endpoints rather than an error, and the enumerator then hands out an
    // empty collection.
    if (set == INVALID_HANDLE_VALUE) return {};
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_AUDIO, i, &data)) break;
        DWORD required = 0;
        // Sizing call: with no buffer it only fills `required`, the bytes the detail struct and
        // its path need.
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
        // A size too small for the fixed header means the sizing call failed, so that interface is
        // skipped.
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // Allocated in 8-byte words so the detail struct is aligned; the count rounds up, e.g. 90
        // bytes need 12 words.
        std::vector<ULONGLONG> block((required + 7) / 8);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
        // cbSize must be the fixed struct's size, not the buffer's size.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);

    std::vector<Endpoint> endpoints;
    for (const std::u16string& path : paths) {
        const std::u16string tail = u"\\TOPOLOGY";
        // Only topology filters start an endpoint, e.g. "...#{cat}\Topology" gives the cardPath
        // "...#{cat}"; the path must be longer than the tail.
        if (path.size() <= tail.size() || Upper(path.substr(path.size() - tail.size())) != tail) continue;
        Endpoint e;
        e.cardPath = path.substr(0, path.size() - tail.size());
        // The wave filter is found among the same listed paths by a case-insensitive match; if
        // several match, the last one listed is kept.
        for (const std::u16string& other : paths)
            if (Upper(other) == Upper(e.cardPath + u"\\Wave")) e.wavePath = other;
        if (e.wavePath.empty()) continue;
        CKsFilter topology;
        ULONG pins = 0;
        bool speakerPin = false;
        if (topology.Open(e.cardPath, u"Topology") != ERROR_SUCCESS || topology.GetPinCount(&pins) != ERROR_SUCCESS) continue;
        // The loop stops at the first pin whose category is KSNODETYPE_SPEAKER; a pin whose
        // category cannot be read does not count.
        for (ULONG p = 0; p < pins && !speakerPin; ++p) {
            GUID category{};
            speakerPin = topology.GetPinCategory(p, &category) == ERROR_SUCCESS && category == KSNODETYPE_SPEAKER;
        }
        if (!speakerPin) continue;
        CKsFilter wave;
        // The wave filter must open for the endpoint to exist, but a failed pin or range query
        // only leaves speakers at 0.
        if (wave.Open(e.cardPath, u"Wave") != ERROR_SUCCESS) continue;
        e.speakers = SpeakersOfRenderPin(wave, WaveRenderPin(wave));
        // The instance path names the edition ("SUBSYS_5A211D6E") and the slot ("#0001#{").
        const std::u16string upper = Upper(e.cardPath);
        const std::size_t subsys = upper.find(u"SUBSYS_");
        // 7 is the length of "SUBSYS_", so this compares the four characters after it;
        // "SUBSYS_5A211D6E" gives "5A21" and so the Lumo name.
        const bool dravo = subsys != std::u16string::npos && upper.compare(subsys + 7, 4, u"5A23") == 0;
        // The slot digits sit between the last '#' before "#{" and that "#{"; if either mark is
        // missing, the slot stays 0.
        const std::size_t brace = upper.rfind(u"#{");
        const std::size_t hash = brace == std::u16string::npos ? brace : upper.rfind(u'#', brace - 1);
        std::size_t slot = 0;
        if (hash != std::u16string::npos)
            for (std::size_t c = hash + 1; c < brace && upper[c] >= u'0' && upper[c] <= u'9'; ++c) slot = slot * 10 + (upper[c] - u'0');
        // The number is lowered by one, so 1 becomes slot 0, and 0 stays 0.
        if (slot > 0) --slot;
        e.name = std::u16string(u"Speakers (") + (dravo ? u"Kestrune 5.1 Dravo" : u"Kestrune 7.1 Lumo") + u")";
        e.slot = slot;
        e.guid = pf::DirectSoundDeviceGuid(slot);
        std::u16string guid = GuidText(e.guid);
        // The id uses lowercase hex, while the store's GUID value keeps GuidText's uppercase.
        for (auto& c : guid)
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        e.id = u"{0.0.0.00000000}." + guid;
        endpoints.push_back(std::move(e));
    }
    // In the cards' order, whatever order SetupAPI lists their interfaces in: the first card's
    // endpoint is the default one.
    std::stable_sort(endpoints.begin(), endpoints.end(), [](const Endpoint& a, const Endpoint& b) { return a.slot < b.slot; });
    return endpoints;
}

// The reference counting every object here shares; each counts as live until its last release.
template <typename Base>
class Object : public Base {
public:
    // Each object starts with one reference, owned by its creator, and counts as live from here.
    Object() { ++g_live; }
    virtual ~Object() { --g_live; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The value after the atomic decrement is used, so only one releasing thread can see zero
        // and delete.
        const ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Only IUnknown and the one interface the subclass names through OwnIid are answered, and
        // both give the same pointer.
        if (iid == IID_IUnknown || iid == OwnIid()) {
            *out = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }

protected:
    virtual const GUID& OwnIid() const = 0;

private:
    std::atomic<ULONG> refs_{1};
};

// --- Property store ---

class Store final : public Object<IPropertyStore> {
public:
    // The values are copied from the endpoint, so a change made through SetValue stays in this
    // store and reaches no other store or device.
    Store(const Endpoint& e, bool writable) : writable_(writable) {
        values_.push_back({PKEY_Device_FriendlyName, true, 0, e.name});
        values_.push_back({PKEY_AudioEndpoint_FormFactor, false, e.formFactor, {}});
        // The store holds three values, or four when the card reported a speaker layout.
        if (e.speakers) values_.push_back({PKEY_AudioEndpoint_PhysicalSpeakers, false, e.speakers, {}});
        values_.push_back({PKEY_AudioEndpoint_GUID, true, 0, GuidText(e.guid)});
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (!count) return E_POINTER;
        *count = DWORD(values_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
        if (!key) return E_POINTER;
        // Indexes follow insertion order: friendly name, form factor, physical speakers when
        // present, then GUID.
        if (index >= values_.size()) return E_INVALIDARG;
        *key = values_[index].key;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override {
        if (!pv) return E_POINTER;
        // Initialized first, so the caller still gets VT_EMPTY on an injected failure, a failed
        // allocation or a missing key.
        PropVariantInit(pv);
        if (HRESULT hr = Failure(Step::GetValue); FAILED(hr)) return hr;
        for (const Value& v : values_) {
            if (!(v.key == key)) continue;
            if (v.text) {
                // A fresh task-memory copy, so the caller's PropVariantClear frees it without
                // touching the store.
                pv->pwszVal = TaskString(v.string);
                if (!pv->pwszVal) return E_OUTOFMEMORY;
                pv->vt = VT_LPWSTR;
            } else {
                pv->vt = VT_UI4;
                pv->ulVal = v.number;
            }
            return S_OK;
        }
        return S_OK;  // VT_EMPTY: the store has no such value
    }
    // A writable store takes values of the types it holds for this object's life; nothing is kept
    // beyond it.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
        // A read-only store refuses every write before it looks at the key.
        if (!writable_) return STG_E_ACCESSDENIED;
        for (Value& v : values_) {
            if (!(v.key == key)) continue;
            // The new value must match the stored type; a null VT_LPWSTR, a mismatched type or an
            // unknown key gives E_INVALIDARG, and no key is ever added.
            if (v.text && value.vt == VT_LPWSTR && value.pwszVal) v.string = value.pwszVal;
            else if (!v.text && value.vt == VT_UI4) v.number = value.ulVal;
            else return E_INVALIDARG;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    // A writable store reports success without persisting anything.
    HRESULT STDMETHODCALLTYPE Commit() override { return writable_ ? S_OK : STG_E_ACCESSDENIED; }

private:
    const GUID& OwnIid() const override { return IID_IPropertyStore; }
    struct Value {
        PROPERTYKEY key;
        // Chooses whether number or string holds the value, and so which VARIANT type GetValue
        // returns.
        bool text;
        ULONG number;
        std::u16string string;
    };
    std::vector<Value> values_;
    bool writable_;
};

// --- Topologies and their connectors ---

class EndpointTopology;
class AdapterTopology;

// A connector, which is also a part of its topology.
class Plug final : public IConnector, public IPart {
public:
    // Holds a reference on its topology, so GetTopologyObject can return it for as long as the
    // plug lives.
    Plug(IDeviceTopology* owner, UINT localId, ConnectorType type, DataFlow flow, std::u16string name, std::u16string deviceId)
        : owner_(owner), localId_(localId), type_(type), flow_(flow), name_(std::move(name)), deviceId_(std::move(deviceId)) {
        // Plug counts itself instead of deriving from Object, because it has two interface bases
        // that share one reference count.
        ++g_live;
        owner_->AddRef();
    }
    ~Plug() {
        owner_->Release();
        --g_live;
    }
    // The peer is a factory that runs on each GetConnectedTo and builds a fresh connector on the
    // other side; no connector holds its peer, so the two sides never hold each other.
    void SetPeer(std::function<HRESULT(IConnector**)> peer, std::u16string peerId, std::u16string peerDevice) {
        peer_ = std::move(peer);
        peerId_ = std::move(peerId);
        peerDevice_ = std::move(peerDevice);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Only IPart queries go through the QueryPart switch; IConnector and IUnknown queries
        // never fail that way.
        if (iid == IID_IPart) {
            if (HRESULT hr = Failure(Step::QueryPart); FAILED(hr)) return hr;
            *out = static_cast<IPart*>(this);
        } else if (iid == IID_IUnknown || iid == IID_IConnector) {
            *out = static_cast<IConnector*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }

    // IConnector
    HRESULT STDMETHODCALLTYPE GetType(ConnectorType* type) override {
        if (!type) return E_POINTER;
        *type = type_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataFlow(DataFlow* flow) override {
        if (!flow) return E_POINTER;
        *flow = flow_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectTo(IConnector*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsConnected(BOOL* connected) override {
        if (!connected) return E_POINTER;
        *connected = peer_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectedTo(IConnector** to) override {
        if (!to) return E_POINTER;
        *to = nullptr;
        if (HRESULT hr = Failure(Step::GetConnectedTo); FAILED(hr)) return hr;
        // A plug with no peer, such as any adapter pin other than the render pin, gives
        // E_NOTFOUND; otherwise the factory's own result is returned.
        return peer_ ? peer_(to) : E_NOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE GetConnectorIdConnectedTo(LPWSTR* id) override {
        // A null id pointer gives E_POINTER; otherwise an unconnected plug sets it to null and
        // gives E_NOTFOUND.
        if (!peer_) return id ? (*id = nullptr, E_NOTFOUND) : E_POINTER;
        // The endpoint's connector reports the wave filter's path here; the adapter's render pin
        // reports the endpoint id followed by "/0".
        return HandOutString(peerId_, id);
    }
    HRESULT STDMETHODCALLTYPE GetDeviceIdConnectedTo(LPWSTR* id) override {
        if (!peer_) return id ? (*id = nullptr, E_NOTFOUND) : E_POINTER;
        return HandOutString(peerDevice_, id);
    }

    // IPart
    HRESULT STDMETHODCALLTYPE GetName(LPWSTR* name) override { return HandOutString(name_, name); }
    HRESULT STDMETHODCALLTYPE GetLocalId(UINT* id) override {
        if (!id) return E_POINTER;
        *id = localId_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetGlobalId(LPWSTR* id) override {
        // The device id, a slash, then the local id in decimal, e.g. pin 2 of the wave filter
        // gives "<wave path>/2".
        return HandOutString(deviceId_ + u"/" + Ascii(std::to_string(localId_).c_str()), id);
    }
    HRESULT STDMETHODCALLTYPE GetPartType(PartType* type) override {
        if (!type) return E_POINTER;
        *type = Connector;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSubType(GUID* subType) override {
        if (!subType) return E_POINTER;
        *subType = GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetControlInterfaceCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetControlInterface(UINT, IControlInterface**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE EnumPartsIncoming(IPartsList**) override { return E_NOTFOUND; }
    HRESULT STDMETHODCALLTYPE EnumPartsOutgoing(IPartsList**) override { return E_NOTFOUND; }
    HRESULT STDMETHODCALLTYPE GetTopologyObject(IDeviceTopology** topology) override {
        if (!topology) return E_POINTER;
        *topology = nullptr;
        if (HRESULT hr = Failure(Step::GetTopologyObject); FAILED(hr)) return hr;
        // The caller gets its own new reference to the owning topology.
        owner_->AddRef();
        *topology = owner_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Activate(DWORD, REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE RegisterControlChangeCallback(REFGUID, IControlChangeNotify*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeCallback(IControlChangeNotify*) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> refs_{1};
    IDeviceTopology* owner_;
    UINT localId_;
    ConnectorType type_;
    DataFlow flow_;
    std::u16string name_, deviceId_;
    std::function<HRESULT(IConnector**)> peer_;
    std::u16string peerId_, peerDevice_;
};

// The topology of a device: its connectors, made on each request.
class Topology : public Object<IDeviceTopology> {
public:
    // Keeps a copy of the endpoint, so connectors and their peers can be built from it at any
    // time.
    explicit Topology(Endpoint e) : e_(std::move(e)) {}
    HRESULT STDMETHODCALLTYPE GetSubunitCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSubunit(UINT, ISubunit**) override { return E_INVALIDARG; }
    // A part id is a connector index: each call builds a new connector and asks it for IPart, so
    // the QueryPart switch applies here too.
    HRESULT STDMETHODCALLTYPE GetPartById(UINT id, IPart** part) override {
        if (!part) return E_POINTER;
        *part = nullptr;
        IConnector* c = nullptr;
        // Any GetConnector failure, injected ones included, is reported as E_INVALIDARG.
        if (HRESULT hr = GetConnector(id, &c); FAILED(hr)) return E_INVALIDARG;
        const HRESULT hr = c->QueryInterface(IID_IPart, reinterpret_cast<void**>(part));
        // The IPart pointer holds its own reference, so dropping the connector's reference here
        // leaves the part alive.
        c->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetSignalPath(IPart*, IPart*, BOOL, IPartsList**) override { return E_NOTIMPL; }

protected:
    const GUID& OwnIid() const override { return IID_IDeviceTopology; }
    Endpoint e_;
};

// Declared ahead because the adapter's render pin and the endpoint's connector each build the
// other.
HRESULT NewEndpointConnector(const Endpoint& e, IConnector** out);

// The wave filter's topology: one connector per pin; the render pin that streams enter is the one
// the endpoint connects to.
class AdapterTopology final : public Topology {
public:
    explicit AdapterTopology(Endpoint e) : Topology(std::move(e)) {
        CKsFilter wave;
        // The wave filter is opened again for each adapter topology, and e_ is read because e has
        // been moved into the base; on failure there are no connectors and no render pin.
        if (wave.Open(e_.cardPath, u"Wave") != ERROR_SUCCESS || wave.GetPinCount(&pins_) != ERROR_SUCCESS) return;
        renderPin_ = WaveRenderPin(wave);
    }
    static constexpr UINT kNone = kNoPin;
    UINT RenderPin() const { return renderPin_; }

    HRESULT STDMETHODCALLTYPE GetConnectorCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = pins_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnector(UINT index, IConnector** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Failure(Step::GetConnector); FAILED(hr)) return hr;
        if (index >= pins_) return E_INVALIDARG;
        // Only the render pin is marked as flowing in, e.g. with 3 pins and render pin 1, pins 0
        // and 2 are Out.
        auto* plug = new Plug(this, index, Software_IO, index == renderPin_ ? In : Out, u"Pin " + Ascii(std::to_string(index).c_str()),
                              e_.wavePath);
        if (index == renderPin_) {
            const Endpoint e = e_;
            // The endpoint is captured by value, so the factory does not depend on this topology's
            // members.
            plug->SetPeer([e](IConnector** to) { return NewEndpointConnector(e, to); }, e_.id + u"/0", e_.id);
        }
        *out = plug;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR* id) override { return HandOutString(e_.wavePath, id); }

private:
    ULONG pins_ = 0;
    UINT renderPin_ = kNone;
};

// Returns the render pin's connector of a fresh adapter topology, or E_NOTFOUND when the wave
// filter has no render pin or cannot be opened.
HRESULT NewAdapterConnector(const Endpoint& e, IConnector** out) {
    auto* adapter = new AdapterTopology(e);
    HRESULT hr = adapter->RenderPin() == AdapterTopology::kNone ? E_NOTFOUND : adapter->GetConnector(adapter->RenderPin(), out);
    // The returned connector holds the adapter as its owner and keeps it alive; on failure this
    // release deletes the adapter.
    adapter->Release();
    return hr;
}

// The endpoint's own topology: one connector, to the card's wave filter.
class EndpointTopology final : public Topology {
public:
    explicit EndpointTopology(Endpoint e) : Topology(std::move(e)) {}
    HRESULT STDMETHODCALLTYPE GetConnectorCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnector(UINT index, IConnector** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Failure(Step::GetConnector); FAILED(hr)) return hr;
        if (index != 0) return E_INVALIDARG;
        // The single connector is fixed and flows in, with the endpoint id as its device id, so
        // its global id is "<id>/0".
        auto* plug = new Plug(this, 0, Software_Fixed, In, u"Speakers", e_.id);
        const Endpoint e = e_;
        // Both the connector id and the device id reported for the peer are the wave filter's
        // interface path.
        plug->SetPeer([e](IConnector** to) { return NewAdapterConnector(e, to); }, e_.wavePath, e_.wavePath);
        *out = plug;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR* id) override { return HandOutString(e_.id, id); }
};

// Works like NewAdapterConnector: the returned connector keeps the new endpoint topology alive
// after this release.
HRESULT NewEndpointConnector(const Endpoint& e, IConnector** out) {
    auto* endpoint = new EndpointTopology(e);
    const HRESULT hr = endpoint->GetConnector(0, out);
    endpoint->Release();
    return hr;
}

// --- Devices, collections, the enumerator ---

class Device final : public Object<IMMDevice> {
public:
    explicit Device(Endpoint e) : e_(std::move(e)) {}
    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The switch is checked before the interface id, so an injected failure wins over
        // E_NOINTERFACE.
        if (HRESULT hr = Failure(Step::Activate); FAILED(hr)) return hr;
        if (iid != IID_IDeviceTopology) return E_NOINTERFACE;
        *out = static_cast<IDeviceTopology*>(new EndpointTopology(e_));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Checks run in order: a bad access mode, then an injected failure, then the elevation
        // test for writing.
        if (access != STGM_READ && access != STGM_WRITE && access != STGM_READWRITE) return E_INVALIDARG;
        if (HRESULT hr = Failure(Step::OpenPropertyStore); FAILED(hr)) return hr;
        // Writing an endpoint's properties takes an elevated program.
        if (access != STGM_READ && pf::CallerIsRestricted()) return E_ACCESSDENIED;
        *out = new Store(e_, access != STGM_READ);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override { return HandOutString(e_.id, id); }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        if (!state) return E_POINTER;
        *state = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    const GUID& OwnIid() const override { return IID_IMMDevice; }
    Endpoint e_;
};

class Collection final : public Object<IMMDeviceCollection> {
public:
    // The collection is a snapshot; cards added or removed later do not change it.
    explicit Collection(std::vector<Endpoint> endpoints) : endpoints_(std::move(endpoints)) {}
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = UINT(endpoints_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Failure(Step::CollectionItem); FAILED(hr)) return hr;
        if (index >= endpoints_.size()) return E_INVALIDARG;
        *out = new Device(endpoints_[index]);
        return S_OK;
    }

private:
    const GUID& OwnIid() const override { return IID_IMMDeviceCollection; }
    std::vector<Endpoint> endpoints_;
};

class Enumerator final : public Object<IMMDeviceEnumerator> {
public:
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD mask, IMMDeviceCollection** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The mask must be non-zero and within DEVICE_STATEMASK_ALL; 0 or 0x10 gives E_INVALIDARG.
        if (flow < eRender || flow > eAll || (mask & ~DWORD(DEVICE_STATEMASK_ALL)) || !mask) return E_INVALIDARG;
        if (HRESULT hr = Failure(Step::EnumAudioEndpoints); FAILED(hr)) return hr;
        // The cards have render endpoints only, and each is active.
        std::vector<Endpoint> endpoints;
        // A capture request, or a mask without ACTIVE such as DEVICE_STATE_DISABLED alone, gets an
        // empty collection and S_OK.
        if (flow != eCapture && (mask & DEVICE_STATE_ACTIVE)) endpoints = FindEndpoints();
        *out = new Collection(std::move(endpoints));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // eAll is refused here; the role is only range-checked and never changes which endpoint is
        // chosen.
        if ((flow != eRender && flow != eCapture) || role < eConsole || role > eCommunications) return E_INVALIDARG;
        if (HRESULT hr = Failure(Step::GetDefaultAudioEndpoint); FAILED(hr)) return hr;
        // The default is the lowest-slot endpoint after the sort; capture always gives E_NOTFOUND.
        std::vector<Endpoint> endpoints = flow == eRender ? FindEndpoints() : std::vector<Endpoint>();
        if (endpoints.empty()) return E_NOTFOUND;
        *out = new Device(endpoints.front());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!id) return E_POINTER;
        // Scans the cards again and matches ids case-insensitively, so an id from an earlier
        // enumeration works as long as its card is still found.
        for (Endpoint& e : FindEndpoints())
            if (Upper(e.id) == Upper(id)) {
                *out = new Device(std::move(e));
                return S_OK;
            }
        return E_NOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (!client) return E_POINTER;
        std::lock_guard lock(clientsLock_);
        // The enumerator holds one reference per registration, so registering one client twice
        // adds two entries.
        client->AddRef();
        clients_.push_back(client);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        std::lock_guard lock(clientsLock_);
        // Each call removes only the first matching entry; a client that was never registered, or
        // null, gives E_NOTFOUND.
        for (auto it = clients_.begin(); it != clients_.end(); ++it)
            if (*it == client) {
                clients_.erase(it);
                client->Release();
                return S_OK;
            }
        return E_NOTFOUND;
    }
    ~Enumerator() override {
        // Releases the references still held; no lock is taken because the enumerator is being
        // destroyed.
        for (IMMNotificationClient* client : clients_) client->Release();
    }

private:
    const GUID& OwnIid() const override { return IID_IMMDeviceEnumerator; }
    std::mutex clientsLock_;  // the enumerator may be used from any thread ("Both")
    std::vector<IMMNotificationClient*> clients_;
};

class Factory final : public Object<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* enumerator = new Enumerator;
        // The enumerator is handed out only if it has the requested interface; the Release then
        // either drops the creation reference or deletes the object.
        const HRESULT hr = enumerator->QueryInterface(iid, out);
        enumerator->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        // This only moves the counter that CanUnloadNow reads.
        lock ? ++g_serverLocks : --g_serverLocks;
        return S_OK;
    }

private:
    const GUID& OwnIid() const override { return IID_IClassFactory; }
};

}  // namespace

void SetFailure(Step step, HRESULT result) {
    std::lock_guard lock(g_lock);
    // Any success code, S_FALSE included, turns the switch off.
    if (SUCCEEDED(result)) g_failures.erase(step);
    else g_failures[step] = result;
}

void ClearFailures() {
    std::lock_guard lock(g_lock);
    g_failures.clear();
}

// Factories count too, so an unreleased class factory keeps this above zero.
std::size_t LiveObjects() { return g_live; }

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_MMDeviceEnumerator) return CLASS_E_CLASSNOTAVAILABLE;
    // A new factory is made for each request, and it counts as live until released.
    auto* factory = new Factory;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

// Unloading is allowed only when no object is live and no server lock is held.
HRESULT CanUnloadNow() { return g_live == 0 && g_serverLocks == 0 ? S_OK : S_FALSE; }

}  // namespace pf::core_audio
