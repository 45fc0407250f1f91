// The control device's request protocol: the request codes of "\\.\QVK7Cntrl", the control request
// record and the replies. Shared by the adapter driver, the hardware access library and the ASIO
// driver; the records are little-endian with fixed offsets, the same for 32-bit clients.
#pragma once

#include <cstddef>

#include "ntdef.h"

#define ICEAPI_DEVICE_TYPE 0x81CD

// device type << 16 | access << 14 | function << 2 | transfer type
constexpr ULONG IceApiCode(ULONG function, ULONG method, ULONG access) {
    return (ULONG(ICEAPI_DEVICE_TYPE) << 16) | (access << 14) | (function << 2) | method;
}
constexpr ULONG IceApiBuffered(ULONG function) { return IceApiCode(function, 0 /* buffered */, 1 /* read */); }

// Card requests.
inline constexpr ULONG ICEAPI_GETCARDS = IceApiBuffered(0x802);
inline constexpr ULONG ICEAPI_GETCARDINFO = IceApiBuffered(0x803);
inline constexpr ULONG ICEAPI_OUTVOLUME = IceApiBuffered(0x804);
inline constexpr ULONG ICEAPI_OUTMUTE = IceApiBuffered(0x805);
inline constexpr ULONG ICEAPI_FRONTJACK = IceApiBuffered(0x807);
inline constexpr ULONG ICEAPI_SPDIFCONFIG = IceApiBuffered(0x808);
inline constexpr ULONG ICEAPI_SPDIFSOURCE = IceApiBuffered(0x809);
inline constexpr ULONG ICEAPI_DIGINSOURCE = IceApiBuffered(0x80A);
inline constexpr ULONG ICEAPI_CLOCKSOURCE = IceApiBuffered(0x80B);
inline constexpr ULONG ICEAPI_GETPEAKMETERS = IceApiBuffered(0x80C);
inline constexpr ULONG ICEAPI_SAMPLERATE = IceApiBuffered(0x80D);
inline constexpr ULONG ICEAPI_GETEXTSAMPLERATE = IceApiBuffered(0x80E);
inline constexpr ULONG ICEAPI_OUT0SOURCE = IceApiBuffered(0x80F);
inline constexpr ULONG ICEAPI_SRLOCKED = IceApiBuffered(0x810);
inline constexpr ULONG ICEAPI_LINEINSOURCE = IceApiBuffered(0x811);
inline constexpr ULONG ICEAPI_AC97WRITE = IceApiBuffered(0x815);
inline constexpr ULONG ICEAPI_GETREMOTECMD = IceApiBuffered(0x816);
inline constexpr ULONG ICEAPI_WAITREMOTECMD = IceApiBuffered(0x817);
inline constexpr ULONG ICEAPI_SENSAURAENABLE = IceApiBuffered(0x840);

