// Message queues, one per thread: sent messages (handled by the receiving thread inside its own
// retrieval or its own sends, while the sender waits and handles what is sent to it meanwhile),
// posted messages, input, WM_QUIT, WM_PAINT and WM_TIMER in Windows' retrieval order. Every wait
// is a wait on the queue's event through the machine's scheduler, so time runs on the machine clock.
#include <pthread.h>

#include <algorithm>
#include <cstdint>

#include "pf/user_wait.h"
#include "window_system.h"
#include "winbase.h"

namespace pf::user {

namespace {

// A send nested deeper than this on one thread, or one that finds less than kSendStackReserve
// bytes of its thread's stack left, fails with ERROR_STACK_OVERFLOW instead of overflowing the
// stack: how deep sends can nest depends on the frames of the procedures between them, as on
// Windows, whose limit is the stack too.
constexpr int kMaxSendDepth = 2000;
// The headroom StackRunsShort demands: 256 KiB between the current frame and the lowest address of
// the thread's stack.
constexpr std::uintptr_t kSendStackReserve = 256 * 1024;

// The lowest address of the calling thread's stack (0 when the host does not say).
std::uintptr_t StackLimit() {
    // Computed once per thread and cached in a thread_local, so each later check costs only a
    // frame-address read. If pthread_getattr_np fails, the limit is 0, which makes StackRunsShort
    // answer false; the send depth count is then the only guard.
    thread_local std::uintptr_t limit = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::uintptr_t(0);
        void* low = nullptr;
        std::size_t size = 0;
        // pthread_attr_getstack reports the lowest address and the size. The attribute object is
        // destroyed whether or not that call succeeded.
        const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
        pthread_attr_destroy(&attr);
        return known ? reinterpret_cast<std::uintptr_t>(low) : std::uintptr_t(0);
    }();
    return limit;
}

// Treats the stack as growing toward lower addresses. For example, a limit of 0x70000000 and a
// frame at 0x70030000 leave 192 KiB, which is below the 256 KiB reserve, so the answer is true.
bool StackRunsShort() {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t limit = StackLimit();
    return limit != 0 && here < limit + kSendStackReserve;
}

// Both bounds zero mean every message. Otherwise the range is inclusive at both ends, so a nonzero
// min above max matches nothing.
bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// A null filter accepts everything, and (HWND)-1 accepts only messages with no window. Any other
// handle accepts that window and the windows below it reached by climbing parent links while
// WS_CHILD is set. The climb stops at the first window without WS_CHILD.
bool WindowMatchesLocked(HWND hwnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return hwnd == nullptr;
    for (Window* w = WindowLocked(hwnd); w; w = (w->style & WS_CHILD) ? WindowLocked(w->parent) : nullptr)
        if (w->hwnd == filter) return true;
    return false;
}

// Completes a sent message at most once, so the handler's return after ReplyMessage cannot
// overwrite the earlier answer. Only a waiting sender is woken, because a notify message has
// nobody waiting on it.
void FinishSentLocked(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
    if (sm->done) return;
    sm->result = result;
    sm->done = true;
    if (!sm->notify) WakeQueueLocked(QueueLocked(sm->senderThread));
}

// Runs the oldest sent message's procedure with the lock released, so the procedure may itself
// send, post or retrieve. While it runs, the message stays on q.receiving for InSendMessage,
// InSendMessageEx and ReplyMessage; nested handling pushes further entries, so back() is the
// innermost. If the window is gone, the result is 0 and the sender is still released.
void HandleSentLocked(Queue& q, std::unique_lock<std::mutex>& lk) {
    // Holding its own shared_ptr keeps the record alive for this handler even if the sender has
    // stopped waiting for it.
    std::shared_ptr<SentMessage> sm = q.sent.front();
    q.sent.pop_front();
    Window* w = WindowLocked(sm->hwnd);
    WNDPROC proc = w ? w->proc : nullptr;
    bool unicode = w ? w->unicode : true;
    q.receiving.push_back(sm);
    lk.unlock();
    LRESULT result = proc ? CallProc(proc, unicode, sm->hwnd, sm->msg, sm->wParam, sm->lParam, sm->ansi) : 0;
    lk.lock();
    // Removed by identity rather than by pop_back. Nested handlers have already removed their own
    // entries before returning.
    q.receiving.erase(std::find(q.receiving.begin(), q.receiving.end(), sm));
    FinishSentLocked(sm, result);
}

// Mirrors removed key messages into keyState the way GetKeyState reports it: 0x80 means down and
// 0x01 is the toggle. A left or right modifier also updates its generic VK_SHIFT, VK_CONTROL or
// VK_MENU entry.
void UpdateKeyStateLocked(Queue& q, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_KEYUP &&
        msg.message != WM_SYSKEYUP)
        return;
    // Only the low byte of wParam is used, which keeps the index below 256.
    UINT vk = UINT(msg.wParam) & 0xFF;
    bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    auto set = [&](UINT key) {
        // An auto-repeat press while the key is already down leaves the toggle alone. For example,
        // Caps Lock goes off to on at the first press, stays on through repeats and the release,
        // and goes back off at the next press.
        if (down) {
            if (!(q.keyState[key] & 0x80)) q.keyState[key] ^= 0x01;  // the toggle bit flips on each press
            q.keyState[key] |= 0x80;
        } else {
            q.keyState[key] &= ~0x80;
        }
    };
    set(vk);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
}

