// The ASIO control panel as a person uses it: started as a program on a machine with a card and the
// adapter driver, it lists the driver's sizes and the latencies of the current one, sets the size
// picked with the mouse at once, and ends with OK; without a card it ends at once with code 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QVKestruneht.h"
#include "pf/machine.h"
#include "pf/process.h"
#include "pf/shell_log.h"
#include "pf/user_input.h"
#include "pf/user_screen.h"
#include "resource.h"
#include "testsupport/program_runs.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe";
constexpr char16_t kTitle[] = u"Kestrune ASIO Control Panel";

pf::MachineOptions Cards(int count) {
    pf::MachineOptions options;
    for (int i = 0; i < count; ++i) options.cards.push_back(pf::CardOptions{});
    return options;
}

// What the driver holds, asked through the hardware access library as the panel asks it.
struct DriverTruth {
    std::vector<ULONG> sizes;
    ULONG current = 0;
};
DriverTruth AskDriver() {
    DriverTruth truth;
    CQVk7Api api;
    if (!api.InitializeDriver() || !api.m_pSndHw[0]) return truth;
    ULONG sizes[12] = {};
    if (api.m_pSndHw[0]->GetAsioBufLatencyList(sizes, 12) == 0) {
        for (ULONG size : sizes) {
            if (size == 0) break;
            truth.sizes.push_back(size);
        }
    }
    truth.current = api.m_pSndHw[0]->GetAsioBufLatency();
    return truth;
}

std::string LatencyText(ULONG frames) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "\n\tUsing a buffer size of %d samples,\n\tyou will get the following latencies:\n\n"
                  "\t96 kHz:\t\t%3.0f msec\n\t48 kHz:\t\t%3.0f msec\n\t44.1 kHz:\t%3.0f msec\n\t32 kHz:\t\t%3.0f msec\n",
                  int(frames), frames * 1000.0 / 96000, frames * 1000.0 / 48000, frames * 1000.0 / 44100,
                  frames * 1000.0 / 32000);
    return text;
}

class AsioCplTest : public testing::Test {
protected:
    explicit AsioCplTest(int cards = 1) : machine(Cards(cards)) {}
    void SetUp() override {
        if (machine.CardCount() > 0) {
            ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
            ASSERT_TRUE(machine.Card(0).started);
        }
        ASSERT_TRUE(machine.InstallModuleFile("libKestruneAsioCpl.so", kPanel));
        pf::ClearShellLog();
    }

    static HANDLE Start(const std::u16string& arguments) {
        HANDLE process = testsupport::StartProgram(kPanel, arguments);
        EXPECT_NE(process, nullptr);
        return process;
    }
    static DWORD Finish(HANDLE process) { return testsupport::FinishProgram(process, 20000); }
    // The panel's dialog once its program waits for input with everything painted.
    static HWND Panel(HANDLE process) {
        EXPECT_EQ(WaitForInputIdle(process, 20000), 0u);
        return FindWindowW(nullptr, kTitle);
    }
    static void Click(HWND window, POINT client) {
        ClientToScreen(window, &client);
        pf::user::InjectClick(client.x, client.y, VK_LBUTTON);
    }
    static void ClickCentre(HWND control) {
        RECT r;
        GetClientRect(control, &r);
        Click(control, {r.right / 2, r.bottom / 2});
    }
    static std::vector<std::string> Items(HWND combo) {
        std::vector<std::string> items;
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    static std::string Text(HWND window) {
        char text[400] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // Drops the list down with a click and clicks its item `index`; waits until the panel is idle.
    static void Pick(HANDLE process, HWND combo, int index) {
        ClickCentre(combo);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
        ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        RECT list{};
        SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        const int height = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
        pf::user::InjectClick((list.left + list.right) / 2, list.top + 1 + height * index + height / 2, VK_LBUTTON);
        ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    }

    pf::Machine machine;
};

TEST_F(AsioCplTest, ListsTheDriversSizesWithTheCurrentOneAndItsLatencies) {
    const DriverTruth truth = AskDriver();
    ASSERT_FALSE(truth.sizes.empty());
    HANDLE process = Start(u"-ASIO");
    HWND panel = Panel(process);
    ASSERT_NE(panel, nullptr);
    HWND combo = GetDlgItem(panel, IDC_BUFFERSIZE);
    std::vector<std::string> expected;
    for (ULONG size : truth.sizes) expected.push_back(std::to_string(size) + " samples/buffer");
    EXPECT_EQ(Items(combo), expected);
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    ASSERT_NE(selected, CB_ERR);
    EXPECT_EQ(truth.sizes[size_t(selected)], truth.current);
    EXPECT_EQ(ULONG(SendMessageA(combo, CB_GETITEMDATA, WPARAM(selected), 0)), truth.current);
    EXPECT_EQ(Text(GetDlgItem(panel, IDC_LATENCY)), LatencyText(truth.current));
    EXPECT_EQ(Text(panel), "Kestrune ASIO Control Panel");

    ClickCentre(GetDlgItem(panel, IDOK));
    EXPECT_EQ(Finish(process), 0u);
    EXPECT_TRUE(pf::MessageBoxCalls().empty());
}

TEST_F(AsioCplTest, APickedSizeIsSetAtOnceAndTheListShowsWhatTheDriverHolds) {
    const DriverTruth before = AskDriver();
    ASSERT_GE(before.sizes.size(), 2u);
    HANDLE process = Start(u"");
    HWND panel = Panel(process);
    ASSERT_NE(panel, nullptr);
    HWND combo = GetDlgItem(panel, IDC_BUFFERSIZE);
    const int other = before.sizes[0] == before.current ? 1 : 0;
    Pick(process, combo, other);
    const DriverTruth after = AskDriver();
    EXPECT_EQ(after.current, before.sizes[size_t(other)]);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), other);
    EXPECT_EQ(Text(GetDlgItem(panel, IDC_LATENCY)), LatencyText(after.current));

