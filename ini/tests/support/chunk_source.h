// A line-reader source that hands out a string in chunks of a chosen size and
// can fail with a read error after a number of fills, for reader tests.
#ifndef QXINI_TESTS_CHUNK_SOURCE_H
#define QXINI_TESTS_CHUNK_SOURCE_H

#include <string>

#include "qxini/ini.h"

namespace qxtest {

struct ChunkSource {
    std::string data;
    std::size_t chunk = INI_READ_BLOCK_SIZE;
    int failAtFill = 0;  // 1-based fill that returns -5002; 0 never
    std::size_t position = 0;
    int fills = 0;

    // Points reader at this source (reader->source and reader->fill).
    void attach(IniLineReader *reader);
    static int fill(void *source, int capacity, int *bytesRead, char *buffer);
};

}  // namespace qxtest

#endif