// Mouse buttons only get the down bit, never a toggle. Double-clicks count as presses, and
// non-client left and right button messages update the same entries as client ones.
void UpdateMouseKeyStateLocked(Queue& q, const MSG& msg) {
    auto apply = [&](UINT key, bool down) {
        if (down) q.keyState[key] |= 0x80;
        else q.keyState[key] &= ~0x80;
    };
    switch (msg.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: apply(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: apply(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: apply(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: apply(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: apply(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: apply(VK_MBUTTON, false); break;
    }
}

// Of all expired timers passing the filter, picks the one due earliest, so the timer that has
// waited longest goes first. Because the comparison is strict, ties keep the earlier timer in list
// order.
Timer* DueTimerLocked(Queue& q, HWND filter) {
    Ticks now = Now();
    Timer* best = nullptr;
    for (Timer& t : q.timers)
        if (t.due <= now && WindowMatchesLocked(t.hwnd, filter) && (!best || t.due < best->due)) best = &t;
    return best;
}

// The next message for the queue's thread, by Windows' order; taken off the queue with PM_REMOVE.
// Sent messages that are waiting are handled first.
bool RetrieveLocked(Queue& q, MSG* out, HWND filter, UINT min, UINT max, UINT flags, std::unique_lock<std::mutex>& lk) {
    // Even without PM_REMOVE, sent messages are still handled and input is still cooked. Only the
    // returned message itself stays queued.
    const bool remove = (flags & PM_REMOVE) != 0;
    for (;;) {
        // After each sent message the whole order is checked again, because the procedure ran
        // unlocked and may have changed this queue.
        if (!q.sent.empty()) {
            HandleSentLocked(q, lk);
            continue;
        }
        // Returns the first message in list order passing both filters. The iterator is erased
        // only when removing, and the lambda returns at once after that, so the invalidated
        // iterator is never used.
        auto take = [&](std::deque<MSG>& list) {
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (!InRange(it->message, min, max) || !WindowMatchesLocked(it->hwnd, filter)) continue;
                *out = *it;
                if (remove) list.erase(it);
                return true;
            }
            return false;
        };
        bool found = take(q.posted);
        // Cooked input is looked at only when no posted message matched. Key and button state
        // change only when the message is removed, so a peek does not move what GetKeyState
        // reports.
        if (!found && take(q.cooked)) {
            found = true;
            if (remove) {
                UpdateKeyStateLocked(q, *out);
                UpdateMouseKeyStateLocked(q, *out);
            }
        }
        // Raw input is cooked only when nothing matched. CookInput gets the lock and may give it
        // up, so the order is then rechecked from the sent messages on; cooking happens before
        // quit, paint and timers are considered.
        if (!found && !q.input.empty()) {
            CookInput(q, lk);
            continue;
        }
        // WM_QUIT is a flag rather than a posted entry, so it comes only after posted messages and
        // input. The flag is cleared only on removal, so a peek keeps seeing it.
        if (!found && q.quit && InRange(WM_QUIT, min, max)) {
            *out = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, NowMs(), Sys().cursor};
            if (remove) q.quit = false;
            found = true;
        }
        HWND paint = nullptr;
        // WM_PAINT is built on demand and nothing is consumed, even with PM_REMOVE. The same
        // window keeps coming back until FindPaintWindowLocked stops reporting it.
        if (!found && InRange(WM_PAINT, min, max) && FindPaintWindowLocked(q.threadId, filter, &paint)) {
            *out = MSG{paint, WM_PAINT, 0, 0, NowMs(), Sys().cursor};
            found = true;
        }
        // When removed, a timer is rescheduled from now rather than from its old due time, so late
        // retrieval delays later ticks instead of queuing a backlog. For example, a 100 ms timer
        // due at 1000 ms and retrieved at 1250 ms is next due at 1350 ms. lParam carries the timer
        // procedure so that DispatchInternal can call it.
        if (!found && InRange(WM_TIMER, min, max)) {
            if (Timer* t = DueTimerLocked(q, filter)) {
                *out = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), NowMs(), Sys().cursor};
                if (remove) t->due = Now() + t->period;
                found = true;
            }
        }
        // Reported only for a hover-tracked window owned by this thread once hoverDue has passed.
        // lParam is hoverPoint in client coordinates: a hover at (300,200) over a client origin of
        // (250,150) gives (50,50).
        if (!found && InRange(WM_MOUSEHOVER, min, max)) {
            WindowSystem& sys = Sys();
            Window* hovered = WindowLocked(sys.hoverTracked);
            if (hovered && hovered->threadId == q.threadId && Now() >= sys.hoverDue &&
                WindowMatchesLocked(hovered->hwnd, filter)) {
                POINT o = ClientOriginOnScreenLocked(hovered);
                *out = MSG{hovered->hwnd, WM_MOUSEHOVER, 0, MAKELPARAM(sys.hoverPoint.x - o.x, sys.hoverPoint.y - o.y),
                           NowMs(), sys.hoverPoint};
                if (remove) sys.hoverTracked = nullptr;  // hover is reported once per TrackMouseEvent
                found = true;
            }
        }
        if (!found) return false;
        // Recorded on peeks as well as removals, for GetMessageTime and GetMessagePos.
        q.msgTime = LONG(out->time);
        // x goes in the low word and y in the high word, each truncated to 16 bits. For example,
        // (-5,10) packs to 0x000AFFFB.
        q.msgPos = DWORD(MAKELONG(WORD(SHORT(out->pt.x)), WORD(SHORT(out->pt.y))));
        return true;
    }
}

// Milliseconds until the queue's next timer is due (INFINITE: none).
DWORD TimeToNextTimerLocked(const Queue& q) {
    // Besides the queue's timers, the hover deadline counts when the tracked window belongs to
    // this thread. The starting value is either candidate, and the loop lowers it to the minimum.
    WindowSystem& sys = Sys();
    Window* hovered = WindowLocked(sys.hoverTracked);
    const bool hover = hovered && hovered->threadId == q.threadId;
    if (q.timers.empty() && !hover) return INFINITE;
    Ticks due = hover ? sys.hoverDue : q.timers.front().due;
    for (const Timer& t : q.timers) due = std::min(due, t.due);
    Ticks left = due - Now();
    // Anything already due makes the wait return at once.
    if (left <= 0) return 0;
    // Rounds up to whole milliseconds, so a 2.5 ms remainder waits 3 ms and wakes at or after the
    // due time, never just before it. The cap keeps the value below INFINITE.
    return DWORD(std::min<Ticks>((left + kTicksPerMs - 1) / kTicksPerMs, 0x7FFFFFFF));
}

// The unfiltered test WaitMessage uses: any sent, posted, cooked or raw message, a pending quit, a
// window to paint, or a due timer.
bool HasAnythingLocked(Queue& q) {
    HWND paint;
    return !q.sent.empty() || !q.posted.empty() || !q.cooked.empty() || !q.input.empty() || q.quit ||
           FindPaintWindowLocked(q.threadId, nullptr, &paint) || DueTimerLocked(q, nullptr);
}

// Returns -1 for a bad window handle, FALSE for WM_QUIT and TRUE otherwise. (HWND)-1 is accepted
// as the filter for thread messages.
BOOL GetMessageInternal(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !WindowLocked(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Queue& q = CurrentQueueLocked();
    while (!RetrieveLocked(q, msg, hwnd, min, max, PM_REMOVE, lk)) {
        // Waiting no longer than the next timer or hover deadline lets those messages appear even
        // when nothing wakes the queue.
        DWORD wait = TimeToNextTimerLocked(q);
        NoteInputIdleLocked(true);
        lk.unlock();
        // The lock is dropped so other threads can post or send and signal the queue. After
        // relocking, the whole retrieval order is checked again.
        WaitForQueue(q, wait);
        lk.lock();
    }
    NoteInputIdleLocked(false);
    return msg->message != WM_QUIT;
}

// Never waits. Input idleness is cleared only when a message is actually removed.
BOOL PeekMessageInternal(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) && !WindowLocked(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!RetrieveLocked(CurrentQueueLocked(), msg, hwnd, min, max, flags, lk)) return FALSE;
    if (flags & PM_REMOVE) NoteInputIdleLocked(false);
    return TRUE;
}

// For WM_TIMER with a procedure in lParam, the procedure is called only if it matches a live timer
// on the calling thread's queue with the same window and id. A zero lParam falls through to
// ordinary window dispatch.
LRESULT DispatchInternal(const MSG* msg, bool ansi) {
    if (!msg) return 0;
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a timer's own procedure is called, never an arbitrary address from a posted message.
        Queue& q = CurrentQueueLocked();
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        bool known = std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) {
            return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
        });
        if (!known) return 0;
        lk.unlock();
        // The fourth argument is the current time, not the message's own time.
        proc(msg->hwnd, WM_TIMER, msg->wParam, NowMs());
        return 0;
    }
    // A message with no window, such as a thread message, has no procedure to reach, so 0 is
    // returned.
    if (!msg->hwnd) return 0;
    Window* w = WindowLocked(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Windows without a thread may be dispatched from any thread; any other window only from its
    // own thread.
    if (w->threadId != 0 && w->threadId != CurrentThread()) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return 0;
    }
    // The procedure and its character set are copied under the lock and called unlocked, so the
    // procedure may re-enter the window system.
    WNDPROC proc = w->proc;
    bool unicode = w->unicode;
    lk.unlock();
    return CallProc(proc, unicode, msg->hwnd, msg->message, msg->wParam, msg->lParam, ansi);
}

