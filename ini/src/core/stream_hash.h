// A 64-bit hash of a stream of bytes that does not depend on how the stream
// is cut into calls: eight bytes at a time, the bytes of an unfinished word
// kept for the next call. It tells two reads of one file apart when the file
// changed in between; it is no defence against anyone choosing the bytes.
#ifndef QXINI_STREAM_HASH_H
#define QXINI_STREAM_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qxini {

class StreamHash {
public:
    void add(const char *bytes, std::size_t n) {
        count_ += n;
        if (carried_ != 0) {
            const std::size_t taken = n < 8 - carried_ ? n : 8 - carried_;
            std::memcpy(carry_ + carried_, bytes, taken);
            carried_ += taken;
            bytes += taken;
            n -= taken;
            if (carried_ < 8) return;
            mix(carry_);
            carried_ = 0;
        }
        for (; n >= 8; bytes += 8, n -= 8) mix(bytes);
        std::memcpy(carry_, bytes, n);
        carried_ = n;
    }

    std::uint64_t value() const {
        char last[8] = {};
        std::memcpy(last, carry_, carried_);
        std::uint64_t word;
        std::memcpy(&word, last, sizeof word);
        std::uint64_t hash = (hash_ ^ word ^ (static_cast<std::uint64_t>(count_) << 3)) * 0xC4CEB9FE1A85EC53ull;
        return hash ^ (hash >> 29);
    }

private:
    void mix(const char *bytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        hash_ = (hash_ ^ word) * 0xFF51AFD7ED558CCDull;
        hash_ ^= hash_ >> 32;
    }

    std::uint64_t hash_ = 0x9E3779B97F4A7C15ull;
    std::size_t count_ = 0;
    char carry_[8] = {};
    std::size_t carried_ = 0;
};

}  // namespace qxini

#endif
