// The software mixer's placement rules and its inner loops (mixer.h).
#include "mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pf::dsound {
namespace {

// Used when one signal feeds two channels, as an equal-power split: two targets at 0.7071 carry
// the same power as one at unity.
constexpr std::int32_t kMinus3dB = 23170;  // 1/sqrt(2) in Q15

// The card channels a speaker configuration drives, and where its own speakers sit on them.
struct Layout {
    // In mono, the front pair is still mapped, but placement sends every speaker except LFE to
    // both fronts at -3 dB.
    bool mono = false;
    int channelOf[11];  // per speaker bit (0x1 … 0x400): the card channel, or -1 when the set lacks it
};

// A speaker is mapped only when its card channel index is below cardChannels. A channel the card
// lacks stays at -1, and placement then folds its speaker elsewhere.
Layout LayoutOf(DWORD config, int cardChannels) {
    Layout l{};
    std::fill(std::begin(l.channelOf), std::end(l.channelOf), -1);
    auto set = [&](DWORD speaker, int channel) {
        if (channel < cardChannels) l.channelOf[std::countr_zero(speaker)] = channel;
    };
    set(SPEAKER_FRONT_LEFT, kFrontLeft);
    set(SPEAKER_FRONT_RIGHT, kFrontRight);
    switch (config) {
    case DSSPEAKER_MONO:
        l.mono = true;
        break;
    case DSSPEAKER_QUAD:
        set(SPEAKER_BACK_LEFT, kRearLeft);
        set(SPEAKER_BACK_RIGHT, kRearRight);
        break;
    case DSSPEAKER_SURROUND:  // front, centre and one back speaker, driven on the rear pair
        set(SPEAKER_FRONT_CENTER, kCenter);
        break;
    case DSSPEAKER_5POINT1:
        set(SPEAKER_FRONT_CENTER, kCenter);
        set(SPEAKER_LOW_FREQUENCY, kLfe);
        set(SPEAKER_BACK_LEFT, kRearLeft);
        set(SPEAKER_BACK_RIGHT, kRearRight);
        break;
    case DSSPEAKER_5POINT1_SURROUND:
        set(SPEAKER_FRONT_CENTER, kCenter);
        set(SPEAKER_LOW_FREQUENCY, kLfe);
        set(SPEAKER_SIDE_LEFT, kRearLeft);
        set(SPEAKER_SIDE_RIGHT, kRearRight);
        break;
    case DSSPEAKER_7POINT1:
    // Front-of-centre and side speakers both land on the back pair. Ring keeps one azimuth per
    // channel, so the first one listed wins.
    case DSSPEAKER_7POINT1_SURROUND:  // the two further speakers, by either name, on the back pair
        set(SPEAKER_FRONT_CENTER, kCenter);
        set(SPEAKER_LOW_FREQUENCY, kLfe);
        set(SPEAKER_BACK_LEFT, kRearLeft);
        set(SPEAKER_BACK_RIGHT, kRearRight);
        set(SPEAKER_FRONT_LEFT_OF_CENTER, kBackLeft);
        set(SPEAKER_FRONT_RIGHT_OF_CENTER, kBackRight);
        set(SPEAKER_SIDE_LEFT, kBackLeft);
        set(SPEAKER_SIDE_RIGHT, kBackRight);
        break;
    default:  // headphones, stereo and anything else: the front pair
        break;
    }
    return l;
}

// The speaker must be a single bit no higher than SPEAKER_SIDE_RIGHT; PlaceSpeaker checks this
// before any call.
int ChannelOf(const Layout& l, DWORD speaker) { return l.channelOf[std::countr_zero(speaker)]; }

// A placement with one target; the gain defaults to unity.
Placement One(int channel, std::int32_t gain = kUnity) {
    Placement p;
    p.count = 1;
    p.targets[0] = {channel, gain};
    return p;
}

// A placement with two targets at the same gain, used for the -3 dB splits and the unity front
// pair.
Placement Two(int a, int b, std::int32_t gain) {
    Placement p;
    p.count = 2;
    p.targets[0] = {a, gain};
    p.targets[1] = {b, gain};
    return p;
}

// The speakers of a layout around the listener, by azimuth (degrees, 0 ahead, positive right).
struct RingSpeaker {
    double azimuth;
    int channel;
};

// Lists the layout's channels by azimuth, each channel once, sorted from -180 to 180. LFE has no
// azimuth and is never on the ring. For 5.1 the ring is rear left -135, front left -45, centre 0,
// front right 45, rear right 135.
std::vector<RingSpeaker> Ring(const Layout& l) {
    const struct {
        DWORD speaker;
        double azimuth;
    } kPlaces[] = {{SPEAKER_FRONT_LEFT, -45},        {SPEAKER_FRONT_RIGHT, 45},       {SPEAKER_FRONT_CENTER, 0},
                   {SPEAKER_BACK_LEFT, -135},        {SPEAKER_BACK_RIGHT, 135},       {SPEAKER_SIDE_LEFT, -90},
                   {SPEAKER_SIDE_RIGHT, 90},         {SPEAKER_FRONT_LEFT_OF_CENTER, -90}, {SPEAKER_FRONT_RIGHT_OF_CENTER, 90}};
    std::vector<RingSpeaker> ring;
    for (const auto& p : kPlaces) {
        const int channel = ChannelOf(l, p.speaker);
        if (channel < 0) continue;
        if (std::none_of(ring.begin(), ring.end(), [&](const RingSpeaker& r) { return r.channel == channel; }))
            ring.push_back({p.azimuth, channel});
    }
    std::sort(ring.begin(), ring.end(), [](const RingSpeaker& a, const RingSpeaker& b) { return a.azimuth < b.azimuth; });
    return ring;
}

// Clamping to 0..1 keeps every 3D gain within unity.
std::int32_t Q15(double gain) { return std::int32_t(std::lround(std::clamp(gain, 0.0, 1.0) * kUnity)); }

double Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A 24-bit-scale sample of the buffer's format.
inline std::int32_t ReadSample(const BYTE* p, WORD bits) {
    switch (bits) {
    case 8:
        return (std::int32_t(p[0]) - 128) << 16;
    case 16:
        return std::int32_t(std::int16_t(WORD(p[0] | (p[1] << 8)))) << 8;
    case 24:
        return std::int32_t(std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) << 8) >> 8;
    default:
        return std::int32_t(std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24))) >> 8;
    }
}

}  // namespace

