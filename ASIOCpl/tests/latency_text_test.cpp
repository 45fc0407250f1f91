// The latency text of a buffer size as the panel's string formats it.
#include <gtest/gtest.h>

#include "latency_text.h"

namespace {

// The panel's format: the frame count as %d, then four latencies in %3.0f fields, which round to
// whole milliseconds padded to three characters.
const char kFormat[] =
    "\n\tUsing a buffer size of %d samples,\n\tyou will get the following latencies:\n\n\t96 kHz:\t\t%3.0f msec\n"
    "\t48 kHz:\t\t%3.0f msec\n\t44.1 kHz:\t%3.0f msec\n\t32 kHz:\t\t%3.0f msec\n";

// Each expected latency is frames divided by the rate in milliseconds, already rounded and padded
// as %3.0f prints it. For example, 256 frames at 44.1 kHz is 5.8 ms, written "  6".
struct LatencyCase {
    ULONG frames;
    const char* at96;
    const char* at48;
    const char* at44;
    const char* at32;
};

class LatencyText : public testing::TestWithParam<LatencyCase> {};

TEST_P(LatencyText, RoundsTheFourLatenciesByTheFormat) {
    const LatencyCase& c = GetParam();
    const CString text = FormatLatencyText(kFormat, c.frames);
    CString expected;
    // The expected text substitutes the rounded strings, so only FormatLatencyText does any
    // arithmetic.
    expected.Format(
        "\n\tUsing a buffer size of %lu samples,\n\tyou will get the following latencies:\n\n\t96 kHz:\t\t%s msec\n"
        "\t48 kHz:\t\t%s msec\n\t44.1 kHz:\t%s msec\n\t32 kHz:\t\t%s msec\n",
        c.frames, c.at96, c.at48, c.at44, c.at32);
    EXPECT_STREQ(LPCSTR(text), LPCSTR(expected));
}

// 2688 at 44.1 kHz is 60.95 ms, giving " 61". 192 at 44.1 kHz is 4.35 ms, giving "  4", the same
// as at 48 kHz.
INSTANTIATE_TEST_SUITE_P(Sizes, LatencyText,
                         testing::Values(LatencyCase{256, "  3", "  5", "  6", "  8"},
                                         LatencyCase{1024, " 11", " 21", " 23", " 32"},
                                         LatencyCase{2688, " 28", " 56", " 61", " 84"},
                                         LatencyCase{192, "  2", "  4", "  4", "  6"}));

}  // namespace
