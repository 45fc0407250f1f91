// The programs of a kestrune-pc run: the user's logon, the programs of --start (with a screenshot
// of the screen once each has painted), a logoff, restart or shutdown one of them asks for, and
// the report of every process that ran.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pf/machine.h"
#include "windef.h"

const char* SystemName(pf::WindowsVersion windows);
// Logs the user on and starts `starts`. A command whose program is not found as Windows reads a
// command line, and that names no folder, starts as the Run box starts it: through the shell and
// its App Paths. With a `screenshots` folder, the screen is saved there as a PNG once each program
// waits for input with everything painted ("screen-1-KestruneAsioCpl.png" and so on), and its
// first visible window alone ("window-1-KestruneAsioCpl.png").
void StartPrograms(pf::Machine& machine, const std::vector<std::string>& starts,
                   const std::filesystem::path& screenshots);
// Waits, at most `seconds` of machine time, until the programs have ended, carrying out the end of
// session a program asked for. True when a program shut the machine down.
bool WaitForPrograms(pf::Machine& machine, double seconds);
// The first visible top-level window of a process (null: none).
HWND VisibleWindowOf(DWORD processId);
// Every process that ran on the machine, with its exit code and what ended it abnormally.
void ReportProcesses();
