// Fuzzes the control device "\\.\QVK7Cntrl" as any local program may reach it: each input is a
// program of requests over up to two synchronous and two overlapped handles, with any request
// code (mostly the driver's own and their neighbours), any lengths and bytes, and for the
// neither-buffered sample exchange, pointers into, across and outside the user ranges. At the end
// of an input the held requests are cancelled and every handle is closed, so each input starts
// from closed handles on a machine that keeps its card state.
//
// One request: flags u8, code u8 (+u32 when raw), input length u16, output length u16, then the
// bytes the buffers are filled from. Flags: bits 0-1 the handle (0-1 synchronous, 2-3 overlapped;
// odd ones with read access only), bits 2-4 the placement of the pointers, bit 5
// input and output share one buffer, bit 6 a short sleep afterwards, bit 7 a control step
// instead of a request.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "fuzz_machine.h"
#include "ice_api.h"
#include "user_buffers.h"
#include "winbase.h"

namespace {

using fuzz::ByteReader;
using fuzz::Placement;
using fuzz::UserBuffers;

constexpr unsigned kHandles = 4;
constexpr unsigned kMaxRequests = 64;
constexpr DWORD kSettleMs = 10000;  // virtual time a cancelled request gets to complete

// KESTRUNE_FUZZ_TRACE=1: each request and its result on stderr, for reading a reproducer.
bool g_trace = false;

void Trace(unsigned h, ULONG code, ULONG inLength, ULONG outLength, const void* input, BOOL ok, DWORD bytes) {
    if (!g_trace) return;
    std::fprintf(stderr, "handle %u code 0x%08X in %u out %u input %p: %s %u bytes\n", h, unsigned(code),
                 unsigned(inLength), unsigned(outLength), input, ok ? "ok" : "error", unsigned(ok ? bytes : GetLastError()));
}

bool Overlapped(unsigned h) { return h >= 2; }

struct Pending {
    HANDLE file;
    std::unique_ptr<OVERLAPPED> overlapped;
};

class Session {
public:
    ~Session() { Finish(); }

    void Run(ByteReader& in) {
        for (unsigned i = 0; i < kMaxRequests && !in.Empty(); ++i) {
            const uint8_t flags = in.U8();
            if (flags & 0x80) Step(flags, in);
            else Request(flags, in);
            if (flags & 0x40) Sleep(in.U8() % 20);
        }
    }

private:
    // Handles 0 and 2 have read and write access, 1 and 3 read access only (the request codes'
    // access bits are checked against it). Null when the device refuses the handle.
    HANDLE Handle(unsigned h) {
        if (!handles_[h]) {
            const DWORD access = h & 1 ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
            HANDLE file = CreateFileA(ICEAPI_USER_NAME, access, 0, nullptr, OPEN_EXISTING,
                                      Overlapped(h) ? FILE_FLAG_OVERLAPPED : 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                if (h & 1) return nullptr;
                std::fprintf(stderr, "control device does not open: %u\n", unsigned(GetLastError()));
                std::abort();
            }
            handles_[h] = file;
        }
        return handles_[h];
    }

    static ULONG Code(ByteReader& in) {
        const uint8_t pick = in.U8();
        constexpr unsigned n = sizeof kIceApiCodes / sizeof kIceApiCodes[0];
        if (pick < 192) return kIceApiCodes[pick % n];
        const ULONG base = kIceApiCodes[in.U8() % n];
        switch (pick % 8) {
        case 0: return base + (1 << 2);                 // next function
        case 1: return base - (1 << 2);                 // previous function
        case 2: return base ^ 3;                        // other transfer types
        case 3: return base ^ (pick & 1 ? 1 : 2);
        case 4: return base ^ (3 << 14);                // other access bits
        case 5: return (base & 0xFFFF) | (ULONG(in.U16()) << 16);  // another device type
        default: return in.U32();
        }
    }

    static ULONG Length(ByteReader& in) {
        const uint16_t raw = in.U16();
        // Mostly around the record sizes; sometimes large, for the sample block.
        switch (raw >> 14) {
        case 0: return raw % 160;
        case 1: return sizeof(ICEAPI_REQUEST) + int(raw % 9) - 4;
        default: return raw & 0x7FFF;
        }
    }

    // Bits 2-4 of a buffered request's flags: 0 well placed, else a placement the I/O manager's
    // probe judges (or the program's own memory).
    static Placement BufferedPlacement(uint8_t flags) {
        static const Placement kJudged[] = {Placement::Inside, Placement::Across, Placement::Null, Placement::ReadOnly,
                                            Placement::Program, Placement::Across, Placement::Null, Placement::ReadOnly};
        return kJudged[(flags >> 2) & 7];
    }

