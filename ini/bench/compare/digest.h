// A digest of a sequence of lookup answers, so that the runner can tell
// whether two libraries answered the same keys with the same values.
#ifndef QXINI_COMPARE_DIGEST_H
#define QXINI_COMPARE_DIGEST_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace compare {

class Digest {
public:
    // An absent answer is distinct from every value, the empty one included.
    void add(const std::optional<std::string> &answer) {
        if (answer) {
            for (char c : *answer) byte(static_cast<unsigned char>(c));
        } else {
            byte(0x01);
        }
        byte('\n');
    }
    std::string hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }

private:
    void byte(unsigned char c) {  // FNV-1a
        hash_ ^= c;
        hash_ *= 1099511628211ull;
    }
    std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace compare

#endif
