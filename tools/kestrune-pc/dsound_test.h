// The DirectSound test: a program plays a mono test tone through DirectSound on each speaker of the
// speaker configuration in turn (one secondary buffer per speaker, tagged with that speaker's
// channel mask), and the samples each card output played are written as WAV files into the machine
// folder, so that each file shows the tone on its own output in its own time.
#pragma once

#include <filesystem>

#include "pf/machine.h"

struct DirectSoundTestOptions {
    std::filesystem::path wavFolder;
};

// Plays and prints what each output carried; false when DirectSound failed or a tone was not
// heard on its own output alone.
bool RunAndReportDirectSoundTest(pf::Machine& machine, const DirectSoundTestOptions& options);
