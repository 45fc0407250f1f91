// Core Audio as programs use it on Vista: the cards' render endpoints with their properties and the
// topology that leads to each card's kernel-streaming filter; nothing of it on XP; failure switches
// on each step, and bad calls answered with Windows' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicetopology.h"
#include "functiondiscoverykeys_devpkey.h"
#include "pf/core_audio.h"
#include "pf/dsound_devices.h"
#include "pf/machine.h"
#include "testsupport/program_runs.h"
#include "testsupport/test_program.h"
#include "windows.h"

namespace {

using pf::WindowsVersion;
using pf::core_audio::Step;

pf::MachineOptions Cards(WindowsVersion windows, std::vector<USHORT> editions) {
    pf::MachineOptions options;
    options.windows = windows;
    for (USHORT edition : editions) {
        options.cards.emplace_back();
        options.cards.back().edition = edition;
    }
    return options;
}

template <typename T>
struct Ref {
    T* p = nullptr;
    ~Ref() { reset(); }
    void reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T** out() {
        reset();
        return &p;
    }
    void** vout() { return reinterpret_cast<void**>(out()); }
    T* operator->() const { return p; }
};

class CoreAudioTest : public testing::Test {
protected:
    // The default machine is Vista with two cards, editions 0x5A23 then 0x5A21. The tests expect
    // the endpoints in that same order, so endpoint 0 is the first card.
    explicit CoreAudioTest(pf::MachineOptions options = Cards(WindowsVersion::Vista, {0x5A23, 0x5A21})) : machine(options) {}
    // Switches are cleared before each test so that none left set by an earlier test makes a step
    // fail here. The card driver is loaded only when the machine has cards. COM is entered in the
    // multithreaded apartment; TearDown leaves it again.
    void SetUp() override {
        pf::core_audio::ClearFailures();
        if (machine.CardCount()) {
            ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        }
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    }
    // Clearing the switches again means a test that stops at a failed ASSERT still leaves no step
    // set to fail.
    void TearDown() override {
        pf::core_audio::ClearFailures();
        CoUninitialize();
    }
    // The out-pointer comes from Ref::vout, which releases whatever the Ref held before it is
    // filled.
    HRESULT Enumerator(Ref<IMMDeviceEnumerator>* e) {
        return CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, e->vout());
    }
    // Reads a string property and copies it before PropVariantClear frees the string's task
    // memory. The first test's block count depends on that free. On a wrong type the EXPECTs
    // record the failure and an empty string comes back, so the caller's comparison fails instead
    // of reading a bad pointer.
    static std::u16string Text(IPropertyStore* store, const PROPERTYKEY& key) {
        PROPVARIANT v;
        PropVariantInit(&v);
        EXPECT_EQ(store->GetValue(key, &v), S_OK);
        EXPECT_EQ(v.vt, VARTYPE(VT_LPWSTR));
        std::u16string text = v.vt == VT_LPWSTR ? v.pwszVal : u"";
        PropVariantClear(&v);
        return text;
    }
    // On a wrong type it returns 0xFFFFFFFF. That value matches no expected form factor or speaker
    // mask, so the caller's check fails too.
    static ULONG Number(IPropertyStore* store, const PROPERTYKEY& key) {
        PROPVARIANT v;
        PropVariantInit(&v);
        EXPECT_EQ(store->GetValue(key, &v), S_OK);
        EXPECT_EQ(v.vt, VARTYPE(VT_UI4));
        return v.vt == VT_UI4 ? v.ulVal : 0xFFFFFFFF;
    }
    // Copies and frees a string that an interface returned in COM task memory; null becomes empty.
    // Each returned string goes through here, so the leak check at the end of the first test
    // balances.
    static std::u16string Take(LPWSTR s) {
        std::u16string text = s ? s : u"";
        CoTaskMemFree(s);
        return text;
    }
    // Only a to z are upper-cased, which is enough for a case-blind search for a subsystem id. For
    // example, "subsys_5a23" becomes "SUBSYS_5A23".
    static std::u16string Upper(std::u16string s) {
        for (auto& c : s)
            if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        return s;
    }

    // Built in the constructor's initializer, before SetUp loads its driver.
    pf::Machine machine;
};

