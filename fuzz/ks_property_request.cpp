/*
 * Builds one IOCTL_KS_PROPERTY request from fuzzer bytes and sends it to one of the target
 * filters, and opens the card filters and pins that harnesses send to. SendPropertyRequest reads
 * its fields in a fixed order: filter, set, id, verb, node, channel, property length, instance
 * bytes, value length, then the two placements. It hands the lengths to the driver unchanged, but
 * caps the buffers it places. OpenCardFilters starts the machine before opening anything. Both
 * openers store handles in the caller's arrays and record those arrays through KeepOpened, so
 * CloseOpened can close them at exit.
 */
#include "ks_property_request.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_machine.h"
#include "ksuser.h"
#include "pf/wave_data_format.h"

#include "winbase.h"

namespace fuzz {

namespace {

// Caps the buffer that is placed for a length at 65536 bytes; the length sent to the driver is not
// capped.
constexpr ULONG kMaxBuffer = 1 << 16;

// Every filter and pin handle the harness opened; exit handlers run in reverse order of
// registration, so these close before the machine stops and no handle outlives the driver.
HANDLE* g_opened[4] = {};
unsigned g_openedCount = 0;

void CloseOpened() {
    // Walks the recorded sets newest first and each set's kCards slots, skipping null and
    // INVALID_HANDLE_VALUE; zeroing each slot means a second run closes nothing.
    for (unsigned set = g_openedCount; set-- > 0;) {
        for (unsigned slot = 0; slot < kCards; ++slot) {
            HANDLE& h = g_opened[set][slot];
            if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
            h = nullptr;
        }
    }
    g_openedCount = 0;
}

void KeepOpened(HANDLE* handles) {
    if (g_openedCount == 0) std::atexit(CloseOpened);
    // Records at most four sets; later sets are not kept here.
    if (g_openedCount < 4) g_opened[g_openedCount++] = handles;
}

// The huge base is 0xFFFFFFFF or 0x100000; callers subtract a few bytes from it.
ULONG HugeLength(const PropertyTargets& t) { return t.hugeLengths ? 0xFFFFFFFFu : 0x100000u; }

GUID Set(const PropertyTargets& t, ByteReader& in) {
    const uint8_t pick = in.U8();
    // Sixteen raw bytes are read for every pick of 224 or more. An even pick returns them as is.
    // An odd pick flips one byte of a known set, and the mask is ORed with 1 so that byte always
    // changes.
    if (pick < 224) return t.sets[pick % t.setCount];
    GUID set;
    in.Bytes(&set, sizeof set);
    if (pick & 1) {
        // A known set with one byte changed.
        GUID known = t.sets[pick % t.setCount];
        reinterpret_cast<uint8_t*>(&known)[set.Data4[0] % sizeof known] ^= uint8_t(set.Data4[1] | 1);
        return known;
    }
    return set;
}

ULONG Verb(ByteReader& in) {
    static const ULONG kVerbs[] = {KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_BASICSUPPORT};
    const uint8_t pick = in.U8();
    if (pick >= 240) return in.U32();
    ULONG verb = kVerbs[pick % 3];
    if (pick & 4) verb |= KSPROPERTY_TYPE_TOPOLOGY;
    // Pick 120 gives GET (120 % 3 is 0) and no TOPOLOGY (bit 2 clear). Bits 3-5 are all set, so
    // 120 >> 6 = 1 adds SET, giving GET|SET.
    if ((pick & 0x38) == 0x38) verb |= kVerbs[(pick >> 6) % 3];  // two verbs at once
    return verb;
}

ULONG ValueLength(const PropertyTargets& t, ByteReader& in) {
    const uint16_t raw = in.U16();
    static const ULONG kUsual[] = {0, 1, 2, 3, 4, 5, 8, 12, 16, 20, 24, 28, 32, 40, 64};
    // Below 0xC000 one of the 15 usual lengths is taken. At 0xFF00 and above it is huge minus the
    // low byte, for example 0xFF05 gives 0x100000 - 5. Otherwise it is the low 14 bits.
    if (raw < 0xC000) return kUsual[raw % (sizeof kUsual / sizeof kUsual[0])];
    if (raw >= 0xFF00) return HugeLength(t) - (raw & 0xFF);  // far more than any buffer holds
    return raw & 0x3FFF;
}

}  // namespace

void SendPropertyRequest(const PropertyTargets& t, ByteReader& in, UserBuffers& buffers) {
    const HANDLE filter = t.filters[in.U8() % t.filterCount];

    // The property: KSPROPERTY, then node (or pin) and channel, then instance bytes.
    UCHAR property[24 + 64] = {};
    const GUID set = Set(t, in);
    const uint8_t idPick = in.U8();
    const ULONG id = idPick < 240 ? idPick % 48 : in.U32();
    const ULONG verb = Verb(in);
    const uint8_t node = in.U8(), channel = in.U8();
    // Layout: set at 0, id at 16 and flags at 20 form the 24-byte KSPROPERTY. Node is at 24 and
    // channel at 32, with bytes 28-31 left zero.
    std::memcpy(property, &set, sizeof set);
    std::memcpy(property + 16, &id, sizeof id);
    std::memcpy(property + 20, &verb, sizeof verb);
    // Node 0xE5 gives 0xFFFFFFF5.
    const ULONG nodeId = node < 224 ? node % t.nodeCount : 0xFFFFFFF0u | node;
    // Below 240 this yields -1 through 8; otherwise the sign bit is set.
    const LONG channelNumber = channel < 240 ? LONG(channel % 10) - 1 : LONG(0x80000000u | channel);
    std::memcpy(property + 24, &nodeId, sizeof nodeId);
    std::memcpy(property + 32, &channelNumber, sizeof channelNumber);
    const uint8_t lengthPick = in.U8();
    static const ULONG kUsualProperty[] = {24, 32, 40, 0, 8, 23, 31, 39, 48};
    // The table includes lengths one byte short of 24, 32 and 40. Picks 192-251 give 0-87, and
    // 252-255 give huge minus 0-3.
    const ULONG propertyLength = lengthPick < 192   ? kUsualProperty[lengthPick % 9]
                                 : lengthPick < 252 ? lengthPick % sizeof property
                                                    : HugeLength(t) - (lengthPick & 3);
    in.Bytes(property + 40, sizeof property - 40);
    const ULONG valueLength = ValueLength(t, in);

    const uint8_t placeProperty = in.U8(), placeValue = in.U8();
    // Mostly well-placed buffers, so that the requests reach the handlers.
    auto where = [](uint8_t pick) {
        // Picks below 160 are Inside; the rest spread by modulo over every placement, Inside
        // included.
        return pick < 160 ? Placement::Inside : Placement(pick % uint8_t(Placement::Count));
    };
    // Buffers for the huge lengths hold what a program could allocate; the rest lies outside.
    auto reach = [](ULONG length) { return length < kMaxBuffer ? length : kMaxBuffer; };
    PVOID propertyBuffer = buffers.Place(where(placeProperty), reach(propertyLength), in);
    if (where(placeProperty) == Placement::Inside && propertyBuffer)
        std::memcpy(propertyBuffer, property, propertyLength < sizeof property ? propertyLength : sizeof property);
    PVOID valueBuffer = buffers.Place(where(placeValue), reach(valueLength), in);

    // Pin handles are overlapped: the request is waited for (a synchronous filter handle answers
    // at once).
    DWORD bytes = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!DeviceIoControl(filter, IOCTL_KS_PROPERTY, propertyBuffer, propertyLength, valueBuffer, valueLength, &bytes,
                         &overlapped) &&
        GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(filter, &overlapped, &bytes, TRUE);
    CloseHandle(overlapped.hEvent);
}

}  // namespace fuzz

