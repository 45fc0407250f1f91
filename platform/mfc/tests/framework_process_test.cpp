// A framework program as a process: it starts through CreateProcess, shows its window or its
// dialog, is operated by the machine's mouse and keyboard and exits with its code; two processes
// keep their own framework state.
// This test does not link the framework itself: each process loads its own copy.
#include <gtest/gtest.h>

#include <string>

#include "pf/machine.h"
#include "pf/process.h"
#include "pf/user_input.h"
#include "testsupport/framework_test_program.h"
#include "testsupport/program_runs.h"
#include "testsupport/framework_test_program_ids.h"
#include "windows.h"
#include "winuser.h"

namespace {

// SetUp installs the test program's module at this path, and every Start launches it from here.
constexpr char16_t kProgram[] = u"C:\\Program Files\\Pf Test\\FrameworkTest.exe";

// Runs the framework test program as its own process on a machine object that each test gets
// afresh, then reads what the program wrote under the report key in the current user's registry.
class FrameworkProcessTest : public testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before any Start when the module cannot be installed.
        ASSERT_TRUE(machine.InstallModuleFile(testsupport::kFrameworkTestProgramModule, kProgram));
    }
    // The options are the program's command-line text. A null handle is recorded as a failure but
    // still returned, so the caller carries on with it.
    static HANDLE Start(const std::u16string& options) {
        HANDLE process = testsupport::StartProgram(kProgram, options);
        EXPECT_NE(process, nullptr);
        return process;
    }
    static DWORD Finish(HANDLE process) { return testsupport::FinishProgram(process); }
    // The name opens the event if it exists and creates it if not, so either process can come
    // first. The event is manual-reset and starts unsignalled. INFINITE means a program that never
    // signals hangs the test.
    static void Wait(const char16_t* event) {
        HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, event);
        ASSERT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
        CloseHandle(handle);
    }
    // Reads a numeric value that the program wrote for this tag, either 4 or 8 bytes.
    static ULONGLONG Report(const std::u16string& tag, const char16_t* value) {
        HKEY key = nullptr;
        const std::u16string name = testsupport::kFrameworkTestProgramReportKey + tag;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
        ULONGLONG number = ~0ull;
        DWORD bytes = sizeof number;
        RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(&number), &bytes);
        RegCloseKey(key);
        // The number starts as all ones, and a 4-byte DWORD fills only its low half. A stored 7
        // therefore reads as 0xFFFFFFFF00000007, and the DWORD cast turns that back into 7.
        return bytes == 4 ? ULONGLONG(DWORD(number)) : number;
    }
    static std::u16string ReportText(const std::u16string& tag, const char16_t* value) {
        HKEY key = nullptr;
        const std::u16string name = testsupport::kFrameworkTestProgramReportKey + tag;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
        char16_t text[64] = {};
        // The size given leaves the last of the 64 characters out of reach, so it stays zero and
        // the text ends there even if the stored string is unterminated. At most 63 characters
        // come back.
        DWORD bytes = sizeof text - sizeof text[0];
        RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &bytes);
        RegCloseKey(key);
        return text;
    }
    // GetWindowRect gives screen coordinates, so the midpoint goes straight to InjectClick. A
    // button spanning x 100 to 180 is clicked at x 140.
    static void ClickMiddle(HWND window) {
        RECT rect;
        GetWindowRect(window, &rect);
        pf::user::InjectClick((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, VK_LBUTTON);
    }
    // Why the process `id` ended abnormally; empty when it did not (or never ran).
    static std::string FailureOf(DWORD id) {
        for (const auto& record : pf::ProcessRecords())
            if (record.id == id) return record.failure;
        return {};
    }

    // The fixture is a member, so each test builds its own machine object.
    pf::Machine machine{{}};
};

