// The modal loop of dialogs and message boxes: the owner is disabled while the loop runs, the
// dialog is shown (even without WS_VISIBLE), the modal hook runs once the dialog is up, and the
// thread's messages run through IsDialogMessage until EndDialog; the owner is enabled again before
// the dialog goes, so that activation returns to it.
#include "dialog_internal.h"

namespace pf::user {

namespace {

// Enables the owner the loop disabled, once.
void EnableOwnerAgain(DialogState& state) {
    HWND owner = state.disabledOwner;
    state.disabledOwner = nullptr;
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
}

}  // namespace

INT_PTR RunModalDialog(HWND dialog, ModalKind kind, const std::function<bool(MSG&)>& filter) {
    auto state = DialogStateOf(dialog);
    if (!state) return -1;
    state->modal = true;
    // The owner of a top-level dialog is the top-level window of the parent it was given.
    HWND owner = (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) ? nullptr : GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowEnabled(owner) && !state->ended) {
        EnableWindow(owner, FALSE);
        state->disabledOwner = owner;
    }
    if (!state->ended && IsWindow(dialog)) {
        if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
        RunModalHook(dialog, kind);
    }
    const bool ansi = !state->unicode;
    MSG msg;
    while (!state->ended && IsWindow(dialog)) {
        BOOL got = ansi ? GetMessageA(&msg, nullptr, 0, 0) : GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT ends the loop and stays for the loop outside it.
            PostQuitMessage(int(msg.wParam));
            if (!state->ended) state->result = -1;
            break;
        }
        if (filter ? filter(msg) : (ansi ? IsDialogMessageA(dialog, &msg) : IsDialogMessageW(dialog, &msg))) continue;
        TranslateMessage(&msg);
        if (ansi) DispatchMessageA(&msg);
        else DispatchMessageW(&msg);
    }
    EnableOwnerAgain(*state);
    const INT_PTR result = state->result;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

}  // namespace pf::user

using namespace pf::user;

BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto state = DialogStateOf(dialog);
    state->ended = true;
    state->result = result;
    // The owner comes back before the dialog hides, so that it takes the activation.
    EnableOwnerAgain(*state);
    if (IsWindowVisible(dialog))
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the loop
    return TRUE;
}