// ASIO engine requests (they address the first card's engine).
inline constexpr ULONG ICEAPI_ASIO_GETLATENCYLIST = IceApiBuffered(0x81A);
inline constexpr ULONG ICEAPI_ASIO_SETLATENCY = IceApiBuffered(0x81B);
inline constexpr ULONG ICEAPI_ASIO_GETLATENCY = IceApiBuffered(0x81C);
inline constexpr ULONG ICEAPI_ASIO_GETMAXBLOCKSIZE = IceApiBuffered(0x820);
inline constexpr ULONG ICEAPI_ASIO_ACQUIRE = IceApiBuffered(0x821);
inline constexpr ULONG ICEAPI_ASIO_PREPARE = IceApiBuffered(0x822);
inline constexpr ULONG ICEAPI_ASIO_OUTPUTREADY = IceApiBuffered(0x824);
inline constexpr ULONG ICEAPI_ASIO_START = IceApiBuffered(0x825);
inline constexpr ULONG ICEAPI_ASIO_STOP = IceApiBuffered(0x827);
inline constexpr ULONG ICEAPI_ASIO_CANSAMPLERATE = IceApiBuffered(0x828);
inline constexpr ULONG ICEAPI_ASIO_GETSAMPLERATE = IceApiBuffered(0x829);
inline constexpr ULONG ICEAPI_ASIO_SETBLOCKSIZE = IceApiBuffered(0x82A);
inline constexpr ULONG ICEAPI_ASIO_INIT_INPUTBUF = IceApiBuffered(0x82B);
inline constexpr ULONG ICEAPI_ASIO_INIT_OUTPUTBUF = IceApiBuffered(0x82C);
inline constexpr ULONG ICEAPI_ASIO_CLEARBUFFERS = IceApiBuffered(0x82D);
inline constexpr ULONG ICEAPI_ASIO_SETSAMPLERATE = IceApiBuffered(0x82E);
inline constexpr ULONG ICEAPI_ASIO_SETINTERNALCLOCK = IceApiBuffered(0x82F);
inline constexpr ULONG ICEAPI_ASIO_RELEASE = IceApiBuffered(0x830);
inline constexpr ULONG ICEAPI_ASIO_WAITBUFFERSWITCH = IceApiBuffered(0x834);
inline constexpr ULONG ICEAPI_ASIO_GETMINBLOCKSIZE = IceApiBuffered(0x835);
// The one direct request: any access, neither buffered; the input pointer is the client's sample block.
inline constexpr ULONG ICEAPI_ASIO_EXCHANGEBUFFERS = IceApiCode(0x836, 3 /* neither */, 0 /* any */);

// Every request code, for tables that walk them all.
inline constexpr ULONG kIceApiCodes[] = {
    ICEAPI_GETCARDS, ICEAPI_GETCARDINFO, ICEAPI_OUTVOLUME, ICEAPI_OUTMUTE, ICEAPI_FRONTJACK,
    ICEAPI_SPDIFCONFIG, ICEAPI_SPDIFSOURCE, ICEAPI_DIGINSOURCE, ICEAPI_CLOCKSOURCE, ICEAPI_GETPEAKMETERS,
    ICEAPI_SAMPLERATE, ICEAPI_GETEXTSAMPLERATE, ICEAPI_OUT0SOURCE, ICEAPI_SRLOCKED, ICEAPI_LINEINSOURCE,
    ICEAPI_AC97WRITE, ICEAPI_GETREMOTECMD, ICEAPI_WAITREMOTECMD, ICEAPI_SENSAURAENABLE,
    ICEAPI_ASIO_GETLATENCYLIST, ICEAPI_ASIO_SETLATENCY, ICEAPI_ASIO_GETLATENCY, ICEAPI_ASIO_GETMAXBLOCKSIZE,
    ICEAPI_ASIO_ACQUIRE, ICEAPI_ASIO_PREPARE, ICEAPI_ASIO_OUTPUTREADY, ICEAPI_ASIO_START, ICEAPI_ASIO_STOP,
    ICEAPI_ASIO_CANSAMPLERATE, ICEAPI_ASIO_GETSAMPLERATE, ICEAPI_ASIO_SETBLOCKSIZE, ICEAPI_ASIO_INIT_INPUTBUF,
    ICEAPI_ASIO_INIT_OUTPUTBUF, ICEAPI_ASIO_CLEARBUFFERS, ICEAPI_ASIO_SETSAMPLERATE, ICEAPI_ASIO_SETINTERNALCLOCK,
    ICEAPI_ASIO_RELEASE, ICEAPI_ASIO_WAITBUFFERSWITCH, ICEAPI_ASIO_GETMINBLOCKSIZE, ICEAPI_ASIO_EXCHANGEBUFFERS,
};
static_assert(sizeof(kIceApiCodes) / sizeof(kIceApiCodes[0]) == 40);

