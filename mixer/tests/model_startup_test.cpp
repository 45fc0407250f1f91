// The mixer control panel's start-up, started as a program on machines of each kind: the message
// it shows and whether it runs, by edition, driver, mixer device and Windows; how its window is
// first shown by the autostart value and "/minimize"; one copy per session; the language kept at
// the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/machine.h"
#include "mmeapi.h"
#include "pf/mixer_lines.h"
#include "pf/shell_log.h"
#include "pf/user_shell.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// Path where Boot installs the panel's module and from which every test starts it; SetRunValue
// also writes it into the autostart command.
constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneMixer.exe";
// The per-user autostart key. Together with the arguments, the panel's value here decides how its
// window is first shown.
constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kPanelKey[] = u"Software\\Quorvane Electronic GmbH\\Kestrune dravo_lumo\\ControlPanel";
// Every case in WhatEachMachineGets that ends the panel expects this as its last message box, and
// it must carry the warning icon.
constexpr char kFailed[] = "Unable to create Mixer! Please check driver & Hardware.";

// Builds a machine with exactly one card of the given edition on the given Windows. The card's
// other options keep their defaults.
pf::MachineOptions Options(USHORT edition, pf::WindowsVersion windows) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition;
    options.windows = windows;
    return options;
}

// The panel's top-level windows of a title.
std::vector<HWND> Windows(const std::u16string& title) {
    // EnumWindows's callback is a captureless lambda, so the title and the results travel to it
    // through the LPARAM.
    struct Search {
        std::u16string title;
        std::vector<HWND> found;
    } search{title, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            // Zero-filled, so a window without text compares as empty. Titles longer than 127
            // characters come back cut and match only the cut text.
            WCHAR text[128] = {};
            GetWindowTextW(hwnd, text, 128);
            if (s->title == text) s->found.push_back(hwnd);
            // Returning TRUE keeps the enumeration going, so every window with the title is
            // collected and callers can check that there is exactly one.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void SetRunValue(bool present) {
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    if (present) {
        // The path is quoted because it holds spaces, and /minimize follows it as in an autostart
        // entry.
        const std::u16string command = std::u16string(u"\"") + kPanel + u"\" /minimize";
        // The size is in bytes and includes the terminator: a 10-character command gives (10 + 1)
        // * 2 = 22.
        RegSetValueExW(run, u"QVK7Mixer", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       DWORD((command.size() + 1) * 2));
    } else {
        // The result is ignored, so removing a value that is already absent leaves the same state.
        RegDeleteValueW(run, u"QVK7Mixer");
    }
    RegCloseKey(run);
}

class StartupTest : public testing::Test {
protected:
    // The virtual mixer lines are reset first, so lines from an earlier case do not carry over.
    // The shell log is cleared last, so only the panel's own message boxes are counted. With
    // driver false no card driver is loaded, which the "no driver" case relies on.
    void Boot(USHORT edition, pf::WindowsVersion windows = pf::WindowsVersion::Xp, bool driver = true) {
        pf::winmm::ResetVirtualLines();
        machine = std::make_unique<pf::Machine>(Options(edition, windows));
        if (driver) {
            ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        }
        ASSERT_TRUE(machine->InstallModuleFile("libKestruneMixer.so", kPanel));
        pf::ClearShellLog();
    }
    // Restores mixer-open success so that a failure set for one case does not reach the next.
    // WhatEachMachineGets also calls this itself between its cases.
    void TearDown() override {
        pf::winmm::SetMixerOpenFailure(MMSYSERR_NOERROR);
        if (machine) machine->Stop();
    }
    // Message box texts since the last ClearShellLog, in call order, so that a case compares the
    // whole sequence.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const pf::MessageBoxCall& box : pf::MessageBoxCalls()) texts.push_back(box.text);
        return texts;
    }
    std::unique_ptr<pf::Machine> machine;
};

