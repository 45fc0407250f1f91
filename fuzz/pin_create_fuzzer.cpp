// Fuzzes the creation of pin instances on the cards' wave filters, the way a kernel-side client
// creates them (pf/wave_pin.h, pf/wave_client.h) and the way a program does (IRP_MJ_CREATE on the
// filter's handle, the KSPIN_CONNECT and data format in the name, as KsCreatePin sends them): any
// pin id, any data format (sizes, major and sub formats, specifiers, every WAVEFORMATEX and
// WAVEFORMATEXTENSIBLE field), names shorter than the format they declare, format changes, state
// walks with data written and read (on a program's pin: the state property and stream requests
// with headers and data placed anywhere), and data-range intersections with any client range.
// The format buffers hold exactly the bytes their FormatSize declares, so a read past the declared
// size is an AddressSanitizer report. Each input starts with no pin; at its end every pin closes.
//
// One step: op u8 (low nibble the operation, high nibble the pin slot), then the operation's
// bytes: open (card u8, pin u8, format), client open (card u8, direction u8, wave format), state u8,
// write u16, read u16, set format (format), position, intersect (card u8, pin u8, range), sleep u8,
// close; a program's pin (ops 10-13): open (card u8, pin u8, cut u8, format), state (verb u8,
// state u8), stream (read u8, headers u8, then per header size u8, extent u16, used u16, placement
// u8 and its bytes), close. A format: size u8 (+u8/u16), major, sub and specifier u8 each (+16 bytes when raw), then
// the wave format: tag u8 (+u16), channels u8 (+u16), rate u8 (+u32), bits u8 (+u16), block-align
// u8 (+u16), cbSize u8 (+u16), valid bits u16, channel mask u32, sub format u8 (+16 bytes).
// A range: size u8, the three heads, channels u8, bits u8 u8, rates u8 u8.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "fuzz_machine.h"
#include "ksmedia.h"
#include "pf/portcls_state.h"
#include "pf/relative_open.h"
#include "pf/wave_client.h"
#include "pf/wave_pin.h"
#include "user_buffers.h"
#include "winbase.h"