// The numbers the clients were built with.
static_assert(ICEAPI_GETCARDS == 0x81CD6008 && ICEAPI_GETCARDINFO == 0x81CD600C && ICEAPI_OUTVOLUME == 0x81CD6010);
static_assert(ICEAPI_OUTMUTE == 0x81CD6014 && ICEAPI_FRONTJACK == 0x81CD601C && ICEAPI_SPDIFCONFIG == 0x81CD6020);
static_assert(ICEAPI_SPDIFSOURCE == 0x81CD6024 && ICEAPI_DIGINSOURCE == 0x81CD6028 && ICEAPI_CLOCKSOURCE == 0x81CD602C);
static_assert(ICEAPI_GETPEAKMETERS == 0x81CD6030 && ICEAPI_SAMPLERATE == 0x81CD6034);
static_assert(ICEAPI_GETEXTSAMPLERATE == 0x81CD6038 && ICEAPI_OUT0SOURCE == 0x81CD603C && ICEAPI_SRLOCKED == 0x81CD6040);
static_assert(ICEAPI_LINEINSOURCE == 0x81CD6044 && ICEAPI_AC97WRITE == 0x81CD6054 && ICEAPI_GETREMOTECMD == 0x81CD6058);
static_assert(ICEAPI_WAITREMOTECMD == 0x81CD605C && ICEAPI_SENSAURAENABLE == 0x81CD6100);
static_assert(ICEAPI_ASIO_GETLATENCYLIST == 0x81CD6068 && ICEAPI_ASIO_SETLATENCY == 0x81CD606C);
static_assert(ICEAPI_ASIO_GETLATENCY == 0x81CD6070 && ICEAPI_ASIO_GETMAXBLOCKSIZE == 0x81CD6080);
static_assert(ICEAPI_ASIO_ACQUIRE == 0x81CD6084 && ICEAPI_ASIO_PREPARE == 0x81CD6088);
static_assert(ICEAPI_ASIO_OUTPUTREADY == 0x81CD6090 && ICEAPI_ASIO_START == 0x81CD6094 && ICEAPI_ASIO_STOP == 0x81CD609C);
static_assert(ICEAPI_ASIO_CANSAMPLERATE == 0x81CD60A0 && ICEAPI_ASIO_GETSAMPLERATE == 0x81CD60A4);
static_assert(ICEAPI_ASIO_SETBLOCKSIZE == 0x81CD60A8 && ICEAPI_ASIO_INIT_INPUTBUF == 0x81CD60AC);
static_assert(ICEAPI_ASIO_INIT_OUTPUTBUF == 0x81CD60B0 && ICEAPI_ASIO_CLEARBUFFERS == 0x81CD60B4);
static_assert(ICEAPI_ASIO_SETSAMPLERATE == 0x81CD60B8 && ICEAPI_ASIO_SETINTERNALCLOCK == 0x81CD60BC);
static_assert(ICEAPI_ASIO_RELEASE == 0x81CD60C0 && ICEAPI_ASIO_WAITBUFFERSWITCH == 0x81CD60D0);
static_assert(ICEAPI_ASIO_GETMINBLOCKSIZE == 0x81CD60D4 && ICEAPI_ASIO_EXCHANGEBUFFERS == 0x81CD20DB);

// The control request: 136 bytes; the same buffered record carries the reply.
#pragma pack(push, 1)
struct ICEAPI_REQUEST {
    ULONG CardNumber;  // from the card list, counted from 1
    UCHAR SetFlag;     // nonzero: set Value; 0: get into Value
    UCHAR Unused[3];
    ULONG Selector;    // output channel selector: (pair << 16) | side bits
    ULONG Reserved;
    ULONG Value;       // the value set or got; byte-wide controls use the low byte
    UCHAR Reserved2[116];
};
#pragma pack(pop)
static_assert(sizeof(ICEAPI_REQUEST) == 136);
static_assert(offsetof(ICEAPI_REQUEST, CardNumber) == 0 && offsetof(ICEAPI_REQUEST, SetFlag) == 4);
static_assert(offsetof(ICEAPI_REQUEST, Selector) == 8 && offsetof(ICEAPI_REQUEST, Reserved) == 12);
static_assert(offsetof(ICEAPI_REQUEST, Value) == 16 && offsetof(ICEAPI_REQUEST, Reserved2) == 20);

