/*
 * Starts the installed mixer and ASIO control panels inside the machine and saves each of their
 * screens as a PNG. RunTour creates the folder and passes one Tour to TourMixer and then
 * TourAsioPanel. Tour::Save waits for the program to go idle, writes the window's picture, and
 * records its file and size, which RunTour returns in order. TourMixer clicks each tab of the
 * mixer's sheet, then opens the colour-scheme editor from the page left showing. A panel that is
 * missing or does not start is reported on stdout and skipped.
 */
#include "tour.h"

#include <cstdio>
#include <string>

#include "commctrl.h"
#include "pf/machine.h"
#include "pf/user_input.h"
#include "pf/user_screen.h"
#include "program_report.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr DWORD kPaintWait = 20000;  // ms of machine time a screen may take to show itself
constexpr char16_t kMixer[] = u"C:\\Program Files\\Quorvane\\Kestrune\\QVK7Mixer.exe";
constexpr char16_t kAsioPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe";
constexpr int kColorsButton = 1055;  // the Misc page's "Colors" button

// A path counts as installed when its attributes can be read.
bool Installed(const char16_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The quotes keep the spaces in the path part of the program name. The thread handle is closed at
// once; the caller owns the returned process handle, which is null when the start fails.
HANDLE Start(const char16_t* path) {
    std::u16string line = u"\"" + std::u16string(path) + u"\"";
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

// A file name from a window text: letters and digits kept, the rest one dash.
std::string FilePart(const char16_t* text) {
    // Upper-case ASCII letters are lowered and '&' is dropped without a dash. Every other
    // character, including non-ASCII letters, becomes one dash, never leading or doubled, and
    // trailing dashes are trimmed. For example u"&Inputs / Outputs" gives "inputs-outputs", and a
    // text with no letter or digit gives "page".
    std::string out;
    for (const char16_t* c = text; *c; ++c) {
        const bool keep = (*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z') || (*c >= u'0' && *c <= u'9');
        if (keep) out += char(*c >= u'A' && *c <= u'Z' ? *c - u'A' + u'a' : *c);
        else if (*c != u'&' && !out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "page" : out;
}

// One Tour is shared by both panels, so Written lists every saved screen in the order saved.
class Tour {
public:
    Tour(const std::filesystem::path& folder) : folder_(folder) {}

    // Saves the window once its program waits for input with everything painted.
    bool Save(HANDLE process, HWND window, const std::string& name) {
        // A process not idle within kPaintWait, or a null window, yields no file, and the message
        // names the screen.
        if (WaitForInputIdle(process, kPaintWait) != 0 || !window) {
            std::printf("  %s: the screen did not show within %u ms\n", name.c_str(), unsigned(kPaintWait));
            return false;
        }
        const auto file = folder_ / (name + ".png");
        if (!pf::user::SaveWindowPng(window, file.string().c_str())) {
            std::printf("  %s: %s cannot be written\n", name.c_str(), file.string().c_str());
            return false;
        }
        std::printf("  %s\n", file.string().c_str());
        // The recorded size is the whole window rectangle, and the tour test expects the PNG to be
        // exactly that size.
        RECT r{};
        GetWindowRect(window, &r);
        written_.push_back({file, int(r.right - r.left), int(r.bottom - r.top)});
        return true;
    }
    std::vector<TourScreen> Written() const { return written_; }

private:
    std::filesystem::path folder_;
    std::vector<TourScreen> written_;
};

// Converts the client point to screen coordinates and injects a left click there, through the
// machine's input path instead of as a message to the window.
void ClickAt(HWND window, POINT client) {
    ClientToScreen(window, &client);
    pf::user::InjectClick(client.x, client.y, VK_LBUTTON);
}

HWND FindChildOfClass(HWND parent, const char16_t* className) {
    return FindWindowExW(parent, nullptr, className, nullptr);
}

// Every tab of the sheet, then the colour-scheme editor from the last (Misc) page.
void TourMixer(Tour& tour) {
    if (!Installed(kMixer)) {
        std::printf("  the mixer control panel is not installed: its pages are left out\n");
        return;
    }
    HANDLE process = Start(kMixer);
    if (!process || WaitForInputIdle(process, kPaintWait) != 0) {
        std::printf("  the mixer control panel did not start\n");
        if (process) CloseHandle(process);
        return;
    }
    // Without a sheet or its tab control the count is 0 and no page is saved.
    HWND sheet = VisibleWindowOf(GetProcessId(process));
    HWND tabs = sheet ? FindChildOfClass(sheet, u"SysTabControl32") : nullptr;
    const int count = tabs ? int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        RECT r{};
        SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        // Clicks the centre of the tab's rectangle, which TCM_GETITEMRECT gives in the tab
        // control's client coordinates, as ClickAt expects.
        ClickAt(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        char16_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        // 63 leaves room for the terminator in the zeroed 64-character buffer.
        item.cchTextMax = 63;
        SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        // Files are numbered from 1 in tab order; a third tab titled "Misc" gives "mixer-3-misc".
        tour.Save(process, sheet, "mixer-" + std::to_string(i + 1) + "-" + FilePart(text));
    }
    // The Misc page is the current one now; its colour button opens the editor.
    HWND colors = nullptr;
    // The first visible child page that has a control with id kColorsButton ends the search.
    for (HWND page = GetWindow(sheet, GW_CHILD); page && !colors; page = GetWindow(page, GW_HWNDNEXT))
        if (IsWindowVisible(page)) colors = GetDlgItem(page, kColorsButton);
    if (colors && IsWindowVisible(colors)) {
        RECT r{};
        GetClientRect(colors, &r);
        ClickAt(colors, POINT{r.right / 2, r.bottom / 2});
        // The editor is taken to be the foreground window once the process is idle; if that is
        // still the sheet, nothing is saved.
        WaitForInputIdle(process, kPaintWait);
        HWND editor = GetForegroundWindow();
        if (editor && editor != sheet) {
            tour.Save(process, editor, "colour-scheme-editor");
            // Escape is pressed and the process is given time to handle it before the handle is
            // closed.
            pf::user::InjectKeyPress(VK_ESCAPE);
            WaitForInputIdle(process, kPaintWait);
        }
    }
    CloseHandle(process);  // the machine's shutdown ends it
}

// The single window is saved only if the process goes idle in time. Escape is pressed either way,
// and the process gets up to kPaintWait to exit. This screen is saved last, as the tour test
// expects.
void TourAsioPanel(Tour& tour) {
    if (!Installed(kAsioPanel)) {
        std::printf("  the ASIO control panel is not installed\n");
        return;
    }
    HANDLE process = Start(kAsioPanel);
    if (!process) return;
    if (WaitForInputIdle(process, kPaintWait) == 0) tour.Save(process, VisibleWindowOf(GetProcessId(process)), "asio-control-panel");
    pf::user::InjectKeyPress(VK_ESCAPE);
    WaitForSingleObject(process, kPaintWait);
    CloseHandle(process);
}

}  // namespace

// A failure to create the folder is ignored here; Save then reports each file it cannot write.
std::vector<TourScreen> RunTour(pf::Machine&, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::printf("The tour saves every screen of the control panels in %s\n", folder.string().c_str());
    Tour tour(folder);
    TourMixer(tour);
    TourAsioPanel(tour);
    return tour.Written();
}
