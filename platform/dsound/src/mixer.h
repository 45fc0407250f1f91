// DirectSound's software mixer: where each channel of a buffer lands on the card's outputs under a
// speaker configuration (by the channel's speaker bit, or by a mono 3D buffer's place around the
// listener), and the mixing of the playing buffers into one block of the card's channels. Plain
// functions over plain records, so that tests and the benchmark use them without a machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsound.h"

namespace pf::dsound {

// The card's output channels in the order of its 8-channel stream (a 6-channel card has the first
// six).
enum CardChannel : int { kFrontLeft, kFrontRight, kCenter, kLfe, kRearLeft, kRearRight, kBackLeft, kBackRight };
inline constexpr int kMaxCardChannels = 8;
// Gains are Q15 fixed point: kUnity plays a sample as it is, bit for bit.
inline constexpr std::int32_t kUnity = 32768;
// The mixer's rate and sample width towards the card.
inline constexpr DWORD kMixRate = 48000;
inline constexpr int kMixBits = 24;

struct Target {
    int channel = 0;              // CardChannel
    std::int32_t gain = kUnity;  // Q15
};
// Where one source channel plays: up to two card channels.
struct Placement {
    int count = 0;
    Target targets[2];
};

// Where a buffer channel with speaker bit `speaker` plays under the speaker configuration's low byte
// `config` on a card with `cardChannels` outputs. A speaker the configuration lacks folds onto the
// nearest one it has (side and back onto each other, then onto the front pair; the centre onto the
// front pair at -3 dB); an LFE channel without a subwoofer is dropped.
Placement PlaceSpeaker(DWORD speaker, DWORD config, int cardChannels);

// The speaker bits of a buffer's channels, in channel order: from an extensible format's mask, else
// mono as a front pair (a mono channel plays on both front speakers at full level) and stereo as
// front left and right.
std::vector<DWORD> ChannelSpeakers(const WAVEFORMATEXTENSIBLE& format);

// Where a mono 3D buffer plays: its direction from the listener (in the listener's frame) pans it
// between the two neighbouring speakers of the configuration (constant power), its distance
// attenuates it as minimum distance / distance (distance clamped to the buffer's range, scaled by
// the rolloff factor), and beyond its maximum distance a buffer with DSBCAPS_MUTE3DATMAXDISTANCE is
// silent. DS3DMODE_DISABLE plays it as a plain mono buffer.
Placement Place3D(const DS3DBUFFER& buffer, const DS3DLISTENER& listener, DWORD flags, DWORD config, int cardChannels);

// One playing buffer as the mixer reads it.
struct MixSource {
    const BYTE* data = nullptr;
    DWORD bytes = 0;
    WORD channels = 1, bits = 16, blockAlign = 2;
    DWORD rate = kMixRate;
    bool looping = false;
    std::uint64_t position = 0;  // in frames, 16.16 fixed point
    std::array<Placement, kMaxCardChannels> placement{};  // per source channel (at most 8 mixed)
    std::int32_t volume = kUnity;                         // Q15, on top of the placement
    bool ended = false;                                   // set when a one-shot buffer played out
};

// Adds `frames` frames of every source into `mix` (frames × kMaxCardChannels, 24-bit scale),
// advancing each source; a source at a rate other than the mixer's steps through its frames at
// its rate (sample and hold).
void MixSources(std::vector<MixSource*>& sources, std::int32_t* mix, int frames);
// The mix as the card's 24-bit little-endian stream of `cardChannels` channels, clipped, with the
// per-channel gains (Q15) of the Wave line applied.
void PackMix(const std::int32_t* mix, int frames, int cardChannels, const std::int32_t* channelGains, BYTE* out);

}  // namespace pf::dsound
