// The card's sample format and channel order: client samples into play buffers and out of record
// buffers, bit for bit.
#include <gtest/gtest.h>

#include <vector>

#include "sample_convert.h"

namespace {

using wave::CardWordFromClient;
using wave::ClientFromCardWord;

struct PlaySample {
    std::vector<UCHAR> client;  // little-endian
    ULONG expected;
};

TEST(SampleConvertTest, ClientSamplesLandInTheUpperBitsOfTheCardWord) {
    // The client's little-endian bytes fill the top of the card word, and the bytes below are
    // zero. For 8-bit samples the sign bit is flipped: 0xFF becomes 0x7F000000 and 0x00 becomes
    // 0x80000000.
    const PlaySample cases[] = {
        {{0x34, 0x12}, 0x12340000},              // 16-bit: low half zero
        {{0x01, 0x80}, 0x80010000},              // 16-bit negative
        {{0x56, 0x34, 0x12}, 0x12345600},        // 24-bit: low byte zero
        {{0xFF, 0xFF, 0x80}, 0x80FFFF00},        // 24-bit negative
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678},  // 32-bit as it is
        {{0x80}, 0x00000000},                    // 8-bit is unsigned: 0x80 is silence
        {{0xFF}, 0x7F000000},
        {{0x00}, 0x80000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardWordFromClient(c.client.data(), ULONG(c.client.size())), c.expected) << c.client.size() << " bytes";
}

struct RecordSample {
    ULONG word;
    ULONG bytes;
    std::vector<UCHAR> expected;
};

TEST(SampleConvertTest, CardWordsBecomeClientSamplesOfTheirWidth) {
    // The reverse of the play rule: the top `bytes` bytes of the word, little-endian. For 8-bit,
    // 0x80 is added to the top byte: 0x12 gives 0x92, and 0x80 wraps to 0x00.
    const RecordSample cases[] = {
        {0x12345678, 2, {0x34, 0x12}},
        {0xFFFF0000, 2, {0xFF, 0xFF}},
        {0x12345678, 3, {0x56, 0x34, 0x12}},
        {0x12345678, 4, {0x78, 0x56, 0x34, 0x12}},
        {0x12345678, 1, {0x92}},  // 8-bit unsigned: 0x80 added
        {0x80000000, 1, {0x00}},
        {0x00000000, 1, {0x80}},
    };
    for (const auto& c : cases) {
        // Filled with 0xEE, so a byte left unwritten would show in the comparison.
        std::vector<UCHAR> sample(c.bytes, 0xEE);
        ClientFromCardWord(LONG(c.word), c.bytes, sample.data());
        EXPECT_EQ(sample, c.expected) << std::hex << c.word << " as " << c.bytes << " bytes";
    }
}

// Client frames of `channels` 16-bit samples, sample value 0x100 × frame + channel + 1.
std::vector<UCHAR> Frames16(ULONG channels, ULONG frames) {
    // Frame 2, channel 1 gives 0x0202, pushed low byte first.
    std::vector<UCHAR> data;
    for (ULONG f = 0; f < frames; ++f)
        for (ULONG c = 0; c < channels; ++c) {
            const USHORT v = USHORT(0x100 * f + c + 1);
            data.push_back(UCHAR(v));
            data.push_back(UCHAR(v >> 8));
        }
    return data;
}
// The card word that the Frames16 sample at (frame, channel) becomes: its 16-bit value in the
// upper half, as the first test's rule gives.
ULONG Word16(ULONG frame, ULONG channel) { return (0x100 * frame + channel + 1) << 16; }

struct OrderCase {
    ULONG channels;
    bool reorder;
    std::vector<ULONG> cardWordOfChannel;  // where each client channel lands in the card frame
};

TEST(SampleConvertTest, MultichannelFramesTakeTheCardsChannelOrder) {
    // With reordering, only six and eight channels move: client channels 2 and 3 go to card words
    // 4 and 5, and client channels 4 and 5 go to card words 2 and 3. Four channels keep their
    // order, and six channels without reordering stay as they are.
    const OrderCase cases[] = {
        {2, true, {0, 1}},
        {4, true, {0, 1, 2, 3}},                 // quad keeps its order
        {6, true, {0, 1, 4, 5, 2, 3}},           // FL FR C LFE BL BR → FL FR RL RR C LFE
        {8, true, {0, 1, 4, 5, 2, 3, 6, 7}},
        {6, false, {0, 1, 2, 3, 4, 5}},          // the S/PDIF engine's non-audio stream: untouched
    };
    for (const auto& c : cases) {
        const ULONG frames = 3;
        const auto client = Frames16(c.channels, frames);
        // Every word of every frame is checked, so each one the copy skipped would still read
        // 0xDEADBEEF.
        std::vector<ULONG> buffer(c.channels * frames, 0xDEADBEEF);
        wave::PlayCopy copy{};
        copy.words = buffer.data();
        copy.wordCount = ULONG(buffer.size());
        copy.pairs = c.channels / 2;
        copy.reorder = c.reorder;
        copy.bytesPerSample = 2;
        wave::CopyPlaySamples(copy, client.data(), ULONG(client.size()));
        for (ULONG f = 0; f < frames; ++f)
            for (ULONG ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ(buffer[f * c.channels + c.cardWordOfChannel[ch]], Word16(f, ch))
                    << c.channels << " channels, frame " << f << ", channel " << ch;
    }
}

TEST(SampleConvertTest, TheFrontPairAlsoGoesToTheMirrorBuffer) {
    const ULONG frames = 4;
    const auto client = Frames16(6, frames);
    // The mirror has two words more than the front pairs of the four frames need, and the first of
    // them must stay untouched.
    std::vector<ULONG> buffer(6 * frames), mirror(2 * frames + 2, 0xDEADBEEF);
    wave::PlayCopy copy{};
    copy.words = buffer.data();
    copy.wordCount = ULONG(buffer.size());
    copy.pairs = 3;
    copy.reorder = true;
    copy.mirror = mirror.data();
    copy.mirrorWordCount = ULONG(mirror.size());
    copy.bytesPerSample = 2;
    wave::CopyPlaySamples(copy, client.data(), ULONG(client.size()));
    for (ULONG f = 0; f < frames; ++f) {
        EXPECT_EQ(mirror[2 * f], Word16(f, 0));
        EXPECT_EQ(mirror[2 * f + 1], Word16(f, 1));
    }
    EXPECT_EQ(mirror[2 * frames], 0xDEADBEEFu);  // nothing beyond the copied frames
}

TEST(SampleConvertTest, ACopyStopsAtTheBuffersEndAndTheMirrorsAllocatedEnd) {
    const auto client = Frames16(2, 4);
    std::vector<ULONG> buffer(8, 0xDEADBEEF), mirror(4, 0xDEADBEEF);
    wave::PlayCopy copy{};
    copy.words = buffer.data();
    // wordCount stops the copy short of the eight allocated words. Starting at word 2 leaves room
    // for only two of the four client frames, so words 6 and 7 stay 0xDEADBEEF.
    copy.wordCount = 6;  // the current size: three frames
    copy.firstWord = 2;  // from the second frame on
    copy.pairs = 1;
    copy.mirror = mirror.data();
    // The mirror starts at word 2 and ends at word 3, so only frame 0's left sample fits; its
    // right sample and everything after are dropped.
    copy.mirrorWordCount = 3;
    copy.mirrorFirstWord = 2;
    copy.bytesPerSample = 2;
    wave::CopyPlaySamples(copy, client.data(), ULONG(client.size()));
    const std::vector<ULONG> expected = {0xDEADBEEF, 0xDEADBEEF, Word16(0, 0), Word16(0, 1),
                                         Word16(1, 0), Word16(1, 1), 0xDEADBEEF, 0xDEADBEEF};
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(mirror, (std::vector<ULONG>{0xDEADBEEF, 0xDEADBEEF, Word16(0, 0), 0xDEADBEEF}));
}

TEST(SampleConvertTest, TwentyFourBitClientFramesArePackedThreeBytesASample) {
    const std::vector<UCHAR> client = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    std::vector<ULONG> buffer(2);
    wave::PlayCopy copy{};
    copy.words = buffer.data();
    copy.wordCount = 2;
    copy.pairs = 1;
    copy.bytesPerSample = 3;
    wave::CopyPlaySamples(copy, client.data(), ULONG(client.size()));
    // Samples sit three bytes apart with no padding: bytes 01 02 03 make 0x03020100, and 04 05 06
    // make 0x06050400.
    EXPECT_EQ(buffer, (std::vector<ULONG>{0x03020100, 0x06050400}));
}

struct RecordCase {
    bool mono;
    ULONG bytes;
    std::vector<ULONG> words;
    ULONG firstWord;
    std::vector<UCHAR> expected;
};

TEST(SampleConvertTest, RecordBuffersGiveStereoOrTheAverageOfEachPair) {
    // Mono halves each signed word before adding. 0x40000000/2 + 0x20000000/2 = 0x30000000, giving
    // bytes 00 30. 0xC0000000 is -0x40000000, which gives -0x10000000, so 00 F0. Starting at word
    // 2 skips the 0x7FFF pair: 0x08000000 + 0x18000000 gives 00 20. For 8-bit, 0x40000000 has top
    // byte 0x40, and adding 0x80 gives 0xC0.
    const RecordCase cases[] = {
        {false, 2, {0x12340000, 0x56780000}, 0, {0x34, 0x12, 0x78, 0x56}},
        {false, 2, {0x12340000, 0x56780000}, 1, {0x78, 0x56}},
        {false, 3, {0x12345600, 0xFEDCBA00}, 0, {0x56, 0x34, 0x12, 0xBA, 0xDC, 0xFE}},
        {false, 1, {0x12000000, 0x80000000}, 0, {0x92, 0x00}},
        // Mono: (left / 2 + right / 2) as signed halves.
        {true, 2, {0x40000000, 0x20000000}, 0, {0x00, 0x30}},
        {true, 2, {0xC0000000, 0x20000000}, 0, {0x00, 0xF0}},
        {true, 2, {0x7FFF0000, 0x7FFF0000, 0x10000000, 0x30000000}, 2, {0x00, 0x20}},
        {true, 1, {0x40000000, 0x40000000}, 0, {0xC0}},
    };
    for (const auto& c : cases) {
        std::vector<UCHAR> out(c.expected.size(), 0xEE);
        wave::RecordCopy copy{c.words.data(), ULONG(c.words.size()), c.firstWord, c.mono, c.bytes};
        wave::CopyRecordSamples(copy, out.data(), ULONG(out.size()));
        EXPECT_EQ(out, c.expected) << (c.mono ? "mono " : "stereo ") << c.bytes << " bytes";
    }
}

TEST(SampleConvertTest, ARecordCopyReadsNothingBeyondTheBuffer) {
    const std::vector<ULONG> words = {0x11110000, 0x22220000, 0x33330000};
    std::vector<UCHAR> out(8, 0xEE);
    wave::RecordCopy mono{words.data(), 3, 0, true, 2};
    // Only words 0 and 1 form a pair: 0x08888000 + 0x11110000 = 0x19998000, whose top half 0x1999
    // gives bytes 99 19. Word 2 has no partner, so the second sample stays 0xEE, and bytes past
    // the four asked for are never touched.
    wave::CopyRecordSamples(mono, out.data(), 4);  // two mono samples asked, one whole frame there
    EXPECT_EQ(out, (std::vector<UCHAR>{0x99, 0x19, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Long copies take the whole-frame loops (vectorised per width and frame shape); every word must
// still be the per-sample rule's, up to a buffer end that cuts a frame and a mirror end.
TEST(SampleConvertTest, LongCopiesGiveWhatEachSampleGivesAlone) {
    for (ULONG b = 1; b <= 4; ++b)
        for (ULONG pairs = 1; pairs <= 4; ++pairs)
            for (bool reorder : {false, true}) {
                const ULONG frameWords = 2 * pairs, frames = 101;
                // The b/2 extra bytes form a partial sample (none for 8-bit, one or two bytes
                // otherwise), which must produce no word.
                std::vector<UCHAR> client(frames * frameWords * b + b / 2);  // and a partial sample
                for (SIZE_T i = 0; i < client.size(); ++i) client[i] = UCHAR(i * 151 + 7);
                // That is 98 frames and 3 words. Starting at card frame 1, 97 whole frames fit and
                // the last frame is cut after 3 words; the 8 spare words past wordCount must stay
                // 0xDEADBEEF.
                const ULONG wordCount = (frames - 3) * frameWords + 3;  // three frames and a bit short
                std::vector<ULONG> buffer(wordCount + 8, 0xDEADBEEF), mirror(2 * frames, 0xDEADBEEF);
                wave::PlayCopy copy{};
                copy.words = buffer.data();
                copy.wordCount = wordCount;
                copy.firstWord = frameWords;
                copy.pairs = pairs;
                copy.reorder = reorder;
                copy.mirror = mirror.data();
                // 2 × 101 − 9 = 193 mirror words, with the first 2 skipped, so the mirror's end
                // falls before the copy's last frame.
                copy.mirrorWordCount = 2 * frames - 9;
                copy.mirrorFirstWord = 2;
                copy.bytesPerSample = b;
                wave::CopyPlaySamples(copy, client.data(), ULONG(client.size()));
                std::vector<ULONG> expected(buffer.size(), 0xDEADBEEF), expectedMirror(mirror.size(), 0xDEADBEEF);
                // Reordering changes positions only with more than two pairs, as the multichannel
                // test shows for quad.
                const bool order = reorder && pairs > 2;
                for (ULONG i = 0; i < frames * frameWords; ++i) {
                    // The reference places client sample i in card frame 1 + i / frameWords, at
                    // the channel's card word. It stops at the first sample whose word lies past
                    // wordCount, so in a cut frame with reordering, later channels stay unwritten
                    // even when their word would fit.
                    const ULONG at = frameWords * (1 + i / frameWords) + wave::CardFrameWord(i % frameWords, order);
                    if (at >= wordCount) break;
                    const ULONG word = CardWordFromClient(client.data() + i * b, b);
                    expected[at] = word;
                    // Only channels 0 and 1 are mirrored, two words per frame after the 2 skipped,
                    // and only below mirrorWordCount.
                    const ULONG m = 2 + 2 * (i / frameWords) + i % frameWords;
                    if (i % frameWords < 2 && m < copy.mirrorWordCount) expectedMirror[m] = word;
                }
                ASSERT_EQ(buffer, expected) << b << " bytes, " << frameWords << " channels, reorder " << reorder;
                ASSERT_EQ(mirror, expectedMirror) << b << " bytes, " << frameWords << " channels, reorder " << reorder;
            }
}

TEST(SampleConvertTest, LongRecordCopiesGiveWhatEachSampleGivesAlone) {
    std::vector<ULONG> words(333);
    for (ULONG i = 0; i < words.size(); ++i) words[i] = i * 0x9E3779B9u;
    for (ULONG b = 1; b <= 4; ++b)
        for (bool mono : {false, true}) {
            // 400 samples from word 4 ask for more than the buffer holds: stereo has 329 words
            // left and mono 164 pairs, so the rest of `out` stays 0xEE.
            const ULONG first = 4, samples = 400;  // more than the buffer holds
            std::vector<UCHAR> out(samples * b, 0xEE), expected(out.size(), 0xEE);
            wave::RecordCopy copy{words.data(), ULONG(words.size()), first, mono, b};
            wave::CopyRecordSamples(copy, out.data(), ULONG(out.size()));
            for (ULONG i = 0, at = first; i < samples; ++i) {
                const ULONG need = mono ? 2 : 1;
                if (at + need > words.size()) break;
                // Each word is halved before the sum, so two full-scale words cannot overflow a
                // LONG.
                const LONG word = mono ? LONG(words[at]) / 2 + LONG(words[at + 1]) / 2 : LONG(words[at]);
                ClientFromCardWord(word, b, expected.data() + i * b);
                at += need;
            }
            ASSERT_EQ(out, expected) << b << " bytes, " << (mono ? "mono" : "stereo");
        }
}

// The ASIO engine's copies: channel k's run (stride apart) to word k of every frame and back, for
// the enabled channels only; all eight on takes the transposing path.
TEST(SampleConvertTest, RunsAndFramesTradePlacesForTheEnabledChannels) {
    struct Case {
        ULONG frameWords;
        std::vector<UCHAR> enable;
    };
    // Two cases have all eight channels on, which takes the transposing path; the others leave
    // some channels off, in eight-word and two-word frames.
    const Case cases[] = {{8, {1, 1, 1, 1, 1, 1, 1, 1}}, {8, {1, 0, 1, 1, 0, 1, 1, 1}}, {2, {1, 1}}, {2, {0, 1}}};
    for (const auto& c : cases) {
        const ULONG count = 203;  // not a whole number of vector steps
        // Channel k's run begins at k × stride, twice as long as the copy, so the copy uses only
        // the first 203 words of each run.
        const SIZE_T stride = 2 * count;
        std::vector<ULONG> runs(stride * c.frameWords), frames(SIZE_T(count) * c.frameWords, 0xDEADBEEF);
        for (SIZE_T i = 0; i < runs.size(); ++i) runs[i] = ULONG(i * 2654435761u);
        wave::InterleaveRuns(frames.data(), c.frameWords, runs.data(), stride, c.enable.data(), count);
        std::vector<ULONG> back(runs.size(), 0xEE);
        wave::DeinterleaveRuns(back.data(), stride, frames.data(), c.frameWords, c.enable.data(), count);
        for (ULONG k = 0; k < c.frameWords; ++k)
            for (ULONG j = 0; j < count; ++j) {
                // A disabled channel's word in every frame keeps its 0xDEADBEEF, and its run in
                // `back` keeps 0xEE, so the copies touch enabled channels only.
                const ULONG expected = c.enable[k] ? runs[k * stride + j] : 0xDEADBEEF;
                ASSERT_EQ(frames[SIZE_T(j) * c.frameWords + k], expected)
                    << c.frameWords << " words, channel " << k << ", frame " << j;
                ASSERT_EQ(back[k * stride + j], c.enable[k] ? expected : 0xEEu) << k << ", " << j;
            }
    }
}

}  // namespace
