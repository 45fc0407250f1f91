// The command line of kestrune-pc.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "asio_session.h"
#include "pf/machine.h"

struct PcOptions {
    pf::MachineOptions machine;
    bool asioSession = true;  // the main job: an ASIO session with a test signal
    AsioSessionOptions asio;
    bool wavePlayback = false;  // also play the test signal through the Windows wave path
    bool dsoundTest = false;    // also play a tone through DirectSound on each speaker in turn
    std::vector<std::string> starts;  // command lines started after logon
    std::filesystem::path screenshots;  // where the screen is saved once each started program painted
    std::filesystem::path tour;  // where the tour saves every screen of the control panels
    bool desktop = false;  // show the machine's screen on the host's display until the user closes it
    double desktopSeconds = 0;  // > 0: the screen closes by itself after this many wall seconds
    bool help = false;
    std::string error;
};

PcOptions ParseOptions(const std::vector<std::string>& args);
// Makes sure the machine folder is a folder (creating it when missing); false with the reason when
// the path names a file or a device, or the folder cannot be created.
bool PrepareMachineFolder(const std::filesystem::path& folder, std::string* error);
std::string HelpText();