// Always succeeds. The time and cursor position are taken at posting, not at retrieval.
bool PostToQueueLocked(Queue& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowSystem& sys = Sys();
    q.posted.push_back(MSG{hwnd, msg, wParam, lParam, NowMs(), sys.cursor});
    WakeQueueLocked(q);
    return true;
}

// The character a key gives under the shift, control and caps lock states (a US layout).
WCHAR CharacterOf(UINT vk, const BYTE* keys) {
    // Shift and Control are read from the down bit, Caps Lock from the toggle bit.
    const bool shift = keys[VK_SHIFT] & 0x80;
    const bool control = keys[VK_CONTROL] & 0x80;
    const bool caps = keys[VK_CAPITAL] & 0x01;
    // With Control held, letters give control codes 1 to 26, so Ctrl+C gives 3. Otherwise Shift
    // and Caps Lock cancel each other: either one alone gives uppercase, both or neither give vk +
    // 32, the lowercase letter.
    if (vk >= 'A' && vk <= 'Z') {
        if (control) return WCHAR(vk - 'A' + 1);
        return (shift != caps) ? WCHAR(vk) : WCHAR(vk + 32);
    }
    // With Control held, every key other than a letter gives no character.
    if (control) return 0;
    // Shifted digits index the US top row by vk - '0', so Shift+1 gives '!' and Shift+0 gives ')'.
    if (vk >= '0' && vk <= '9') return shift ? WCHAR(u")!@#$%^&*("[vk - '0']) : WCHAR(vk);
    // Numpad digits ignore both Shift and Num Lock.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return WCHAR('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    }
    // Punctuation keys map to a plain and a shifted character. Any key not found here gives 0,
    // which TranslateMessage treats as no character.
    static const struct {
        UINT vk;
        WCHAR plain, shifted;
    } oem[] = {{0xBA, u';', u':'}, {0xBB, u'=', u'+'}, {0xBC, u',', u'<'}, {0xBD, u'-', u'_'},
               {0xBE, u'.', u'>'}, {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'}, {0xDB, u'[', u'{'},
               {0xDC, u'\\', u'|'}, {0xDD, u']', u'}'}, {0xDE, u'\'', u'"'}};
    for (const auto& k : oem)
        if (k.vk == vk) return shift ? k.shifted : k.plain;
    return 0;
}

}  // namespace

// A send that waits at most `timeout` ms for another thread's answer (INFINITE: as long as it
// takes); *timedOut tells that it gave up, and the message is then taken back if not yet received.
static LRESULT SendWaiting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi, DWORD timeout, bool* timedOut) {
    // For a window of the calling thread or of no thread, the procedure is called directly,
    // guarded by send depth and stack headroom. Otherwise the message is queued on the receiver
    // and the sender loops, handling sends addressed to itself, until the answer arrives or the
    // timeout passes.
    if (timedOut) *timedOut = false;
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const DWORD me = CurrentThread();
    if (w->threadId == me || w->threadId == 0) {
        Queue& q = QueueLocked(me);
        // When either limit is hit, the call returns 0 without calling the procedure.
        if (q.sendDepth >= kMaxSendDepth || StackRunsShort()) {
            SetLastError(ERROR_STACK_OVERFLOW);
            return 0;
        }
        // sendDepth is per queue and wraps only this direct call, so it counts nested same-thread
        // sends.
        ++q.sendDepth;
        WNDPROC proc = w->proc;
        bool unicode = w->unicode;
        lk.unlock();
        LRESULT result = CallProc(proc, unicode, hwnd, msg, wParam, lParam, ansi);
        lk.lock();
        --q.sendDepth;
        return result;
    }
    auto sm = std::make_shared<SentMessage>();
    *sm = SentMessage{hwnd, msg, wParam, lParam, ansi, 0, false, false, me};
    const DWORD receiver = w->threadId;
    Queue& target = QueueLocked(receiver);
    target.sent.push_back(sm);
    WakeQueueLocked(target);
    Queue& mine = QueueLocked(me);
    // Elapsed time is measured in milliseconds from GetTickCount.
    const DWORD start = GetTickCount();
    // While the receiver works, what others send to this thread is handled here.
    while (!sm->done) {
        if (!mine.sent.empty()) {
            HandleSentLocked(mine, lk);
            continue;
        }
        // Unsigned subtraction keeps the elapsed time correct across a GetTickCount wrap.
        const DWORD waited = GetTickCount() - start;
        // A zero timeout gives up at the first check unless the answer is already in or a send to
        // this thread is waiting to be handled.
        if (timeout != INFINITE && waited >= timeout) {
            std::erase(QueueLocked(receiver).sent, sm);  // an answer that still comes wakes nobody who waits
            if (timedOut) *timedOut = true;
            return 0;
        }
        lk.unlock();
        // Waits for the remaining time. FinishSentLocked wakes this queue when the answer arrives,
        // and a send to this thread wakes it too.
        WaitForQueue(mine, timeout == INFINITE ? INFINITE : timeout - waited);
        lk.lock();
    }
    return sm->result;
}

// Waits as long as it takes, with no timeout report.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
    return SendWaiting(hwnd, msg, wParam, lParam, ansi, INFINITE, nullptr);
}

