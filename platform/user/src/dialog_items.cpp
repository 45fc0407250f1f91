// The calls on a dialog's items by id: messages, text, numbers and the buttons' checks.
#include <string>

#include "dialog_internal.h"

using namespace pf::user;

namespace {

// Null when the dialog is not a window, so every call below fails quietly with 0 or FALSE.
HWND Item(HWND dialog, int id) { return IsWindow(dialog) ? GetDlgItem(dialog, id) : nullptr; }

// Windows' reading of a number in an item: blanks around it, a sign for signed reading, digits
// only, within the 32-bit range of the reading.
bool ParseNumber(const std::u16string& text, bool isSigned, UINT* value) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    // A sign is read only for signed reading; unsigned text starting with '-' fails at the digits.
    if (isSigned && i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    const size_t digitsFrom = i;
    unsigned long long n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        n = n * 10 + (text[i] - u'0');
        // Checking after each digit keeps `n` from overflowing however many digits follow.
        if (n > 0xFFFFFFFFull) return false;
    }
    if (i == digitsFrom) return false;
    while (i < text.size() && text[i] == u' ') ++i;
    // Any other character, such as "12a", fails the reading.
    if (i != text.size()) return false;
    if (isSigned) {
        // The signed range is -2147483648 to 2147483647. For example, " -42 " gives n = 42 and
        // stores UINT(-42) = 0xFFFFFFD6.
        if (negative ? n > 0x80000000ull : n > 0x7FFFFFFFull) return false;
        *value = UINT(negative ? -(long long)(n) : (long long)(n));
    } else {
        *value = UINT(n);
    }
    return true;
}

}  // namespace

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = Item(dialog, id);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = Item(dialog, id);
    return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = Item(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = Item(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
    // The buffer reads as empty even when the item does not exist.
    if (text && maxCount > 0) text[0] = 0;
    HWND item = Item(dialog, id);
    return item ? UINT(GetWindowTextW(item, text, maxCount)) : 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    if (text && maxCount > 0) text[0] = 0;
    HWND item = Item(dialog, id);
    return item ? UINT(GetWindowTextA(item, text, maxCount)) : 0;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND item = Item(dialog, id);
    if (!item) return 0;
    WCHAR buffer[64];
    // Only the first 63 characters are read into the buffer.
    GetWindowTextW(item, buffer, 64);
    UINT value = 0;
    // On failure 0 is returned and `translated` stays FALSE.
    if (!ParseNumber(buffer, isSigned != FALSE, &value)) return 0;
    if (translated) *translated = TRUE;
    return value;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // Signed output reinterprets the value as int, so 0xFFFFFFFF is shown as "-1".
    std::string digits = isSigned ? std::to_string(int(value)) : std::to_string(value);
    return SetDlgItemTextW(dialog, id, Widen(digits.c_str()).c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = Item(dialog, id);
    if (!item) return FALSE;
    // TRUE whatever the control does with the message.
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = Item(dialog, id);
    return item ? UINT(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    if (!IsWindow(dialog)) return FALSE;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        // Every child with an id in the inclusive range is set, checked only when its id is
        // `checkId`; children outside the range are untouched.
        if (id >= firstId && id <= lastId) SendMessageW(child, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}
