/*
 * Fills the format with the size and frames×1000/rate milliseconds: 480 frames at 48 kHz gives 10.
 */
#include "latency_text.h"

CString FormatLatencyText(const CString& format, ULONG frames) {
    const double n = double(frames);
    CString text;
    text.Format(format, int(frames), n * 1000 / 96000, n * 1000 / 48000, n * 1000 / 44100, n * 1000 / 32000);
    return text;
}
