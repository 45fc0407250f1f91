// The application: its message loop and idle time, the walk of PreTranslateMessage, the main
// window's end, the command line, message boxes and help.
#include "pf/shell_log.h"
#include "pf/user_help.h"
#include "wnd_fixture.h"

using namespace wndtest;

namespace {

// Tests the application object. CTranslating appends its name to the shared g_pretranslated log
// whenever its PreTranslateMessage sees WM_USER, and CHelpApp maps ID_HELP to CWinApp::OnHelp.
// AppTest's SetUp empties that log and the shell and WinHelp logs before each test. MainFrame
// creates a frame and makes it the main window. The tests then check the frame's default
// placement, how Run ends, the order of the PreTranslateMessage walk, command-line parsing,
// message boxes, help and the frame's message strings.
std::vector<std::string> g_pretranslated;

class CTranslating : public CWnd {
public:
    std::string name;
    bool eat = false;
    // Returning TRUE takes the message: no further windows are asked and the message is not
    // dispatched, as the second half of the walk test shows.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_USER) g_pretranslated.push_back(name);
        return eat;
    }
};

class CHelpApp : public CWinApp {
public:
    CHelpApp() : CWinApp(_T("Help App")) {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHelpApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

class AppTest : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        g_pretranslated.clear();
        pf::ClearShellLog();
        pf::ClearWinHelpCalls();
    }
    // A frame made the main window; it deletes itself when its window ends.
    static CFrameWnd* MainFrame(CWinApp& app) {
        auto* frame = new CFrameWnd;
        EXPECT_TRUE(frame->Create(nullptr, _T("main")));
        app.m_pMainWnd = frame;
        return frame;
    }
};

TEST_F(AppTest, TheFrameOfTheDefaultRectangleIsPlacedByTheWindowSystemAndNeverShownByItself) {
    CHelpApp app;
    CFrameWnd* frame = MainFrame(app);
    EXPECT_FALSE(frame->IsWindowVisible());
    CRect rect;
    frame->GetWindowRect(&rect);
    // The default rectangle is three quarters of the screen wide, so on a 1024-pixel screen the
    // frame is 768 wide.
    EXPECT_EQ(rect.Width(), GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_CLIENTEDGE);
    TCHAR name[32];
    GetClassName(*frame, name, 32);
    EXPECT_EQ(CString(name), _T("AfxFrameOrView"));
    frame->DestroyWindow();  // deletes the frame
}

TEST_F(AppTest, DestroyingTheMainWindowEndsTheLoopAndWmQuitsCodeIsTheResult) {
    CHelpApp app;
    CFrameWnd* frame = MainFrame(app);
    EXPECT_EQ(AfxGetMainWnd(), frame);
    // Posted before Run, so Run's loop handles it. Closing destroys the main window, the loop ends
    // with code 0, and the application no longer holds a main window.
    frame->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);

    PostQuitMessage(3);
    EXPECT_EQ(app.Run(), 3);
}

TEST_F(AppTest, PreTranslateMessageRunsFromTheMessagesWindowUpToTheMainWindow) {
    CWinApp app(_T("Walk"));
    CTranslating top, middle, leaf;
    top.name = "top";
    middle.name = "middle";
    leaf.name = "leaf";
    ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(middle.Create(nullptr, nullptr, 0, CRect(0, 0, 50, 50), &top, 1));
    // The leaf's parent is a window that MakeNative puts under middle with no CTranslating of its
    // own. The walk passes it without a log entry on its way to middle and top.
    HWND unbound = MakeNative(middle, 2);
    ASSERT_TRUE(leaf.Create(_T("Native"), nullptr, 0, CRect(0, 0, 5, 5), CWnd::FromHandle(unbound), 3));
    app.m_pMainWnd = &top;

    PostMessage(leaf, WM_USER, 0, 0);
    // PumpMessage takes the one posted message and runs the walk from leaf upward. It then
    // dispatches the message unless a window took it.
    ASSERT_TRUE(app.PumpMessage());
    EXPECT_EQ(g_pretranslated, (std::vector<std::string>{"leaf", "middle", "top"}));
    EXPECT_EQ(std::count(NativeLog().begin(), NativeLog().end(), UINT(WM_USER)), 1);  // then dispatched

    g_pretranslated.clear();
    NativeLog().clear();
    middle.eat = true;
    PostMessage(leaf, WM_USER, 0, 0);
    ASSERT_TRUE(app.PumpMessage());
    EXPECT_EQ(g_pretranslated, (std::vector<std::string>{"leaf", "middle"}));
    EXPECT_EQ(std::count(NativeLog().begin(), NativeLog().end(), UINT(WM_USER)), 0);  // taken: not dispatched
    app.m_pMainWnd = nullptr;
    top.DestroyWindow();
}

