// GSIF: the published kernel interface through which a GSIF host (a sampler's kernel component)
// plays straight into a card's DMA buffer, one fixed buffer with a callback per half. A card's
// driver publishes a device interface of class GUID_DEVINTERFACE_GSIF whose registry key holds the
// two values that lead the host to the driver's interface; the records below are the host's and
// the driver's fixed layout (little-endian).
#pragma once

#include "unknown.h"

// {1A1DD540-0BD5-11D5-9A47-00E029095C67}
DEFINE_GUID_VALUE(GUID_DEVINTERFACE_GSIF, 0x1A1DD540, 0x0BD5, 0x11D5, 0x9A, 0x47, 0x00, 0xE0, 0x29, 0x09, 0x5C, 0x67);
// {00B253E1-099D-11D5-9A47-00E029095C67}
DEFINE_GUID_VALUE(IID_IGsifInterface, 0x00B253E1, 0x099D, 0x11D5, 0x9A, 0x47, 0x00, 0xE0, 0x29, 0x09, 0x5C, 0x67);

// The values of the interface's registry key (REG_DWORD; both 0 once the interface is withdrawn):
// "GetInterfaceCallback" the version of the interface a host asks the card's device stack for with
// IRP_MN_QUERY_INTERFACE (InterfaceType GUID_DEVINTERFACE_GSIF), "DeviceExtension" the card's number
// that the interface's GetInterface takes. Numbers, not addresses: the key is readable by anyone.
#define GSIF_VALUE_GET_INTERFACE u"GetInterfaceCallback"
#define GSIF_VALUE_DEVICE u"DeviceExtension"
inline constexpr USHORT GSIF_QUERY_INTERFACE_VERSION = 1;

// Requests of IGsifInterface::Request.
inline constexpr ULONG GSIF_REQ_GETINFO = 0x1000;
inline constexpr ULONG GSIF_REQ_GETCAPS = 0x1001;
inline constexpr ULONG GSIF_REQ_OPEN = 0x1002;
inline constexpr ULONG GSIF_REQ_CLOSE = 0x1003;
inline constexpr ULONG GSIF_REQ_START = 0x1004;
inline constexpr ULONG GSIF_REQ_STOP = 0x1005;
inline constexpr ULONG GSIF_REQ_RESET = 0x1006;
inline constexpr ULONG GSIF_REQ_GETBUFFERSIZE = 0x100A;
// The result of a refused open.
inline constexpr ULONG GSIF_REFUSED = 2;
// SetConfig's answer to values out of range.
inline constexpr NTSTATUS GSIF_STATUS_BAD_CONFIG = NTSTATUS(0xE000000A);

// The GSIF settings record.
struct GSIF_CONFIG {
    UCHAR Reserved;        // not used
    UCHAR Multiclient;
    USHORT ChannelMask;    // 10 bits kept
    ULONG BufferSizeCode;  // 0, 1, 2 = 256, 512, 1024 frames
    ULONG BytesPerSample;  // 2 or 4
};
static_assert(sizeof(GSIF_CONFIG) == 12);

struct GSIF_INFO {
    ULONG Version;  // 1
    ULONG Reserved1;
    ULONG Reserved2[2];
    ULONG Reserved3;
};
static_assert(offsetof(GSIF_INFO, Reserved3) == 0x10);

inline constexpr ULONG GSIF_MAX_CHANNELS = 0x80;
struct GSIF_CAPS {
    char DeviceName[64];
    ULONG Channels;       // 0x40
    ULONG MulticlientWord;  // 0x44, written only with Multiclient
    ULONG Rates;          // 0x48
    ULONG Formats;        // 0x4C
    ULONG Flags;          // 0x50
    ULONG Reserved;       // 0x54
    ULONG ChannelWords[GSIF_MAX_CHANNELS];  // 0x58
    ULONG BufferBytes;    // 0x258
    ULONG BufferBytes2;   // 0x25C
};
static_assert(offsetof(GSIF_CAPS, Channels) == 0x40 && offsetof(GSIF_CAPS, Flags) == 0x50);
static_assert(offsetof(GSIF_CAPS, ChannelWords) == 0x58 && offsetof(GSIF_CAPS, BufferBytes) == 0x258);
static_assert(sizeof(GSIF_CAPS) == 0x260);