namespace fuzz {

void OpenCardFilters(const std::u16string& (*path)(unsigned), HANDLE* filters) {
    StartMachine();
    for (unsigned slot = 0; slot < kCards; ++slot) {
        filters[slot] = CreateFileW(path(slot).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (filters[slot] == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "filter of card %u does not open: %u\n", slot, unsigned(GetLastError()));
            std::abort();
        }
    }
    KeepOpened(filters);
}

void CreateCardPins(const HANDLE* filters, ULONG pinId, HANDLE* pins) {
    struct ConnectBlock {
        KSPIN_CONNECT connect;
        KSDATAFORMAT_WAVEFORMATEXTENSIBLE format;
    };
    // 16-bit stereo PCM at 48000 Hz: block align 2 * 16 / 8 = 4, so 192000 bytes per second.
    const WAVEFORMATEX wave{WAVE_FORMAT_PCM, 2, 48000, 4 * 48000, 4, 16, 0};
    for (unsigned slot = 0; slot < kCards; ++slot) {
        auto* block = static_cast<ConnectBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ConnectBlock)));
        block->connect.Interface.Set = KSINTERFACESETID_Standard;
        block->connect.Medium.Set = KSMEDIUMSETID_Standard;
        block->connect.PinId = pinId;
        block->connect.Priority.PriorityClass = KSPRIORITY_NORMAL;
        block->format = pf::WaveDataFormat(wave);
        const DWORD error = KsCreatePin(filters[slot], &block->connect, GENERIC_READ | GENERIC_WRITE, &pins[slot]);
        // The block is freed right after KsCreatePin, before its result is checked.
        HeapFree(GetProcessHeap(), 0, block);
        if (error != ERROR_SUCCESS) {
            std::fprintf(stderr, "pin %u of card %u is not created: %u\n", unsigned(pinId), slot, unsigned(error));
            std::abort();
        }
    }
    KeepOpened(pins);
}

}  // namespace fuzz
