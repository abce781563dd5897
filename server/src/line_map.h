/*
 * Which line of the file each line the parser read was. A host loop moves the
 * read position back, so the parser's running count goes past the file's end;
 * this map turns that count back into the file's line and the loop's pass.
 */
#ifndef QXSERVER_LINE_MAP_H
#define QXSERVER_LINE_MAP_H

#include <cstdint>
#include <vector>

#include "qxserver/runner.h"

namespace qx {

class LineMap {
public:
    // The line starting at offset was read as the next line of the count;
    // returns its line in the file.
    int read(int64_t offset);
    // The parse ended; stopped is true when it stopped at a failing line,
    // possibly inside a stretch that would have been read again.
    void finish(bool stopped);
    // The file's line for the count's line (unchanged when unknown).
    int lineOf(int counted) const;
    // source with its counted line made the file's line, with the pass.
    MaSource place(MaSource source) const;

private:
    struct Read {
        int line;
        int repeat;  // index in repeats_, or -1
        int pass;
    };
    struct Repeat {
        int first, last;  // the lines of the file read again
        int passes;
        bool finished;
    };
    int lineAt(int64_t offset);

    std::vector<int64_t> starts_;  // offset of each line of the file seen so far
    std::vector<Read> reads_;      // one per line of the count
    std::vector<Repeat> repeats_;
    int open_ = -1;  // the repeat being read
};

}  // namespace qx

#endif
