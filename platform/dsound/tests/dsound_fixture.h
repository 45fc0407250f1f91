// A machine with one started card for the DirectSound tests, and helpers that play a buffer and
// read what the card's outputs carried.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "card/card.h"
#include "dsound.h"
#include "pf/machine.h"

namespace dstest {

using pf::card::Output;

// The card output of each channel of the card's 8-channel stream.
inline constexpr Output kOutputOfChannel[] = {Output::FrontLeft, Output::FrontRight, Output::Center,   Output::Lfe,
                                              Output::RearLeft,  Output::RearRight,  Output::BackLeft, Output::BackRight};

// A 16-bit sample that is never 0, so that the signal's start is found in an output.
inline SHORT TestSample(ULONG frame) { return SHORT(1000 + (frame * 37) % 20000); }

WAVEFORMATEXTENSIBLE MonoFormat(DWORD mask, DWORD rate = 48000, bool extensible = true);

class DirectSoundTest : public testing::Test {
protected:
    explicit DirectSoundTest(USHORT edition = 0x5A21, std::filesystem::path folder = {});
    void SetUp() override;
    void TearDown() override;

    pf::card::Card& Card() { return machine->CardModel(0); }
    // DirectSoundCreate on the default device with the level set.
    IDirectSound* Create(DWORD level = DSSCL_PRIORITY);
    // A secondary buffer of `frames` mono 16-bit frames of TestSample, in `format`.
    IDirectSoundBuffer* MonoBuffer(IDirectSound* ds, const WAVEFORMATEXTENSIBLE& format, ULONG frames, DWORD flags = 0);
    // Sleeps long enough for what was mixed to have played out of the card.
    static void PlayOut();
    // Expects the output to carry the frames of TestSample (as card words of 16-bit samples) from
    // its first non-zero word on, then silence.
    void ExpectSignal(Output output, ULONG frames);
    void ExpectSilent(Output output);

    std::filesystem::path folder_;
    USHORT edition_;
    std::unique_ptr<pf::Machine> machine;
};

}  // namespace dstest
