// DirectSound's private device property set as a program reaches it: "dsound.dll" loaded by name,
// the class object of the private class, and the wide device enumeration.
#include <string>
#include <vector>

#include "dsound_fixture.h"
#include "dsprivate.h"
#include "ks_client.h"
#include "libloaderapi.h"
#include "pf/dsound_devices.h"
#include "pf/dsound_switches.h"
#include "winbase.h"

namespace dstest {
namespace {

// One enumerated device, copied out of the description record the callback is handed.
struct Device {
    DIRECTSOUNDDEVICE_TYPE type;
    DIRECTSOUNDDEVICE_DATAFLOW flow;
    GUID id;
    std::u16string description, module, path;
    ULONG wave;
};

struct Sink {
    std::vector<Device> devices;
    // A high default so the callback never cuts the list short unless a test lowers it.
    std::size_t stopAfter = 1000;
};

BOOL OnDevice(PDSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA d, LPVOID context) {
    auto* sink = static_cast<Sink*>(context);
    sink->devices.push_back({d->Type, d->DataFlow, d->DeviceId, d->Description, d->Module, d->Interface, d->WaveDeviceId});
    // Answers FALSE once the count reaches stopAfter, which ends the enumeration. For example,
    // stopAfter 1 stops after the first device.
    return sink->devices.size() < sink->stopAfter;
}

// Upper-cases ASCII letters only, so the interface path can be matched regardless of the case it
// is returned in.
std::u16string Upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return s;
}

class PrivateSetTest : public DirectSoundTest {
protected:
    // The edition value is passed on to the base fixture. The parameterised subclass supplies its
    // own value.
    explicit PrivateSetTest(USHORT edition = 0x5A21) : DirectSoundTest(edition) {}
    void SetUp() override {
        DirectSoundTest::SetUp();
        // The module is loaded by name and reached only through DllGetClassObject, the route a
        // program takes. The factory is released once the property set exists.
        module = LoadLibraryW(u"dsound.dll");
        ASSERT_NE(module, nullptr);
        auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
        ASSERT_NE(get, nullptr);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(get(CLSID_DirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);
        factory->Release();
    }
    void TearDown() override {
        // The set is released before FreeLibrary, so the module is not freed while its object is
        // still alive.
        if (set) set->Release();
        if (module) FreeLibrary(module);
        DirectSoundTest::TearDown();
    }
    HRESULT Enumerate(Sink* sink) {
        // The request carries the callback and the sink as its context. The enumeration runs
        // inside this Get, with no instance data.
        DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W_DATA request{&OnDevice, sink};
        ULONG returned = 0;
        return set->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W, nullptr, 0, &request,
                        sizeof request, &returned);
    }

    HMODULE module = nullptr;
    IKsPropertySet* set = nullptr;
};

class PrivateSetEditionTest : public PrivateSetTest, public testing::WithParamInterface<USHORT> {
protected:
    PrivateSetEditionTest() : PrivateSetTest(GetParam()) {}
};

TEST_P(PrivateSetEditionTest, TheCardsRenderDeviceIsListedWithAnInterfacePathNamingItsSubsystem) {
    Sink sink;
    ASSERT_EQ(Enumerate(&sink), S_OK);
    ASSERT_EQ(sink.devices.size(), 2u);
    const Device& render = sink.devices[0];
    EXPECT_EQ(render.type, DIRECTSOUNDDEVICE_TYPE_WDM);
    EXPECT_EQ(render.flow, DIRECTSOUNDDEVICE_DATAFLOW_RENDER);
    EXPECT_TRUE(render.id == pf::DirectSoundDeviceGuid(0));
    EXPECT_EQ(render.description, u"Kestrune Wave");
    EXPECT_EQ(render.module, u"QV1724ht.sys");
    // The expected subsystem part of the interface path follows the edition the fixture was built
    // with.
    const std::u16string subsys = GetParam() == 0x5A23 ? u"SUBSYS_5A231D6E" : u"SUBSYS_5A211D6E";
    EXPECT_NE(Upper(render.path).find(u"PCI#VEN_1412&DEV_1724&" + subsys), std::u16string::npos);
    EXPECT_EQ(sink.devices[1].flow, DIRECTSOUNDDEVICE_DATAFLOW_CAPTURE);
    // The second entry is the card's capture device, identified by the GUID with the capture flag
    // set.
    EXPECT_TRUE(sink.devices[1].id == pf::DirectSoundDeviceGuid(0, true));
    // The path opens the card's filter, as the mixer's speaker-setup channel opens it.
    const HANDLE device = CreateFileW(render.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    CloseHandle(device);
}

// Runs the listing test once for each of the two edition values.
INSTANTIATE_TEST_SUITE_P(Editions, PrivateSetEditionTest, testing::Values(USHORT(0x5A21), USHORT(0x5A23)));

TEST_F(PrivateSetTest, ExtraDevicesFollowTheCardsAndTheCallbackEndsTheList) {
    pf::dsound::ExtraDevice vxd;
    vxd.description = u"Old Card";
    vxd.module = u"old.vxd";
    // The added legacy device must follow the card's two devices, as the third entry with the VXD
    // type.
    pf::dsound::AddExtraDevice(vxd);
    Sink all;
    ASSERT_EQ(Enumerate(&all), S_OK);
    ASSERT_EQ(all.devices.size(), 3u);
    EXPECT_EQ(all.devices[2].type, DIRECTSOUNDDEVICE_TYPE_VXD);
    EXPECT_EQ(all.devices[2].description, u"Old Card");
    Sink first;
    first.stopAfter = 1;
    // With stopAfter 1 the callback answers FALSE on the first device. The Get still succeeds,
    // with one device collected.
    ASSERT_EQ(Enumerate(&first), S_OK);
    EXPECT_EQ(first.devices.size(), 1u);
}

TEST_F(PrivateSetTest, WhatTheSetDoesNotAnswerIsRefused) {
    ULONG support = 7;
    // Enumeration is read-only: QuerySupport reports only KSPROPERTY_SUPPORT_GET. Id 99 in the
    // set, or an unknown set, gets the matching unsupported code.
    EXPECT_EQ(set->QuerySupport(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W, &support), S_OK);
    EXPECT_EQ(support, ULONG(KSPROPERTY_SUPPORT_GET));
    EXPECT_EQ(set->QuerySupport(DSPROPSETID_DirectSoundDevice, 99, &support), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(set->QuerySupport(IID_IUnknown, 8, &support), E_PROP_SET_UNSUPPORTED);
    DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W_DATA request{&OnDevice, nullptr};
    // A data buffer one byte short of the request record is refused with E_INVALIDARG. A Set of
    // the same property is unsupported.
    EXPECT_EQ(set->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W, nullptr, 0, &request,
                       sizeof request - 1, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(set->Set(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W, nullptr, 0, &request, sizeof request),
              E_PROP_ID_UNSUPPORTED);
    // The description of one device by its GUID.
    DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA description{};
    description.DeviceId = pf::DirectSoundDeviceGuid(0);
    ASSERT_EQ(set->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W, nullptr, 0, &description,
                       sizeof description, nullptr),
              S_OK);
    EXPECT_EQ(std::u16string(description.Description), u"Kestrune Wave");
    // Other classes are not the module's.
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    void* factory = reinterpret_cast<void*>(1);
    // Asking the module for a class other than the private one fails and writes null over the
    // pre-set pointer.
    EXPECT_EQ(get(IID_IUnknown, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
}

}  // namespace
}  // namespace dstest