// Placement order: invalid speakers get an empty placement and are not heard. A mono configuration
// folds everything to both fronts. A speaker with its own channel gets that channel at unity.
// Anything else falls back by type below.
Placement PlaceSpeaker(DWORD speaker, DWORD config, int cardChannels) {
    const Layout l = LayoutOf(config, cardChannels);
    if (speaker == 0 || speaker > SPEAKER_SIDE_RIGHT || (speaker & (speaker - 1))) return Placement{};
    // In mono, LFE is dropped, and every other speaker goes to both fronts at -3 dB.
    if (l.mono) return speaker == SPEAKER_LOW_FREQUENCY ? Placement{} : Two(kFrontLeft, kFrontRight, kMinus3dB);
    if (const int own = ChannelOf(l, speaker); own >= 0) return One(own);
    const bool left = (speaker & (SPEAKER_FRONT_LEFT | SPEAKER_BACK_LEFT | SPEAKER_SIDE_LEFT | SPEAKER_FRONT_LEFT_OF_CENTER));
    switch (speaker) {
    case SPEAKER_FRONT_CENTER:
        // A centre the layout lacks is split over both fronts at -3 dB.
        return Two(kFrontLeft, kFrontRight, kMinus3dB);
    case SPEAKER_LOW_FREQUENCY:
        // An LFE the layout lacks is dropped rather than folded into the mains.
        return Placement{};
    case SPEAKER_BACK_CENTER: {
        // Back centre uses the back pair, then the side pair, then the front pair, each at -3 dB.
        const int bl = ChannelOf(l, SPEAKER_BACK_LEFT), br = ChannelOf(l, SPEAKER_BACK_RIGHT);
        if (bl >= 0 && br >= 0) return Two(bl, br, kMinus3dB);
        const int sl = ChannelOf(l, SPEAKER_SIDE_LEFT), sr = ChannelOf(l, SPEAKER_SIDE_RIGHT);
        if (sl >= 0 && sr >= 0) return Two(sl, sr, kMinus3dB);
        return Two(kFrontLeft, kFrontRight, kMinus3dB);
    }
    case SPEAKER_BACK_LEFT:
    case SPEAKER_BACK_RIGHT:
    case SPEAKER_SIDE_LEFT:
    case SPEAKER_SIDE_RIGHT: {
        // Side and back stand in for each other before they fold onto the front.
        const DWORD other = left ? (speaker == SPEAKER_BACK_LEFT ? SPEAKER_SIDE_LEFT : SPEAKER_BACK_LEFT)
                                 : (speaker == SPEAKER_BACK_RIGHT ? SPEAKER_SIDE_RIGHT : SPEAKER_BACK_RIGHT);
        // For example, side left on a quad layout goes to the back-left channel. Back left on
        // stereo finds no side left and falls to front left.
        if (const int near = ChannelOf(l, other); near >= 0) return One(near);
        return One(left ? kFrontLeft : kFrontRight);
    }
    default:  // the front pair's inner speakers and whatever else: onto the front pair
        // Front-of-centre speakers without a channel, and other bits in range, go to the front
        // channel on their side at unity.
        return One(left ? kFrontLeft : kFrontRight);
    }
}

