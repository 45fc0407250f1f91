// The programs of a kestrune-pc run: the user's logon, the programs of --start, a logoff, restart
// or shutdown one of them asks for, and the report of every process that ran.
#pragma once

#include <string>
#include <vector>

#include "pf/machine.h"

const char* SystemName(pf::WindowsVersion windows);
// Logs the user on, starts `starts` and waits, at most `seconds` of machine time, until the
// programs have ended, carrying out the end of session a program asked for. True when a program
// shut the machine down.
bool RunPrograms(pf::Machine& machine, const std::vector<std::string>& starts, double seconds);
// Every process that ran on the machine, with its exit code and what ended it abnormally.
void ReportProcesses();
