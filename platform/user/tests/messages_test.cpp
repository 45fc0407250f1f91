// Queues: cross-thread sends handled while the sender waits, retrieval order and filters, WM_QUIT,
// timers on the machine clock, deep send recursion, device-change broadcasts.
#include "dbt.h"
#include "pf/machine_hooks.h"
#include "pf/process_hooks.h"
#include "pf/user_screen.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// Shared with ReceiverThread. window is written before ready is signalled, and exitCode is read
// only after the thread has ended.
struct Receiver {
    HWND window = nullptr;
    HWND replyTo = nullptr;  // the sender's window, sent to while the sender waits
    HANDLE ready = nullptr;
    int exitCode = -1;
};

// Runs a GetMessage loop on its own thread until WM_QUIT, keeps the quit message's wParam, and
// destroys its window on the thread that created it.
DWORD ReceiverThread(LPVOID param) {
    auto* r = static_cast<Receiver*>(param);
    r->window = CreateWindowExW(0, u"Spy", u"receiver", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetEvent(r->ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    r->exitCode = int(msg.wParam);
    DestroyWindow(r->window);
    return 0;
}

TEST_F(UserTest, CrossThreadSendIsHandledByTheReceiverWhileTheSenderWaitsAndHandlesSendsToItself) {
    HWND mine = Make(WS_POPUP, 0, 0, 10, 10);
    Receiver r;
    r.replyTo = mine;
    r.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD me = GetCurrentThreadId();
    // Worked chain: the test sends WM_USER with 4, and the receiver thread sends WM_USER+1 back to
    // mine. That send is handled on the test thread inside its wait and returns 40; the receiver
    // adds 1, giving 41.
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == r.window && msg == WM_USER) {
            EXPECT_NE(GetCurrentThreadId(), me);
            EXPECT_TRUE(InSendMessage());
            // The sender is blocked in its send; this send back is handled inside that wait.
            return SendMessageW(r.replyTo, WM_USER + 1, wParam, 0) + 1;
        }
        if (hwnd == mine && msg == WM_USER + 1) {
            EXPECT_EQ(GetCurrentThreadId(), me);
            return LRESULT(wParam * 10);
        }
        return std::nullopt;
    };
    HANDLE thread = CreateThread(nullptr, 0, ReceiverThread, &r, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(r.ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(SendMessageW(r.window, WM_USER, 4, 0), 41);
    // Once the send has returned, the test thread is no longer handling a sent message.
    EXPECT_FALSE(InSendMessage());
    DWORD threadId = GetWindowThreadProcessId(r.window, nullptr);
    // A WM_QUIT posted to the receiver's thread ends its loop with exit code 9.
    EXPECT_TRUE(PostThreadMessageW(threadId, WM_QUIT, 9, 0));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(r.exitCode, 9);
    TheSpy().handler = nullptr;
    CloseHandle(thread);
    CloseHandle(r.ready);
}

TEST_F(UserTest, SendNotifyDoesNotWaitAndPostedMessagesKeepTheirOrderAndFilters) {
    HWND a = Make(WS_POPUP, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP, 0, 0, 10, 10);
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostMessageW(a, WM_APP + 5, 0xA000, 0x362);
    PostQuitMessage(3);
    MSG m;
    // The window filter skips a's first message and sees b's. PM_NOREMOVE leaves it queued, so it
    // comes again below, in posting order.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));  // a window filter
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    // The range WM_APP to 0xBFFF matches only WM_APP+5, which is removed from between the other
    // two messages.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_APP, 0xBFFF, PM_REMOVE));  // a range filter
    EXPECT_EQ(m.wParam, 0xA000u);
    EXPECT_EQ(m.lParam, 0x362);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 2));
    // WM_QUIT once no posted message is left.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    // After WM_QUIT the queue is empty.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // On the window's own thread, SendNotifyMessage is handled before it returns, as the spy count
    // shows.
    EXPECT_TRUE(SendNotifyMessageW(a, WM_USER + 3, 0, 0));
    EXPECT_EQ(TheSpy().Of(WM_USER + 3).size(), 1u);  // same thread: at once
    // Registered names match regardless of case and across the A and W calls, and the ids are
    // 0xC000 or above.
    EXPECT_EQ(RegisterWindowMessageW(u"KestruneSkin"), RegisterWindowMessageA("kestruneskin"));
    EXPECT_GE(RegisterWindowMessageW(u"KestruneSkin"), 0xC000u);
}

