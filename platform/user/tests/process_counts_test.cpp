// A process's counts: each kind of object a program makes moves its own count by one while it
// lives and no other object count, and its end puts the count back; GetGuiResources and
// GetProcessHandleCount answer for the caller and refuse what names no process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/gdi_control.h"
#include "pf/gui_resources.h"
#include "pf/machine.h"
#include "pf/process_counts.h"
#include "shellapi.h"
#include "windows.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// Counts for the calling process, looked up by its id.
pf::ProcessCounts Mine() { return pf::CountsOf(GetCurrentProcessId()); }

// count is a pointer to member that picks the ProcessCounts field one object of this kind should
// move.
struct Case {
    const char* what;
    std::size_t pf::ProcessCounts::*count;
    std::function<std::function<void()>()> make;  // makes one object; gives what undoes it
};

// A hidden STATIC popup with no parent; the caller destroys it.
HWND MakeWindow() {
    return CreateWindowExW(0, u"STATIC", u"count", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

const std::vector<Case>& Cases() {
    // Built once as a function-local static and reused on every call.
    static const std::vector<Case> cases = {
        {"a window", &pf::ProcessCounts::windows,
         [] {
             HWND w = MakeWindow();
             return std::function<void()>([w] { DestroyWindow(w); });
         }},
        {"a brush", &pf::ProcessCounts::gdiObjects,
         [] {
             HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
             return std::function<void()>([b] { DeleteObject(b); });
         }},
        {"an event", &pf::ProcessCounts::handles,
         [] {
             HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
             return std::function<void()>([e] { CloseHandle(e); });
         }},
        {"a registry key", &pf::ProcessCounts::registryKeys,
         [] {
             HKEY key = nullptr;
             // Creates or opens the key under HKEY_CURRENT_USER; the open handle is what the
             // registryKeys count follows.
             RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\CountTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr);
             return std::function<void()>([key] { RegCloseKey(key); });
         }},
        {"a menu", &pf::ProcessCounts::menus,
         [] {
             HMENU m = CreatePopupMenu();
             return std::function<void()>([m] { DestroyMenu(m); });
         }},
        {"a thread timer", &pf::ProcessCounts::timers,
         [] {
             // With a null window, SetTimer returns a new id, and KillTimer needs that id to
             // remove the timer.
             UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
             return std::function<void()>([id] { KillTimer(nullptr, id); });
         }},
    };
    return cases;
}

class ProcessCountsTest : public ::testing::Test {
protected:
    // Each test gets a fresh Machine, so the counts start from that machine's state.
    pf::Machine machine{pf::MachineOptions{}};
};

TEST_F(ProcessCountsTest, EachObjectMovesItsOwnCountWhileItLives) {
    for (const Case& c : Cases()) {
        const pf::ProcessCounts before = Mine();
        std::function<void()> undo = c.make();
        pf::ProcessCounts during = Mine();
        // The selected count rises by exactly one while the object lives.
        EXPECT_EQ(during.*c.count, before.*c.count + 1) << c.what;
        // Resetting the tested field to its earlier value leaves every other count to compare
        // against before.
        during.*c.count = before.*c.count;
        // A window also counts as a user object, so that one extra is taken off. Any other change
        // makes SameObjects fail.
        if (c.count == &pf::ProcessCounts::windows) during.userObjects -= 1;
        EXPECT_TRUE(during.SameObjects(before)) << c.what << ": " << during << " against " << before;
        undo();
        // After undo, every object count is back where it started.
        EXPECT_TRUE(Mine().SameObjects(before)) << c.what << ": " << Mine() << " against " << before;
    }
}

TEST_F(ProcessCountsTest, TheWindowsApiAnswersForTheCallerAndRefusesWhatIsNoProcess) {
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD handles = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handles));

    HWND w = MakeWindow();
    HBRUSH b = CreateSolidBrush(RGB(4, 5, 6));
    // An event is a kernel handle: it moves the handle count but neither GUI count.
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = w;
    icon.uID = 7;
    // The tray icon is a second user object besides the window, hence user + 2.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &icon));
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 1);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user + 2) << "the window and its tray icon";
    DWORD now = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &now));
    // Only the event adds a handle; the window and the brush are counted elsewhere.
    EXPECT_EQ(now, handles + 1);

    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));
    DeleteObject(b);
    CloseHandle(e);
    DestroyWindow(w);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &now));
    EXPECT_EQ(now, handles);

    // A live handle of the wrong kind, an event, for the refusal cases.
    HANDLE notAProcess = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    struct Refusal {
        const char* what;
        std::function<bool()> refused;
        DWORD error;
    };
    const Refusal refusals[] = {
        {"GDI count of an event", [&] { return GetGuiResources(notAProcess, GR_GDIOBJECTS) == 0; }, ERROR_INVALID_HANDLE},
        {"an unknown kind", [&] { return GetGuiResources(GetCurrentProcess(), 2) == 0; }, ERROR_INVALID_PARAMETER},
        {"handle count of an event", [&] { return !GetProcessHandleCount(notAProcess, &now); }, ERROR_INVALID_HANDLE},
        {"a null count", [&] { return !GetProcessHandleCount(GetCurrentProcess(), nullptr); }, ERROR_INVALID_PARAMETER},
    };
    for (const Refusal& r : refusals) {
        // The error is cleared before each call, so the code checked is the one that call set.
        SetLastError(0);
        EXPECT_TRUE(r.refused()) << r.what;
        EXPECT_EQ(GetLastError(), r.error) << r.what;
    }
    CloseHandle(notAProcess);
}

TEST_F(ProcessCountsTest, TheHostHeapFollowsAnAllocationAndItsFree) {
    const std::size_t before = pf::HostHeapBytes();
    // 1 << 20 is one MiB.
    void* block = HeapAlloc(GetProcessHeap(), 0, 1 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(pf::HostHeapBytes(), before + (1 << 20));
    HeapFree(GetProcessHeap(), 0, block);
    // The half-MiB bound leaves room for allocator bookkeeping but still proves the MiB block was
    // given back.
    EXPECT_LT(pf::HostHeapBytes(), before + (1 << 19));
}

}  // namespace