namespace {

using fuzz::ByteReader;
using fuzz::Placement;
using pf::portcls::WavePin;

constexpr unsigned kMaxSteps = 48;
constexpr unsigned kSlots = 4;
constexpr ULONG kMaxFormat = 2048;
constexpr DWORD kStreamMs = 30;  // virtual time a stream request may pend before it is cancelled

// KESTRUNE_FUZZ_TRACE=1: each step and its status on stderr, for reading a reproducer.
bool g_trace = false;

void Trace(uint8_t op, NTSTATUS status) {
    if (g_trace) std::fprintf(stderr, "slot %u op %u: 0x%08X\n", unsigned(op >> 4) % 4, unsigned((op & 0x0F) % 14), unsigned(status));
}

GUID Pick(ByteReader& in, std::initializer_list<GUID> known) {
    const uint8_t pick = in.U8();
    if (pick < 240) return known.begin()[pick % known.size()];
    GUID raw;
    in.Bytes(&raw, sizeof raw);
    return raw;
}

GUID Major(ByteReader& in) { return Pick(in, {KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_TYPE_WILDCARD}); }
GUID Sub(ByteReader& in) {
    return Pick(in, {KSDATAFORMAT_SUBTYPE_PCM, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF,
                     KSDATAFORMAT_SUBTYPE_WAVEFORMATEX, KSDATAFORMAT_SUBTYPE_WILDCARD, KSDATAFORMAT_SUBTYPE_ANALOG});
}
GUID Specifier(ByteReader& in) {
    return Pick(in, {KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX,
                     KSDATAFORMAT_SPECIFIER_DSOUND, KSDATAFORMAT_SPECIFIER_NONE, KSDATAFORMAT_SPECIFIER_WILDCARD});
}

template <typename T, size_t N>
T FromTable(ByteReader& in, const T (&table)[N], T (ByteReader::*raw)()) {
    const uint8_t pick = in.U8();
    return pick < 240 ? table[pick % N] : (in.*raw)();
}

// The wave format record (18 bytes, and the extensible part when the tag asks for it).
WAVEFORMATEXTENSIBLE Wave(ByteReader& in) {
    static const uint16_t kTags[] = {WAVE_FORMAT_PCM, WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_IEEE_FLOAT,
                                     WAVE_FORMAT_DOLBY_AC3_SPDIF, 0};
    static const uint16_t kChannels[] = {2, 1, 2, 6, 8, 4, 0, 3, 10, 7};
    static const uint32_t kRates[] = {48000, 44100, 96000, 192000, 32000, 88200, 176400, 22050, 8000, 0, 1, 400000};
    static const uint16_t kBits[] = {16, 24, 32, 8, 20, 0, 12, 64};
    WAVEFORMATEXTENSIBLE w{};
    w.Format.wFormatTag = FromTable(in, kTags, &ByteReader::U16);
    w.Format.nChannels = FromTable(in, kChannels, &ByteReader::U16);
    w.Format.nSamplesPerSec = FromTable(in, kRates, &ByteReader::U32);
    w.Format.wBitsPerSample = FromTable(in, kBits, &ByteReader::U16);
    const uint8_t alignPick = in.U8();
    const ULONG align = ULONG(w.Format.nChannels) * w.Format.wBitsPerSample / 8;
    w.Format.nBlockAlign = alignPick < 224 ? USHORT(align) : alignPick < 240 ? USHORT(align + alignPick % 5) : in.U16();
    w.Format.nAvgBytesPerSec = w.Format.nBlockAlign * w.Format.nSamplesPerSec;
    const uint8_t cbPick = in.U8();
    w.Format.cbSize = cbPick < 128 ? (w.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? 22 : 0)
                      : cbPick < 240 ? USHORT(cbPick % 32) : in.U16();
    w.Samples.wValidBitsPerSample = in.U16();
    if (w.Samples.wValidBitsPerSample < 0xF000) w.Samples.wValidBitsPerSample = w.Format.wBitsPerSample;
    w.dwChannelMask = in.U32();
    w.SubFormat = Sub(in);
    return w;
}

// A data format in a buffer of exactly its declared size (at least its size word).
std::vector<UCHAR> Format(ByteReader& in) {
    const uint8_t sizePick = in.U8();
    ULONG size = sizePick < 128   ? 82
                 : sizePick < 192 ? 104
                 : sizePick < 240 ? 64 + in.U8() % 48
                                  : in.U16() % kMaxFormat;
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE f{};
    f.DataFormat.FormatSize = size;
    f.DataFormat.MajorFormat = Major(in);
    f.DataFormat.SubFormat = Sub(in);
    f.DataFormat.Specifier = Specifier(in);
    f.WaveFormatExt = Wave(in);
    f.DataFormat.SampleSize = f.WaveFormatExt.Format.nBlockAlign;
    std::vector<UCHAR> bytes(size < sizeof(ULONG) ? sizeof(ULONG) : size, 0);
    std::memcpy(bytes.data(), &f, std::min<size_t>(bytes.size(), sizeof f));
    return bytes;
}

std::vector<UCHAR> Range(ByteReader& in) {
    const uint8_t sizePick = in.U8();
    const ULONG size = sizePick < 192 ? sizeof(KSDATARANGE_AUDIO) : sizePick < 224 ? sizeof(KSDATARANGE) : 64 + sizePick % 24;
    KSDATARANGE_AUDIO r{};
    r.DataRange.FormatSize = size;
    r.DataRange.MajorFormat = Major(in);
    r.DataRange.SubFormat = Sub(in);
    r.DataRange.Specifier = Specifier(in);
    r.MaximumChannels = in.U8() % 12;
    r.MinimumBitsPerSample = in.U8() % 40;
    r.MaximumBitsPerSample = in.U8() % 40;
    static const ULONG kRates[] = {0, 8000, 44100, 48000, 96000, 192000, 200000, 0xFFFFFFFF};
    r.MinimumSampleFrequency = kRates[in.U8() % 8];
    r.MaximumSampleFrequency = kRates[in.U8() % 8];
    std::vector<UCHAR> bytes(size);
    std::memcpy(bytes.data(), &r, std::min<size_t>(size, sizeof r));
    return bytes;
}

class Session {
public:
    Session() {
        for (unsigned c = 0; c < fuzz::kCards; ++c) ports_[c] = pf::portcls::ReferenceSubdevice(fuzz::AdapterDevice(c), u"Wave");
    }
    ~Session() {
        for (HANDLE& pin : userPins_) CloseUserPin(pin);
        for (HANDLE filter : filters_)
            if (filter) CloseHandle(filter);
        for (auto& pin : pins_) pin.reset();  // back to STOP; the streams close
        for (auto& client : clients_) client.Close();
        for (PUNKNOWN port : ports_)
            if (port) port->Release();
    }

