// The card's sample format: every sample is a 32-bit word with the audio in its upper bits, frames
// interleaved in the card's channel order. These routines move client samples (8 to 32 bits,
// little-endian, in the client's channel order) into play buffers and out of record buffers.
#pragma once

#include "wdm.h"

namespace wave {

// Card frame word of client channel `channel` (0 to 2 × pairs − 1). 6- and 8-channel clients send
// front pair, center, LFE, back pair, side pair; the card's frame is front pair, rear pair (the
// client's fourth pair), center, LFE, back pair. With `reorder` false the client order stands.
ULONG CardFrameWord(ULONG channel, bool reorder);

// A client sample (bytesPerSample bytes, little-endian) as the card's word. 8-bit client samples
// are unsigned and get their sign back.
ULONG CardWordFromClient(const UCHAR* sample, ULONG bytesPerSample);
// A card word as a client sample of bytesPerSample bytes (8-bit ones unsigned).
void ClientFromCardWord(LONG word, ULONG bytesPerSample, UCHAR* sample);

// One playback copy: client samples into the play buffer (and the front pair into the S/PDIF
// mirror buffer).
struct PlayCopy {
    PULONG words;          // the play buffer
    ULONG wordCount;       // its current size in words; a word beyond it ends the copy
    ULONG firstWord;       // the word of the copy's first client sample (a frame's first word)
    ULONG pairs;           // stereo pairs of the card frame (1 to 4)
    bool reorder;          // 6- and 8-channel order (pairs above 2 only)
    PULONG mirror;         // null: no mirror copy
    ULONG mirrorWordCount;  // the mirror buffer's allocated words
    ULONG mirrorFirstWord;
    ULONG bytesPerSample;
};
void CopyPlaySamples(const PlayCopy& copy, const UCHAR* source, ULONG bytes);

// One record copy: card frames (always stereo) out to client samples; a mono client gets the
// average of each frame's pair.
struct RecordCopy {
    const ULONG* words;  // the record buffer
    ULONG wordCount;     // its size in words; nothing is read beyond it
    ULONG firstWord;     // the word of the copy's first sample (a frame's first word when mono)
    bool mono;
    ULONG bytesPerSample;
};
void CopyRecordSamples(const RecordCopy& copy, UCHAR* destination, ULONG bytes);

// The ASIO engine's copies between per-channel runs of 32-bit samples (the client's block, channel
// k's run at runs + k * runStride words) and interleaved card frames of `frameWords` words (1 to
// 8), for the `count` frames of a block. Only channels whose enable byte is nonzero are copied;
// the other frame words and runs stay as they are.
void InterleaveRuns(PULONG frames, ULONG frameWords, const ULONG* runs, SIZE_T runStride, const UCHAR* enable,
                    ULONG count);
void DeinterleaveRuns(PULONG runs, SIZE_T runStride, const ULONG* frames, ULONG frameWords, const UCHAR* enable,
                      ULONG count);

}  // namespace wave
