// The command line of kestrune-pc.
#pragma once

#include <string>
#include <vector>

#include "pf/machine.h"

struct PcOptions {
    pf::MachineOptions machine;
    bool help = false;
    std::string error;
};

PcOptions ParseOptions(const std::vector<std::string>& args);
std::string HelpText();