    void Run(ByteReader& in) {
        for (unsigned i = 0; i < kMaxSteps && !in.Empty(); ++i) Step(in);
    }

private:
    void Step(ByteReader& in) {
        const uint8_t op = in.U8();
        std::unique_ptr<WavePin>& pin = pins_[(op >> 4) % kSlots];
        HANDLE& userPin = userPins_[(op >> 4) % kSlots];
        switch ((op & 0x0F) % 14) {
        case 0: {
            const unsigned card = in.U8() % fuzz::kCards;
            const uint8_t id = in.U8();
            auto format = Format(in);
            pin.reset();
            Trace(op, pf::portcls::OpenWavePin(ports_[card], id < 240 ? id % 5 : 0xFFFFFF00u | id,
                                               reinterpret_cast<PKSDATAFORMAT>(format.data()), &pin));
            break;
        }
        case 1: {
            const unsigned card = in.U8() % fuzz::kCards;
            const bool capture = in.U8() & 1;
            const WAVEFORMATEXTENSIBLE wave = Wave(in);
            // The record as a client passes it: 18 bytes and the cbSize bytes that follow.
            std::vector<UCHAR> bytes(sizeof(WAVEFORMATEX) + std::min<ULONG>(wave.Format.cbSize, 256), 0);
            std::memcpy(bytes.data(), &wave, std::min(bytes.size(), sizeof wave));
            if (!clients_[card].IsOpen()) clients_[card].Open(fuzz::AdapterDevice(card));
            pin.reset();
            Trace(op, clients_[card].CreatePin(capture, reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), &pin));
            break;
        }
        case 2: {
            const KSSTATE state = KSSTATE(in.U8() % 4);
            if (pin) Trace(op, pin->SetState(state));
            break;
        }
        case 3: {
            std::vector<UCHAR> data(in.U16() % 8192);
            for (size_t i = 0; i < data.size(); ++i) data[i] = UCHAR(i * 7);
            if (pin) pin->Write(data.data(), ULONG(data.size()));
            break;
        }
        case 4: {
            std::vector<UCHAR> data(in.U16() % 8192);
            if (pin) pin->Read(data.data(), ULONG(data.size()));
            break;
        }
        case 5: {
            auto format = Format(in);
            if (pin) Trace(op, pin->SetFormat(reinterpret_cast<PKSDATAFORMAT>(format.data())));
            break;
        }
        case 6:
            if (pin) {
                ULONG offset = 0;
                pin->Position(&offset);
                (void)pin->Pending();
                (void)pin->BytesCopied();
            }
            break;
        case 7: {
            const unsigned card = in.U8() % fuzz::kCards;
            const uint8_t id = in.U8();
            auto range = Range(in);
            std::vector<UCHAR> result;
            Trace(op, pf::portcls::IntersectWavePin(ports_[card], id < 240 ? id % 5 : 0xFFFFFF00u | id,
                                                    reinterpret_cast<PKSDATARANGE>(range.data()), &result));
            break;
        }
        case 8:
            Sleep(in.U8() % 40);
            break;
        case 9:
            pin.reset();
            break;
        case 10:
            OpenUserPin(in, userPin, op);
            break;
        case 11:
            UserState(in, userPin, op);
            break;
        case 12:
            UserStream(in, userPin, op);
            break;
        default:
            CloseUserPin(userPin);
            break;
        }
    }

