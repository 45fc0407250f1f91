/*
 * Reads back what the test program wrote under its HKCU report keys: each reader opens the tag's
 * key, reads one value and closes it, with a fallback when the key or value is missing.
 */
#include "testsupport/test_program.h"
#include "windows.h"

namespace testsupport {
namespace {

// The value's bytes into `data`; false when the report or the value is missing.
bool ReadValue(const std::u16string& tag, const char16_t* value, void* data, DWORD size) {
    HKEY key = nullptr;
    const std::u16string name = kTestProgramReportKey + tag;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const LONG status = RegQueryValueExW(key, value, nullptr, nullptr, static_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

DWORD ReportNumber(const std::u16string& tag, const char16_t* value) {
    DWORD number = 0;
    // Missing reads as 0xFFFFFFFF, the same as a stored value of 0xFFFFFFFF.
    return ReadValue(tag, value, &number, sizeof number) ? number : 0xFFFFFFFF;
}

std::u16string ReportText(const std::u16string& tag, const char16_t* value) {
    char16_t text[600] = {};
    // Passing two bytes less keeps the last character zero: 600 characters are 1200 bytes, and at
    // most 1198 are read, so the text is always terminated.
    return ReadValue(tag, value, text, sizeof text - 2) ? text : u"";
}

}  // namespace testsupport
