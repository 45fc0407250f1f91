// Sample conversion and channel order between client buffers and the card's DMA buffers.
#include "sample_convert.h"

namespace wave {

namespace {
// Client channel → card frame word for 6 and 8 channels.
constexpr ULONG kReorder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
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
    for (ULONG i = 0; i < samples; ++i) {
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
    for (ULONG i = 0; i < samples; ++i) {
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

}  // namespace wave
