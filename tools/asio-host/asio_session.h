// One ASIO session as a host program runs it: the driver is loaded by its class id through COM,
// every channel gets a double buffer, the outputs carry a test signal (a tone per channel and one
// marker frame) for a given time, and the figures of the session are reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ntdef.h"

namespace pf {
class Machine;
}

struct AsioSessionOptions {
    long bufferSize = 0;  // 0: the driver's preferred
    double sampleRate = 48000;
    double seconds = 3;
    std::filesystem::path wavFolder;  // empty: no WAV files
    // Opens the driver's control panel (controlPanel) once the session plays.
    bool openControlPanel = false;
    // An event of the host's that ends the session early, as a stop by the user does; the session
    // then counts as complete with the periods it played. Null: the session plays `seconds`.
    HANDLE stop = nullptr;
};

struct AsioSessionReport {
    bool ok = false;
    std::string error;
    long bufferSize = 0;
    double sampleRate = 0;
    long inputChannels = 0, outputChannels = 0;  // as the driver reports
    long inputLatency = 0, outputLatency = 0;  // as the driver reports
    long long periods = 0;
    long long periodsMissed = 0;  // the card's underrun counters
    std::vector<double> callbackIntervals;  // seconds of machine time between bufferSwitch calls
    // Process CPU time from start to stop (the card model, the kernel, the drivers and the host
    // together, without the real-time machine's idle spin) per period.
    double cpuSecondsPerPeriod = 0;
    // Frames from the sample position the driver gave the marker's frame to the frame at which the
    // first output played it; -1 when the marker was not found.
    long measuredOutputLatency = -1;
    // With a cable from output 1 to input 1 (card::CardOptions::loopbackCable): frames from the
    // sample position the marker was written at to the sample position the host got it back at on
    // input 1 (the first switch's position, plus its place in what the host recorded there), and
    // the part of it from the frame the card played it to that position; -1 when not found.
    long measuredRoundTrip = -1;
    long measuredInputLatency = -1;
    double machineSeconds = 0, wallSeconds = 0;
    std::vector<std::filesystem::path> wavFiles;  // one per card output, in output order
    long markerFrame = -1;  // the sample position the marker was written at
    int resetRequests = 0;  // kAsioResetRequest messages the driver sent during the session
    // The buffer sizes the session played at, in order: after a reset request the host stops,
    // disposes its buffers and creates them anew at the driver's preferred size, as hosts do,
    // and plays the rest of its time at that size. `bufferSize` is the last of them.
    std::vector<long> bufferSizes;
    long controlPanelResult = 0;  // what controlPanel answered, when it was opened
    // When the first reset request came, in seconds of the machine's performance counter; -1: none.
    double firstResetAt = -1;
    // Per input channel, the samples the host got, in order (at most 2^22, about 87 s at 48 kHz).
    std::vector<std::vector<std::uint32_t>> inputs;
};

// Runs a session on `machine`, which has booted with its cards, loaded the card driver and
// installed the ASIO driver, through the driver's first card. The report's `ok` is false with
// `error` set when a step failed (the figures of a session that ran are kept then too). The card's
// output captures are emptied at the start and left filled with the session's samples; for long
// sessions switch the card's port log off (card::PortLog::SetEnabled), which grows with every
// period. One session at a time per process.
AsioSessionReport RunAsioSession(pf::Machine& machine, const AsioSessionOptions& options);
