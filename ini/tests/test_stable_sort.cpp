// The stable sort behind iniListSort: against std::stable_sort on elements of
// several sizes with many equal keys, so that any reordering of equals shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "document/stable_sort.h"

namespace {

// An element is its key byte followed by filler bytes that record where it
// started; only the key byte is compared.
int compareKeyByte(const void *a, const void *b) {
    const auto ka = *static_cast<const std::uint8_t *>(a);
    const auto kb = *static_cast<const std::uint8_t *>(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

TEST(StableSort, EqualElementsKeepTheirOrder) {
    std::mt19937 random(7);
    for (std::size_t size : {1u, 3u, 8u, 13u}) {
        for (std::size_t count : {0u, 1u, 2u, 19u, 20u, 21u, 41u, 100u, 1000u, 4099u}) {
            std::vector<std::uint8_t> bytes(count * size);
            for (std::size_t i = 0; i < count; ++i) {
                bytes[i * size] = static_cast<std::uint8_t>(random() % 7);
                for (std::size_t k = 1; k < size; ++k)
                    bytes[i * size + k] = static_cast<std::uint8_t>((i >> (8 * ((k - 1) % 4))) & 0xFF);
            }
            std::vector<std::vector<std::uint8_t>> expected;
            for (std::size_t i = 0; i < count; ++i)
                expected.emplace_back(bytes.begin() + static_cast<long>(i * size),
                                      bytes.begin() + static_cast<long>((i + 1) * size));
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto &a, const auto &b) { return a[0] < b[0]; });
            qxini::stableSort(bytes.data(), count, size, compareKeyByte);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(0, std::memcmp(bytes.data() + i * size, expected[i].data(), size))
                    << "size " << size << ", count " << count << ", element " << i;
        }
    }
}

}  // namespace