inline constexpr ULONG ICEAPI_MAX_CARDS = 4;

// Reply of ICEAPI_GETCARDS.
struct ICEAPI_CARDLIST {
    ULONG Count;
    ULONG CardNumber[ICEAPI_MAX_CARDS];  // entries past Count are 0
};
static_assert(sizeof(ICEAPI_CARDLIST) == 20 && offsetof(ICEAPI_CARDLIST, CardNumber) == 4);

// Reply of ICEAPI_GETPEAKMETERS: the raw peak 0..255 of each of the controller's twenty meter indices.
struct ICEAPI_PEAKMETERS {
    ULONG Peak[20];
};
static_assert(sizeof(ICEAPI_PEAKMETERS) == 80);

// ASIO reply words.
inline constexpr ULONG ICEAPI_ASIO_OK = 0;
inline constexpr ULONG ICEAPI_ASIO_ERR_BLOCKSIZE = 0xE0000001;
inline constexpr ULONG ICEAPI_ASIO_ERR_CHANNEL = 0xE000000C;
inline constexpr ULONG ICEAPI_ASIO_ERR_ENGINE = 0xE000000D;
inline constexpr ULONG ICEAPI_ASIO_ERR_SAMPLERATE = 0xE000000E;

// Frames the ASIO engine's record DMA runs ahead of its play DMA from the start: the input half
// the host gets at a buffer switch is that much older than the play periods suggest.
inline constexpr ULONG ICEAPI_ASIO_RECORD_LEAD = 192;

// The latencies an ASIO session has on the card, in frames, for block size bs, both counted from
// the sample position of a buffer switch (the card's frame at the switch). Output: what the host
// writes in a switch goes to the card at the next one, into the DMA half that plays after the
// current one. Input: the host gets in a switch the record half finished at the switch before.
constexpr ULONG IceApiAsioOutputLatency(ULONG bs) { return 2 * bs; }
constexpr ULONG IceApiAsioInputLatency(ULONG bs) { return bs ? 2 * bs + ICEAPI_ASIO_RECORD_LEAD % bs : 0; }

// The ASIO driver's sample block of 160 * bs bytes (bs = block size in frames) of 32-bit samples:
// two halves of bs samples per channel; inputs 0-1 from byte 16 * bs, outputs 0-7 from byte 80 * bs.
constexpr SIZE_T IceApiSampleBlockBytes(ULONG bs) { return SIZE_T(160) * bs; }
constexpr SIZE_T IceApiInputOffset(ULONG bs, ULONG channel, ULONG half) {
    return SIZE_T(16) * bs + SIZE_T(8) * bs * channel + SIZE_T(4) * bs * half;
}
constexpr SIZE_T IceApiOutputOffset(ULONG bs, ULONG channel, ULONG half) {
    return SIZE_T(80) * bs + SIZE_T(8) * bs * channel + SIZE_T(4) * bs * half;
}
inline constexpr ULONG ICEAPI_ASIO_INPUTS = 2;
inline constexpr ULONG ICEAPI_ASIO_OUTPUTS = 8;

// Edition ids: the card's PCI subsystem id, read from its EEPROM.
#define SSID_DRAVO 0x5A23    // 5.1 edition, six outputs
#define SSID_LUMO 0x5A21     // 7.1 edition, eight outputs
#define SSID_TESSALY 0x5A2F  // 7.1 board with MIDI, two more inputs and the remote-control line

// Names of the control device.
#define ICEAPI_DEVICE_NAME u"\\Device\\QVK7Cntrl"
#define ICEAPI_LINK_NAME u"\\DosDevices\\QVK7Cntrl"
#define ICEAPI_USER_NAME "\\\\.\\QVK7Cntrl"
