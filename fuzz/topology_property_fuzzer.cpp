// Fuzzes kernel-streaming property requests on the cards' topology filters, as any program may
// send them (IOCTL_KS_PROPERTY is neither-buffered: both pointers reach the port untouched). Each
// input is a program of requests, each with any set (mostly the ones the filter answers), id,
// verb, node, channel and instance bytes, any property and value lengths, and pointers into,
// across and outside the user ranges.
//
// One request: card u8, set u8 (+16 bytes when raw), id u8 (+u32 when raw), verb u8 (+u32 when
// raw), node u8, channel u8, property length u8, value length u16, the two placements u8 u8, then
// the bytes the buffers are filled from.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byte_reader.h"
#include "fuzz_machine.h"
#include "ks.h"
#include "ksmedia.h"
#include "user_buffers.h"
#include "winbase.h"

namespace {

using fuzz::ByteReader;
using fuzz::Placement;
using fuzz::UserBuffers;

constexpr unsigned kMaxRequests = 32;
constexpr ULONG kMaxBuffer = 1 << 16;

HANDLE g_filters[fuzz::kCards];

// KESTRUNE_FUZZ_HUGE_LENGTHS=1: lengths near 4 GB, which the port allocates from pool before it
// probes the buffers (fuzz/crashes/README.md); off, the huge lengths stay near 1 MB.
bool g_hugeLengths = false;
ULONG HugeLength() { return g_hugeLengths ? 0xFFFFFFFFu : 0x100000u; }

GUID Set(ByteReader& in) {
    static const GUID kSets[] = {KSPROPSETID_Audio, KSPROPSETID_Pin, KSPROPSETID_Topology, KSPROPSETID_General,
                                 KSPROPSETID_Connection, KSNODETYPE_VOLUME};
    constexpr unsigned n = sizeof kSets / sizeof kSets[0];
    const uint8_t pick = in.U8();
    if (pick < 224) return kSets[pick % n];
    GUID set;
    in.Bytes(&set, sizeof set);
    if (pick & 1) {
        // A known set with one byte changed.
        GUID known = kSets[pick % n];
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
    if ((pick & 0x38) == 0x38) verb |= kVerbs[(pick >> 6) % 3];  // two verbs at once
    return verb;
}

ULONG ValueLength(ByteReader& in) {
    const uint16_t raw = in.U16();
    static const ULONG kUsual[] = {0, 1, 2, 3, 4, 5, 8, 12, 16, 20, 24, 28, 32, 40, 64};
    if (raw < 0xC000) return kUsual[raw % (sizeof kUsual / sizeof kUsual[0])];
    if (raw >= 0xFF00) return HugeLength() - (raw & 0xFF);  // far more than any buffer holds
    return raw & 0x3FFF;
}

void Request(ByteReader& in, UserBuffers& buffers) {
    const HANDLE filter = g_filters[in.U8() % fuzz::kCards];

    // The property: KSPROPERTY, then node (or pin) and channel, then instance bytes.
    UCHAR property[24 + 64] = {};
    const GUID set = Set(in);
    const uint8_t idPick = in.U8();
    const ULONG id = idPick < 240 ? idPick % 48 : in.U32();
    const ULONG verb = Verb(in);
    const uint8_t node = in.U8(), channel = in.U8();
    std::memcpy(property, &set, sizeof set);
    std::memcpy(property + 16, &id, sizeof id);
    std::memcpy(property + 20, &verb, sizeof verb);
    const ULONG nodeId = node < 224 ? node % 40 : 0xFFFFFFF0u | node;
    const LONG channelNumber = channel < 240 ? LONG(channel % 10) - 1 : LONG(0x80000000u | channel);
    std::memcpy(property + 24, &nodeId, sizeof nodeId);
    std::memcpy(property + 32, &channelNumber, sizeof channelNumber);
    const uint8_t lengthPick = in.U8();
    static const ULONG kUsualProperty[] = {24, 32, 40, 0, 8, 23, 31, 39, 48};
    const ULONG propertyLength = lengthPick < 192   ? kUsualProperty[lengthPick % 9]
                                 : lengthPick < 252 ? lengthPick % sizeof property
                                                    : HugeLength() - (lengthPick & 3);
    in.Bytes(property + 40, sizeof property - 40);
    const ULONG valueLength = ValueLength(in);

    const uint8_t placeProperty = in.U8(), placeValue = in.U8();
    // Mostly well-placed buffers, so that the requests reach the handlers.
    auto where = [](uint8_t pick) {
        return pick < 160 ? Placement::Inside : Placement(pick % uint8_t(Placement::Count));
    };
    // Buffers for the huge lengths hold what a program could allocate; the rest lies outside.
    auto reach = [](ULONG length) { return length < kMaxBuffer ? length : kMaxBuffer; };
    PVOID propertyBuffer = buffers.Place(where(placeProperty), reach(propertyLength), in);
    if (where(placeProperty) == Placement::Inside && propertyBuffer)
        std::memcpy(propertyBuffer, property, propertyLength < sizeof property ? propertyLength : sizeof property);
    PVOID valueBuffer = buffers.Place(where(placeValue), reach(valueLength), in);

    DWORD bytes = 0;
    DeviceIoControl(filter, IOCTL_KS_PROPERTY, propertyBuffer, propertyLength, valueBuffer, valueLength, &bytes,
                    nullptr);
}

// Runs before the machine stops (handlers run in reverse order), so that no handle outlives the driver.
void CloseFilters() {
    for (HANDLE& h : g_filters) {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* huge = std::getenv("KESTRUNE_FUZZ_HUGE_LENGTHS");
    g_hugeLengths = huge && *huge == '1';
    fuzz::StartMachine();
    for (unsigned slot = 0; slot < fuzz::kCards; ++slot) {
        g_filters[slot] = CreateFileW(fuzz::TopologyFilterPath(slot).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (g_filters[slot] == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "topology filter of card %u does not open: %u\n", slot, unsigned(GetLastError()));
            std::abort();
        }
    }
    std::atexit(CloseFilters);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    UserBuffers buffers;
    for (unsigned i = 0; i < kMaxRequests && !in.Empty(); ++i) Request(in, buffers);
    return 0;
}