// Rate bits of GSIF_OPEN::Format (low byte) and its sample formats (bits 8-15).
inline constexpr ULONG GSIF_RATE_32000 = 1, GSIF_RATE_44100 = 2, GSIF_RATE_48000 = 4, GSIF_RATE_88200 = 8,
                       GSIF_RATE_96000 = 16;
inline constexpr ULONG GSIF_FORMAT_16 = 0x100, GSIF_FORMAT_24 = 0x200, GSIF_FORMAT_24_PACKED = 0x400,
                       GSIF_FORMAT_32 = 0x800;

// The argument of GSIF_REQ_OPEN. On this 64-bit system a sample address is the 32-bit bus address
// of the pair's samples in contiguous memory (MmAllocateContiguousMemory, below 4 GB): the driver
// reaches them through its own mapping, never through a host pointer. Each pair's BufferBytes must
// lie wholly in one such block.
struct GSIF_OPEN {
    ULONG PairEnable[8];
    UCHAR Reserved1[0x100 - 8 * sizeof(ULONG)];
    ULONG SampleAddress[8];  // 0x100
    UCHAR Reserved2[0x400 - 0x100 - 8 * sizeof(ULONG)];
    ULONG BufferBytes;  // 0x400
    ULONG Format;       // 0x404
};
static_assert(offsetof(GSIF_OPEN, SampleAddress) == 0x100 && offsetof(GSIF_OPEN, BufferBytes) == 0x400);
static_assert(offsetof(GSIF_OPEN, Format) == 0x404);

// The answer of GSIF_REQ_GETBUFFERSIZE: the frames per pair at offset 4.
struct GSIF_BUFFER_SIZE {
    ULONG Reserved;
    ULONG Frames;
};

// The host's buffer-switch callback: the byte position in its buffer the host fills next.
using PGSIF_BUFFER_SWITCH = void (*)(ULONG Position, PVOID Context);

struct IGsifInterface : public IUnknown {
    virtual ULONG STDMETHODCALLTYPE Request(ULONG Code, ULONGLONG Unused, PVOID Record) = 0;
    virtual ULONG STDMETHODCALLTYPE SetCallback(ULONGLONG Value, PGSIF_BUFFER_SWITCH Callback, PVOID Context) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE SetConfig(GSIF_CONFIG* Config) = 0;
    virtual ULONG STDMETHODCALLTYPE GetBufferFrames(GSIF_CONFIG* Config) = 0;
    virtual void STDMETHODCALLTYPE OnBufferSwitch() = 0;
};
using PGSIFINTERFACE = IGsifInterface*;

struct GSIF_INTERFACE_INFO {
    char DriverName[64];
    IGsifInterface* Interface;  // no reference is taken for the host
    ULONG Version;              // 1
};
static_assert(offsetof(GSIF_INTERFACE_INFO, Interface) == 64 && offsetof(GSIF_INTERFACE_INFO, Version) == 72);

// The routine the GSIF query interface hands out: it fills `Info`
// for the card whose "DeviceExtension" value is `Device`, and returns 0; a value the driver does
// not know returns STATUS_INVALID_PARAMETER and leaves `Info` alone.
using PGSIF_GET_INTERFACE = ULONG (*)(GSIF_INTERFACE_INFO* Info, ULONG Device);

// The answer to IRP_MN_QUERY_INTERFACE for GUID_DEVINTERFACE_GSIF, version
// GSIF_QUERY_INTERFACE_VERSION; the host calls InterfaceDereference when it is done with it.
struct GSIF_QUERY_INTERFACE {
    INTERFACE Header;
    PGSIF_GET_INTERFACE GetInterface;
};
