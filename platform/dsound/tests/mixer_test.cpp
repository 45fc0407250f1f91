// The software mixer's rules: where a speaker's channel lands under each speaker configuration and
// card, where a 3D buffer's place pans it, and the mixing arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mixer.h"

namespace {

using namespace pf::dsound;

constexpr std::int32_t kHalfPower = 23170;  // -3 dB

struct SpeakerCase {
    DWORD speaker, config;
    int cardChannels;
    std::vector<Target> expected;
};

TEST(MixerPlacement, EachSpeakerLandsOnItsOutputOrFoldsOntoTheNearestTheConfigurationHas) {
    const SpeakerCase cases[] = {
        {SPEAKER_FRONT_LEFT, DSSPEAKER_STEREO, 8, {{kFrontLeft, kUnity}}},
        {SPEAKER_FRONT_CENTER, DSSPEAKER_STEREO, 8, {{kFrontLeft, kHalfPower}, {kFrontRight, kHalfPower}}},
        {SPEAKER_FRONT_CENTER, DSSPEAKER_5POINT1, 8, {{kCenter, kUnity}}},
        {SPEAKER_LOW_FREQUENCY, DSSPEAKER_QUAD, 8, {}},
        {SPEAKER_LOW_FREQUENCY, DSSPEAKER_5POINT1, 6, {{kLfe, kUnity}}},
        {SPEAKER_BACK_RIGHT, DSSPEAKER_HEADPHONE, 8, {{kFrontRight, kUnity}}},
        {SPEAKER_BACK_LEFT, DSSPEAKER_QUAD, 8, {{kRearLeft, kUnity}}},
        {SPEAKER_SIDE_LEFT, DSSPEAKER_5POINT1, 8, {{kRearLeft, kUnity}}},
        {SPEAKER_SIDE_LEFT, DSSPEAKER_5POINT1_SURROUND, 8, {{kRearLeft, kUnity}}},
        {SPEAKER_BACK_LEFT, DSSPEAKER_5POINT1_SURROUND, 8, {{kRearLeft, kUnity}}},
        {SPEAKER_SIDE_RIGHT, DSSPEAKER_7POINT1_SURROUND, 8, {{kBackRight, kUnity}}},
        {SPEAKER_FRONT_LEFT_OF_CENTER, DSSPEAKER_7POINT1, 8, {{kBackLeft, kUnity}}},
        // A 6-channel card under a 7.1 configuration: the two further speakers fold.
        {SPEAKER_FRONT_LEFT_OF_CENTER, DSSPEAKER_7POINT1, 6, {{kFrontLeft, kUnity}}},
        {SPEAKER_SIDE_RIGHT, DSSPEAKER_7POINT1_SURROUND, 6, {{kRearRight, kUnity}}},
        {SPEAKER_BACK_CENTER, DSSPEAKER_5POINT1, 8, {{kRearLeft, kHalfPower}, {kRearRight, kHalfPower}}},
        {SPEAKER_BACK_CENTER, DSSPEAKER_STEREO, 8, {{kFrontLeft, kHalfPower}, {kFrontRight, kHalfPower}}},
        {SPEAKER_FRONT_RIGHT, DSSPEAKER_MONO, 8, {{kFrontLeft, kHalfPower}, {kFrontRight, kHalfPower}}},
        {SPEAKER_LOW_FREQUENCY, DSSPEAKER_MONO, 8, {}},
        {0x3, DSSPEAKER_STEREO, 8, {}},      // not one speaker
        {0x800, DSSPEAKER_7POINT1, 8, {}},   // beyond the speakers a card has
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speaker 0x" << std::hex << c.speaker << " config " << c.config << " on "
                                        << std::dec << c.cardChannels);
        const Placement p = PlaceSpeaker(c.speaker, c.config, c.cardChannels);
        ASSERT_EQ(p.count, int(c.expected.size()));
        for (int k = 0; k < p.count; ++k) {
            EXPECT_EQ(p.targets[k].channel, c.expected[k].channel);
            EXPECT_EQ(p.targets[k].gain, c.expected[k].gain);
        }
    }
}

