// COM activation through the class registration, the unload rule, module loading by name and the
// class-id strings.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "objbase.h"
#include "pf/asio_install.h"
#include "pf/machine.h"
#include "test_server.h"
#include "windows.h"

namespace {

// Writes the default value of HKCR\CLSID\<clsid>\InprocServer32, naming the server module to
// activate. The byte count includes the terminator, at two bytes per char16_t. An ASSERT failure
// here returns from this helper only.
void Register(const char16_t* clsid, const char16_t* server) {
    HKEY key = nullptr;
    std::u16string name = std::u16string(u"CLSID\\") + clsid + u"\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string value = server;
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The same id as CLSID_PfComTestObject, in the braced upper-case form that StringFromGUID2 writes.
constexpr char16_t kTestClass[] = u"{5B0C7E51-2A3D-4C8E-9F10-6D2E8A4B7C31}";

// SetUp puts each test's thread in a single-threaded apartment and TearDown leaves it, so a test
// that uninitializes must enter again before it ends.
class ComTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
    // Fixture members are built before SetUp and destroyed after TearDown, so the machine exists
    // for the whole time the apartment does.
    pf::Machine machine{{}};
};

// Each step on its thread: the call and what it answers, then the apartment the thread is in.
struct ApartmentStep {
    // Uninit leaves the result at S_OK, so its steps must expect S_OK.
    enum Call { Sta, Mta, Ex, Uninit } call;
    DWORD coInit;  // for Ex
    HRESULT result;
    pf::ComApartment after;
};

// SCOPED_TRACE adds the step index to every failure inside the loop, so a failing step can be
// found in the list.
void RunSteps(const std::vector<ApartmentStep>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const ApartmentStep& s = steps[i];
        HRESULT hr = S_OK;
        switch (s.call) {
        case ApartmentStep::Sta: hr = CoInitialize(nullptr); break;
        case ApartmentStep::Mta: hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED); break;
        case ApartmentStep::Ex: hr = CoInitializeEx(nullptr, s.coInit); break;
        case ApartmentStep::Uninit: CoUninitialize(); break;
        }
        EXPECT_EQ(hr, s.result);
        EXPECT_EQ(pf::ComThreadApartment(), s.after);
    }
}

TEST_F(ComTest, EachThreadStaysInTheApartmentItEnteredFirstUntilBalanced) {
    using A = pf::ComApartment;
    using S = ApartmentStep;
    // The unbalanced count is shared between threads, so the test compares against the value
    // before it. On this thread, SetUp's entry plus the S_FALSE entry make two, and one Uninit
    // leaves one, so the thread stays single-threaded. The refused MTA entry adds nothing.
    const std::size_t unbalancedBefore = pf::ComUnbalancedUninitializeCount();
    // The test's thread is single-threaded since SetUp.
    RunSteps({{S::Mta, 0, RPC_E_CHANGED_MODE, A::SingleThreaded},
              {S::Ex, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE, S_FALSE, A::SingleThreaded},
              {S::Uninit, 0, S_OK, A::SingleThreaded}});
    // The rejected 0x100 leaves the worker outside any apartment. The second MTA entry answers
    // S_FALSE and raises the count to two, so the first Uninit keeps the thread multithreaded and
    // the second leaves. The refused STA request adds no count. The final Uninit has nothing to
    // balance and is the one counted as unbalanced.
    std::thread worker([] {
        RunSteps({{S::Ex, 0x100, E_INVALIDARG, A::None},
                  {S::Mta, 0, S_OK, A::MultiThreaded},
                  {S::Mta, 0, S_FALSE, A::MultiThreaded},
                  {S::Sta, 0, RPC_E_CHANGED_MODE, A::MultiThreaded},
                  {S::Uninit, 0, S_OK, A::MultiThreaded},
                  {S::Uninit, 0, S_OK, A::None},
                  {S::Sta, 0, S_OK, A::SingleThreaded},  // a thread that left may enter another kind
                  {S::Uninit, 0, S_OK, A::None},
                  {S::Uninit, 0, S_OK, A::None}});  // one too many
        // After its balanced exits the worker is outside any apartment, so activation answers
        // CO_E_NOTINITIALIZED.
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_PfComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);
    });
    worker.join();
    // Exactly one surplus Uninit, the worker's last.
    EXPECT_EQ(pf::ComUnbalancedUninitializeCount(), unbalancedBefore + 1);
    // The worker's calls leave the test thread's apartment unchanged.
    EXPECT_EQ(pf::ComThreadApartment(), pf::ComApartment::SingleThreaded);
}