    HANDLE Filter(unsigned card) {
        if (!filters_[card]) {
            filters_[card] = CreateFileW(fuzz::WaveFilterPath(card).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (filters_[card] == INVALID_HANDLE_VALUE) {
                std::fprintf(stderr, "wave filter of card %u does not open: %u\n", card, unsigned(GetLastError()));
                std::abort();
            }
        }
        return filters_[card];
    }

    // KsCreatePin's request with any connection and format, its name sometimes cut short of the
    // format it declares.
    void OpenUserPin(ByteReader& in, HANDLE& userPin, uint8_t op) {
        const unsigned card = in.U8() % fuzz::kCards;
        const uint8_t id = in.U8(), cut = in.U8();
        auto format = Format(in);
        KSPIN_CONNECT connect{};
        connect.Interface.Set = KSINTERFACESETID_Standard;
        connect.Medium.Set = KSMEDIUMSETID_Standard;
        connect.PinId = id < 240 ? id % 5 : 0xFFFFFF00u | id;
        connect.Priority.PriorityClass = KSPRIORITY_NORMAL;
        std::vector<UCHAR> request(sizeof connect + format.size());
        std::memcpy(request.data(), &connect, sizeof connect);
        std::memcpy(request.data() + sizeof connect, format.data(), format.size());
        if (cut >= 224) request.resize(request.size() > cut % 32u ? request.size() - cut % 32u : 0);
        std::u16string name = std::u16string(KSSTRING_Pin) + u"\\";
        const size_t at = name.size();
        name.resize(at + (request.size() + 1) / sizeof(WCHAR), u'\0');
        std::memcpy(name.data() + at, request.data(), request.size());
        CloseUserPin(userPin);
        userPin = pf::CreateFileRelative(Filter(card), name, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
        Trace(op, userPin == INVALID_HANDLE_VALUE ? NTSTATUS(GetLastError()) : STATUS_SUCCESS);
        if (userPin == INVALID_HANDLE_VALUE) userPin = nullptr;
    }

    // Sends a request on a program's pin and sees it finish: waited for a while, then cancelled.
    void Finish(HANDLE pin, BOOL issued, OVERLAPPED* overlapped) {
        if (!issued && GetLastError() != ERROR_IO_PENDING) return;
        if (WaitForSingleObject(overlapped->hEvent, kStreamMs) != WAIT_OBJECT_0) CancelIo(pin);
        DWORD bytes = 0;
        GetOverlappedResult(pin, overlapped, &bytes, TRUE);
    }

    void UserState(ByteReader& in, HANDLE pin, uint8_t op) {
        static const ULONG kVerbs[] = {KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_BASICSUPPORT, 0};
        const ULONG verb = kVerbs[in.U8() % 4];
        const ULONG state = in.U8() % 5;
        if (!pin) return;
        auto* property = static_cast<KSPROPERTY*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(KSPROPERTY) + 4));
        property->Set = KSPROPSETID_Connection;
        property->Id = KSPROPERTY_CONNECTION_STATE;
        property->Flags = verb;
        auto* value = reinterpret_cast<ULONG*>(property + 1);
        *value = state;
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD bytes = 0;
        const BOOL issued =
            DeviceIoControl(pin, IOCTL_KS_PROPERTY, property, sizeof(KSPROPERTY), value, 4, &bytes, &overlapped);
        Finish(pin, issued, &overlapped);
        Trace(op, NTSTATUS(overlapped.Internal));
        CloseHandle(overlapped.hEvent);
        HeapFree(GetProcessHeap(), 0, property);
    }

    // One stream request with up to three headers of any size, extents and data placement.
    void UserStream(ByteReader& in, HANDLE pin, uint8_t op) {
        const bool read = in.U8() & 1;
        const unsigned count = 1 + in.U8() % 3;
        static const ULONG kSizes[] = {sizeof(KSSTREAM_HEADER), sizeof(KSSTREAM_HEADER), sizeof(KSSTREAM_HEADER) + 8,
                                       0, 40, 64};
        const ULONG size = kSizes[in.U8() % 6];
        const ULONG stride = size >= sizeof(KSSTREAM_HEADER) ? size : sizeof(KSSTREAM_HEADER);
        PUCHAR headers = buffers_.Block(stride * count, in);
        for (unsigned h = 0; h < count; ++h) {
            KSSTREAM_HEADER header{};
            header.Size = size;
            header.FrameExtent = in.U16() % 8192;
            header.DataUsed = in.U16() % 8192;
            const auto where = Placement(in.U8() % uint8_t(Placement::Count));
            header.Data = buffers_.Place(where, read ? header.FrameExtent : header.DataUsed, in);
            std::memcpy(headers + h * stride, &header, sizeof header);
        }
        if (!pin) return;
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD bytes = 0;
        const BOOL issued = DeviceIoControl(pin, read ? IOCTL_KS_READ_STREAM : IOCTL_KS_WRITE_STREAM, nullptr, 0, headers,
                                            stride * count, &bytes, &overlapped);
        Finish(pin, issued, &overlapped);
        Trace(op, NTSTATUS(overlapped.Internal));
        CloseHandle(overlapped.hEvent);
    }

    static void CloseUserPin(HANDLE& pin) {
        if (pin) CloseHandle(pin);
        pin = nullptr;
    }

    PUNKNOWN ports_[fuzz::kCards] = {};
    pf::portcls::WaveClient clients_[fuzz::kCards];
    std::unique_ptr<WavePin> pins_[kSlots];
    HANDLE filters_[fuzz::kCards] = {};
    HANDLE userPins_[kSlots] = {};
    fuzz::UserBuffers buffers_;  // outlives every stream request
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_trace = fuzz::EnvFlag("KESTRUNE_FUZZ_TRACE");
    fuzz::StartMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    Session session;
    session.Run(in);
    return 0;
}
