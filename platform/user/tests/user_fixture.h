// A machine with a desktop, a spying window class and helpers that pump messages as a program does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "pf/machine.h"
#include "pf/user_input.h"
#include "windows.h"
#include "winuser.h"

namespace usertest {

// One logged message, copied as it arrived at SpyProc.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message a "Spy" window gets, in order; a handler may answer instead of DefWindowProc.
struct Spy {
    // Guards `log`, because a Spy window may run on another thread, such as a menu loop's thread,
    // while the test thread reads the log.
    std::mutex lock;
    std::vector<Seen> log;
    // If the handler returns a value, SpyProc answers with it and skips DefWindowProcW. Returning
    // nullopt falls through to the default procedure.
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;

    // Copies the matches under the lock, so the caller can walk the result while other threads
    // keep logging.
    std::vector<Seen> Of(UINT msg) {
        std::lock_guard lk(lock);
        std::vector<Seen> out;
        for (const Seen& s : log)
            if (s.msg == msg) out.push_back(s);
        return out;
    }
    std::vector<UINT> Messages(HWND hwnd) {
        std::lock_guard lk(lock);
        std::vector<UINT> out;
        for (const Seen& s : log)
            if (s.hwnd == hwnd) out.push_back(s.msg);
        return out;
    }
    void Clear() {
        std::lock_guard lk(lock);
        log.clear();
    }
};

// A single function-local instance is shared by every test and every Spy window. SetUp clears it
// so no test sees another's messages.
inline Spy& TheSpy() {
    static Spy spy;
    return spy;
}

// The message is logged before the handler runs, so messages the handler answers are recorded too.
inline LRESULT SpyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Spy& spy = TheSpy();
    {
        // The lock is released before the handler is called. A handler that sends a message, or
        // destroys its window, re-enters SpyProc, and a second lock on this non-recursive mutex
        // would deadlock.
        std::lock_guard lk(spy.lock);
        spy.log.push_back({hwnd, msg, wParam, lParam});
    }
    if (spy.handler)
        if (auto answer = spy.handler(hwnd, msg, wParam, lParam)) return *answer;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UserTest : public ::testing::Test {
protected:
    // Registers two classes with the same procedure. "Spy" has CS_DBLCLKS and "PlainSpy" does not.
    void SetUp() override {
        TheSpy().Clear();
        TheSpy().handler = nullptr;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = SpyProc;
        wc.lpszClassName = u"Spy";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        wc.style = 0;
        wc.lpszClassName = u"PlainSpy";
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    // Drops the handler, because a lambda capturing a finished test's locals must not run on later
    // messages.
    void TearDown() override { TheSpy().handler = nullptr; }

    // The id travels in the HMENU argument, which CreateWindowExW reads as the child's control id.
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0, UINT_PTR id = 0,
              const char16_t* cls = u"Spy") {
        return CreateWindowExW(exStyle, cls, u"spy", style, x, y, w, h, parent, reinterpret_cast<HMENU>(id), nullptr,
                               nullptr);
    }

    // Handles everything queued, as a program's loop does between waits.
    static void Pump() {
        MSG msg;
        // PM_REMOVE without waiting: the loop ends as soon as the queue is empty. TranslateMessage
        // adds the character messages for injected key presses.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    pf::Machine machine{pf::MachineOptions{}};
};

}  // namespace usertest