// Gives each channel of a buffer its speaker bit. The mask is used only for an extensible format
// with a full extension, and its lowest set bits are taken in order, up to the channel count.
std::vector<DWORD> ChannelSpeakers(const WAVEFORMATEXTENSIBLE& format) {
    std::vector<DWORD> speakers;
    const WORD channels = format.Format.nChannels;
    DWORD mask = 0;
    if (format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.Format.cbSize >= 22) mask = format.dwChannelMask;
    // The loop also ends when `bit` shifts out past bit 31 and becomes 0.
    for (DWORD bit = 1; bit && speakers.size() < channels; bit <<= 1)
        if (mask & bit) speakers.push_back(bit);
    // Mono with no usable mask returns a combined front-pair marker, which MixBlock spreads over
    // both fronts.
    if (speakers.empty() && channels == 1) return {SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT};
    if (speakers.empty() && channels == 2) return {SPEAKER_FRONT_LEFT, SPEAKER_FRONT_RIGHT};
    while (speakers.size() < channels) speakers.push_back(0);  // a channel without a speaker is not heard
    // Channels beyond the mask's bits carry 0, which PlaceSpeaker rejects, so those channels are
    // silent.
    return speakers;
}

// Turns a buffer's 3D state into gains on at most two card channels. It uses rolloff from distance
// and equal-power panning between the two ring speakers around the source's azimuth.
Placement Place3D(const DS3DBUFFER& b, const DS3DLISTENER& listener, DWORD flags, DWORD config, int cardChannels) {
    const Layout l = LayoutOf(config, cardChannels);
    // With 3D disabled, the sound goes to both fronts at unity; in a mono configuration, at -3 dB.
    if (b.dwMode == DS3DMODE_DISABLE || l.mono)
        return l.mono ? Two(kFrontLeft, kFrontRight, kMinus3dB) : Two(kFrontLeft, kFrontRight, kUnity);
    D3DVECTOR rel = b.vPosition;
    // Normal mode measures from the listener's position; head-relative mode uses the buffer
    // position as given.
    if (b.dwMode != DS3DMODE_HEADRELATIVE)
        rel = {b.vPosition.x - listener.vPosition.x, b.vPosition.y - listener.vPosition.y, b.vPosition.z - listener.vPosition.z};
    const double distance = std::sqrt(Dot(rel, rel)) * (listener.flDistanceFactor > 0 ? listener.flDistanceFactor : 1.0);
    // The floor on the minimum avoids dividing by zero, and the maximum is never below the
    // minimum.
    const double minimum = std::max<double>(b.flMinDistance, 1e-9), maximum = std::max<double>(b.flMaxDistance, minimum);
    if ((flags & DSBCAPS_MUTE3DATMAXDISTANCE) && distance > maximum) return Placement{};
    const double clamped = std::clamp(distance, minimum, maximum);
    // Rolloff factor 1 with minimum 1 at distance 4 gives 1/(1+3) = 0.25. At or inside the minimum
    // the gain is 1, and beyond the maximum it holds at the maximum's value.
    const double gain = minimum / (minimum + std::max(0.0f, listener.flRolloffFactor) * (clamped - minimum));

    // The direction in the listener's frame: x to the right (top × front), z ahead.
    D3DVECTOR front = listener.vOrientFront, top = listener.vOrientTop;
    // Zero orientation vectors fall back to the default facing so the projections below stay
    // defined.
    if (Dot(front, front) == 0) front = {0, 0, 1};
    if (Dot(top, top) == 0) top = {0, 1, 0};
    // With top (0,1,0) and front (0,0,1) the cross product is (1,0,0), so +x is to the right.
    const D3DVECTOR right = Cross(top, front);
    // A head-relative place is given in the listener's frame already.
    const bool relative = b.dwMode == DS3DMODE_HEADRELATIVE;
    const double rightLength = std::sqrt(Dot(right, right)), frontLength = std::sqrt(Dot(front, front));
    // Projections are divided by the vector lengths, so front and top need not be unit length;
    // they are not made perpendicular to each other.
    const double x = relative ? rel.x : (rightLength > 0 ? Dot(rel, right) / rightLength : 0.0);
    const double z = relative ? rel.z : Dot(rel, front) / frontLength;
    // atan2(x, z) gives 0 ahead, +90 right, -90 left and ±180 behind. A source at the listener
    // counts as straight ahead.
    double azimuth = (x == 0 && z == 0) ? 0.0 : std::atan2(x, z) * 180.0 / M_PI;

    std::vector<RingSpeaker> ring = Ring(l);
    // A ring with one speaker takes the whole sound at the distance gain.
    if (ring.size() == 1) return One(ring[0].channel, Q15(gain));
    const bool frontOnly = std::all_of(ring.begin(), ring.end(), [](const RingSpeaker& r) { return std::abs(r.azimuth) < 90; });
    // When every speaker is in front, sounds behind are mirrored forward: 135 becomes 45 and -150
    // becomes -30.
    if (frontOnly && std::abs(azimuth) > 90) azimuth = (azimuth > 0 ? 180.0 : -180.0) - azimuth;  // behind: mirrored ahead
    // The pair around the azimuth, going round the circle.
    const std::size_t n = ring.size();
    // i ends at the first speaker past the azimuth; a is the one before it, wrapping round. On the
    // 5.1 ring, azimuth 90 gives front right to rear right with t 0.5. Azimuth 170 gives rear
    // right to rear left, a span of 90, with t about 0.39.
    std::size_t i = 0;
    while (i < n && ring[i].azimuth <= azimuth) ++i;
    const RingSpeaker& a = ring[(i + n - 1) % n];
    const RingSpeaker& c = ring[i % n];
    double span = c.azimuth - a.azimuth, into = azimuth - a.azimuth;
    if (span <= 0) span += 360;
    if (into < 0) into += 360;
    // On a front-only ring, an azimuth outside the outer pair goes to the nearer end alone. On
    // stereo, -60 goes to front left only.
    if (frontOnly && (azimuth < ring.front().azimuth || azimuth > ring.back().azimuth))
        return One(azimuth < 0 ? ring.front().channel : ring.back().channel, Q15(gain));  // outside the front pair
    const double t = span > 0 ? into / span : 0;
    Placement p;
    p.count = 2;
    // cos and sin of t·90° keep the summed power equal to the distance gain, with t from 0 at a to
    // 1 at c.
    p.targets[0] = {a.channel, Q15(gain * std::cos(t * M_PI / 2))};
    p.targets[1] = {c.channel, Q15(gain * std::sin(t * M_PI / 2))};
    return p;
}