TEST_F(UserTest, GetMessagePosAndTimeComeFromTheMessage) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    pf::user::InjectMouseMove(300, 200);
    Sleep(40);
    PostMessageW(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, WM_USER, WM_USER));
    // GetMessagePos and GetMessageTime report the last retrieved message: the cursor at (300,
    // 200), packed as MAKELONG(x, y), and that message's time.
    EXPECT_EQ(GetMessagePos(), DWORD(MAKELONG(300, 200)));
    EXPECT_EQ(GetMessageTime(), LONG(m.time));
    EXPECT_GE(m.time, 40u);
}

// Counts calls of the thread timer's procedure. It is a global because a TIMERPROC has no
// parameter for caller data.
int g_threadTicks = 0;
void CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_threadTicks; }

TEST_F(UserTest, TimersFireOnVirtualTimeAndDieWithTheirWindow) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_EQ(SetTimer(w, 676, 100, nullptr), 676u);
    g_threadTicks = 0;
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 250, CountTick);
    ASSERT_NE(threadTimer, 0u);
    const DWORD start = GetTickCount();
    MSG m;
    int windowTicks = 0;
    // Reads messages until one is stamped more than 1050 ms after start. The 100 ms window timer
    // counts at 100 through 1000, which is 10 ticks, and the 250 ms thread timer fires at 250,
    // 500, 750 and 1000, which is 4. The message at 1100 ends the loop uncounted.
    for (;;) {
        ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
        if (m.time - start > 1050) break;
        if (m.message == WM_TIMER && m.hwnd == w) ++windowTicks;
        DispatchMessageW(&m);  // calls the thread timer's procedure
    }
    EXPECT_EQ(windowTicks, 10);
    EXPECT_EQ(g_threadTicks, 4);
    // Setting the same id again replaces the timer; killing stops it; a destroyed window takes its timers.
    SetTimer(w, 676, 300, nullptr);
    // Re-setting id 676 above replaced its timer instead of adding one, so a single kill removes
    // it and a second kill finds nothing.
    EXPECT_TRUE(KillTimer(w, 676));
    EXPECT_FALSE(KillTimer(w, 676));
    SetTimer(w, 777, 50, nullptr);
    DestroyWindow(w);
    KillTimer(nullptr, threadTimer);
    // With every timer gone, including the 50 ms one that went with the destroyed window, nothing
    // arrives within 500 ms.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, TimerIntervalsOutsideTheBoundsAreClamped) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    struct Case {
        UINT elapse;
        DWORD firstAfterMs;
    } cases[] = {{0, USER_TIMER_MINIMUM}, {1, USER_TIMER_MINIMUM}, {0x7FFFFFFF, 0x7FFFFFFF}, {0xFFFFFFFF, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapse);
        SetTimer(w, 1, c.elapse, nullptr);
        LARGE_INTEGER before;
        QueryPerformanceCounter(&before);
        MSG m;
        ASSERT_TRUE(GetMessageW(&m, w, WM_TIMER, WM_TIMER));
        LARGE_INTEGER after;
        QueryPerformanceCounter(&after);
        EXPECT_EQ((after.QuadPart - before.QuadPart) / 10000, LONGLONG(c.firstAfterMs));
        KillTimer(w, 1);
    }
}

