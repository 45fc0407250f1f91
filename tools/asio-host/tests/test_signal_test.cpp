// The test signal: a filled block is word for word what Word gives, and the tone is the sine it
// stands for, at every rate the card has and also before position 0.
#include "test_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

TEST(TestSignal, FillMatchesWordAndTheToneIsItsSineToTheStep) {
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        const TestSignal signal(rate, 1000);
        for (int channel : {0, 7}) {
            for (std::int64_t first : {std::int64_t{-512}, std::int64_t{900}, std::int64_t{3} * 3600 * 192000}) {
                std::vector<std::uint32_t> block(700);
                signal.Fill(channel, first, block.size(), block.data());
                for (std::size_t j = 0; j < block.size(); ++j) {
                    const std::int64_t frame = first + std::int64_t(j);
                    ASSERT_EQ(block[j], signal.Word(channel, frame)) << rate << " " << frame;
                    if (frame == 1000) {
                        EXPECT_EQ(block[j], kMarkerWord);
                        continue;
                    }
                    // The sine at the tone's exact place in its cycle.
                    const double cycles = std::fmod(ToneHz(channel) * double(frame), rate) / rate;
                    const double exact = 0x7FFFFF / 4.0 * std::sin(2 * std::numbers::pi * cycles);
                    const auto sample = std::int32_t(block[j]) >> 8;
                    ASSERT_LE(std::abs(double(sample) - exact), 0.503) << rate << " " << frame;
                }
            }
        }
    }
}
