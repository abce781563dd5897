// Stable in-place sorting: insertion sort of short blocks, then merging of
// neighbouring runs by rotation (the SymMerge of Kim and Kutzner), which moves
// elements only by swapping and rotating bytes, so no buffer is allocated.
// O(n log n) comparisons and O(n log^2 n) moves.
#include "document/stable_sort.h"

#include <algorithm>
#include <cstdint>

namespace qxini {

namespace {

constexpr std::size_t shortBlock = 20;

class Elements {
public:
    Elements(void *base, std::size_t size, IniCompareFn compare)
        : base_(static_cast<std::uint8_t *>(base)), size_(size), compare_(compare) {}

    bool less(std::size_t i, std::size_t j) const { return compare_(at(i), at(j)) < 0; }
    void swap(std::size_t i, std::size_t j) const { std::swap_ranges(at(i), at(i) + size_, at(j)); }
    // Makes [m, b) come before [a, m).
    void rotate(std::size_t a, std::size_t m, std::size_t b) const { std::rotate(at(a), at(m), at(b)); }

    void insertionSort(std::size_t a, std::size_t b) const {
        for (std::size_t i = a + 1; i < b; ++i)
            for (std::size_t j = i; j > a && less(j, j - 1); --j) swap(j, j - 1);
    }

    // Merges the sorted runs [a, m) and [m, b).
    void merge(std::size_t a, std::size_t m, std::size_t b) const {
        if (m - a == 1) {  // one element to move right, past the smaller ones
            std::size_t i = m;
            std::size_t j = b;
            while (i < j) {
                const std::size_t h = i + (j - i) / 2;
                if (less(h, a))
                    i = h + 1;
                else
                    j = h;
            }
            for (std::size_t k = a; k + 1 < i; ++k) swap(k, k + 1);
            return;
        }
        if (b - m == 1) {  // one element to move left, before the larger ones
            std::size_t i = a;
            std::size_t j = m;
            while (i < j) {
                const std::size_t h = i + (j - i) / 2;
                if (!less(m, h))
                    i = h + 1;
                else
                    j = h;
            }
            for (std::size_t k = m; k > i; --k) swap(k, k - 1);
            return;
        }
        const std::size_t mid = a + (b - a) / 2;
        const std::size_t n = mid + m;
        std::size_t start = m > mid ? n - b : a;
        std::size_t r = m > mid ? mid : m;
        const std::size_t p = n - 1;
        while (start < r) {
            const std::size_t c = start + (r - start) / 2;
            if (!less(p - c, c))
                start = c + 1;
            else
                r = c;
        }
        const std::size_t end = n - start;
        if (start < m && m < end) rotate(start, m, end);
        if (a < start && start < mid) merge(a, start, mid);
        if (mid < end && end < b) merge(mid, end, b);
    }

private:
    std::uint8_t *at(std::size_t i) const { return base_ + i * size_; }

    std::uint8_t *base_;
    std::size_t size_;
    IniCompareFn compare_;
};

}  // namespace

void stableSort(void *base, std::size_t count, std::size_t elementSize, IniCompareFn compare) {
    if (count < 2 || elementSize == 0) return;
    const Elements elements(base, elementSize, compare);
    for (std::size_t a = 0; a < count; a += shortBlock) elements.insertionSort(a, std::min(a + shortBlock, count));
    for (std::size_t run = shortBlock; run < count; run *= 2) {
        for (std::size_t a = 0; a + run < count; a += 2 * run) elements.merge(a, a + run, std::min(a + 2 * run, count));
    }
}

}  // namespace qxini
