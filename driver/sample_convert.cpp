// Sample conversion and channel order between client buffers and the card's DMA buffers.
//
// The copies run once per period on every stream, so whole frames go through loops whose sample
// width and frame shape are compile-time constants (the compiler unrolls and vectorises them); the
// few samples that do not fill a whole frame, or that meet the end of a buffer, take the general
// per-sample path, which decides exactly as the per-sample rules read.
#include "sample_convert.h"

#include <immintrin.h>

#include <bit>
#include <cstring>
#include <type_traits>

namespace wave {

namespace {
// Client channel → card frame word for 6 and 8 channels.
constexpr ULONG kReorder[8] = {0, 1, 4, 5, 2, 3, 6, 7};

#define WAVE_INLINE inline __attribute__((always_inline))

// Little-endian loads and stores of one client sample (the build's hosts are little-endian).
static_assert(std::endian::native == std::endian::little);

template <ULONG B>
WAVE_INLINE ULONG LoadClient(const UCHAR* s) {
    if constexpr (B == 1) return ULONG(s[0] ^ 0x80) << 24;
    if constexpr (B == 2) {
        USHORT v;
        std::memcpy(&v, s, 2);
        return ULONG(v) << 16;
    }
    if constexpr (B == 3) return (ULONG(s[0]) | ULONG(s[1]) << 8 | ULONG(s[2]) << 16) << 8;
    if constexpr (B == 4) {
        ULONG v;
        std::memcpy(&v, s, 4);
        return v;
    }
}

template <ULONG B>
WAVE_INLINE void StoreClient(LONG word, UCHAR* d) {
    ULONG value = B >= 4 ? ULONG(word) : ULONG(word >> (32 - 8 * B));
    if constexpr (B == 1) value += 0x80;
    if constexpr (B == 2 || B == 4) {
        const auto v = std::conditional_t<B == 2, USHORT, ULONG>(value);
        std::memcpy(d, &v, B);
    } else {
        for (ULONG k = 0; k < B; ++k) d[k] = UCHAR(value >> (8 * k));
    }
}

// Frames of `W` card words (client channels in the card's order when R) from `frames` whole client
// frames. The caller has made sure that every word and mirror word written lies inside its buffer.
template <ULONG B, ULONG W, bool R>
WAVE_INLINE void PlayFrames(PULONG __restrict words, PULONG __restrict mirror, const UCHAR* __restrict source,
                            ULONG frames) {
    for (ULONG n = 0; n < frames; ++n) {
        const UCHAR* s = source + SIZE_T(n) * W * B;
        PULONG d = words + SIZE_T(n) * W;
        for (ULONG f = 0; f < W; ++f) d[R ? kReorder[f] : f] = LoadClient<B>(s + f * B);
    }
    if (mirror)
        for (ULONG n = 0; n < frames; ++n) {
            const UCHAR* s = source + SIZE_T(n) * W * B;
            mirror[2 * SIZE_T(n)] = LoadClient<B>(s);
            mirror[2 * SIZE_T(n) + 1] = LoadClient<B>(s + B);
        }
}

// 24-bit samples have no vector load of their own. With byte permutes (AVX-512 VBMI) 48 bytes of
// samples become sixteen card words in one step, the channel order included; elsewhere the plain
// loops below run.
constexpr ULONG CardWordSource(ULONG word, ULONG frameWords, bool reorder) {
    return reorder ? word - word % frameWords + kReorder[word % frameWords] : word;  // the order is its own inverse
}

// Byte indices of 64 output bytes (16 words from word `first` on) into a table of sample bytes that
// starts at byte `tableStart`; byte 0 of each word is zeroed by the mask.
struct WidenIndex {
    alignas(64) UCHAR bytes[64];
};
constexpr WidenIndex MakeWidenIndex(ULONG first, ULONG tableStart, ULONG frameWords, bool reorder) {
    WidenIndex index{};
    for (ULONG k = 0; k < 16; ++k)
        for (ULONG j = 1; j < 4; ++j)
            index.bytes[4 * k + j] = UCHAR(3 * CardWordSource(first + k, frameWords, reorder) + j - 1 - tableStart);
    return index;
}
constexpr __mmask64 kUpperThreeBytes = 0xEEEEEEEEEEEEEEEEull;

#define WAVE_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

template <ULONG W, bool R>
WAVE_VBMI void Widen24Vbmi(const UCHAR* __restrict source, PULONG __restrict words, ULONG count) {
    ULONG i = 0;
    if constexpr (R && W == 6) {
        // Eight frames (48 words, 144 bytes) from two 128-byte tables: bytes 0-127 and 16-143.
        static constexpr WidenIndex kIndex[3] = {MakeWidenIndex(0, 0, 6, true), MakeWidenIndex(16, 16, 6, true),
                                                 MakeWidenIndex(32, 16, 6, true)};
        const __m512i i0 = _mm512_load_si512(kIndex[0].bytes);
        const __m512i i1 = _mm512_load_si512(kIndex[1].bytes);
        const __m512i i2 = _mm512_load_si512(kIndex[2].bytes);
        for (; i + 48 <= count; i += 48) {
            const UCHAR* s = source + SIZE_T(i) * 3;
            const __m512i a0 = _mm512_loadu_si512(s), a1 = _mm512_loadu_si512(s + 64);
            const __m512i b0 = _mm512_loadu_si512(s + 16), b1 = _mm512_loadu_si512(s + 80);
            PULONG d = words + i;
            _mm512_storeu_si512(d, _mm512_maskz_permutex2var_epi8(kUpperThreeBytes, a0, i0, a1));
            _mm512_storeu_si512(d + 16, _mm512_maskz_permutex2var_epi8(kUpperThreeBytes, b0, i1, b1));
            _mm512_storeu_si512(d + 32, _mm512_maskz_permutex2var_epi8(kUpperThreeBytes, b0, i2, b1));
        }
    } else {
        static constexpr WidenIndex kIndex = MakeWidenIndex(0, 0, W, R);
        static_assert(!R || W == 8);
        const __m512i index = _mm512_load_si512(kIndex.bytes);
        for (; i + 16 <= count; i += 16) {
            const __m512i raw = _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, source + SIZE_T(i) * 3);
            _mm512_storeu_si512(words + i, _mm512_maskz_permutexvar_epi8(kUpperThreeBytes, index, raw));
        }
    }
    for (; i < count; ++i) words[CardWordSource(i, W, R)] = LoadClient<3>(source + SIZE_T(i) * 3);
}

// Sixteen card words to 48 bytes of 24-bit samples: the upper three bytes of each word.
WAVE_VBMI void Narrow24Vbmi(const LONG* __restrict words, UCHAR* __restrict destination, ULONG count) {
    alignas(64) static constexpr auto kTake = [] {
        WidenIndex index{};
        for (ULONG j = 0; j < 48; ++j) index.bytes[j] = UCHAR(4 * (j / 3) + 1 + j % 3);
        return index;
    }();
    const __m512i take = _mm512_load_si512(kTake.bytes);
    ULONG i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i w = _mm512_loadu_si512(words + i);
        const __m512i packed = _mm512_maskz_permutexvar_epi8(~__mmask64(0), take, w);
        _mm512_mask_storeu_epi8(destination + SIZE_T(i) * 3, 0x0000FFFFFFFFFFFFull, packed);
    }
    for (; i < count; ++i) StoreClient<3>(words[i], destination + SIZE_T(i) * 3);
}

