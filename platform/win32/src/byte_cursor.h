// A bounded reader over resource data: every read checks the bytes that remain, and after the first
// read that does not fit the cursor stays failed (reads give zero), so a parser checks once at
// the end. Offsets are relative to the data's start, where the formats' alignments count from.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "ntdef.h"

namespace pf {

class ByteCursor {
public:
    ByteCursor(const void* data, std::size_t size) : base_(static_cast<const BYTE*>(data)), size_(size) {}

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    std::size_t Offset() const { return pos_; }
    std::size_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
    const BYTE* Here() const { return base_ + pos_; }

    template <typename T>
    T Read() {
        T value{};
        if (!Fits(sizeof value)) return value;
        std::memcpy(&value, base_ + pos_, sizeof value);
        pos_ += sizeof value;
        return value;
    }
    WORD Word() { return Read<WORD>(); }
    DWORD Dword() { return Read<DWORD>(); }
    SHORT Short() { return Read<SHORT>(); }
    BYTE Byte() { return Read<BYTE>(); }

    void Skip(std::size_t bytes) {
        if (Fits(bytes)) pos_ += bytes;
    }
    // Moves to the next multiple of `alignment`; the end of the data counts as aligned.
    void Align(std::size_t alignment) {
        std::size_t aligned = (pos_ + alignment - 1) / alignment * alignment;
        pos_ = aligned < size_ ? aligned : size_;
    }
    // Zero-terminated UTF-16 text; the cursor fails when the data ends before the terminator.
    std::u16string Text() {
        std::u16string text;
        for (;;) {
            WCHAR c = WCHAR(Word());
            if (!ok_ || c == 0) return text;
            text += c;
        }
    }
    // Places the cursor at `offset` (failing past the end).
    void Seek(std::size_t offset) {
        if (offset > size_) ok_ = false;
        else pos_ = offset;
    }

private:
    bool Fits(std::size_t bytes) {
        if (ok_ && size_ - pos_ >= bytes) return true;
        ok_ = false;
        return false;
    }

    const BYTE* base_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace pf
