// The Misc page of the mixer control panel started as a program, as the setup installs it: its
// information text on 32-bit and 64-bit Windows (where the 32-bit panel sees the driver only with
// the file-system redirection off, and shows no 3D filter), and the taskbar box whose autostart
// value starts the panel's own file at the next logon.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/process.h"
#include "pf/user_input.h"
#include "pf/user_shell.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// The panel is installed to this path and started from it. The logon test expects it as the
// started process's image.
constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneMixer.exe";
constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Dialog control ids on the Misc page for the information text and the taskbar box, used with
// GetDlgItem.
constexpr int kInfo = 1061, kTaskbar = 1070;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Searches top-level windows only, for a title that matches exactly. Returns null when no window
// has that title.
HWND FindSheet(const std::u16string& title) {
    struct Search {
        std::u16string title;
        HWND found = nullptr;
    } search{title};
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            WCHAR text[128] = {};
            GetWindowTextW(hwnd, text, 128);
            if (s->title == text) s->found = hwnd;
            // Returning FALSE ends EnumWindows at the first match.
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void ClickOn(HWND hwnd, POINT client) {
    // Converts the client point to screen coordinates, which the injected click needs.
    ClientToScreen(hwnd, &client);
    pf::user::InjectClick(client.x, client.y, VK_LBUTTON);
}
void ClickOn(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // Clicks the centre of the client area. For example, a 100 by 20 box is clicked at (50, 10).
    ClickOn(hwnd, POINT{r.right / 2, r.bottom / 2});
}

std::u16string RunValue() {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &h) != ERROR_SUCCESS) return u"";
    WCHAR text[600] = {};
    // One WCHAR short of the buffer, so the zeroed last element always ends the string.
    DWORD cb = sizeof text - sizeof(WCHAR), type = 0;
    const bool ok = RegQueryValueExW(h, u"QVK7Mixer", nullptr, &type, reinterpret_cast<BYTE*>(text), &cb) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok ? std::u16string(text) : u"";
}

