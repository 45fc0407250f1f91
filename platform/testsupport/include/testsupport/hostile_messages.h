// What any program on the desktop can send another program's windows without owning memory in it:
// the skin's private messages (0x500-0x514) with NULL (or another number of the null page) where a
// pointer is expected and any value where none is, the framework's hover-text message, commands
// with every control id and the usual notification codes, and notifications whose header pointer
// is NULL. Window messages are not marshalled between processes, so a pointer the sender does not
// own is out of scope; NULL and the null page are what such a sender can always pass.
//
// Tests send this to every window of a running program, from a thread of another process, and
// then check that the program still works as a person uses it.
#pragma once

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "pf/user_modal.h"
#include "windows.h"
#include "winuser.h"

namespace testsupport {

// The framework's hover-text message (WM_SETMESSAGESTRING): wParam a control id, or 0 with the text
// in lParam.
inline constexpr UINT kSetMessageString = 0x0362;

// Every window of a process: its top-level windows (owned popups included) and all their
// descendants, in the window manager's order.
inline std::vector<HWND> WindowsOfProcess(DWORD processId) {
    struct Walk {
        DWORD processId;
        std::vector<HWND> windows;
        static BOOL CALLBACK Top(HWND hwnd, LPARAM self) {
            auto& walk = *reinterpret_cast<Walk*>(self);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner != walk.processId) return TRUE;
            walk.windows.push_back(hwnd);
            EnumChildWindows(hwnd, Child, self);
            return TRUE;
        }
        static BOOL CALLBACK Child(HWND hwnd, LPARAM self) {
            reinterpret_cast<Walk*>(self)->windows.push_back(hwnd);
            return TRUE;
        }
    } walk{processId, {}};
    EnumWindows(Walk::Top, reinterpret_cast<LPARAM>(&walk));
    return walk.windows;
}

// The control ids of the windows (their GetDlgCtrlID, 0 left out), each once.
inline std::vector<UINT> ControlIdsOf(const std::vector<HWND>& windows) {
    std::set<UINT> ids;
    for (HWND w : windows)
        if (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)
            if (const int id = GetDlgCtrlID(w); id != 0) ids.insert(UINT(WORD(id)));
    return {ids.begin(), ids.end()};
}

// One message of the barrage.
struct HostileMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The skin's messages that carry a pointer in lParam: only NULL and other numbers of the null page
// are sent with them.
inline bool SkinMessageTakesPointer(UINT message) {
    switch (message) {
    case 0x501:  // the palette entry to fill
    case 0x502:  // the light position to read
    case 0x505:  // the style word to fill
    case 0x50E:  // the background bitmap to fill
    case 0x50F:  // the background rectangle to fill
    case 0x511:  // the anchor record to fill
        return true;
    default:
        return false;
    }
}

// The barrage for one window. `commandIds`: the ids sent as commands and notifications (the
// caller leaves out those that end or hide the program by design); `self`: the window's own
// children stand as the commands' senders too.
inline std::vector<HostileMessage> HostileMessagesFor(HWND window, const std::vector<UINT>& commandIds) {
    std::vector<HostileMessage> out;
    constexpr WPARAM kIndexes[] = {0, 1, 4, 8, 10, 11, 12, 13, 0xFFFF, WPARAM(-1)};
    constexpr LPARAM kValues[] = {0, 1, 0x3F, 0xFF, 0x00FFFFFF, 0x7FFFFFFF, LPARAM(-1)};
    for (UINT message = 0x500; message <= 0x514; ++message) {
        if (message == 0x514) {
            // The tray icon's callback: every mouse message a shell may report, for any icon id.
            constexpr LPARAM kMouse[] = {0, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                         WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_MBUTTONUP};
            for (WPARAM id : {WPARAM(0), WPARAM(1), WPARAM(2)})
                for (LPARAM mouse : kMouse) out.push_back({message, id, mouse});
            continue;
        }
        for (WPARAM w : kIndexes) {
            if (SkinMessageTakesPointer(message)) {
                // NULL, and numbers in the first 64 KB, where no program's memory ever lies.
                for (LPARAM l : {LPARAM(0), LPARAM(1), LPARAM(0x10), LPARAM(0xFFFF)}) out.push_back({message, w, l});
                continue;
            }
            for (LPARAM l : kValues) out.push_back({message, w, l});
        }
    }
    // The hover text: by control id (lParam 0), and with neither an id nor a text.
    out.push_back({kSetMessageString, 0, 0});
    for (UINT id : commandIds) out.push_back({kSetMessageString, id, 0});
    out.push_back({kSetMessageString, 0xE001, 0});
    out.push_back({kSetMessageString, 0xFFFF, 0});
    // Commands: a menu item or accelerator (no sender), and the control's notification codes from
    // the control itself when the window has a child of that id.
    constexpr WORD kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x100, 0x200, 0x300, 0x400, 0x501, 0x502, 0x601, 0x700, 0xFFFF};
    for (UINT id : commandIds) {
        HWND child = GetDlgItem(window, int(id));
        for (WORD code : kCodes) {
            out.push_back({WM_COMMAND, MAKEWPARAM(WORD(id), code), 0});
            if (child) out.push_back({WM_COMMAND, MAKEWPARAM(WORD(id), code), reinterpret_cast<LPARAM>(child)});
        }
    }
    // Notifications without their header.
    out.push_back({WM_NOTIFY, 0, 0});
    for (UINT id : commandIds) out.push_back({WM_NOTIFY, id, 0});
    return out;
}

