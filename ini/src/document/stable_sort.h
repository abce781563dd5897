// A stable sort of fixed-size elements in place that needs no memory: equal
// elements keep their order, so a document sorted, saved and read again lists
// its equal names (uniqueNames 0) as before on every platform, whatever the C
// library's qsort does with them.
#ifndef QXINI_STABLE_SORT_H
#define QXINI_STABLE_SORT_H

#include <cstddef>

#include "qxini/ini.h"

namespace qxini {

// Sorts count elements of elementSize bytes at base by compare (given the
// addresses of two elements, as qsort's comparator is).
void stableSort(void *base, std::size_t count, std::size_t elementSize, IniCompareFn compare);

}  // namespace qxini

#endif