bool HasVbmi() {
    __builtin_cpu_init();  // may run before the library's own initialisation
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
}
const bool kHasVbmi = HasVbmi();  // false before it is set: the plain loops give the same words

template <ULONG B>
WAVE_INLINE bool PlayShape(ULONG frameWords, bool reorder, PULONG words, PULONG mirror, const UCHAR* source,
                           ULONG frames) {
    switch (frameWords) {
    case 2: PlayFrames<B, 2, false>(words, mirror, source, frames); return true;
    case 4: PlayFrames<B, 4, false>(words, mirror, source, frames); return true;
    case 6:
        if (reorder) PlayFrames<B, 6, true>(words, mirror, source, frames);
        else PlayFrames<B, 6, false>(words, mirror, source, frames);
        return true;
    case 8:
        if (reorder) PlayFrames<B, 8, true>(words, mirror, source, frames);
        else PlayFrames<B, 8, false>(words, mirror, source, frames);
        return true;
    default: return false;
    }
}

// Compiled for the host's vector units as well as the baseline, chosen once at load; GCC
// vectorises these loops fully only from -O3 on, whatever the build's level.
#if defined(__clang__)
#define WAVE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define WAVE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), optimize("O3")))
#endif

WAVE_CLONES bool PlayWholeFrames(ULONG b, ULONG frameWords, bool reorder, PULONG words, PULONG mirror,
                                 const UCHAR* source, ULONG frames) {
    switch (b) {
    case 1: return PlayShape<1>(frameWords, reorder, words, mirror, source, frames);
    case 2: return PlayShape<2>(frameWords, reorder, words, mirror, source, frames);
    case 3:
        if (kHasVbmi) {
            const ULONG count = frames * frameWords;
            switch (frameWords * 2 + (reorder ? 1 : 0)) {
            case 4: Widen24Vbmi<2, false>(source, words, count); break;
            case 8: Widen24Vbmi<4, false>(source, words, count); break;
            case 12: Widen24Vbmi<6, false>(source, words, count); break;
            case 13: Widen24Vbmi<6, true>(source, words, count); break;
            case 16: Widen24Vbmi<8, false>(source, words, count); break;
            case 17: Widen24Vbmi<8, true>(source, words, count); break;
            default: return false;
            }
            if (mirror)
                for (ULONG n = 0; n < frames; ++n) {
                    mirror[2 * SIZE_T(n)] = LoadClient<3>(source + SIZE_T(n) * frameWords * 3);
                    mirror[2 * SIZE_T(n) + 1] = LoadClient<3>(source + SIZE_T(n) * frameWords * 3 + 3);
                }
            return true;
        }
        return PlayShape<3>(frameWords, reorder, words, mirror, source, frames);
    case 4: return PlayShape<4>(frameWords, reorder, words, mirror, source, frames);
    default: return false;
    }
}

