/*
 * Prints one ASIO session's figures. It announces the session, turns off every card's port log,
 * runs the session, then prints the channels, periods, switch intervals, reported and measured
 * latencies, reset requests, times and WAV paths. Frame counts are shown in milliseconds at the
 * rate the session reports.
 */
#include "asio_report.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "card/card.h"

namespace {

// Frames to milliseconds; a rate of zero or less gives 0 instead of dividing by it. For example,
// 256 frames at 48000 Hz gives 5.33 ms.
double Ms(double frames, double rate) { return rate > 0 ? 1000.0 * frames / rate : 0; }

void PrintIntervals(const std::vector<double>& intervals) {
    // With no intervals, nothing is printed, since minmax_element has no element to point to.
    if (intervals.empty()) return;
    const auto [least, most] = std::minmax_element(intervals.begin(), intervals.end());
    const double mean = std::accumulate(intervals.begin(), intervals.end(), 0.0) / double(intervals.size());
    std::printf("  buffer switch interval (machine time): mean %.3f ms, min %.3f ms, max %.3f ms\n", 1000 * mean,
                1000 * *least, 1000 * *most);
}

}  // namespace

bool RunAndReportAsioSession(pf::Machine& machine, const AsioSessionOptions& options) {
    // With a stop condition the session runs until the screen closes, so no duration is printed.
    if (options.stop)
        std::printf("ASIO session: the test signal at %.0f Hz through \"QVK7 Asio\" until the screen closes\n",
                    options.sampleRate);
    else
        std::printf("ASIO session: %.3g s of the test signal at %.0f Hz through \"QVK7 Asio\"\n", options.seconds,
                    options.sampleRate);
    // The card's port log would grow with every period of a long session; nothing reads it here.
    for (std::size_t slot = 0; slot < machine.CardCount(); ++slot) machine.CardModel(slot).Ports().SetEnabled(false);
    const AsioSessionReport r = RunAsioSession(machine, options);
    if (!r.ok) {
        std::printf("  the session failed: %s\n", r.error.c_str());
        // A failed session that still played periods goes on to print its figures; only one with
        // no periods returns at once.
        if (r.periods == 0) return false;
    }
    std::printf("  channels: %ld outputs, %ld inputs; buffer size %ld frames (%.2f ms) at %.0f Hz\n",
                r.outputChannels, r.inputChannels, r.bufferSize, Ms(double(r.bufferSize), r.sampleRate),
                r.sampleRate);
    std::printf("  periods: %lld, periods missed (play periods the card found not refilled): %lld\n", r.periods,
                r.periodsMissed);
    PrintIntervals(r.callbackIntervals);
    std::printf("  output latency reported by the driver: %ld frames (%.2f ms); input latency reported: %ld frames\n",
                r.outputLatency, Ms(double(r.outputLatency), r.sampleRate), r.inputLatency);
    // A negative measured latency means the marker never showed up on output 1.
    if (r.measuredOutputLatency >= 0)
        std::printf("  output latency measured from the marker (written at frame %ld, played at frame %ld of "
                    "output 1): %ld frames (%.2f ms)\n",
                    r.markerFrame, r.markerFrame + r.measuredOutputLatency, r.measuredOutputLatency,
                    Ms(double(r.measuredOutputLatency), r.sampleRate));
    else
        std::printf("  output latency measured from the marker: not measured, the marker never reached output 1\n");
    // The round trip is measured only when the marker comes back on input 1, so without a loopback
    // cable this line is left out.
    if (r.measuredRoundTrip >= 0)
        std::printf("  round trip through the loopback cable (output 1 to input 1): %ld frames (%.2f ms), of which "
                    "input %ld; reported input + output latency: %ld frames\n",
                    r.measuredRoundTrip, Ms(double(r.measuredRoundTrip), r.sampleRate), r.measuredInputLatency,
                    r.inputLatency + r.outputLatency);
    if (r.resetRequests) std::printf("  the driver asked for a reset %d time(s)\n", r.resetRequests);
    std::printf("  time: %.3f s of machine time, %.3f s of wall time, %.1f us of CPU per period\n", r.machineSeconds,
                r.wallSeconds, 1e6 * r.cpuSecondsPerPeriod);
    for (std::size_t k = 0; k < r.wavFiles.size(); ++k)
        std::printf("  card output %zu: %s\n", k + 1, r.wavFiles[k].string().c_str());
    // The session's own result, so a session that failed after playing periods prints its figures
    // and still returns false.
    return r.ok;
}
