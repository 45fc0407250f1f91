// The pages' tests: a machine with one card of an edition and its driver, the product mixer on
// the card's Windows mixer device, and a skinned sheet holding the page under test, shown on the
// machine's screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoolPropertySheet.h"
#include "afxwin.h"
#include "pf/machine.h"
#include "pf/mixer_lines.h"
#include "pf/user_input.h"
#include "pf/user_screen.h"
#include "qvk7_mixer.h"

namespace pagestest {

inline void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}
inline bool& Running() {
    static bool running = false;
    return running;
}
inline void CALLBACK StopRunning(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Running() = false;
}
// Runs the thread's messages for ms of machine time.
inline void RunFor(UINT ms) {
    Running() = true;
    ::SetTimer(nullptr, 0, ms, StopRunning);
    MSG msg;
    while (Running() && ::GetMessage(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// The two lines a 3D filter on the card's wave device adds after the synthesizer.
inline void InstallFilterLines(bool present) {
    if (!present) {
        pf::winmm::SetFilterLineProvider(nullptr);
        return;
    }
    pf::winmm::SetFilterLineProvider([](const std::u16string&) {
        std::vector<pf::winmm::FilterLine> lines;
        for (const char16_t* name : {u"3D Front", u"3D Rear"})
            lines.push_back({name, [] { return pf::winmm::VirtualLineState{}; },
                             [](const pf::winmm::VirtualLineState&) {}});
        return lines;
    });
}

inline pf::MachineOptions OneCard(USHORT edition) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition;
    return options;
}

class PageHost {
public:
    explicit PageHost(USHORT edition) : machine(OneCard(edition)) {}
    ~PageHost() {
        Close();
        app.m_pMainWnd = nullptr;
        if (main.m_hWnd) main.DestroyWindow();
        InstallFilterLines(false);
    }
    // The card's driver and the product mixer with the stored switch and the filter's lines.
    bool Start(bool storedSwitch, bool filterLines, USHORT edition) {
        pf::winmm::ResetVirtualLines();
        InstallFilterLines(filterLines);
        if (machine.LoadCardDriver("QV1724ht", u"QV1724ht") != STATUS_SUCCESS) return false;
        mixer.m_wEdition = edition;
        mixer.m_dwSensauraEnable = storedSwitch ? 1 : 0;
        if (!mixer.Open(QVK7_MIXER_DEVICE_NAME)) return false;
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = _T("PagesTestWindow");
        ::RegisterClass(&wc);
        if (!main.CreateEx(0, _T("PagesTestWindow"), _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr))
            return false;
        app.m_pMainWnd = &main;
        return true;
    }
    // The sheet with the page, shown and painted.
    bool Show(CPropertyPage* page) {
        Close();
        sheet = std::make_unique<CCoolPropertySheet>();
        sheet->Construct(_T("Kestrune"), &main, 0);
        sheet->AddPage(page);
        if (!sheet->Create(&main, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0)) return false;
        sheet->SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::SetForegroundWindow(sheet->m_hWnd);
        pf::user::InjectMouseMove(690, 490);
        ::UpdateWindow(sheet->m_hWnd);
        Pump();
        return true;
    }
    void Close() {
        if (sheet && sheet->m_hWnd) sheet->DestroyWindow();
        sheet.reset();
        Pump();
    }
    static void ClickOn(HWND hwnd) {
        RECT r;
        ::GetWindowRect(hwnd, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        Pump();
    }
    // A press, two moves and the release. A person's press comes later after the slider appears,
    // and after their previous press, than a double click's second press would.
    static void Drag(HWND hwnd, POINT from, POINT to) {
        RunFor(::GetDoubleClickTime() + 10);
        POINT a = from, b = to;
        ::ClientToScreen(hwnd, &a);
        ::ClientToScreen(hwnd, &b);
        pf::user::InjectMouseMove(a.x, a.y);
        Pump();
        pf::user::InjectMouseButton(VK_LBUTTON, true);
        Pump();
        pf::user::InjectMouseMove((a.x + b.x) / 2, (a.y + b.y) / 2);
        Pump();
        pf::user::InjectMouseMove(b.x, b.y);
        Pump();
        pf::user::InjectMouseButton(VK_LBUTTON, false);
        Pump();
    }

    pf::Machine machine;
    CWinApp app{_T("PagesTest")};
    CWnd main;
    CQVK7Mixer mixer;
    std::unique_ptr<CCoolPropertySheet> sheet;
};

}  // namespace pagestest
