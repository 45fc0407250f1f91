// KestruneMixer as the product's setup installs it ("QVK7Mixer.exe" with its App Paths names and
// the speaker test's sound beside it), started as the autostart starts it at logon: hidden in the
// tray, shown and ended from the tray menu as a person clicks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/mixer_lines.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"
#include "pf/user_shell.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// Install folder that the App Paths values and the file checks are compared against.
constexpr char16_t kFolder[] = u"C:\\Program Files\\Quorvane\\Kestrune";
// Prefix to which each program name is appended to form its App Paths key.
constexpr char16_t kAppPaths[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

std::u16string ReadString(HKEY root, const std::u16string& key, const char16_t* name) {
    HKEY h = nullptr;
    // The marker strings make a failed EXPECT_EQ show which lookup failed: the key or the value.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return u"<no key>";
    WCHAR text[MAX_PATH] = {};
    // One WCHAR is kept free, so the zeroed buffer still ends in a terminator when the stored
    // string fills the rest; a null name reads the key's default value.
    DWORD size = sizeof text - sizeof(WCHAR), type = 0;
    const LONG status = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(h);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"<no value>";
}

bool OnDrive(const std::u16string& path) {
    // A file counts as present when it can be opened for reading.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

HWND PanelWindow() {
    // Returns the first window found with either title, or nullptr when neither exists.
    for (const char16_t* title : {u"Kestrune 7.1 Lumo", u"Kestrune 5.1 Dravo"})
        if (HWND hwnd = FindWindowW(nullptr, title)) return hwnd;
    return nullptr;
}

class InstalledPanelTest : public testing::Test {
protected:
    InstalledPanelTest() : machine([] {
        pf::MachineOptions options;
        options.cards.resize(1);
        return options;
    }()) {}
    void SetUp() override {
        // Virtual lines are reset before the driver loads, so state from an earlier test does not
        // carry over.
        pf::winmm::ResetVirtualLines();
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_GT(pf::Install(machine), 0u);
    }
    void TearDown() override {
        // The modal hook is cleared so it cannot act on dialogs or menus in later tests.
        pf::user::SetModalHook(nullptr);
        machine.Stop();
    }
    // Opens the tray menu with a right click on the panel's icon and clicks its item.
    void ClickTrayItem(HWND panel, UINT item) {
        // The hook has to be installed before the right click, because the tray menu runs modally;
        // when a menu is tracked, it clicks the centre of the given item of the last tracked menu.
        pf::user::SetModalHook([panel, item](HWND, pf::user::ModalKind kind) {
            if (kind != pf::user::ModalKind::Menu) return;
            const auto tracked = pf::user::TrackedMenus();
            RECT r{};
            if (tracked.empty() || !GetMenuItemRect(panel, tracked.back().menu, item, &r)) return;
            pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        });
        RECT icon{};
        ASSERT_TRUE(pf::user::TrayIconScreenRect(panel, 1, &icon));
        pf::user::InjectClick((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2, VK_RBUTTON);
    }
    pf::Machine machine;
};

TEST_F(InstalledPanelTest, TheSetupPutsThePanelWhereItsLookupsFindIt) {
    const std::u16string folder = kFolder;
    for (const char16_t* name : {u"KestruneMixer.exe", u"qvk7mixer.exe"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        // Both names resolve to the same folder and to the same program in it.
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, std::u16string(kAppPaths) + name, u"Path"), folder);
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, std::u16string(kAppPaths) + name, nullptr), folder + u"\\QVK7Mixer.exe");
    }
    // The autostart's command names the program in the folder of "qvk7mixer.exe"; the ASIO button
    // the control panel in the folder of "KestruneMixer.exe"; the speaker test its sound beside it.
    for (const char16_t* file : {u"\\QVK7Mixer.exe", u"\\KestruneAsioCpl.exe", u"\\QVTest.wav"})
        EXPECT_TRUE(OnDrive(folder + file)) << std::string(file, file + std::char_traits<char16_t>::length(file));
}

TEST_F(InstalledPanelTest, StartedAtLogonItWaitsInTheTrayAndTheTrayMenuShowsAndEndsIt) {
    const std::u16string program = std::u16string(kFolder) + u"\\QVK7Mixer.exe";
    const std::u16string command = program + u" /minimize";
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null at 2 bytes per character.
    RegSetValueExW(run, u"QVK7Mixer", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   DWORD((command.size() + 1) * 2));
    RegCloseKey(run);

    HANDLE process = testsupport::StartProgram(program, u"/minimize");
    ASSERT_NE(process, nullptr);
    // 0 means the program went idle within 20 seconds.
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND panel = PanelWindow();
    ASSERT_NE(panel, nullptr);
    // Started with /minimize, the window exists but is hidden.
    EXPECT_FALSE(IsWindowVisible(panel));

    ClickTrayItem(panel, 0);  // "Show"
    // Polls for up to 200 × 10 ms for the window to show.
    for (int i = 0; i < 200 && !IsWindowVisible(panel); ++i) Sleep(10);
    EXPECT_TRUE(IsWindowVisible(panel));

    ClickTrayItem(panel, 1);  // "Exit"
    // A result other than STILL_ACTIVE means the process ended within the wait.
    EXPECT_NE(testsupport::FinishProgram(process, 20000), DWORD(STILL_ACTIVE)) << "Exit ends the program";
    EXPECT_EQ(PanelWindow(), nullptr);
    bool iconLeft = false;
    // No tray icon may remain that belongs to the panel's window.
    for (const auto& icon : pf::user::TrayIcons()) iconLeft = iconLeft || icon.hwnd == panel;
    EXPECT_FALSE(iconLeft);
}

}  // namespace
