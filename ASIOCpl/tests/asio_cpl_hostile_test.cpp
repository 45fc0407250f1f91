// The ASIO control panel under messages any program on the desktop can send it: the skin's
// messages with NULL and pointer-free arguments, hover texts, commands of every control id but OK
// and Cancel, and notifications without their header, sent from two threads of another process
// to every window of the panel, and posted to them as well. The panel does not crash, hangs on
// none of them, and still works as a person uses it: it lists the driver's sizes, a size picked
// with the mouse reaches the driver, and OK ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVKestruneht.h"
#include "pf/machine.h"
#include "pf/process.h"
#include "pf/user_input.h"
#include "resource.h"
#include "testsupport/hostile_messages.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe";
constexpr char16_t kTitle[] = u"Kestrune ASIO Control Panel";

struct DriverTruth {
    std::vector<std::string> items;  // the list as the panel should show it
    ULONG current = 0;
};
DriverTruth AskDriver() {
    DriverTruth truth;
    CQVk7Api api;
    if (!api.InitializeDriver() || !api.m_pSndHw[0]) return truth;
    ULONG sizes[12] = {};
    if (api.m_pSndHw[0]->GetAsioBufLatencyList(sizes, 12) == 0)
        for (ULONG size : sizes) {
            if (size == 0) break;
            truth.items.push_back(std::to_string(size) + " samples/buffer");
        }
    truth.current = api.m_pSndHw[0]->GetAsioBufLatency();
    return truth;
}

std::vector<std::string> Items(HWND combo) {
    std::vector<std::string> items;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[64] = {};
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

void ClickCentre(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
}

TEST(AsioCplHostileTest, MessagesAnyProgramCanSendLeaveThePanelWorking) {
    pf::MachineOptions options;
    options.cards.push_back(pf::CardOptions{});
    pf::Machine machine(options);
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_TRUE(machine.InstallModuleFile("libKestruneAsioCpl.so", kPanel));

    HANDLE process = testsupport::StartProgram(kPanel, u"-ASIO");
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND panel = FindWindowW(nullptr, kTitle);
    ASSERT_NE(panel, nullptr);
    const DWORD pid = GetProcessId(process);
    // From here on every modal loop is one the messages opened (the panel's own runs already).
    testsupport::ModalLoopsDeclined decline;

    // Every window of the panel (the dialog, its controls, the list's drop-down), every control id
    // but those that end the dialog by design.
    const std::vector<HWND> windows = testsupport::WindowsOfProcess(pid);
    ASSERT_GE(windows.size(), 6u);
    std::vector<UINT> ids = testsupport::Without(testsupport::ControlIdsOf(windows), {IDOK, IDCANCEL});
    ids.push_back(0xFFFF);
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(testsupport::SendFromTwoThreads(windows, ids), 0) << "sends that timed out";
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);

    // Still running, still the panel a person uses.
    ASSERT_EQ(WaitForSingleObject(process, 0), DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(IsWindow(panel));
    HWND combo = GetDlgItem(panel, IDC_BUFFERSIZE);
    const DriverTruth before = AskDriver();
    ASSERT_GE(before.items.size(), 2u);
    EXPECT_EQ(Items(combo), before.items);
    const int other_item = int(SendMessageA(combo, CB_GETCURSEL, 0, 0)) == 0 ? 1 : 0;
    ClickCentre(combo);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT list{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    const int height = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    pf::user::InjectClick((list.left + list.right) / 2, list.top + 1 + height * other_item + height / 2, VK_LBUTTON);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    EXPECT_EQ(AskDriver().current, ULONG(SendMessageA(combo, CB_GETITEMDATA, WPARAM(other_item), 0)));
    EXPECT_NE(AskDriver().current, before.current);

    ClickCentre(GetDlgItem(panel, IDOK));
    EXPECT_EQ(testsupport::FinishProgram(process, 20000), 0u);
    for (const pf::ProcessRecord& record : pf::ProcessRecords()) EXPECT_EQ(record.failure, "") << "process " << record.id;
}

}  // namespace