// A window with no thread has no queue to post to, so posting to it fails like an invalid handle.
bool PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowLocked(hwnd);
    if (!w || w->threadId == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return PostToQueueLocked(QueueLocked(w->threadId), hwnd, msg, wParam, lParam);
}

}  // namespace pf::user

using namespace pf::user;

// The W form passes ansi false.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam, false); }
// The A form passes ansi true.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Send(hwnd, msg, wParam, lParam, true); }

// For a window of the calling thread or of no thread, the message is sent synchronously, its
// result is dropped and TRUE is returned. For another thread's window, it is queued with notify
// set and the call returns at once; nobody waits on the answer.
static BOOL SendNotify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->threadId == CurrentThread() || w->threadId == 0) {
        lk.unlock();
        Send(hwnd, msg, wParam, lParam, ansi);
        return TRUE;
    }
    auto sm = std::make_shared<SentMessage>();
    *sm = SentMessage{hwnd, msg, wParam, lParam, ansi, 0, false, true, CurrentThread()};
    Queue& target = QueueLocked(w->threadId);
    target.sent.push_back(sm);
    WakeQueueLocked(target);
    return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendNotify(hwnd, msg, wParam, lParam, false); }
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendNotify(hwnd, msg, wParam, lParam, true); }

// The flags parameter is unused and the message always goes as Unicode. On success the result is
// stored and 1 returned; on timeout 0 is returned with ERROR_TIMEOUT.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout, DWORD_PTR* result) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool timedOut = false;
    LRESULT r = SendWaiting(hwnd, msg, wParam, lParam, false, timeout, &timedOut);
    if (timedOut) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result) *result = DWORD_PTR(r);
    return 1;
}