struct CommandLineCase {
    const char16_t* line;
    std::vector<std::string> calls;  // "param flag last"
};

class CRecordingInfo : public CCommandLineInfo {
public:
    std::vector<std::string> calls;
    // Records the call, then passes it on so the base class still fills in its fields.
    void ParseParam(LPCTSTR param, BOOL flag, BOOL last) override {
        std::string text;
        for (LPCTSTR p = param; *p; ++p) text += char(*p);
        calls.push_back(text + " " + std::to_string(flag) + " " + std::to_string(last));
        CCommandLineInfo::ParseParam(param, flag, last);
    }
};

class CommandLineTest : public WndTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, EachArgumentIsParsedInOrderWithItsFlagStripped) {
    CRecordingInfo info;
    // The line includes the program name, which is not handed to ParseParam: the bare program line
    // gives no calls.
    afx_detail::ParseCommandLine(GetParam().line, info);
    EXPECT_EQ(info.calls, GetParam().calls);
}

// In "prog.exe /lang 7 file.txt", only lang is flagged and only file.txt is last. A "//x" loses
// just its first slash, and a quoted path with a space still counts as one program name.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(CommandLineCase{u"prog.exe", {}}, CommandLineCase{u"prog.exe /minimize", {"minimize 1 1"}},
                      CommandLineCase{u"\"C:\\A B\\prog.exe\" -ASIO", {"ASIO 1 1"}},
                      CommandLineCase{u"prog.exe /lang 7 file.txt", {"lang 1 0", "7 0 0", "file.txt 0 1"}},
                      CommandLineCase{u"prog.exe \"two words\" //x", {"two words 0 0", "/x 1 1"}}));

TEST_F(WndTest, TheBaseCommandLineParserKeepsTheFileAndTheShellCommand) {
    CCommandLineInfo info;
    afx_detail::ParseCommandLine(u"prog.exe /pt file.txt printer", info);
    // /pt takes the next two arguments as the file and the printer.
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(info.m_strFileName, _T("file.txt"));
    EXPECT_EQ(info.m_strPrinterName, _T("printer"));
    CCommandLineInfo open;
    afx_detail::ParseCommandLine(u"prog.exe doc.txt", open);
    EXPECT_EQ(open.m_nShellCommand, CCommandLineInfo::FileOpen);
}

TEST_F(AppTest, MessageBoxesAreCaptionedWithTheProgramsNameAndAMissingStringShowsAnEmptyText) {
    CHelpApp app;
    AfxMessageBox(_T("plain"));
    AfxMessageBox(200, MB_ICONWARNING);
    AfxMessageBox(999);
    const auto boxes = pf::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "plain");
    EXPECT_EQ(boxes[0].caption, "Help App");
    EXPECT_EQ(boxes[1].text, "Unable to start: check the card.");
    EXPECT_EQ(boxes[2].text, "");
}

TEST_F(AppTest, TheHelpCommandOfTheMainWindowReachesTheApplicationsHandlerAndIsRecorded) {
    CHelpApp app;
    CFrameWnd* frame = MainFrame(app);
    // The command is sent rather than posted, so the help call is already logged when SendMessage
    // returns.
    frame->SendMessage(WM_COMMAND, ID_HELP, 0);
    const auto calls = pf::WinHelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hwnd, frame->m_hWnd);
    EXPECT_EQ(calls[0].command, UINT(HELP_FINDER));
    frame->DestroyWindow();
}

TEST_F(AppTest, TheFramesMessageStringHandlerTracksTheIdAndClearsTheNoPopFlag) {
    CHelpApp app;
    CFrameWnd* frame = MainFrame(app);
    frame->m_nFlags |= WF_NOPOPMSG;
    // Each call returns the id tracked before it, 0 at first. The second call's result shows the
    // first id was kept.
    EXPECT_EQ(frame->SendMessage(WM_SETMESSAGESTRING, 0xE146, 0), 0);
    EXPECT_EQ(frame->SendMessage(WM_SETMESSAGESTRING, 12, 0), 0xE146);
    EXPECT_EQ(frame->m_nIDTracking, 12u);
    EXPECT_EQ(frame->m_nFlags & WF_NOPOPMSG, 0u);
    CString prompt;
    frame->GetMessageString(0xE146, prompt);
    EXPECT_EQ(prompt, _T("Displays help"));
    frame->DestroyWindow();
}

}  // namespace
