// A small kernel driver for the ASIO driver's tests: it creates the control device and answers
// the ASIO engine requests as the adapter driver's engine does, with a period timer on the
// machine clock that completes the held buffer-switch wait, and records what it was sent.
#pragma once

#include <vector>

#include "ntos/io.h"

namespace asiotest {

// How the engine answers; reset by each load, set by a test before the ASIO driver's init.
struct EngineConfig {
    USHORT edition = 0x5A21;
    bool answerCardInfo = true;   // false: ICEAPI_GETCARDINFO fails
    ULONG acquireReply = 0;       // reply word of ICEAPI_ASIO_ACQUIRE
    ULONG maxBlockSize = 2048;
    ULONG minBlockSize = 192;
    ULONG bufferSize = 1024;      // ICEAPI_ASIO_GETLATENCY
    ULONG sampleRate = 48000;     // ICEAPI_ASIO_GETSAMPLERATE
    ULONG refusedRate = 0;        // ICEAPI_ASIO_CANSAMPLERATE / SETSAMPLERATE fail for it (status failure)
    ULONG unofferedRate = 0;      // ICEAPI_ASIO_CANSAMPLERATE alone fails for it (a card rate the engine does not offer)
    bool refuseStart = false;     // ICEAPI_ASIO_START fails with a failure status
    LONG refusedOutput = -1;      // ICEAPI_ASIO_INIT_OUTPUTBUF fails for this channel
    bool stopCompletesWait = true;  // false: a held wait stays held across ICEAPI_ASIO_STOP
    // ICEAPI_ASIO_GETLATENCYLIST: the buffer sizes, 0 for those the DMA buffers cannot hold.
    std::vector<ULONG> bufferSizes = {192, 256, 336, 512, 800, 1024, 1344, 1450, 1600, 1800, 2048, 0};
};

struct Request {
    ULONG code;
    ULONG value;
};

// One exchange: which half it used and the first sample of every output channel's half.
struct Exchange {
    ULONG inputLength;
    ULONG outputLength;
    ULONG half;
    ULONG firstOutputSample[8];
};

NTSTATUS AsioTestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

EngineConfig& Config();
// Each call copies under the driver's lock.
std::vector<Request> Requests();
std::vector<Exchange> Exchanges();
ULONG Periods();
bool Acquired();
bool Running();
// Changes the buffer size as the control panel's request does.
void SetBufferSize(ULONG frames);
// Value written into every input sample of an exchange: (exchange number << 8) | channel.
inline ULONG InputSample(ULONG exchange, ULONG channel) { return (exchange << 8) | channel; }

}  // namespace asiotest