    // The same size again: sent again, the text stays as it is.
    Pick(process, combo, other);
    EXPECT_EQ(AskDriver().current, after.current);
    EXPECT_EQ(Text(GetDlgItem(panel, IDC_LATENCY)), LatencyText(after.current));

    // Esc ends the dialog; the framework's exit code is then the last message's wParam, VK_ESCAPE.
    pf::user::InjectKeyPress(VK_ESCAPE);
    EXPECT_EQ(Finish(process), DWORD(VK_ESCAPE));
}

TEST_F(AsioCplTest, TwoPanelsAtOnceBothShowTheDriversTruth) {
    HANDLE first = Start(u"-ASIO");
    HANDLE second = Start(u"--garbage /x \"quoted arg\"");
    Panel(first);
    Panel(second);
    HWND a = FindWindowExW(nullptr, nullptr, nullptr, kTitle);
    HWND b = a ? FindWindowExW(nullptr, a, nullptr, kTitle) : nullptr;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Items(GetDlgItem(a, IDC_BUFFERSIZE)), Items(GetDlgItem(b, IDC_BUFFERSIZE)));
    EXPECT_FALSE(Items(GetDlgItem(a, IDC_BUFFERSIZE)).empty());
    // The two lie over each other: each click on OK ends the one on top.
    HANDLE both[] = {first, second};
    ClickCentre(GetDlgItem(b, IDOK));
    const DWORD ended = WaitForMultipleObjects(2, both, FALSE, 20000) - WAIT_OBJECT_0;
    ASSERT_LT(ended, 2u);
    ClickCentre(GetDlgItem(b, IDOK) ? GetDlgItem(b, IDOK) : GetDlgItem(a, IDOK));
    EXPECT_EQ(Finish(both[1 - ended]), 0u);
    EXPECT_EQ(Finish(both[ended]), 0u);
}

// The card's devices go while the panel is open: a pick still reaches the driver (its ASIO sizes
// are the driver's own, not a card's), the panel stays responsive and ends with OK.
TEST_F(AsioCplTest, WhenTheCardGoesWhileItIsOpenThePanelStaysResponsiveAndEnds) {
    HANDLE process = Start(u"-ASIO");
    HWND panel = Panel(process);
    ASSERT_NE(panel, nullptr);
    HWND combo = GetDlgItem(panel, IDC_BUFFERSIZE);
    const std::vector<std::string> before = Items(combo);
    ASSERT_GT(before.size(), 1u);
    machine.RemoveCardDevices();
    Pick(process, combo, 0);
    const std::vector<std::string> after = Items(combo);
    EXPECT_TRUE(after.empty() || after == before);
    ClickCentre(GetDlgItem(panel, IDOK));
    EXPECT_EQ(Finish(process), 0u);
}

// The skin is there: the dialog, the group, the list and the button show the skin's colours, not
// the stock controls' face colour, and the logo's lettering lets the dialog show through.
TEST_F(AsioCplTest, TheDialogShowsTheSkinNotTheStockLook) {
    HANDLE process = Start(u"-ASIO");
    HWND panel = Panel(process);
    ASSERT_NE(panel, nullptr);
    const COLORREF stock = GetSysColor(COLOR_BTNFACE);
    const COLORREF white = RGB(255, 255, 255);
    auto inside = [&](int id, int x, int y) {
        RECT r;
        GetWindowRect(GetDlgItem(panel, id), &r);
        POINT p{r.left + x, r.top + y};
        ScreenToClient(panel, &p);
        return pf::user::WindowPixel(panel, p.x, p.y);
    };
    for (COLORREF c : {pf::user::WindowPixel(panel, 3, 3), inside(IDC_GROUP, 30, 60), inside(IDOK, 4, 8),
                       inside(IDC_BUFFERSIZE, 4, 4), inside(IDC_LATENCY, 3, 80)}) {
        EXPECT_NE(c, stock);
        EXPECT_NE(c, white);
        EXPECT_NE(c, CLR_INVALID);
    }
    // Behind the K of the logo (black in the bitmap) the dialog's own background shows; beside it
    // the logo's light fill, which differs.
    EXPECT_NE(inside(IDC_LOGO, 11, 4), RGB(0, 0, 0));
    EXPECT_NE(inside(IDC_LOGO, 11, 4), inside(IDC_LOGO, 2, 2));
    ClickCentre(GetDlgItem(panel, IDOK));
    EXPECT_EQ(Finish(process), 0u);
}

class AsioCplWithoutCardTest : public AsioCplTest {
protected:
    AsioCplWithoutCardTest() : AsioCplTest(0) {}
};

TEST_F(AsioCplWithoutCardTest, EndsAtOnceWithCodeOneAndNoMessage) {
    EXPECT_EQ(Finish(Start(u"-ASIO")), 1u);
    EXPECT_TRUE(pf::MessageBoxCalls().empty());
    EXPECT_EQ(FindWindowW(nullptr, kTitle), nullptr);
}

}  // namespace