template <ULONG B, bool Mono>
WAVE_INLINE void RecordRun(const ULONG* __restrict words, UCHAR* __restrict destination, ULONG samples) {
    for (ULONG i = 0; i < samples; ++i) {
        const LONG word = Mono ? LONG(words[2 * SIZE_T(i)]) / 2 + LONG(words[2 * SIZE_T(i) + 1]) / 2 : LONG(words[i]);
        StoreClient<B>(word, destination + SIZE_T(i) * B);
    }
}

WAVE_CLONES bool RecordWholeRun(ULONG b, bool mono, const ULONG* words, UCHAR* destination, ULONG samples) {
    switch (b * 2 + (mono ? 1 : 0)) {
    case 2: RecordRun<1, false>(words, destination, samples); return true;
    case 3: RecordRun<1, true>(words, destination, samples); return true;
    case 4: RecordRun<2, false>(words, destination, samples); return true;
    case 5: RecordRun<2, true>(words, destination, samples); return true;
    case 6:
        if (kHasVbmi) Narrow24Vbmi(reinterpret_cast<const LONG*>(words), destination, samples);
        else RecordRun<3, false>(words, destination, samples);
        return true;
    case 7: RecordRun<3, true>(words, destination, samples); return true;
    case 8: RecordRun<4, false>(words, destination, samples); return true;
    case 9: RecordRun<4, true>(words, destination, samples); return true;
    default: return false;
    }
}

// Every channel of a W-word frame at once: the compiler turns the fixed inner loop into a
// transposition in vector registers.
template <ULONG W>
WAVE_INLINE void InterleaveAll(PULONG __restrict frames, const ULONG* __restrict runs, SIZE_T runStride,
                               ULONG count) {
    for (ULONG j = 0; j < count; ++j)
        for (ULONG k = 0; k < W; ++k) frames[SIZE_T(j) * W + k] = runs[k * runStride + j];
}

template <ULONG W>
WAVE_INLINE void DeinterleaveAll(PULONG __restrict runs, SIZE_T runStride, const ULONG* __restrict frames,
                                 ULONG count) {
    for (ULONG j = 0; j < count; ++j)
        for (ULONG k = 0; k < W; ++k) runs[k * runStride + j] = frames[SIZE_T(j) * W + k];
}

