// Playback through the Windows wave path: a program opens the first card's "Wave" filter, creates
// its render pin with a WAVEFORMATEXTENSIBLE of every channel the card plays, streams a test
// signal (a tone of its own per channel) for a few seconds, and the samples each card output
// played are written as WAV files into the machine folder.
#pragma once

#include <filesystem>

#include "pf/machine.h"

struct WavePlaybackOptions {
    double seconds = 3;
    unsigned sampleRate = 48000;
    std::filesystem::path wavFolder;
};

// Plays and prints what happened; false when the playback failed.
bool RunAndReportWavePlayback(pf::Machine& machine, const WavePlaybackOptions& options);
