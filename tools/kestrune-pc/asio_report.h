// kestrune-pc's main job: one ASIO session with the test signal on the machine, and its figures.
#pragma once

#include "asio_session.h"
#include "pf/machine.h"

// Runs the session and prints what it did; false when it failed.
bool RunAndReportAsioSession(pf::Machine& machine, const AsioSessionOptions& options);