    void Request(uint8_t flags, ByteReader& in) {
        unsigned h = flags & 3;
        const ULONG code = Code(in);
        const ULONG inLength = Length(in), outLength = Length(in);
        // The two held waits would block a synchronous handle for good: they go overlapped.
        if (!Overlapped(h) && (code == ICEAPI_WAITREMOTECMD || code == ICEAPI_ASIO_WAITBUFFERSWITCH)) h += 2;

        PVOID input = nullptr, output = nullptr;
        if ((code & 3) == 3) {
            const auto where = Placement(((flags >> 2) & 7) % uint8_t(Placement::Count));
            // The sample exchange declares 16 bytes a frame but reaches the whole block of 160.
            const ULONG reach = code == ICEAPI_ASIO_EXCHANGEBUFFERS ? 10 * inLength : inLength;
            input = buffers_.Place(where, reach, in);
            output = (flags & 0x20) ? input : buffers_.Place(Placement(in.U8() % uint8_t(Placement::Count)), outLength, in);
        } else if (const auto where = BufferedPlacement(flags); where != Placement::Inside && !(flags & 0x20)) {
            // The I/O manager probes a buffered request's buffers: one that its length overruns,
            // a null one and a read-only output fail with ERROR_NOACCESS before any copy. (Buffers
            // that start outside every user range are the program's own memory to the layer, which
            // copies them as given: a freed block or one past a block's end would be the
            // harness's own fault, so they are not sent.)
            input = inLength ? buffers_.Place(where, inLength, in) : nullptr;
            output = outLength ? buffers_.Place(where, outLength, in) : nullptr;
        } else {
            // Otherwise the blocks hold the declared lengths.
            const ULONG inBlock = (flags & 0x20) && outLength > inLength ? outLength : inLength;
            input = inLength || (flags & 0x20) ? buffers_.Block(inBlock, in) : nullptr;
            output = (flags & 0x20) ? input : outLength ? buffers_.Block(outLength, in) : nullptr;
            // An empty output with a pointer once tripped the I/O manager's copy-back (the seed
            // control_device-empty-output-copy); it is sent like any other.
        }

        DWORD bytes = 0;
        if (!Handle(h)) return;
        if (!Overlapped(h)) {
            const BOOL ok = DeviceIoControl(Handle(h), code, input, inLength, output, outLength, &bytes, nullptr);
            Trace(h, code, inLength, outLength, input, ok, bytes);
            return;
        }
        Pending p{Handle(h), std::make_unique<OVERLAPPED>()};
        p.overlapped->hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const BOOL ok = DeviceIoControl(p.file, code, input, inLength, output, outLength, &bytes, p.overlapped.get());
        Trace(h, code, inLength, outLength, input, ok, bytes);
        if (!ok && GetLastError() == ERROR_IO_PENDING) pending_.push_back(std::move(p));
        else CloseHandle(p.overlapped->hEvent);
    }

    // Steps between requests: cancel, poll, or close a handle while requests are held.
    void Step(uint8_t flags, ByteReader& in) {
        const unsigned h = flags & 3;
        switch ((flags >> 2) & 3) {
        case 0:
            if (handles_[h]) CancelIo(handles_[h]);
            break;
        case 1:
            for (Pending& p : pending_) {
                DWORD bytes = 0;
                if (p.file == handles_[h]) GetOverlappedResult(p.file, p.overlapped.get(), &bytes, FALSE);
            }
            break;
        case 2:
            Close(h);
            break;
        default:
            Sleep(in.U16() % 200);
            break;
        }
    }

    // Closing a handle ends its held requests (the driver's cleanup): each must complete.
    void Close(unsigned h) {
        if (!handles_[h]) return;
        HANDLE file = handles_[h];
        if (Overlapped(h)) CancelIo(file);
        CloseHandle(file);
        handles_[h] = nullptr;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->file != file) {
                ++it;
                continue;
            }
            if (WaitForSingleObject(it->overlapped->hEvent, kSettleMs) != WAIT_OBJECT_0) {
                std::fprintf(stderr, "a held request outlived its handle\n");
                std::abort();
            }
            CloseHandle(it->overlapped->hEvent);
            it = pending_.erase(it);
        }
    }

    void Finish() {
        for (unsigned h = 0; h < kHandles; ++h) Close(h);
        if (!pending_.empty()) {
            std::fprintf(stderr, "a request is pending on no handle\n");
            std::abort();
        }
    }

    HANDLE handles_[kHandles] = {};
    std::vector<Pending> pending_;
    UserBuffers buffers_;  // outlives every request: completions write back into it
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