// Sends the barrage to every window in `windows` (those gone meanwhile are skipped), each send
// waiting at most `timeoutMs` of machine time; the number of sends that timed out. With `post`
// the messages are posted instead (the program's loop then takes them through its own
// pre-translation) and nothing times out.
inline int SendHostileMessages(const std::vector<HWND>& windows, const std::vector<UINT>& commandIds, bool post,
                               UINT timeoutMs = 10000) {
    int timedOut = 0;
    for (HWND w : windows) {
        if (!IsWindow(w)) continue;
        for (const HostileMessage& m : HostileMessagesFor(w, commandIds)) {
            if (!IsWindow(w)) break;
            if (post) {
                PostMessageW(w, m.message, m.wParam, m.lParam);
                continue;
            }
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(w, m.message, m.wParam, m.lParam, SMTO_NORMAL, timeoutMs, &result) &&
                GetLastError() == ERROR_TIMEOUT && IsWindow(w))
                ++timedOut;
        }
    }
    return timedOut;
}

// The barrage at `windows` from two threads of the calling process at once: this thread posts it
// and then sends it while a second thread sends it in the other order. The sends that timed out.
inline int SendFromTwoThreads(const std::vector<HWND>& windows, const std::vector<UINT>& commandIds) {
    struct Other {
        std::vector<HWND> windows;
        const std::vector<UINT>* ids;
        int timedOut = 0;
        static DWORD WINAPI Run(LPVOID self) {
            auto& o = *static_cast<Other*>(self);
            o.timedOut = SendHostileMessages(o.windows, *o.ids, false);
            return 0;
        }
    } other{{windows.rbegin(), windows.rend()}, &commandIds};
    HANDLE thread = CreateThread(nullptr, 0, Other::Run, &other, 0, nullptr);
    SendHostileMessages(windows, commandIds, true);
    int timedOut = SendHostileMessages(windows, commandIds, false);
    if (!thread) return timedOut + 1;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return timedOut + other.timedOut;
}

// Ends every modal loop as soon as it starts, as a person who declines would: menus close, dialogs
// and choosers are cancelled, a question is answered No (or OK where that is all it offers). The
// commands of a barrage open such loops on the program's thread; each kind started is counted.
// Only loops that start while the object lives are seen: make it once the program's own loops run.
class ModalLoopsDeclined {
public:
    ModalLoopsDeclined() {
        pf::user::SetModalHook([this](HWND window, pf::user::ModalKind kind) {
            {
                std::lock_guard lk(lock_);
                ++started_[int(kind)];
            }
            switch (kind) {
            case pf::user::ModalKind::Menu:
                EndMenu();
                break;
            case pf::user::ModalKind::MessageBox:
                for (WPARAM answer : {WPARAM(IDNO), WPARAM(IDCANCEL), WPARAM(IDOK)})
                    PostMessageW(window, WM_COMMAND, answer, 0);
                break;
            case pf::user::ModalKind::MoveSize:
                PostMessageW(window, WM_CANCELMODE, 0, 0);
                break;
            default:
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                break;
            }
        });
    }
    ~ModalLoopsDeclined() { pf::user::SetModalHook(nullptr); }
    ModalLoopsDeclined(const ModalLoopsDeclined&) = delete;
    ModalLoopsDeclined& operator=(const ModalLoopsDeclined&) = delete;
    int Started(pf::user::ModalKind kind) {
        std::lock_guard lk(lock_);
        return started_[int(kind)];
    }

private:
    std::mutex lock_;
    int started_[8] = {};
};

// The ids of `ids` without those in `spared`.
inline std::vector<UINT> Without(std::vector<UINT> ids, const std::vector<UINT>& spared) {
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [&](UINT id) { return std::find(spared.begin(), spared.end(), id) != spared.end(); }),
              ids.end());
    return ids;
}

}  // namespace testsupport
