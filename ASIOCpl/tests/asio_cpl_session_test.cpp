// The panel as a person uses it beside a running ASIO host: the host opens it through the ASIO
// driver's control panel call, a size is picked with the mouse, and within a second the driver asks
// the host to reset; the host recreates its buffers at the new size and plays on.
#include <gtest/gtest.h>

#include <functional>

#include "QVKestruneht.h"
#include "asio_session.h"
#include "iasio.h"
#include "pf/asio_install.h"
#include "pf/machine.h"
#include "pf/user_input.h"
#include "resource.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe";
constexpr char16_t kTitle[] = u"Kestrune ASIO Control Panel";

bool WaitUntil(const std::function<bool()>& done, DWORD ms = 5000) {
    for (DWORD waited = 0; waited < ms; waited += 5) {
        if (done()) return true;
        Sleep(5);
    }
    return done();
}

void ClickAt(HWND window, POINT client) {
    ClientToScreen(window, &client);
    pf::user::InjectClick(client.x, client.y, VK_LBUTTON);
}

ULONG DriverSize() {
    CQVk7Api api;
    return api.InitializeDriver() && api.m_pSndHw[0] ? api.m_pSndHw[0]->GetAsioBufLatency() : 0;
}

struct Session {
    pf::Machine* machine;
    AsioSessionOptions options;
    AsioSessionReport report;
    static DWORD WINAPI Run(LPVOID self) {
        auto& s = *static_cast<Session*>(self);
        s.report = RunAsioSession(*s.machine, s.options);
        return 0;
    }
};

TEST(AsioCplSessionTest, APickInThePanelTheHostOpenedResetsTheHostToTheNewSizeWithinASecond) {
    pf::MachineOptions options;
    options.cards.push_back(pf::CardOptions{});
    pf::Machine machine(options);
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_EQ(pf::InstallAsioDriver({u"{42996DF8-0680-4837-AAC3-4724BEA2F159}", u"QVAsioht.dll", u"QVK7 Asio",
                                     u"QVK7 Asio"}),
              ERROR_SUCCESS);
    ASSERT_TRUE(machine.InstallModuleFile("libKestruneAsioCpl.so", kPanel));
    // The mixer's setup registers its App Paths entry; the ASIO driver finds the panel in its folder.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KestruneMixer.exe",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t folder[] = u"C:\\Program Files\\Quorvane\\Kestrune";
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
    RegCloseKey(key);
    Sleep(2600);  // past the rate measurement's calibration

    Session session{&machine, {}, {}};
    session.options.seconds = 4;
    session.options.openControlPanel = true;
    HANDLE host = CreateThread(nullptr, 0, Session::Run, &session, 0, nullptr);

    HWND panel = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (panel = FindWindowW(nullptr, kTitle)) != nullptr && IsWindowVisible(panel); }));
    HWND combo = GetDlgItem(panel, IDC_BUFFERSIZE);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0; }));
    const ULONG before = DriverSize();
    const LRESULT current = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    const int other = current == 0 ? 1 : 0;
    const auto wanted = ULONG(SendMessageA(combo, CB_GETITEMDATA, WPARAM(other), 0));
    ASSERT_NE(wanted, before);

    RECT r;
    GetClientRect(combo, &r);
    ClickAt(combo, {r.right / 2, r.bottom / 2});
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    RECT list{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    const int height = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    LARGE_INTEGER picked{}, frequency{};
    QueryPerformanceCounter(&picked);
    QueryPerformanceFrequency(&frequency);
    pf::user::InjectClick((list.left + list.right) / 2, list.top + 1 + height * other + height / 2, VK_LBUTTON);
    ASSERT_TRUE(WaitUntil([&] { return DriverSize() == wanted; }));

    WaitForSingleObject(host, INFINITE);
    CloseHandle(host);
    const AsioSessionReport& report = session.report;
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_EQ(report.controlPanelResult, ASE_OK);
    EXPECT_EQ(report.resetRequests, 1);
    EXPECT_EQ(report.bufferSizes, (std::vector<long>{long(before), long(wanted)}));
    EXPECT_EQ(report.outputLatency, 2 * long(wanted));
    // The reset came within a second of the pick, on the machine's clock.
    const double pickedAt = double(picked.QuadPart) / double(frequency.QuadPart);
    EXPECT_GT(report.firstResetAt, pickedAt);
    EXPECT_LT(report.firstResetAt - pickedAt, 1.0);

    ClickAt(GetDlgItem(panel, IDOK), {10, 8});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(panel); }));
}

}  // namespace