TEST_F(ComTest, ClassIdStringsRoundTrip) {
    // 38 characters of braced GUID plus the terminator. The return counts the terminator, and a
    // buffer one character short gives 0.
    WCHAR text[39];
    ASSERT_EQ(StringFromGUID2(CLSID_PfComTestObject, text, 39), 39);
    EXPECT_EQ(std::u16string(text), kTestClass);
    EXPECT_EQ(StringFromGUID2(CLSID_PfComTestObject, text, 38), 0);
    CLSID back{};
    // Lower-case hex parses to the same id.
    ASSERT_EQ(CLSIDFromString(u"{5b0c7e51-2a3d-4c8e-9f10-6d2e8a4b7c31}", &back), S_OK);
    EXPECT_EQ(back, CLSID_PfComTestObject);
    // Bad strings in order: no braces, one hex digit short, '+' in place of '-', a trailing
    // character, a non-hex digit. The streamed length tells which one failed.
    for (const char16_t* bad : {u"5B0C7E51-2A3D-4C8E-9F10-6D2E8A4B7C31", u"{5B0C7E51-2A3D-4C8E-9F10-6D2E8A4B7C3}",
                                u"{5B0C7E51+2A3D-4C8E-9F10-6D2E8A4B7C31}", u"{5B0C7E51-2A3D-4C8E-9F10-6D2E8A4B7C31}x",
                                u"{5B0C7E51-2A3D-4C8E-9F10-6D2E8A4B7C3G}"})
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << std::u16string(bad).size();
}

// Registered under a Windows path. ModuleFile keeps only the file name, so the server is loaded
// from the module folder.
TEST_F(ComTest, AClassIsCreatedFromItsRegisteredServerAndTheServerUnloadsWhenUnused) {
    Register(kTestClass, u"C:\\Windows\\System32\\pf_com_test_server.dll");
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_PfComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(pf::ComLoadedServerCount(), 1u);
    CoFreeUnusedLibraries();
    // The server's DllCanUnloadNow answers S_FALSE while g_objects is nonzero.
    EXPECT_EQ(pf::ComLoadedServerCount(), 1u);  // an object is alive

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_PfComTestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Raises g_locks to 1. With that lock held, releasing the last object must still leave the
    // server loaded.
    factory->LockServer(TRUE);
    object->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(pf::ComLoadedServerCount(), 1u);  // locked
    factory->LockServer(FALSE);
    factory->Release();
    // Both server counters are now zero, so DllCanUnloadNow answers S_OK and the module is
    // unloaded.
    CoFreeUnusedLibraries();
    EXPECT_EQ(pf::ComLoadedServerCount(), 0u);
}

TEST_F(ComTest, ActivationFailures) {
    // The registration names a module that does not exist; missingModule below is the same id in
    // struct form.
    Register(u"{00000000-1111-2222-3333-444444444444}", u"no_such_server.dll");
    const CLSID missingModule = {0x00000000, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};
    const CLSID unregistered = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    struct Case {
        const CLSID& clsid;
        HRESULT hr;
    } cases[] = {{missingModule, CO_E_DLLNOTFOUND}, {unregistered, REGDB_E_CLASSNOTREG}};
    for (const Case& c : cases) {
        // Starts non-null, so the check after the call shows that the out pointer was cleared on
        // failure.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), c.hr);
        EXPECT_EQ(object, nullptr);
    }
    // Leaves the apartment to see activation refused, then enters again so that TearDown's
    // CoUninitialize is balanced.
    CoUninitialize();
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_PfComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    CoInitialize(nullptr);
}

TEST_F(ComTest, ModulesLoadByNameFromTheModuleFolder) {
    // The bare name and the full Windows path with ".DLL" both map to libpf_com_test_server.so in
    // the module folder, so they share one record with two loads.
    HMODULE bare = LoadLibraryA("pf_com_test_server");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\Any\\pf_com_test_server.DLL"), bare);  // one module, two loads
    // Found because the server exports it with default visibility.
    EXPECT_NE(GetProcAddress(bare, "DllCanUnloadNow"), nullptr);
    EXPECT_EQ(GetProcAddress(bare, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(DisableThreadLibraryCalls(bare));
    EXPECT_TRUE(FreeLibrary(bare));
    EXPECT_TRUE(FreeLibrary(bare));
    EXPECT_FALSE(FreeLibrary(bare));  // both loads undone: the handle is gone
    // dlopen fails, so the record just created is dropped again.
    EXPECT_EQ(LoadLibraryA("no_such_module"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST_F(ComTest, TheAsioInstallStepRegistersTheClassAndTheHostKeyAndUninstallRemovesThem) {
    // Fields in order: class id, server module, key name under SOFTWARE\ASIO, and the Description
    // value, as the checks below read them back.
    const pf::AsioDriverInstall install{kTestClass, u"pf_com_test_server.dll", u"Test Asio", u"Test Asio Driver"};
    ASSERT_EQ(pf::InstallAsioDriver(install), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO\\Test Asio", 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR text[64] = {};
    // RegQueryValueExW takes the buffer size in bytes and writes back the size it read, so the
    // size is reset before the second query.
    DWORD bytes = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, u"CLSID", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), kTestClass);
    bytes = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, u"Description", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Test Asio Driver");
    RegCloseKey(key);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_PfComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();

    // Removes both the ASIO key and the class registration, so activation now answers
    // REGDB_E_CLASSNOTREG.
    ASSERT_EQ(pf::UninstallAsioDriver(install), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ASIO\\Test Asio", 0, KEY_READ, &key),
              LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CoCreateInstance(CLSID_PfComTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
