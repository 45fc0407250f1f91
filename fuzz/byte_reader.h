// Reads a fuzzer input front to back; past its end every read gives zeros, so any input is a
// complete program of requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() { return uint16_t(U8() | (U8() << 8)); }
    uint32_t U32() { return uint32_t(U16()) | (uint32_t(U16()) << 16); }
    // Copies up to `n` bytes into `out`, zero-filling what the input lacks.
    void Bytes(void* out, size_t n) {
        const size_t have = pos_ < size_ ? (size_ - pos_ < n ? size_ - pos_ : n) : 0;
        if (have) std::memcpy(out, data_ + pos_, have);
        if (n > have) std::memset(static_cast<uint8_t*>(out) + have, 0, n - have);
        pos_ += have;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace fuzz
