// The COM rules of the ASIO driver's server: its class object, aggregation, server locks and the
// unload answer, reached through its exports as COM reaches them.
#include <gtest/gtest.h>

#include "asio_host.h"
#include "asio_test_driver.h"
#include "iasio.h"
#include "pf/machine.h"

namespace {

using namespace asiotest;

const CLSID kAsioClass = {0x42996DF8, 0x0680, 0x4837, {0xAA, 0xC3, 0x47, 0x24, 0xBE, 0xA2, 0xF1, 0x59}};

// An outer object that only counts what its aggregated inner object forwards to it.
struct Outer : IUnknown {
    // Refuses every interface and clears the output pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // refs starts at 1 for the stack object and never frees it, so the test can read the count at
    // any time.
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    LONG refs = 1;
};

// SetUp loads the test driver into the simulated machine and gets the class factory through the
// DLL's exports. TearDown expects DllCanUnloadNow to return S_OK, so each test must release every
// object it creates.
class AsioComServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.LoadDriver(AsioTestDriverEntry, u"QVK7AsioTest"), STATUS_SUCCESS);
        module = LoadLibraryA("QVAsioht");
        ASSERT_NE(module, nullptr);
        getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
        auto entry = reinterpret_cast<BOOL (*)(HINSTANCE, DWORD, LPVOID)>(GetProcAddress(module, "DllEntryPoint"));
        ASSERT_TRUE(getClassObject && canUnloadNow && entry);
        EXPECT_TRUE(entry(module, DLL_PROCESS_ATTACH, nullptr));
        ASSERT_EQ(getClassObject(kAsioClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    }
    void TearDown() override {
        if (factory) factory->Release();
        EXPECT_EQ(canUnloadNow(), S_OK);
        FreeLibrary(module);
    }
    pf::Machine machine{{}};
    HMODULE module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    IClassFactory* factory = nullptr;
};

TEST_F(AsioComServerTest, TheClassObjectAnswersOnlyItsClassAndItsInterfaces) {
    // A non-null start value lets the check below show that a failed QueryInterface clears the
    // output.
    void* out = reinterpret_cast<void*>(1);
    // Differs from kAsioClass only in its last byte, so the server must compare the whole id.
    const CLSID other = {0x42996DF8, 0x0680, 0x4837, {0xAA, 0xC3, 0x47, 0x24, 0xBE, 0xA2, 0xF1, 0x5A}};
    struct Case {
        const CLSID& clsid;
        const IID& iid;
        HRESULT hr;
    } cases[] = {
        {kAsioClass, kAsioClass, E_NOINTERFACE},  // no factory made
        {other, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) EXPECT_EQ(getClassObject(c.clsid, c.iid, &out), c.hr);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(getClassObject(kAsioClass, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IClassFactory* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
    // The count is 1 because unknown still holds its reference to the same class object.
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_EQ(unknown->QueryInterface(kAsioClass, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);  // factories alone do not keep the server
}

TEST_F(AsioComServerTest, ServerLocksAndLiveObjectsKeepTheServer) {
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(canUnloadNow(), S_OK);

    IASIO* asio = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, kAsioClass, reinterpret_cast<void**>(&asio)), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // CreateInstance returned one reference, so AddRef gives 2.
    EXPECT_EQ(asio->AddRef(), 2u);
    EXPECT_EQ(asio->Release(), 1u);
    EXPECT_EQ(asio->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(AsioComServerTest, AnAggregatedDriverForwardsItsReferencesToTheOuterObject) {
    Outer outer;
    void* out = nullptr;
    // An aggregated object can be created only for IID_IUnknown; any other interface fails.
    EXPECT_EQ(factory->CreateInstance(&outer, kAsioClass, &out), E_NOINTERFACE);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    IASIO* asio = nullptr;
    ASSERT_EQ(inner->QueryInterface(kAsioClass, reinterpret_cast<void**>(&asio)), S_OK);
    // An interface from the inner object forwards AddRef to outer, so outer's count rises from 1
    // to 2 while the inner object's own count is untouched.
    EXPECT_EQ(outer.refs, 2);  // the interface's reference is the outer object's
    EXPECT_EQ(asio->init(nullptr), ASIOTrue);  // asking by the class id gave it the device path
    asio->Release();
    EXPECT_EQ(outer.refs, 1);
    // The inner object is still alive, so the server must stay loaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(inner->Release(), 0u);  // the inner object's own count ends it
    // Acquired reads the test driver's flag, which is false once the inner object has ended.
    EXPECT_FALSE(Acquired());
}

}  // namespace