// Eight runs into 8-word frames, eight frames at a time: an 8 x 8 transposition in vector registers
// (AVX2), whose stores fill whole cache lines.
__attribute__((target("avx2"))) ULONG Interleave8Avx2(PULONG __restrict frames, const ULONG* __restrict runs,
                                                      SIZE_T runStride, ULONG count) {
    ULONG j = 0;
    for (; j + 8 <= count; j += 8) {
        __m256i r[8];
        for (ULONG k = 0; k < 8; ++k)
            r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(runs + k * runStride + j));
        __m256i a[8], b[8];
        for (ULONG k = 0; k < 8; k += 2) {
            a[k] = _mm256_unpacklo_epi32(r[k], r[k + 1]);
            a[k + 1] = _mm256_unpackhi_epi32(r[k], r[k + 1]);
        }
        for (ULONG k = 0; k < 8; k += 4) {
            b[k] = _mm256_unpacklo_epi64(a[k], a[k + 2]);
            b[k + 1] = _mm256_unpackhi_epi64(a[k], a[k + 2]);
            b[k + 2] = _mm256_unpacklo_epi64(a[k + 1], a[k + 3]);
            b[k + 3] = _mm256_unpackhi_epi64(a[k + 1], a[k + 3]);
        }
        // b[0..3] hold channels 0-3 of frames (0,4), (1,5), (2,6), (3,7); b[4..7] channels 4-7.
        auto* out = reinterpret_cast<__m256i*>(frames + SIZE_T(j) * 8);
        for (ULONG f = 0; f < 4; ++f) {
            _mm256_storeu_si256(out + f, _mm256_permute2x128_si256(b[f], b[f + 4], 0x20));
            _mm256_storeu_si256(out + f + 4, _mm256_permute2x128_si256(b[f], b[f + 4], 0x31));
        }
    }
    return j;
}

// Stereo frames into two runs, eight frames at a time: even and odd words gathered in registers.
__attribute__((target("avx2"))) ULONG Deinterleave2Avx2(PULONG __restrict runs, SIZE_T runStride,
                                                        const ULONG* __restrict frames, ULONG count) {
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    ULONG j = 0;
    for (; j + 8 <= count; j += 8) {
        const auto* in = reinterpret_cast<const __m256i*>(frames + SIZE_T(j) * 2);
        const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(in), split);      // frames 0-3
        const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(in + 1), split);  // frames 4-7
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(runs + j), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(runs + runStride + j), _mm256_permute2x128_si256(a, b, 0x31));
    }
    return j;
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool kHasAvx2 = HasAvx2();

WAVE_CLONES void InterleaveChannels(PULONG __restrict frames, ULONG frameWords, const ULONG* __restrict runs,
                                    SIZE_T runStride, const UCHAR* enable, ULONG count) {
    bool all = true;
    for (ULONG k = 0; k < frameWords; ++k) all = all && enable[k] != 0;
    if (all && frameWords == 8) {
        const ULONG done = kHasAvx2 ? Interleave8Avx2(frames, runs, runStride, count) : 0;
        return InterleaveAll<8>(frames + SIZE_T(done) * 8, runs + done, runStride, count - done);
    }
    if (all && frameWords == 2) return InterleaveAll<2>(frames, runs, runStride, count);
    for (ULONG k = 0; k < frameWords; ++k) {
        if (!enable[k]) continue;
        const ULONG* run = runs + k * runStride;
        for (ULONG j = 0; j < count; ++j) frames[SIZE_T(j) * frameWords + k] = run[j];
    }
}

WAVE_CLONES void DeinterleaveChannels(PULONG __restrict runs, SIZE_T runStride, const ULONG* __restrict frames,
                                      ULONG frameWords, const UCHAR* enable, ULONG count) {
    bool all = true;
    for (ULONG k = 0; k < frameWords; ++k) all = all && enable[k] != 0;
    if (all && frameWords == 2) {
        const ULONG done = kHasAvx2 ? Deinterleave2Avx2(runs, runStride, frames, count) : 0;
        return DeinterleaveAll<2>(runs + done, runStride, frames + SIZE_T(done) * 2, count - done);
    }
    if (all && frameWords == 8) return DeinterleaveAll<8>(runs, runStride, frames, count);
    for (ULONG k = 0; k < frameWords; ++k) {
        if (!enable[k]) continue;
        PULONG run = runs + k * runStride;
        for (ULONG j = 0; j < count; ++j) run[j] = frames[SIZE_T(j) * frameWords + k];
    }
}
}  // namespace

ULONG CardFrameWord(ULONG channel, bool reorder) { return reorder ? kReorder[channel & 7] : channel; }