TEST_F(CoreAudioTest, ListsEachCardsRenderEndpointWithItsPropertiesAndATopologyThatLeadsToTheCard) {
    // The count is taken before the block, and every Ref in the block is released when the block
    // ends. The checks after it can then show that no object stays alive and no task-memory block
    // leaked.
    const std::size_t blocksBefore = pf::ComTaskMemoryBlocks();
    {
        Ref<IMMDeviceEnumerator> enumerator;
        ASSERT_EQ(Enumerator(&enumerator), S_OK);
        Ref<IMMDeviceCollection> endpoints;
        ASSERT_EQ(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, endpoints.out()), S_OK);
        UINT count = 0;
        ASSERT_EQ(endpoints->GetCount(&count), S_OK);
        // One render endpoint per card.
        ASSERT_EQ(count, 2u);
        struct Expected {
            const char16_t* name;
            ULONG speakers;
            const char16_t* subsystem;
        } expected[] = {
            {u"Speakers (Kestrune 5.1 Dravo)", 0x3F, u"SUBSYS_5A231D6E"},
            {u"Speakers (Kestrune 7.1 Lumo)", 0x63F, u"SUBSYS_5A211D6E"},
        };
        for (UINT i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "endpoint " << i);
            Ref<IMMDevice> device;
            ASSERT_EQ(endpoints->Item(i, device.out()), S_OK);
            DWORD state = 0;
            EXPECT_EQ(device->GetState(&state), S_OK);
            EXPECT_EQ(state, DWORD(DEVICE_STATE_ACTIVE));
            Ref<IPropertyStore> store;
            ASSERT_EQ(device->OpenPropertyStore(STGM_READ, store.out()), S_OK);
            EXPECT_EQ(Text(store.p, PKEY_Device_FriendlyName), expected[i].name);
            EXPECT_EQ(Number(store.p, PKEY_AudioEndpoint_FormFactor), ULONG(Speakers));
            EXPECT_EQ(Number(store.p, PKEY_AudioEndpoint_PhysicalSpeakers), expected[i].speakers);
            // The GUID is the card's DirectSound render device, as "dsound.dll" names it.
            const std::u16string guidText = Text(store.p, PKEY_AudioEndpoint_GUID);
            // The GUID property is a string, so it is parsed here before it is compared with the
            // DirectSound GUID of card i.
            GUID guid{};
            ASSERT_EQ(CLSIDFromString(guidText.c_str(), &guid), S_OK);
            EXPECT_TRUE(guid == pf::DirectSoundDeviceGuid(i));
            // A key the store does not hold reads as empty.
            PROPVARIANT none;
            PropVariantInit(&none);
            // Property id 99 in the endpoint key set is not held. The call still succeeds with
            // VT_EMPTY, and `none` is then the value used for the write attempt.
            EXPECT_EQ(store->GetValue(PROPERTYKEY{kAudioEndpointKeys, 99}, &none), S_OK);
            EXPECT_EQ(none.vt, VARTYPE(VT_EMPTY));
            // The store was opened with STGM_READ, so any write is refused, whatever the value.
            EXPECT_EQ(store->SetValue(PKEY_AudioEndpoint_FormFactor, none), STG_E_ACCESSDENIED);

            // Endpoint topology → connector 0 → the connector it is connected to → its part's topology:
            // the card's wave filter, which opens.
            Ref<IDeviceTopology> topology, adapter;
            Ref<IConnector> plug, other, back;
            Ref<IPart> part;
            // The path goes from the endpoint's topology through its single connector to the
            // card's connector. That connector is also an IPart, whose topology object is the
            // card's filter.
            ASSERT_EQ(device->Activate(IID_IDeviceTopology, CLSCTX_ALL, nullptr, topology.vout()), S_OK);
            UINT connectors = 0;
            EXPECT_EQ(topology->GetConnectorCount(&connectors), S_OK);
            EXPECT_EQ(connectors, 1u);
            ASSERT_EQ(topology->GetConnector(0, plug.out()), S_OK);
            BOOL connected = FALSE;
            EXPECT_EQ(plug->IsConnected(&connected), S_OK);
            EXPECT_TRUE(connected);
            ASSERT_EQ(plug->GetConnectedTo(other.out()), S_OK);
            ASSERT_EQ(other->QueryInterface(IID_IPart, part.vout()), S_OK);
            ASSERT_EQ(part->GetTopologyObject(adapter.out()), S_OK);
            LPWSTR raw = nullptr;
            ASSERT_EQ(adapter->GetDeviceId(&raw), S_OK);
            const std::u16string filterPath = Take(raw);
            // The search is case-blind because the path is upper-cased first. The path is printed
            // if a check fails.
            EXPECT_NE(Upper(filterPath).find(expected[i].subsystem), std::u16string::npos) << pf::ToU8(filterPath);
            EXPECT_TRUE(filterPath.ends_with(u"\\Wave")) << pf::ToU8(filterPath);
            // Opening the path as a file shows that the device id is a real, openable
            // kernel-streaming filter, not just a matching name.
            HANDLE filter = CreateFileW(filterPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(filter, INVALID_HANDLE_VALUE);
            CloseHandle(filter);
            // ... and back from the card's connector to this endpoint.
            ASSERT_EQ(other->GetConnectedTo(back.out()), S_OK);
            // `raw` is used again. Take freed the previous string, so nothing leaks.
            ASSERT_EQ(device->GetId(&raw), S_OK);
            const std::u16string id = Take(raw);
            ASSERT_EQ(other->GetDeviceIdConnectedTo(&raw), S_OK);
            EXPECT_EQ(Take(raw), id);
            Ref<IMMDevice> again;
            // The id that the card's connector reports must resolve back to a device through the
            // enumerator.
            ASSERT_EQ(enumerator->GetDevice(id.c_str(), again.out()), S_OK);
        }
        // The cards have no capture endpoints; the default render endpoint is the first card's.
        ASSERT_EQ(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATEMASK_ALL, endpoints.out()), S_OK);
        EXPECT_EQ(endpoints->GetCount(&count), S_OK);
        EXPECT_EQ(count, 0u);
        Ref<IMMDevice> device;
        EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.out()), E_NOTFOUND);
        // The render default is asked for under a different role than the console role used in the
        // walk test; it is still the first card's endpoint.
        ASSERT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device.out()), S_OK);
        Ref<IPropertyStore> store;
        ASSERT_EQ(device->OpenPropertyStore(STGM_READ, store.out()), S_OK);
        EXPECT_EQ(Text(store.p, PKEY_Device_FriendlyName), u"Speakers (Kestrune 5.1 Dravo)");
    }
    EXPECT_EQ(pf::core_audio::LiveObjects(), 0u);
    EXPECT_EQ(pf::ComTaskMemoryBlocks(), blocksBefore);
}

