#include "user_buffers.h"

#include "winbase.h"

namespace fuzz {

namespace {

// Memory of the harness itself: the driver must never reach it through a user pointer.
alignas(16) UCHAR g_program[1 << 16];

// How far fill bytes from the input reach into a buffer; the rest is a pattern.
constexpr ULONG kMaxFill = 512;

void Fill(PUCHAR p, ULONG length, ByteReader& in) {
    const ULONG n = length < kMaxFill ? length : kMaxFill;
    in.Bytes(p, n);
    for (ULONG i = n; i < length; ++i) p[i] = UCHAR(0xA5 ^ i);
}

}  // namespace

UserBuffers::~UserBuffers() {
    for (PVOID p : heap_) HeapFree(GetProcessHeap(), 0, p);
    for (PVOID p : virtual_) VirtualFree(p, 0, MEM_RELEASE);
}

PUCHAR UserBuffers::Block(ULONG length, ByteReader& in) {
    auto* p = static_cast<PUCHAR>(HeapAlloc(GetProcessHeap(), 0, length ? length : 1));
    if (!p) return nullptr;
    heap_.push_back(p);
    Fill(p, length, in);
    return p;
}

PVOID UserBuffers::Place(Placement where, ULONG length, ByteReader& in) {
    switch (where) {
    case Placement::Inside: {
        // Sometimes at an odd offset inside a larger block.
        const ULONG slack = in.U8() % 8;
        PUCHAR p = Block(length + slack, in);
        return p ? p + slack : nullptr;
    }
    case Placement::Across: {
        const ULONG size = length > 1 ? 1 + in.U16() % (length - 1) : 1;
        PUCHAR p = Block(size, in);
        return p ? p + size / 2 : nullptr;
    }
    case Placement::PastEnd: {
        const ULONG size = 1 + in.U8();
        PUCHAR p = Block(size, in);
        return p ? p + size + in.U8() % 64 : nullptr;
    }
    case Placement::Null: return nullptr;
    case Placement::ReadOnly: {
        PVOID p = VirtualAlloc(nullptr, length ? length : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
        if (p) virtual_.push_back(p);
        return p;
    }
    case Placement::Freed: {
        PVOID p = HeapAlloc(GetProcessHeap(), 0, length ? length : 1);
        HeapFree(GetProcessHeap(), 0, p);
        return p;
    }
    case Placement::Program:
    default: {
        // Inside the harness's memory as far as it reaches, so that a copy the layer makes of the
        // program's own memory stays in it.
        const ULONG room = length < sizeof g_program ? ULONG(sizeof g_program) - length : 1;
        const ULONG offset = in.U16() % room;
        return g_program + offset;
    }
    }
}

}  // namespace fuzz