struct PlaceCase {
    D3DVECTOR position;
    DWORD config;
    DWORD flags;
    float maxDistance;
    std::vector<Target> expected;  // targets of non-zero gain
};

TEST(MixerPlacement, AMono3DBufferPansBetweenTheSpeakersAroundItsDirection) {
    const PlaceCase cases[] = {
        // The speaker test's places, at distance sqrt(2) from the listener with minimum distance 1.
        {{-1, 0, 1}, DSSPEAKER_QUAD, 0, 1e9f, {{kFrontLeft, kHalfPower}}},
        {{1, 0, 1}, DSSPEAKER_QUAD, 0, 1e9f, {{kFrontRight, kHalfPower}}},
        {{-1, 0, -1}, DSSPEAKER_5POINT1, 0, 1e9f, {{kRearLeft, kHalfPower}}},
        {{1, 0, -1}, DSSPEAKER_5POINT1, 0, 1e9f, {{kRearRight, kHalfPower}}},
        // Straight ahead between the front pair: equal power on both; with a centre, the centre.
        {{0, 0, 1}, DSSPEAKER_STEREO, 0, 1e9f, {{kFrontLeft, kHalfPower}, {kFrontRight, kHalfPower}}},
        {{0, 0, 1}, DSSPEAKER_5POINT1, 0, 1e9f, {{kCenter, kUnity}}},
        // Behind stereo speakers: mirrored ahead.
        {{-1, 0, -1}, DSSPEAKER_STEREO, 0, 1e9f, {{kFrontLeft, kHalfPower}}},
        // Far to the left of stereo speakers: on the left one.
        {{-1, 0, 0}, DSSPEAKER_STEREO, 0, 1e9f, {{kFrontLeft, kUnity}}},
        // Beyond the maximum distance: quiet at that distance, or silent with the mute flag.
        {{-1, 0, 1}, DSSPEAKER_QUAD, 0, 1, {{kFrontLeft, kUnity}}},
        {{-1, 0, 1}, DSSPEAKER_QUAD, DSBCAPS_MUTE3DATMAXDISTANCE, 1, {}},
    };
    DS3DLISTENER listener{};
    listener.vOrientFront = {0, 0, 1};
    listener.vOrientTop = {0, 1, 0};
    listener.flDistanceFactor = 1;
    listener.flRolloffFactor = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.position.x << ", " << c.position.y << ", " << c.position.z << ") config "
                                        << c.config << " max " << c.maxDistance);
        DS3DBUFFER b{};
        b.vPosition = c.position;
        b.flMinDistance = 1;
        b.flMaxDistance = c.maxDistance;
        const Placement p = Place3D(b, listener, c.flags, c.config, 8);
        std::vector<Target> heard;
        for (int k = 0; k < p.count; ++k)
            if (p.targets[k].gain) heard.push_back(p.targets[k]);
        ASSERT_EQ(heard.size(), c.expected.size());
        for (std::size_t k = 0; k < heard.size(); ++k) {
            EXPECT_EQ(heard[k].channel, c.expected[k].channel);
            EXPECT_NEAR(heard[k].gain, c.expected[k].gain, 1);
        }
    }
}

TEST(MixerPlacement, TheListenersPlaceAndOrientationTurnTheDirection) {
    DS3DLISTENER listener{};
    listener.vPosition = {5, 0, 5};
    listener.vOrientFront = {1, 0, 0};  // facing +x: +z is on the left
    listener.vOrientTop = {0, 1, 0};
    listener.flDistanceFactor = 1;
    listener.flRolloffFactor = 1;
    DS3DBUFFER b{};
    b.vPosition = {5, 0, 15};
    b.flMinDistance = 10;
    b.flMaxDistance = 100;
    const Placement p = Place3D(b, listener, 0, DSSPEAKER_STEREO, 8);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.targets[0].channel, kFrontLeft);
    EXPECT_EQ(p.targets[0].gain, kUnity);
    // Head-relative: the place is the direction itself.
    b.dwMode = DS3DMODE_HEADRELATIVE;
    b.vPosition = {10, 0, 0};
    const Placement right = Place3D(b, listener, 0, DSSPEAKER_STEREO, 8);
    ASSERT_EQ(right.count, 1);
    EXPECT_EQ(right.targets[0].channel, kFrontRight);
}