TEST_F(CoreAudioTest, EachStepsFailureSwitchFailsThatStepAlone) {
    Ref<IMMDeviceEnumerator> enumerator;
    ASSERT_EQ(Enumerator(&enumerator), S_OK);
    constexpr HRESULT kFail = E_FAIL;
    // Walks from the enumerator to the card's topology; the first failing call's step.
    auto walk = [&]() -> Step {
        Ref<IMMDeviceCollection> endpoints;
        if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, endpoints.out()))) return Step::EnumAudioEndpoints;
        Ref<IMMDevice> device, fallback;
        if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, fallback.out()))) return Step::GetDefaultAudioEndpoint;
        if (FAILED(endpoints->Item(0, device.out()))) return Step::CollectionItem;
        Ref<IPropertyStore> store;
        if (FAILED(device->OpenPropertyStore(STGM_READ, store.out()))) return Step::OpenPropertyStore;
        PROPVARIANT v;
        PropVariantInit(&v);
        if (FAILED(store->GetValue(PKEY_Device_FriendlyName, &v))) return Step::GetValue;
        PropVariantClear(&v);
        Ref<IDeviceTopology> topology, adapter;
        Ref<IConnector> plug, other;
        Ref<IPart> part;
        if (FAILED(device->Activate(IID_IDeviceTopology, CLSCTX_ALL, nullptr, topology.vout()))) return Step::Activate;
        if (FAILED(topology->GetConnector(0, plug.out()))) return Step::GetConnector;
        if (FAILED(plug->GetConnectedTo(other.out()))) return Step::GetConnectedTo;
        if (FAILED(other->QueryInterface(IID_IPart, part.vout()))) return Step::QueryPart;
        if (FAILED(part->GetTopologyObject(adapter.out()))) return Step::GetTopologyObject;
        return Step(-1);
    };
    // Before any switch is set, the whole walk succeeds.
    EXPECT_EQ(walk(), Step(-1));
    // One switch at a time is set and the walk must stop at exactly that step. Every earlier step
    // still succeeds, which shows a switch affects only its own step. Setting S_OK turns the
    // switch off again.
    for (Step step : {Step::EnumAudioEndpoints, Step::GetDefaultAudioEndpoint, Step::CollectionItem, Step::OpenPropertyStore,
                      Step::GetValue, Step::Activate, Step::GetConnector, Step::GetConnectedTo, Step::QueryPart,
                      Step::GetTopologyObject}) {
        pf::core_audio::SetFailure(step, kFail);
        EXPECT_EQ(walk(), step);
        pf::core_audio::SetFailure(step, S_OK);
    }
    EXPECT_EQ(walk(), Step(-1));
}

