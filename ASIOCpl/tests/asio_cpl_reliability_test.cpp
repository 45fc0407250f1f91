// The ASIO control panel opened and closed again and again (a thousand times in a long run), a size picked in every tenth run: each
// run's panel holds what the first one held (windows, GDI objects, handles, timers), the machine
// holds after the last what it held before the first (the test's own handles and keys, every
// process's GDI objects and icons, no program left running, the heap flat), and the driver's size
// is the one the panel set last.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QVKestruneht.h"
#include "pf/gdi_control.h"
#include "pf/gui_resources.h"
#include "pf/machine.h"
#include "pf/process.h"
#include "pf/process_counts.h"
#include "pf/user_input.h"
#include "resource.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe";
constexpr char16_t kTitle[] = u"Kestrune ASIO Control Panel";
// A run starts a process (a copy of the program's modules) and takes 0.1 to 0.2 s: the suite runs
// 60; KESTRUNE_STRESS_CYCLES=1000 runs the full thousand (two to three minutes).
int Runs() {
    const char* cycles = std::getenv("KESTRUNE_STRESS_CYCLES");
    return cycles && std::atoi(cycles) > 0 ? std::atoi(cycles) : 60;
}

ULONG DriverSize() {
    CQVk7Api api;
    if (!api.InitializeDriver() || !api.m_pSndHw[0]) return 0;
    return api.m_pSndHw[0]->GetAsioBufLatency();
}

void ClickCentre(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
}

// Every GDI object of every process, by kind.
std::vector<ULONG> LiveGdi() {
    std::vector<ULONG> live;
    for (int k = 0; k < int(pf::gdi::ObjectKind::Count); ++k)
        live.push_back(pf::gdi::Counts(pf::gdi::ObjectKind(k)).live);
    return live;
}

class AsioCplReliabilityTest : public testing::Test {
protected:
    static pf::MachineOptions OneCard() {
        pf::MachineOptions options;
        options.cards.resize(1);
        return options;
    }
    void SetUp() override {
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.InstallModuleFile("libKestruneAsioCpl.so", kPanel));
    }
    pf::Machine machine{OneCard()};
};

// The panel's own counts while it shows.
struct PanelCounts {
    pf::ProcessCounts panel;
    DWORD gdi = 0, user = 0, handles = 0;
};

TEST_F(AsioCplReliabilityTest, RunAfterRunLeavesNothingBehindAndTheLastPickStands) {
    const auto start = std::chrono::steady_clock::now();
    const int kRuns = Runs();
    std::size_t queuesAfterFirst = 0;
    const pf::ProcessCounts before = pf::CountsOf(GetCurrentProcessId());
    const std::vector<ULONG> gdiBefore = LiveGdi();
    const ULONG iconsBefore = pf::gdi::LiveIcons();
    std::size_t heapAfterFirst = 0;
    PanelCounts first;
    ULONG lastPicked = 0;
    for (int run = 0; run < kRuns; ++run) {
        HANDLE process = testsupport::StartProgram(kPanel, u"-ASIO");
        ASSERT_NE(process, nullptr) << run;
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u) << run;
        HWND panel = FindWindowW(nullptr, kTitle);
        ASSERT_NE(panel, nullptr) << run;

        PanelCounts now;
        now.panel = pf::CountsOf(GetProcessId(process));
        now.gdi = GetGuiResources(process, GR_GDIOBJECTS);
        now.user = GetGuiResources(process, GR_USEROBJECTS);
        ASSERT_TRUE(GetProcessHandleCount(process, &now.handles));
        if (run == 0) {
            first = now;
            EXPECT_GT(first.gdi, 0u);
            EXPECT_GT(first.user, 0u);
        } else {
            ASSERT_TRUE(now.panel.SameObjects(first.panel)) << run << ": " << now.panel << " against " << first.panel;
            ASSERT_EQ(now.gdi, first.gdi) << run;
            ASSERT_EQ(now.user, first.user) << run;
            ASSERT_EQ(now.handles, first.handles) << run;
        }

        HWND combo = GetDlgItem(panel, IDC_BUFFERSIZE);
        if (run % 10 == 0) {
            // Drop the list with a click and click another size than the current one.
            const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
            ASSERT_GT(count, 1);
            const int current = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            const int pick = (current + 1 + run / 10) % count == current ? (current + 1) % count
                                                                          : (current + 1 + run / 10) % count;
            ClickCentre(combo);
            ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
            RECT list{};
            SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
            const int height = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
            pf::user::InjectClick((list.left + list.right) / 2, list.top + 1 + height * pick + height / 2, VK_LBUTTON);
            ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
            lastPicked = ULONG(SendMessageA(combo, CB_GETITEMDATA, WPARAM(pick), 0));
            ASSERT_EQ(DriverSize(), lastPicked) << run;
        }
        ClickCentre(GetDlgItem(panel, IDOK));
        ASSERT_EQ(testsupport::FinishProgram(process, 20000), 0u) << run;
        if (run == 0) {
            heapAfterFirst = pf::HostHeapBytes();
            queuesAfterFirst = pf::user::QueueCount();
        }
    }

    EXPECT_EQ(pf::RunningProcessCount(), 0u);
    const pf::ProcessCounts after = pf::CountsOf(GetCurrentProcessId());
    EXPECT_TRUE(after.SameObjects(before)) << after << " against " << before;
    EXPECT_EQ(LiveGdi(), gdiBefore);
    EXPECT_EQ(pf::gdi::LiveIcons(), iconsBefore);
    EXPECT_EQ(pf::user::QueueCount(), queuesAfterFirst) << "each run's thread took its message queue with it";
    // The machine keeps a record of every process it started and of its ended thread (some 9 KB
    // a run); beyond that nothing grows.
    const std::size_t grown = pf::HostHeapBytes() > heapAfterFirst ? pf::HostHeapBytes() - heapAfterFirst : 0;
    EXPECT_LT(grown, std::size_t(kRuns) * 12 * 1024) << "bytes kept per run: " << grown / std::size_t(kRuns);
    EXPECT_EQ(DriverSize(), lastPicked);
    std::printf("%d runs in %.1f s, heap grown by %zu bytes after the first\n", kRuns,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), grown);
}

}  // namespace