// A null window posts a thread message to the caller's own queue. HWND_BROADCAST posts to each
// top-level window, meaning each child of the desktop that has a thread, and returns TRUE whatever
// the individual posts do.
static BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (!hwnd) return PostToQueueLocked(CurrentQueueLocked(), nullptr, msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        for (HWND top : WindowLocked(sys.desktop)->children)
            if (WindowLocked(top)->threadId != 0) PostLocked(top, msg, wParam, lParam);
        return TRUE;
    }
    return PostLocked(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

// Posting converts no parameters, so the A and W forms are the same.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Post(hwnd, msg, wParam, lParam); }
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Post(hwnd, msg, wParam, lParam); }

// An unknown thread id fails with ERROR_INVALID_THREAD_ID; no queue is created for it.
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    auto it = sys.queues.find(threadId);
    if (it == sys.queues.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostToQueueLocked(*it->second, nullptr, msg, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessageW(threadId, msg, wParam, lParam);
}

// Retrieval converts nothing, so the A and W forms of GetMessage and PeekMessage share one path;
// only dispatch passes the character set on.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) { return GetMessageInternal(msg, hwnd, min, max); }
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max) { return GetMessageInternal(msg, hwnd, min, max); }
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) { return PeekMessageInternal(msg, hwnd, min, max, flags); }
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) { return PeekMessageInternal(msg, hwnd, min, max, flags); }
LRESULT DispatchMessageW(const MSG* msg) { return DispatchInternal(msg, false); }
LRESULT DispatchMessageA(const MSG* msg) { return DispatchInternal(msg, true); }