TEST_F(CoreAudioTest, BadCallsGetWindowsErrors) {
    Ref<IMMDeviceEnumerator> enumerator;
    ASSERT_EQ(Enumerator(&enumerator), S_OK);
    Ref<IMMDeviceCollection> endpoints;
    // 5 lies outside eRender, eCapture and eAll.
    EXPECT_EQ(enumerator->EnumAudioEndpoints(EDataFlow(5), DEVICE_STATE_ACTIVE, endpoints.out()), E_INVALIDARG);
    // 0x10 is a bit outside DEVICE_STATEMASK_ALL (0xF).
    EXPECT_EQ(enumerator->EnumAudioEndpoints(eRender, 0x10, endpoints.out()), E_INVALIDARG);
    EXPECT_EQ(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, nullptr), E_POINTER);
    // eAll takes both flows, but there are no capture endpoints, so the collection holds the two
    // render endpoints. Index 2 is one past the end.
    ASSERT_EQ(enumerator->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE, endpoints.out()), S_OK);
    Ref<IMMDevice> device;
    EXPECT_EQ(endpoints->Item(2, device.out()), E_INVALIDARG);
    // A failed Item leaves the out-pointer null.
    EXPECT_EQ(device.p, nullptr);
    EXPECT_EQ(enumerator->GetDevice(u"{0.0.0.00000000}.{00000000-0000-0000-0000-000000000000}", device.out()), E_NOTFOUND);
    // eAll is accepted when listing endpoints but not when asking for a default.
    EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eAll, eConsole, device.out()), E_INVALIDARG);
    ASSERT_EQ(endpoints->Item(1, device.out()), S_OK);
    Ref<IPropertyStore> store;
    // 7 is not an accepted mode.
    EXPECT_EQ(device->OpenPropertyStore(7, store.out()), E_INVALIDARG);
    EXPECT_EQ(device->OpenPropertyStore(STGM_READ, nullptr), E_POINTER);
    ASSERT_EQ(device->OpenPropertyStore(STGM_READ, store.out()), S_OK);
    PROPERTYKEY key{};
    DWORD count = 0;
    EXPECT_EQ(store->GetCount(&count), S_OK);
    EXPECT_EQ(count, 4u);
    // With four keys, valid indexes run from 0 to 3, so index 4 is one past the end.
    EXPECT_EQ(store->GetAt(count, &key), E_INVALIDARG);
    EXPECT_EQ(store->GetValue(PKEY_Device_FriendlyName, nullptr), E_POINTER);
    Ref<IUnknown> unknown;
    // An endpoint can't be activated as its own property store.
    EXPECT_EQ(device->Activate(IID_IPropertyStore, CLSCTX_ALL, nullptr, unknown.vout()), E_NOINTERFACE);
    Ref<IDeviceTopology> topology;
    ASSERT_EQ(device->Activate(IID_IDeviceTopology, CLSCTX_ALL, nullptr, topology.vout()), S_OK);
    Ref<IConnector> plug;
    // The endpoint topology has one connector, so index 1 is out of range.
    EXPECT_EQ(topology->GetConnector(1, plug.out()), E_INVALIDARG);
    // The card's other connectors are not connected.
    ASSERT_EQ(topology->GetConnector(0, plug.out()), S_OK);
    Ref<IConnector> other, none;
    Ref<IPart> part;
    Ref<IDeviceTopology> adapter;
    ASSERT_EQ(plug->GetConnectedTo(other.out()), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IPart, part.vout()), S_OK);
    ASSERT_EQ(part->GetTopologyObject(adapter.out()), S_OK);
    // renderPin is the local id of the card's connector that leads to the endpoint. Every other
    // connector of the filter is expected to be unconnected: GetConnectedTo returns E_NOTFOUND and
    // leaves a null out-pointer.
    UINT pins = 0, renderPin = 0;
    ASSERT_EQ(adapter->GetConnectorCount(&pins), S_OK);
    ASSERT_EQ(part->GetLocalId(&renderPin), S_OK);
    for (UINT pin = 0; pin < pins; ++pin) {
        if (pin == renderPin) continue;
        // `plug` is used again; out() releases the connector it held before.
        ASSERT_EQ(adapter->GetConnector(pin, plug.out()), S_OK);
        EXPECT_EQ(plug->GetConnectedTo(none.out()), E_NOTFOUND) << pin;
        EXPECT_EQ(none.p, nullptr);
    }
    // `pins` itself is one past the last connector.
    EXPECT_EQ(adapter->GetConnector(pins, plug.out()), E_INVALIDARG);
}