TEST(MixerArithmetic, SamplesOfEveryWidthMixClipAndLoop) {
    // One frame of each width, each at full negative scale and then a small value.
    const BYTE eight[] = {0x00, 0x81};
    const BYTE sixteen[] = {0x00, 0x80, 0x02, 0x00};
    const BYTE twentyFour[] = {0x00, 0x00, 0x80, 0x03, 0x00, 0x00};
    const BYTE thirtyTwo[] = {0x00, 0x00, 0x00, 0x80, 0x00, 0x04, 0x00, 0x00};
    const struct {
        const BYTE* data;
        WORD bits;
        std::int32_t first, second;
    } widths[] = {{eight, 8, -(1 << 23), 1 << 16}, {sixteen, 16, -(1 << 23), 2 << 8}, {twentyFour, 24, -(1 << 23), 3}, {thirtyTwo, 32, -(1 << 23), 4}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.bits);
        MixSource s;
        s.data = w.data;
        s.bits = w.bits;
        s.blockAlign = WORD(w.bits / 8);
        s.bytes = 2 * s.blockAlign;
        s.looping = true;
        s.placement[0] = PlaceSpeaker(SPEAKER_FRONT_LEFT, DSSPEAKER_STEREO, 8);
        std::vector<MixSource*> sources{&s};
        std::int32_t mix[3 * kMaxCardChannels] = {};
        MixSources(sources, mix, 3);
        EXPECT_EQ(mix[0], w.first);
        EXPECT_EQ(mix[kMaxCardChannels], w.second);
        EXPECT_EQ(mix[2 * kMaxCardChannels], w.first) << "looped";
        EXPECT_FALSE(s.ended);
    }
    // Two full-scale sources clip at the stream's limits; a muted channel is silent.
    std::int32_t mix[kMaxCardChannels] = {(1 << 23) + 5, -(1 << 24), 100, 0, 0, 0, 0, 0};
    std::int32_t gains[kMaxCardChannels] = {kUnity, kUnity, 0, kUnity, kUnity, kUnity, kUnity, kUnity};
    BYTE out[8 * 3 + 1];
    out[24] = 0xAB;
    PackMix(mix, 1, 8, gains, out);
    EXPECT_EQ(std::memcmp(out, "\xFF\xFF\x7F\x00\x00\x80\x00\x00\x00", 9), 0);
    EXPECT_EQ(out[24], 0xAB) << "nothing written past the block";
}

TEST(MixerArithmetic, AOneShotSourceEndsAtItsLastFrameAndAnotherRateStepsThroughItsFrames) {
    const BYTE data[] = {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00};
    MixSource s;
    s.data = data;
    s.bytes = sizeof data;
    s.rate = kMixRate / 2;  // each frame holds for two of the mixer's
    s.placement[0] = PlaceSpeaker(SPEAKER_FRONT_RIGHT, DSSPEAKER_STEREO, 8);
    std::vector<MixSource*> sources{&s};
    std::int32_t mix[10 * kMaxCardChannels] = {};
    MixSources(sources, mix, 10);
    const std::int32_t expected[] = {0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x40, 0x40, 0, 0};
    for (int f = 0; f < 10; ++f) EXPECT_EQ(mix[f * kMaxCardChannels + kFrontRight], expected[f] << 8) << "frame " << f;
    EXPECT_TRUE(s.ended);
}

}  // namespace