TEST_F(StartupTest, WhatEachMachineGets) {
    struct Case {
        const char* what;
        USHORT edition;
        pf::WindowsVersion windows;
        bool driver;
        bool mixerOpens;
        const char16_t* title;  // null: the panel ends
        std::vector<std::string> boxes;
    } cases[] = {
        {"7.1 edition", 0x5A21, pf::WindowsVersion::Xp, true, true, u"Kestrune 7.1 Lumo", {}},
        {"5.1 edition", 0x5A23, pf::WindowsVersion::Xp, true, true, u"Kestrune 5.1 Dravo", {}},
        {"another board", 0x5A2F, pf::WindowsVersion::Xp, true, true, nullptr, {kFailed}},
        {"no driver", 0x5A21, pf::WindowsVersion::Xp, false, true, nullptr, {kFailed}},
        {"mixer device does not open", 0x5A21, pf::WindowsVersion::Xp, true, false, nullptr,
         {"The specified audio mixer device could not be opened:\n\n\tKestrune Wave\n", kFailed}},
        {"Vista, no card mixer device", 0x5A23, pf::WindowsVersion::Vista, true, true, u"Kestrune 5.1 Dravo", {}},
        {"64-bit Windows", 0x5A21, pf::WindowsVersion::Xp64, true, true, u"Kestrune 7.1 Lumo", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot(c.edition, c.windows, c.driver);
        // The failure is set after Boot, so only the panel's own open fails. This gives the device
        // message first and then kFailed.
        if (!c.mixerOpens) pf::winmm::SetMixerOpenFailure(MMSYSERR_ALLOCATED);
        HANDLE process = testsupport::StartProgram(kPanel, u"");
        ASSERT_NE(process, nullptr);
        // With a title the panel must keep running with one visible, non-minimised window and no
        // boxes, then end on WM_CLOSE. Without one it must end by itself.
        if (c.title) {
            // Zero means the panel became idle waiting for input within the limit; 20000 ms is a
            // limit, not a fixed delay.
            ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
            const std::vector<HWND> found = Windows(c.title);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_TRUE(IsWindowVisible(found[0]));
            EXPECT_FALSE(IsIconic(found[0]));
            EXPECT_EQ(Boxes(), c.boxes);
            PostMessageW(found[0], WM_CLOSE, 0, 0);
            // STILL_ACTIVE is the exit code Windows reports for a running process, so any other
            // value means the panel ended.
            EXPECT_NE(testsupport::FinishProgram(process, 20000), DWORD(STILL_ACTIVE));
        } else {
            EXPECT_NE(testsupport::FinishProgram(process, 20000), DWORD(STILL_ACTIVE));
            EXPECT_EQ(Boxes(), c.boxes);
            for (const pf::MessageBoxCall& box : pf::MessageBoxCalls())
                if (box.text == kFailed) {
                    // MB_ICONMASK keeps only the icon bits, so the button flags do not affect the
                    // comparison.
                    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
                }
        }
        // The loop boots several machines in one test, so each is torn down and destroyed here
        // before the next Boot.
        TearDown();
        machine.reset();
    }
}

TEST_F(StartupTest, TheFirstShowByAutostartAndMinimize) {
    struct Case {
        bool autostart;
        const char16_t* arguments;
        bool visible, iconic, tray;
    } cases[] = {
        {false, u"", true, false, false},
        {false, u"/minimize", true, true, false},
        {false, u"-minimize", true, true, false},
        {true, u"/minimize", false, false, true},
        {true, u"", true, false, true},
        {true, u"/Minimize", true, false, true},
        {false, u"/minimize extra", true, true, false},
    };
    // One machine serves every case; only the Run value and the arguments change between them.
    Boot(0x5A21);
    for (const Case& c : cases) {
        // The arguments are narrowed element by element, which is enough for these ASCII
        // arguments.
        SCOPED_TRACE(testing::Message() << c.autostart << " " << std::string(c.arguments, c.arguments + std::char_traits<char16_t>::length(c.arguments)));
        // Per the cases: without the Run value, /minimize or -minimize, even followed by more,
        // starts the window minimised. With the Run value a tray icon always appears, and only
        // /minimize hides the window, while /Minimize leaves it shown.
        SetRunValue(c.autostart);
        HANDLE process = testsupport::StartProgram(kPanel, c.arguments);
        ASSERT_NE(process, nullptr);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
        const std::vector<HWND> found = Windows(u"Kestrune 7.1 Lumo");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(bool(IsWindowVisible(found[0])), c.visible);
        EXPECT_EQ(bool(IsIconic(found[0])), c.iconic);
        size_t icons = 0;
        // Only icons owned by the panel's window are counted, so other programs' icons do not
        // count.
        for (const auto& icon : pf::user::TrayIcons()) icons += icon.hwnd == found[0] ? 1 : 0;
        EXPECT_EQ(icons, c.tray ? 1u : 0u);
        // Ended through its message loop, so that it lets go of what it made (a terminated
        // program's objects would stay behind in the simulated PC's one process).
        PostThreadMessageW(GetWindowThreadProcessId(found[0], nullptr), WM_QUIT, 0, 0);
        testsupport::FinishProgram(process, 20000);
    }
}

TEST_F(StartupTest, OneCopyPerSessionAndTheLanguageKept) {
    Boot(0x5A23);
    HKEY panel = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &panel, nullptr),
              ERROR_SUCCESS);
    // Written before the first start so that the panel reads it at start-up.
    const DWORD german = 1031;
    RegSetValueExW(panel, u"Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&german), sizeof(german));

    HANDLE first = testsupport::StartProgram(kPanel, u"");
    ASSERT_EQ(WaitForInputIdle(first, 20000), 0u);
    // The second copy must end by itself without any box, and only one window with the title may
    // remain.
    HANDLE second = testsupport::StartProgram(kPanel, u"");
    EXPECT_NE(testsupport::FinishProgram(second, 20000), DWORD(STILL_ACTIVE));
    EXPECT_TRUE(pf::MessageBoxCalls().empty());
    const std::vector<HWND> found = Windows(u"Kestrune 5.1 Dravo");
    ASSERT_EQ(found.size(), 1u);

    // The language read at start-up is written back at the end.
    RegDeleteValueW(panel, u"Language");
    // The value is deleted before the close, so finding it afterwards shows the panel wrote it on
    // exit.
    PostMessageW(found[0], WM_CLOSE, 0, 0);
    EXPECT_NE(testsupport::FinishProgram(first, 20000), DWORD(STILL_ACTIVE));
    // size goes in as the buffer's byte count and comes back as the stored value's size.
    DWORD language = 0, size = sizeof(language), type = 0;
    EXPECT_EQ(RegQueryValueExW(panel, u"Language", nullptr, &type, reinterpret_cast<BYTE*>(&language), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(language, german);
    RegCloseKey(panel);

    // The keys of start-up exist.
    HKEY key = nullptr;
    // Start-up is expected to create this key. The handle is closed only when the open succeeded.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Sensaura\\Speaker", 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
}

}  // namespace