// On XP (and XP x64) nothing of Core Audio exists; on 64-bit Vista the class is there for the
// 32-bit programs' view as for the native one.
TEST(CoreAudioSystems, TheEnumeratorExistsOnVistaOnly) {
    // Each system gets its own machine, card driver and COM apartment, here single-threaded. The
    // expected result tells whether the enumerator class is registered there.
    for (auto [windows, result] : {std::pair{WindowsVersion::Xp, REGDB_E_CLASSNOTREG}, std::pair{WindowsVersion::Xp64, REGDB_E_CLASSNOTREG},
                                   std::pair{WindowsVersion::Vista, S_OK}, std::pair{WindowsVersion::Vista64, S_OK}}) {
        pf::Machine machine(Cards(windows, {0x5A21}));
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        IMMDeviceEnumerator* e = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&e)),
                  result)
            << int(windows);
        // Only when the class exists does the default render endpoint have to exist. Both objects
        // are released before CoUninitialize.
        if (e) {
            IMMDevice* device = nullptr;
            EXPECT_EQ(e->GetDefaultAudioEndpoint(eRender, eConsole, &device), S_OK);
            if (device) device->Release();
            e->Release();
        }
        CoUninitialize();
    }
}

}  // namespace

namespace {

// A program on Vista runs unelevated: it reads an endpoint's properties and may not open them for
// writing (the machine's own process is not a program and may).
TEST(CoreAudioPrograms, AProgramOnVistaReadsTheEndpointAndMayNotWriteIt) {
    // The test program is installed at this path. It runs with the argument "coreaudio A" and
    // files its results under the key "A", which the ReportNumber and ReportText calls read back.
    constexpr char16_t kProgram[] = u"C:\\Program Files\\Pf Test\\CoreAudio.exe";
    // Both user kinds must give the same results, so even an administrator's program is treated as
    // unelevated and is denied read-write access.
    for (pf::UserRights user : {pf::UserRights::Administrator, pf::UserRights::Standard}) {
        pf::MachineOptions options = Cards(WindowsVersion::Vista, {0x5A21});
        options.user = user;
        pf::Machine machine(options);
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.InstallModuleFile(testsupport::kCoreAudioTestProgramModule, kProgram));
        EXPECT_EQ(testsupport::FinishProgram(testsupport::StartProgram(kProgram, u"coreaudio A")), 0u);
        EXPECT_EQ(testsupport::ReportNumber(u"A", u"Create"), DWORD(S_OK));
        EXPECT_EQ(testsupport::ReportNumber(u"A", u"Default"), DWORD(S_OK));
        EXPECT_EQ(testsupport::ReportNumber(u"A", u"Read"), DWORD(S_OK));
        EXPECT_EQ(testsupport::ReportNumber(u"A", u"ReadWrite"), DWORD(E_ACCESSDENIED));
        // Only edition 0x5A21 is installed, so the default endpoint is that card's.
        EXPECT_EQ(testsupport::ReportText(u"A", u"Name"), u"Speakers (Kestrune 7.1 Lumo)");
    }
}

}  // namespace