// Adds each source into the interleaved mix, advancing a 16.16 frame position. Each output frame
// takes the source frame at the integer part, with no interpolation.
void MixSources(std::vector<MixSource*>& sources, std::int32_t* mix, int frames) {
    for (MixSource* s : sources) {
        // Ended sources, sources with a zero block align and sources shorter than one frame add
        // nothing.
        if (s->ended || s->blockAlign == 0 || s->bytes < s->blockAlign) continue;
        const std::uint64_t total = s->bytes / s->blockAlign;
        // A 22050 Hz source in a 44100 Hz mix steps 0x8000, half a frame per output frame.
        const std::uint64_t step = (std::uint64_t(s->rate) << 16) / kMixRate;
        const int channels = std::min<int>(s->channels, kMaxCardChannels);
        const WORD width = s->bits / 8;
        // Per channel: the targets with the buffer's volume folded in.
        Target targets[kMaxCardChannels][2];
        // Source channels beyond kMaxCardChannels are ignored.
        int counts[kMaxCardChannels];
        for (int c = 0; c < channels; ++c) {
            counts[c] = s->placement[c].count;
            for (int k = 0; k < counts[c]; ++k) {
                targets[c][k] = s->placement[c].targets[k];
                // The buffer volume is folded into the targets once per block instead of per
                // sample.
                if (s->volume != kUnity)
                    targets[c][k].gain = std::int32_t((std::int64_t(targets[c][k].gain) * s->volume) >> 15);
            }
        }
        std::int32_t* out = mix;
        std::uint64_t position = s->position;
        for (int f = 0; f < frames; ++f, out += kMaxCardChannels) {
            std::uint64_t frame = position >> 16;
            // A non-looping source marks ended and leaves the rest of the block silent. A looping
            // one wraps modulo its length and keeps the fractional part.
            if (frame >= total) {
                if (!s->looping) {
                    s->ended = true;
                    break;
                }
                position %= (total << 16);
                frame = position >> 16;
            }
            const BYTE* p = s->data + frame * s->blockAlign;
            for (int c = 0; c < channels; ++c, p += width) {
                // Channels with no targets are skipped, but p still advances past their bytes.
                if (!counts[c]) continue;
                const std::int32_t sample = ReadSample(p, s->bits);
                for (int k = 0; k < counts[c]; ++k) {
                    const Target& t = targets[c][k];
                    out[t.channel] += t.gain == kUnity ? sample : std::int32_t((std::int64_t(sample) * t.gain) >> 15);
                }
            }
            position += step;
        }
        // Wrapping after the block keeps the stored position of a looping source inside the
        // buffer.
        if (!s->ended && s->looping && (position >> 16) >= total) position %= (total << 16);
        s->position = position;
    }
}

// Packs the first cardChannels of each mix frame as 24-bit little-endian samples, applying the
// per-channel gain first.
void PackMix(const std::int32_t* mix, int frames, int cardChannels, const std::int32_t* channelGains, BYTE* out) {
    constexpr std::int32_t kMax = (1 << 23) - 1, kMin = -(1 << 23);
    for (int f = 0; f < frames; ++f, mix += kMaxCardChannels)
        for (int c = 0; c < cardChannels; ++c) {
            std::int32_t v = mix[c];
            if (channelGains[c] != kUnity) v = std::int32_t((std::int64_t(v) * channelGains[c]) >> 15);
            // Sums outside the signed 24-bit range saturate: 9000000 becomes 8388607.
            v = std::clamp(v, kMin, kMax);
            *out++ = BYTE(v);
            *out++ = BYTE(v >> 8);
            *out++ = BYTE(v >> 16);
        }
}

}  // namespace pf::dsound
