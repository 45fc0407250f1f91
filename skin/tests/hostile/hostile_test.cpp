// The skinned-control library's windows under messages any program on the desktop can send them:
// a program of a skinned sheet in the tray (every skinned control on its pages) and the
// colour-scheme editor over it get the skin's messages with NULL and pointer-free arguments,
// hover texts, commands of every control id but those that end or hide the program by design,
// and notifications without their header, from two threads of another process and posted. The
// program does not crash, hangs on none of them, and still works as a person uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl.h"
#include "prsht.h"
#include "host_ids.h"
#include "pf/machine.h"
#include "pf/process.h"
#include "pf/user_input.h"
#include "testsupport/hostile_messages.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kHost[] = u"C:\\Program Files\\Skin Host\\SkinHost.exe";
constexpr UINT kTrayNotify = 0x514;       // the skinned sheet's tray callback
constexpr UINT kOwnFrameClose = 8;        // the own frame's close button: hides into the tray
constexpr UINT kOwnFrameMinimize = 1023;  // the own frame's minimize button
constexpr UINT kEditorSaveAs = 21864;     // the colour-scheme editor's "Save as" (IDC_COOL_SAVE)
constexpr UINT kEditorOrganize = 21865;   // its list of stored sets (IDC_COOL_ORGANIZE)

void ClickCentre(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
}

// The window and its descendants.
std::vector<HWND> WindowAndChildren(HWND window) {
    std::vector<HWND> windows{window};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The program's enabled, visible top-level window: the modal dialog on top.
HWND ActiveDialog(HANDLE process) {
    for (HWND w : testsupport::WindowsOfProcess(GetProcessId(process)))
        if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD) && IsWindowVisible(w) && IsWindowEnabled(w) &&
            GetDlgItem(w, IDOK))
            return w;
    return nullptr;
}

// The whole barrage at `windows` (every window the program has now when empty), from two threads.
void Attack(HANDLE process, std::vector<UINT> extraIds, std::vector<HWND> windows = {}) {
    if (windows.empty()) windows = testsupport::WindowsOfProcess(GetProcessId(process));
    std::vector<UINT> ids = testsupport::ControlIdsOf(windows);
    ids.insert(ids.end(), extraIds.begin(), extraIds.end());
    ids = testsupport::Without(ids, {IDOK, IDCANCEL, kOwnFrameClose, ID_HOST_EXIT});
    EXPECT_EQ(testsupport::SendFromTwoThreads(windows, ids), 0) << "sends that timed out";
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    ASSERT_EQ(WaitForSingleObject(process, 0), DWORD(WAIT_TIMEOUT)) << "the program ended";
}

TEST(SkinHostileTest, MessagesAnyProgramCanSendLeaveTheSheetItsControlsAndTheEditorWorking) {
    pf::Machine machine(pf::MachineOptions{});
    ASSERT_TRUE(machine.InstallModuleFile("libskin_hostile_host.so", kHost));
    HANDLE process = testsupport::StartProgram(kHost, u"");
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND sheet = FindWindowW(nullptr, u"Skin host");
    ASSERT_NE(sheet, nullptr);

    {
        testsupport::ModalLoopsDeclined decline;
        Attack(process, {ID_HOST_SHOW, kOwnFrameMinimize});
        // Its tray menu was opened (and closed again) by the tray messages.
        EXPECT_GT(decline.Started(pf::user::ModalKind::Menu), 0);
    }

    // Hidden or minimised by the commands: a double click on the tray icon brings it back.
    PostMessageW(sheet, kTrayNotify, 1, WM_LBUTTONDBLCLK);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    ASSERT_TRUE(IsWindowVisible(sheet));
    if (IsIconic(sheet)) {
        ShowWindow(sheet, SW_RESTORE);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    }
    ASSERT_FALSE(IsIconic(sheet));

    // A person's clicks still work: the second tab shows the text page, the first the controls,
    // whose check box a click turns over.
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tabs, nullptr);
    RECT tab{};
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&tab), 2);
    pf::user::InjectClick((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2, VK_LBUTTON);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(GetDlgItem(page, IDC_HOST_NAME), nullptr);
    SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&tab), 2);
    pf::user::InjectClick((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2, VK_LBUTTON);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND check = GetDlgItem(page, IDC_HOST_CHECK);
    ASSERT_NE(check, nullptr);
    const LRESULT checked = SendMessageW(check, BM_GETCHECK, 0, 0);
    ClickCentre(check);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    EXPECT_NE(SendMessageW(check, BM_GETCHECK, 0, 0), checked);

    // The colour-scheme editor over the sheet, and its sub-dialogs the commands open.
    PostMessageW(sheet, WM_HOST_OPEN_EDITOR, 0, 0);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND editor = FindWindowW(nullptr, u"Color Settings");
    ASSERT_NE(editor, nullptr);
    {
        testsupport::ModalLoopsDeclined decline;
        Attack(process, {});
        // Save as, the list of sets and the colour chooser were opened by commands and declined.
        EXPECT_GT(decline.Started(pf::user::ModalKind::Dialog), 0);
        EXPECT_GT(decline.Started(pf::user::ModalKind::Color), 0);
    }
    // Minimised by its own frame's button among the commands: a person restores it first.
    ASSERT_TRUE(IsWindow(editor));
    ShowWindow(editor, SW_RESTORE);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    ASSERT_FALSE(IsIconic(editor));

    // Its two sub-dialogs while they are open: "Save as" and the list of stored sets. Each still
    // closes with its button (Cancel, or OK where the list has no other) and gives the editor back.
    for (UINT command : {kEditorSaveAs, kEditorOrganize}) {
        PostMessageW(editor, WM_COMMAND, WPARAM(command), 0);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
        HWND dialog = ActiveDialog(process);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog, editor);
        {
            testsupport::ModalLoopsDeclined decline;
            Attack(process, {}, WindowAndChildren(dialog));
        }
        ASSERT_TRUE(IsWindow(dialog));
        HWND close = GetDlgItem(dialog, IDCANCEL);
        if (!IsWindowVisible(close)) close = GetDlgItem(dialog, IDOK);
        ClickCentre(close);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(IsWindowEnabled(editor));
    }

    // The editor still answers a person: Cancel closes it and gives the sheet back.
    HWND cancel = GetDlgItem(editor, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    ClickCentre(cancel);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_TRUE(IsWindowEnabled(sheet));

    PostMessageW(sheet, WM_COMMAND, ID_HOST_EXIT, 0);
    EXPECT_EQ(testsupport::FinishProgram(process, 20000), 0u);
    for (const pf::ProcessRecord& record : pf::ProcessRecords()) EXPECT_EQ(record.failure, "") << "process " << record.id;
}

}  // namespace
