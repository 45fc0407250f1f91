// The command line of kestrune-pc.
#pragma once

#include <string>
#include <vector>

#include "asio_session.h"
#include "pf/machine.h"

struct PcOptions {
    pf::MachineOptions machine;
    bool asioSession = true;  // the main job: an ASIO session with a test signal
    AsioSessionOptions asio;
    bool wavePlayback = false;  // also play the test signal through the Windows wave path
    bool help = false;
    std::string error;
};

PcOptions ParseOptions(const std::vector<std::string>& args);
std::string HelpText();