// Only WM_KEYDOWN and WM_SYSKEYDOWN produce characters. Key state is the calling thread's own,
// which already counts this key because RetrieveLocked updated it when the message was removed.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    // A key with no character gives 0 here, and TranslateMessage then returns FALSE with nothing
    // posted.
    WCHAR c = CharacterOf(UINT(msg->wParam), q.keyState);
    if (!c) return FALSE;
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character comes next, before anything else that is posted later.
    q.posted.push_front(MSG{msg->hwnd, charMessage, WPARAM(c), msg->lParam, msg->time, msg->pt});
    WakeQueueLocked(q);
    return TRUE;
}

// Sets a flag rather than posting a message, so repeated calls still yield one WM_QUIT, carrying
// the last code. For example, codes 1 then 2 give one WM_QUIT with wParam 2.
void PostQuitMessage(int exitCode) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    q.quit = true;
    q.quitCode = exitCode;
    WakeQueueLocked(q);
}

// The position recorded by the last retrieval on this thread, peeks included.
DWORD GetMessagePos() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return CurrentQueueLocked().msgPos;
}

// The time recorded by the last retrieval on this thread, peeks included.
LONG GetMessageTime() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return CurrentQueueLocked().msgTime;
}

// Returns at once if anything is already there, including a due timer or a window needing paint;
// otherwise it waits no longer than the next timer each time round.
BOOL WaitMessage() {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    while (!HasAnythingLocked(q)) {
        DWORD wait = TimeToNextTimerLocked(q);
        NoteInputIdleLocked(true);
        lk.unlock();
        WaitForQueue(q, wait);
        lk.lock();
    }
    return TRUE;
}

// Reports what is present rather than what is new, so the high and low words carry the same bits,
// masked by flags. Raw input is classed by event kind; cooked input by message range, with
// non-client moves counting as moves.
DWORD GetQueueStatus(UINT flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    DWORD bits = 0;
    HWND paint;
    if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
    if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const InputEvent& e : q.input)
        bits |= e.kind == InputEvent::Kind::Key ? QS_KEY : e.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
    for (const MSG& m : q.cooked)
        bits |= m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST ? QS_KEY
                : m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE ? QS_MOUSEMOVE
                                                                            : QS_MOUSEBUTTON;
    if (FindPaintWindowLocked(q.threadId, nullptr, &paint)) bits |= QS_PAINT;
    if (DueTimerLocked(q, nullptr)) bits |= QS_TIMER;
    bits &= flags;
    return MAKELONG(bits, bits);
}

// True while any sent message is being handled on this thread, notifications included.
BOOL InSendMessage() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return CurrentQueueLocked().receiving.empty() ? FALSE : TRUE;
}

