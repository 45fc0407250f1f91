// The framework's window tests: a machine with its desktop, the test program's dialog resources,
// and a person's hands: clicking a dialog's control and answering the modal loops as they come.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "afxwin.h"
#include "pf/machine.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"
#include "ui_ids.h"

namespace mfcuitest {

// Clicks the middle of `window` with the left button.
inline void Click(HWND window) {
    RECT r;
    ::GetWindowRect(window, &r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
}

inline void ClickItem(HWND dialog, int id) { Click(::GetDlgItem(dialog, id)); }

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = kWindowClass;
        ASSERT_NE(::RegisterClass(&wc), 0);
        pf::user::SetModalHook([this](HWND window, pf::user::ModalKind kind) {
            ++m_loops;
            if (m_next < m_steps.size()) m_steps[m_next++](window, kind);
        });
    }
    void TearDown() override { pf::user::SetModalHook(nullptr); }

    // A plain top-level window class of this machine, for owners and painted windows.
    static constexpr LPCTSTR kWindowClass = _T("MfcUiTestWindow");
    static BOOL MakeWindow(CWnd& window, DWORD style, int width = 300, int height = 200) {
        return window.CreateEx(0, kWindowClass, _T("test"), style, 10, 10, width, height, nullptr, nullptr);
    }

    // What the person does at the start of each modal loop, in order.
    void WhenModal(std::function<void(HWND, pf::user::ModalKind)> step) { m_steps.push_back(std::move(step)); }
    int ModalLoops() const { return m_loops; }

    pf::Machine machine{pf::MachineOptions{}};

private:
    std::vector<std::function<void(HWND, pf::user::ModalKind)>> m_steps;
    std::size_t m_next = 0;
    int m_loops = 0;
};

}  // namespace mfcuitest