class MiscProgramTest : public testing::Test {
protected:
    void Boot(pf::WindowsVersion windows) {
        pf::MachineOptions options;
        options.cards.resize(1);
        options.windows = windows;
        machine = std::make_unique<pf::Machine>(options);
        // The files as the setup puts them; the machine's own process writes the native system folder.
        const pf::InstalledFile rows[] = {{"libQV1724ht.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724HT.SYS"},
                                          {"libQVKestruneht.so", u"C:\\Program Files\\Quorvane\\Kestrune\\QVKESTRUNEHT.DLL"},
                                          {"libKestruneMixer.so", kPanel}};
        // Files are installed before the driver loads. The panel's own file is among them, so the
        // program can start.
        ASSERT_EQ(pf::Install(*machine, rows), 3u);
        ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    }
    void TearDown() override {
        if (process) {
            // WM_QUIT to the sheet's thread ends its message loop. FinishProgram then waits up to
            // 20000 ms.
            if (sheet) PostThreadMessageW(GetWindowThreadProcessId(sheet, nullptr), WM_QUIT, 0, 0);
            testsupport::FinishProgram(process, 20000);
        }
        if (machine) machine->Stop();
    }
    // Starts the panel and brings its Misc page to the front by its tab; the page.
    HWND StartOnMiscPage() {
        process = testsupport::StartProgram(kPanel, u"");
        EXPECT_NE(process, nullptr);
        // Returns null on any failed step: the start, the idle wait, the sheet or the tab control.
        if (!process || WaitForInputIdle(process, 20000) != 0) return nullptr;
        sheet = FindSheet(u"Kestrune 7.1 Lumo");
        HWND tabs = sheet ? FindWindowExW(sheet, nullptr, u"SysTabControl32", nullptr) : nullptr;
        if (!tabs) return nullptr;
        const int count = int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        RECT r{};
        // The Misc page is taken to be the last tab. With three tabs, for example, this asks for
        // item 2.
        SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&r));
        ClickOn(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        WaitForInputIdle(process, 20000);
        // The page is the visible child of the sheet that holds the information control.
        for (HWND page = GetWindow(sheet, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
            if (IsWindowVisible(page) && GetDlgItem(page, kInfo)) return page;
        return nullptr;
    }
    static std::u16string InfoText(HWND page) {
        std::u16string text(4096, u'\0');
        // WM_GETTEXT copies at most 4095 characters plus a terminator and returns the number
        // copied.
        const LRESULT n = SendMessageW(GetDlgItem(page, kInfo), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        // Drops the unused tail of the buffer, so searches see only the copied text.
        text.resize(size_t(n));
        return text;
    }

    std::unique_ptr<pf::Machine> machine;
    HANDLE process = nullptr;
    HWND sheet = nullptr;
};

TEST_F(MiscProgramTest, TheInformationTextOn32And64BitWindows) {
    const char16_t* driver = u"            Driver:     \tVersion 5.22.03.32\t(QV1724HT.SYS)\r\n";
    const char16_t* noFilter = u"            Sensaura:   \tVersion   No Sensaura for OS available\r\n";
    struct Case {
        const char* what;
        pf::WindowsVersion windows;
        std::vector<const char16_t*> lines;
    } cases[] = {
        {"XP", pf::WindowsVersion::Xp,
         {u"            Software:   \tVersion 5.22.03.32\t(KESTRUNEMIXER.EXE)\r\n",
          u"            Interface:  \tVersion 5.22.03.32\t(QVKESTRUNEHT.DLL)\r\n", driver,
          u"            Sensaura:   \tVersion unknown. (QV1724SA.SYS not found.)\r\n"}},
        {"XP x64", pf::WindowsVersion::Xp64, {driver, noFilter}},
        {"Vista x64", pf::WindowsVersion::Vista64, {driver, noFilter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot(c.windows);
        HWND page = StartOnMiscPage();
        ASSERT_NE(page, nullptr);
        const std::u16string text = InfoText(page);
        for (const char16_t* line : c.lines) EXPECT_NE(text.find(line), std::u16string::npos) << Narrow(line) << "\n" << Narrow(text);
        // TearDown does not reset these handles and pointers, so they are cleared here. That keeps
        // the next case from finishing the old process again, and leaves the framework's final
        // TearDown nothing to do.
        TearDown();
        process = nullptr;
        sheet = nullptr;
        machine.reset();
    }
}

TEST_F(MiscProgramTest, TheTaskbarBoxsAutostartStartsThePanelAtTheNextLogon) {
    // On 64-bit Windows the 32-bit panel must still write a Run value that names its own installed
    // file.
    Boot(pf::WindowsVersion::Xp64);
    HWND page = StartOnMiscPage();
    ASSERT_NE(page, nullptr);
    HWND box = GetDlgItem(page, kTaskbar);
    ClickOn(box);
    WaitForInputIdle(process, 20000);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Built from kPanel, so the value must name the installed path and not some copy of the
    // program.
    EXPECT_EQ(RunValue(), std::u16string(u"\"") + kPanel + u"\" /minimize");
    size_t icons = 0;
    for (const auto& icon : pf::user::TrayIcons()) icons += icon.hwnd == sheet ? 1 : 0;
    EXPECT_EQ(icons, 1u);

    // The logon starts the panel's own file (this copy runs, so the new one ends at once).
    const std::vector<DWORD> started = machine->LogOn();
    ASSERT_EQ(started.size(), 1u);
    for (const pf::ProcessRecord& record : pf::ProcessRecords())
        if (record.id == started[0]) {
            EXPECT_EQ(record.image, kPanel);
            EXPECT_NE(record.commandLine.find(u"/minimize"), std::u16string::npos);
            // An empty failure text means the started process launched without error.
            EXPECT_TRUE(record.failure.empty()) << record.failure;
        }
    // It finds the first copy running and ends by itself, before the machine stops.
    auto secondEnded = [&] {
        for (const pf::ProcessRecord& record : pf::ProcessRecords())
            if (record.id == started[0]) return record.ended;
        return false;
    };
    // Polls up to 2000 times, 10 ms apart, which is about 20 seconds in all.
    for (int i = 0; i < 2000 && !secondEnded(); ++i) Sleep(10);
    EXPECT_TRUE(secondEnded()) << "the second copy did not end";
}

}  // namespace
