// The test program's steps of the session and the system (test_program_session.cpp), and the
// report writers they share with the other steps.
#pragma once

#include <string>

#include "windows.h"

namespace testprogram {

void SetReportNumber(const std::u16string& tag, const char16_t* name, DWORD value);
void SetReportText(const std::u16string& tag, const char16_t* name, const std::u16string& value);

// A top-level window that answers WM_QUERYENDSESSION with `answer` and counts what it hears
// under TAG: "QueryEndSession" (times asked), "EndSession" (the last WM_ENDSESSION's wParam + 1).
void ShowAnsweringWindow(const std::u16string& tag, BOOL answer);
// Runs the thread's message loop until WM_QUIT.
void PumpMessages();
// Enables the shutdown privilege and calls ExitWindowsEx(flags): "AdjustError", "ExitResult",
// "ExitError" under TAG.
void ExitWindows(const std::u16string& tag, UINT flags);
// What the program sees of the system, under TAG: "Major", "Minor", "Build", "Platform",
// "ServicePack" (GetVersionExW, both records: "ExMajor" from the larger), "Wow64" (IsWow64Process),
// "HasDisable" (the export exists), "DriverSeen" / "DriverSeenUnredirected" (the driver file in
// system32\drivers with redirection on / off, 0xFFFFFFFF when not turned off), "MachineWrite" (the
// error of creating HKLM\SOFTWARE\PfProbe), "ViewValue" (HKLM\SOFTWARE\PfView's "View").
void Probe(const std::u16string& tag);
// What the program gets from Core Audio, under TAG: "Create" (CoCreateInstance of the device
// enumerator), "Default" (the default render endpoint), "Read" and "ReadWrite" (opening its property
// store so), "Name" (its friendly name).
void CoreAudio(const std::u16string& tag);

}  // namespace testprogram