ULONG CardWordFromClient(const UCHAR* sample, ULONG bytesPerSample) {
    ULONG value = 0;
    for (ULONG k = 0; k < bytesPerSample; ++k) value |= ULONG(sample[k]) << (8 * k);
    if (bytesPerSample == 1) value ^= 0x80;  // unsigned 8-bit PCM
    return bytesPerSample >= 4 ? value : value << (32 - 8 * bytesPerSample);
}

void ClientFromCardWord(LONG word, ULONG bytesPerSample, UCHAR* sample) {
    ULONG value = bytesPerSample >= 4 ? ULONG(word) : ULONG(word >> (32 - 8 * bytesPerSample));
    if (bytesPerSample == 1) value += 0x80;
    for (ULONG k = 0; k < bytesPerSample; ++k) sample[k] = UCHAR(value >> (8 * k));
}

void CopyPlaySamples(const PlayCopy& copy, const UCHAR* source, ULONG bytes) {
    const ULONG b = copy.bytesPerSample;
    if (b == 0 || copy.pairs == 0) return;
    const ULONG frameWords = 2 * copy.pairs;
    const bool reorder = copy.reorder && copy.pairs > 2;
    ULONG frame = copy.firstWord;
    ULONG mirrorAt = copy.mirrorFirstWord;
    const ULONG samples = bytes / b;
    ULONG i = 0;
    // Whole frames that lie inside the play buffer (and, with a mirror, inside the mirror buffer).
    if (b <= 4 && frame < copy.wordCount) {
        ULONG frames = samples / frameWords;
        const ULONG room = (copy.wordCount - frame) / frameWords;
        if (frames > room) frames = room;
        if (copy.mirror) {
            const ULONG mirrorRoom = mirrorAt < copy.mirrorWordCount ? (copy.mirrorWordCount - mirrorAt) / 2 : 0;
            if (frames > mirrorRoom) frames = mirrorRoom;
        }
        if (frames &&
            PlayWholeFrames(b, frameWords, reorder, copy.words + frame, copy.mirror ? copy.mirror + mirrorAt : nullptr,
                            source, frames)) {
            i = frames * frameWords;
            frame += frames * frameWords;
            mirrorAt += 2 * frames;
        }
    }
    for (; i < samples; ++i) {
        const ULONG f = i % frameWords;
        const ULONG at = frame + CardFrameWord(f, reorder);
        if (at >= copy.wordCount) return;
        const ULONG word = CardWordFromClient(source + SIZE_T(i) * b, b);
        copy.words[at] = word;
        if (copy.mirror && (i / 2) % copy.pairs == 0) {
            if (mirrorAt < copy.mirrorWordCount) copy.mirror[mirrorAt] = word;
            ++mirrorAt;
        }
        if (f == frameWords - 1) frame += frameWords;
    }
}

void CopyRecordSamples(const RecordCopy& copy, UCHAR* destination, ULONG bytes) {
    const ULONG b = copy.bytesPerSample;
    if (b == 0) return;
    const ULONG samples = bytes / b;
    ULONG at = copy.firstWord;
    ULONG i = 0;
    // The samples whose words all lie inside the record buffer.
    if (b <= 4 && at < copy.wordCount) {
        const ULONG room = copy.mono ? (copy.wordCount - at) / 2 : copy.wordCount - at;
        const ULONG run = samples < room ? samples : room;
        if (run && RecordWholeRun(b, copy.mono, copy.words + at, destination, run)) {
            i = run;
            at += copy.mono ? 2 * run : run;
        }
    }
    for (; i < samples; ++i) {
        LONG word;
        if (copy.mono) {
            if (at + 1 >= copy.wordCount) return;
            word = LONG(copy.words[at]) / 2 + LONG(copy.words[at + 1]) / 2;
            at += 2;
        } else {
            if (at >= copy.wordCount) return;
            word = LONG(copy.words[at++]);
        }
        ClientFromCardWord(word, b, destination + SIZE_T(i) * b);
    }
}

void InterleaveRuns(PULONG frames, ULONG frameWords, const ULONG* runs, SIZE_T runStride, const UCHAR* enable,
                    ULONG count) {
    InterleaveChannels(frames, frameWords, runs, runStride, enable, count);
}

void DeinterleaveRuns(PULONG runs, SIZE_T runStride, const ULONG* frames, ULONG frameWords, const UCHAR* enable,
                      ULONG count) {
    DeinterleaveChannels(runs, runStride, frames, frameWords, enable, count);
}

}  // namespace wave