// Describes only the innermost sent message being handled; the parameter is unused.
DWORD InSendMessageEx(LPVOID) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    if (q.receiving.empty()) return ISMEX_NOSEND;
    return q.receiving.back()->notify ? ISMEX_NOTIFY : ISMEX_SEND;
}

// Answers the innermost sent message being handled. A second reply, or a reply after the answer is
// already in, returns FALSE.
BOOL ReplyMessage(LRESULT result) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Queue& q = CurrentQueueLocked();
    if (q.receiving.empty() || q.receiving.back()->done) return FALSE;
    FinishSentLocked(q.receiving.back(), result);
    return TRUE;
}

// With count limited to 63, the handles plus the queue's event fit in 64 objects.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags) {
    if (count >= 64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    WindowSystem& sys = Sys();
    // -1 marks no deadline.
    const pf::Ticks deadline = milliseconds == INFINITE ? -1 : Now() + pf::Ticks(milliseconds) * pf::kTicksPerMs;
    for (;;) {
        DISPATCHER_HEADER* queueEvent;
        DWORD wait;
        {
            std::lock_guard lk(sys.lock);
            Queue& q = CurrentQueueLocked();
            DWORD bits = 0;
            HWND paint;
            if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
            if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
            // Any input bit in wakeMask matches, because QS_INPUT is the union of the input bits.
            if (!q.input.empty() || !q.cooked.empty()) bits |= QS_INPUT;
            if (FindPaintWindowLocked(q.threadId, nullptr, &paint)) bits |= QS_PAINT;
            if (DueTimerLocked(q, nullptr)) bits |= QS_TIMER;
            // A queue condition in wakeMask returns the index just past the handles, even when
            // MWMO_WAITALL is set.
            if (bits & wakeMask) return WAIT_OBJECT_0 + count;
            // The event pointer is taken under the lock and waited on after the lock is released.
            queueEvent = &q.wake->Header;
            wait = TimeToNextTimerLocked(q);
        }
        if (deadline >= 0) {
            pf::Ticks left = deadline - Now();
            if (left <= 0) return WAIT_TIMEOUT;
            // The wait is the shorter of the next timer and the time left before the deadline,
            // rounded up to whole milliseconds.
            wait = std::min<DWORD>(wait, DWORD((left + pf::kTicksPerMs - 1) / pf::kTicksPerMs));
        }
        std::vector<DISPATCHER_HEADER*> all;
        for (DWORD i = 0; i < count; ++i) {
            // Handles are resolved on every pass, and any unknown handle fails the whole call.
            DISPATCHER_HEADER* object = pf::WaitableOf(handles[i]);
            if (!object) return WAIT_FAILED;
            all.push_back(object);
        }
        DWORD r;
        // When waiting for all handles, the queue's event is left out, so queue activity is only
        // noticed when the wait times out at the next timer or the deadline and the loop checks
        // the queue again.
        if ((flags & MWMO_WAITALL) && count > 0) {
            r = pf::UserWait(count, all.data(), true, wait, "MsgWaitForMultipleObjects(all)");
        } else {
            all.push_back(queueEvent);
            r = pf::UserWait(count + 1, all.data(), false, wait, "MsgWaitForMultipleObjects");
        }
        // A handle's index is returned as it is. Index count is the queue's event, and a timeout
        // loops back to examine the queue and the deadline.
        if (r != WAIT_TIMEOUT && r < WAIT_OBJECT_0 + count) return r;
        // An abandoned object among the handles is returned as it is.
        if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count) return r;
        // The queue's event or a timer: look at the queue again.
    }
}

// waitAll maps to MWMO_WAITALL; everything else is passed through unchanged.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

// Names are compared in uppercase, so names differing only in case share one number. A name seen
// before gets its old number back.
UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    std::u16string key = Upper(name);
    auto it = sys.registeredMessages.find(key);
    if (it != sys.registeredMessages.end()) return it->second;
    // Once numbers pass 0xFFFF, new names get 0 and no error code is set.
    if (sys.nextRegisteredMessage > 0xFFFF) return 0;
    // Post-increment: the name gets the current number, and the counter moves on to the next.
    return sys.registeredMessages[key] = sys.nextRegisteredMessage++;
}

// A null name is forwarded so the wide form sets ERROR_INVALID_PARAMETER.
UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name) return RegisterWindowMessageW(nullptr);
    return RegisterWindowMessageW(Widen(name).c_str());
}