TEST_F(FrameworkProcessTest, TheProgramShowsItsWindowIsClickedAndExitsWithItsCode) {
    HANDLE process = Start(u"/code 7 /ready shown /report click");
    Wait(u"shown");
    HWND window = FindWindowW(nullptr, testsupport::kFrameworkTestWindowTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    RECT rect;
    GetClientRect(window, &rect);
    // The client rectangle starts at 0,0, so half its right and bottom edges is the client centre.
    // ClientToScreen turns that point into the screen point InjectClick expects.
    POINT middle{rect.right / 2, rect.bottom / 2};
    ClientToScreen(window, &middle);
    pf::user::InjectClick(middle.x, middle.y, VK_LBUTTON);
    // The exit code is the number passed with /code.
    EXPECT_EQ(Finish(process), 7u);
    EXPECT_EQ(Report(u"click", u"Clicks"), 1u);
    EXPECT_EQ(Report(u"click", u"OwnMainWindow"), 1u);
    EXPECT_EQ(FindWindowW(nullptr, testsupport::kFrameworkTestWindowTitle), nullptr);  // gone with its process
}

TEST_F(FrameworkProcessTest, TheProgramsDialogIsOperatedByInputAndItsCodeIsTheExitCode) {
    struct Case {
        std::u16string tag, options;
        bool typed;  // the person types a "q" over the edit's text first
        int button;
        DWORD code;
        std::u16string name;  // what the data exchange read back
    };
    const Case cases[] = {
        {u"answer", u"/dialog /code 9", false, IDC_FRAMEWORK_TEST_ANSWER, 9, u"framework"},
        {u"ok", u"/dialog", true, IDOK, IDOK, u"q"},
        {u"cancel", u"/dialog", true, IDCANCEL, IDCANCEL, u"framework"},
    };
    for (const Case& c : cases) {
        const std::u16string ready = u"up " + c.tag;
        // The ready event's name holds a space, so it is quoted to stay one argument.
        HANDLE process = Start(c.options + u" /ready \"" + ready + u"\" /report " + c.tag);
        Wait(ready.c_str());
        HWND dialog = FindWindowW(nullptr, testsupport::kFrameworkTestDialogTitle);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(IsWindowVisible(dialog));
        if (c.typed) pf::user::InjectKeyPress('Q');  // the edit has the focus, its text selected
        ClickMiddle(GetDlgItem(dialog, c.button));
        // The id is taken before Finish and checked to be nonzero, so FailureOf searches for a
        // process that really ran.
        const DWORD id = GetProcessId(process);
        EXPECT_EQ(Finish(process), c.code);
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(FailureOf(id).empty());
        EXPECT_EQ(Report(c.tag, u"OwnMainWindow"), 1u);  // the dialog was the main window
        // In every dialog case the exit code and DoModal's result agree: 9 from the answer button,
        // and IDOK or IDCANCEL from the others.
        EXPECT_EQ(Report(c.tag, u"DialogResult"), c.code);
        EXPECT_EQ(ReportText(c.tag, u"DialogName"), c.name);
        EXPECT_EQ(FindWindowW(nullptr, testsupport::kFrameworkTestDialogTitle), nullptr);
    }
}

TEST_F(FrameworkProcessTest, WmQuitPostedFromTheDialogsInitialisationIsTheExitCode) {
    HANDLE process = Start(u"/dialogquit 1 /report dialogquit");
    const DWORD id = GetProcessId(process);
    // Exit code 1 comes from the posted quit, while DoModal itself returned -1.
    EXPECT_EQ(Finish(process), 1u);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(FailureOf(id).empty());
    EXPECT_EQ(Report(u"dialogquit", u"DialogResult"), 0xFFFFFFFFu);  // DoModal's -1
}

TEST_F(FrameworkProcessTest, WmQuitRetrievedWhileInitInstanceRunsItsLoopIsTheExitCode) {
    HANDLE process = Start(u"/quit 1 /report quit");
    const DWORD id = GetProcessId(process);
    EXPECT_EQ(Finish(process), 1u);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(FailureOf(id).empty());
}

TEST_F(FrameworkProcessTest, TwoProcessesKeepTheirOwnApplicationObjects) {
    // The first process blocks on the "go" event. This lets the second start, run and end while
    // the first is still alive, so both live at once and must report different App and ProcessId
    // values.
    HANDLE first = Start(u"/wait go /quit 0 /report A");
    EXPECT_EQ(Finish(Start(u"/quit 0 /report B")), 0u);  // starts, runs and ends while the first waits
    // The event is manual-reset, so once set it stays signalled. The first process wakes whether
    // it is already waiting or has not reached its wait yet.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, u"go");
    SetEvent(go);
    EXPECT_EQ(Finish(first), 0u);
    CloseHandle(go);
    EXPECT_EQ(Report(u"A", u"OwnApp"), 1u);
    EXPECT_EQ(Report(u"B", u"OwnApp"), 1u);
    EXPECT_EQ(Report(u"A", u"OwnMainWindow"), 1u);
    EXPECT_NE(Report(u"A", u"App"), Report(u"B", u"App"));
    EXPECT_NE(Report(u"A", u"ProcessId"), Report(u"B", u"ProcessId"));
}

}  // namespace
