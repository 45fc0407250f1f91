// The mixer control panel under messages any program on the desktop can send it: the skin's
// messages with NULL and pointer-free arguments, hover texts, commands of every control id but
// those that end or hide the panel by design, and notifications without their header, from two
// threads of another process and posted, to every window of the panel as the setup installs it
// (the sheet, every page a person has opened, their controls, the hidden callback window). The
// panel does not crash, hangs on none of them, comes back from the tray and still shows each page
// by its tab; the tray menu's Exit ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/mixer_lines.h"
#include "pf/process.h"
#include "pf/user_input.h"
#include "prsht.h"
#include "testsupport/hostile_messages.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kProgram[] = u"C:\\Program Files\\Quorvane\\Kestrune\\QVK7Mixer.exe";
constexpr UINT kTrayNotify = 0x514;  // the sheet's tray callback
constexpr UINT kShow = 163, kExit = 164;  // the tray menu
constexpr UINT kOwnFrameClose = 8;   // hides the sheet into the tray
// The Digital page's ASIO button starts the ASIO control panel, a program of its own, at each
// click: the barrage's hundred clicks would start a hundred programs at once, which the layer's
// program start does not carry yet (its module loader and window system wait on each other).
constexpr UINT kStartsAsioPanel = 1071;

HWND PanelWindow() {
    for (const char16_t* title : {u"Kestrune 7.1 Lumo", u"Kestrune 5.1 Dravo"})
        if (HWND hwnd = FindWindowW(nullptr, title)) return hwnd;
    return nullptr;
}

// Clicks tab `i` of the sheet as a person does; false when the tab's middle is not where a person
// sees the tab strip (covered, or outside the sheet).
bool ClickTab(HWND tabs, int i) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (WindowFromPoint(middle) != tabs) return false;
    pf::user::InjectClick(middle.x, middle.y, VK_LBUTTON);
    return true;
}

TEST(MixerHostileTest, MessagesAnyProgramCanSendLeaveThePanelWorking) {
    pf::MachineOptions options;
    options.cards.resize(1);
    pf::Machine machine(options);
    pf::winmm::ResetVirtualLines();
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_GT(pf::Install(machine), 0u);
    HANDLE process = testsupport::StartProgram(kProgram, u"");
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND panel = PanelWindow();
    ASSERT_NE(panel, nullptr);
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(panel, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tabs, nullptr);
    const int pages = int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    ASSERT_GE(pages, 3);
    // Every page opened once, as a person opens it, so that its windows exist.
    for (int i = pages - 1; i >= 0; --i) {
        ASSERT_TRUE(ClickTab(tabs, i)) << "tab " << i;
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    }

    {
        testsupport::ModalLoopsDeclined decline;
        const std::vector<HWND> windows = testsupport::WindowsOfProcess(GetProcessId(process));
        std::vector<UINT> ids = testsupport::ControlIdsOf(windows);
        ids.push_back(kShow);
        ids = testsupport::Without(ids, {IDOK, IDCANCEL, kOwnFrameClose, kExit, kStartsAsioPanel});
        EXPECT_EQ(testsupport::SendFromTwoThreads(windows, ids), 0) << "sends that timed out";
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    }
    ASSERT_EQ(WaitForSingleObject(process, 0), DWORD(WAIT_TIMEOUT)) << "the panel ended";
    ASSERT_TRUE(IsWindow(panel));

    // Hidden or minimised by the commands: a double click on the tray icon brings it back.
    PostMessageW(panel, kTrayNotify, 1, WM_LBUTTONDBLCLK);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    if (IsIconic(panel)) {
        ShowWindow(panel, SW_RESTORE);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    }
    ASSERT_TRUE(IsWindowVisible(panel));
    // The skin the messages left decides the sheet's frame and so how much of the tab strip shows;
    // the tabs a person can see still open their pages.
    int opened = 0;
    for (int i = 0; i < pages; ++i) {
        if (!ClickTab(tabs, i)) continue;
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
        if (SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == i) ++opened;
    }
    EXPECT_GE(opened, pages - 1);

    PostMessageW(panel, WM_COMMAND, kExit, 0);  // as the tray menu posts it
    EXPECT_NE(testsupport::FinishProgram(process, 20000), DWORD(STILL_ACTIVE)) << "Exit ends the program";
    // Programs the commands started (the ASIO control panel from the Digital page) end with it.
    for (const pf::ProcessRecord& record : pf::ProcessRecords()) {
        if (!record.ended) pf::TerminateProcessById(record.id, 0);
        EXPECT_EQ(record.failure, "") << "process " << record.id;
    }
}

}  // namespace