TEST_F(UserTest, SendsTenThousandDeepFailSafelyBeyondTheNestingLimit) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    int deepest = 0;
    // Each level sends to itself with depth+1. The innermost send that goes over the nesting limit
    // fails with 0, and each outer level returns that 0.
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM depth, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_USER) return std::nullopt;
        deepest = std::max(deepest, int(depth));
        if (depth >= 10000) return 1;
        return SendMessageW(hwnd, WM_USER, depth + 1, 0);
    };
    EXPECT_EQ(SendMessageW(w, WM_USER, 1, 0), 0);  // the innermost send failed
    EXPECT_EQ(GetLastError(), DWORD(ERROR_STACK_OVERFLOW));
    // The limit is expected to lie somewhere between 1000 and 10000 levels.
    EXPECT_GT(deepest, 1000);
    EXPECT_LT(deepest, 10000);
    TheSpy().handler = nullptr;
    // The window still answers ordinary messages after the failed chain.
    EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 3);  // and the window works on
}

TEST_F(UserTest, APulledCardReachesEveryTopLevelWindowHiddenOnesToo) {
    HWND visible = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    HWND hidden = Make(WS_POPUP, 0, 0, 10, 10);
    HWND child = Make(WS_CHILD, 0, 0, 10, 10, visible);
    // The device-change broadcast is expected to reach every top-level window, visible or hidden,
    // with DBT_DEVNODES_CHANGED and an lParam of 0, but never a child.
    pf::RunDeviceNodesChangedHooks();
    auto seen = TheSpy().Of(WM_DEVICECHANGE);
    std::vector<HWND> targets;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.wParam, WPARAM(DBT_DEVNODES_CHANGED));
        EXPECT_EQ(s.lParam, 0);
        targets.push_back(s.hwnd);
    }
    EXPECT_NE(std::find(targets.begin(), targets.end(), visible), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), hidden), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), child), targets.end());
}

}  // namespace

namespace {

TEST_F(UserTest, ADisplayDepthChangeReachesTheTopLevelWindows) {
    HWND top = Make(WS_POPUP, 0, 0, 10, 10);
    // The child is there to show that it gets no WM_DISPLAYCHANGE; exactly one message, to top, is
    // expected.
    HWND child = Make(WS_CHILD, 0, 0, 5, 5, top);
    pf::user::ChangeDisplayDepth(16);
    auto seen = TheSpy().Of(WM_DISPLAYCHANGE);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, top);
    EXPECT_EQ(seen[0].wParam, 16u);
    // lParam packs the screen width and height, and wParam carries the new depth.
    EXPECT_EQ(seen[0].lParam, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    (void)child;
    // Puts the depth back at 32 for the tests that follow.
    pf::user::ChangeDisplayDepth(32);
}

TEST_F(UserTest, TheEndOfAProcessDestroysItsWindows) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top);
    // Running the process-end hooks destroys the top-level window and its child, giving two
    // WM_NCDESTROY messages, while the desktop window stays.
    pf::RunProcessEndHooks(GetCurrentProcessId());
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(TheSpy().Of(WM_NCDESTROY).size(), 2u);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

}  // namespace

namespace {

// Creates a window and ends its thread without destroying it.
DWORD LeaveAWindowBehind(LPVOID param) {
    *static_cast<HWND*>(param) =
        CreateWindowExW(0, u"Spy", u"left", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

TEST_F(UserTest, AThreadThatEndsTakesItsWindowsWithIt) {
    HWND left = nullptr;
    HANDLE thread = CreateThread(nullptr, 0, LeaveAWindowBehind, &left, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(left);
    EXPECT_FALSE(IsWindow(left));
    // The thread's end destroyed its window, so exactly one WM_NCDESTROY is expected.
    EXPECT_EQ(TheSpy().Of(WM_NCDESTROY).size(), 1u);
    EXPECT_EQ(SendMessageW(left, WM_USER, 0, 0), 0);  // no send waits for a thread that is gone
    CloseHandle(thread);
}

}  // namespace
