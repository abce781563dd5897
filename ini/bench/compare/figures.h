// How the comparison's tables compute and print their figures: the median of
// the runs, a ratio of two figures, a number.
#ifndef QXINI_COMPARE_FIGURES_H
#define QXINI_COMPARE_FIGURES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace compare {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// a / b with two decimals, or "-" when b is none.
inline std::string ratio(double a, double b) {
    if (b <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

inline std::string number(double value, const char *format = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A well-mixed number of n, which the generated files make their names from
// so that neither their order nor their hashes are a lucky case.
inline std::uint32_t scramble(std::uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352du;
    n ^= n >> 15;
    n *= 0x846ca68bu;
    n ^= n >> 16;
    return n;
}

}  // namespace compare

#endif
