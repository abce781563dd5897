/*
 * The file's line and the host loop's pass for each line the parser read.
 * A read that goes back to a line already read starts a repeated stretch (or
 * its next pass); reading past the stretch's last line ends it.
 */
#include "line_map.h"

#include <algorithm>

namespace qx {

int LineMap::lineAt(int64_t offset)
{
    if (offset < 0) {
        // The position could not be read: the line after the last one read.
        return reads_.empty() ? 1 : reads_.back().line + 1;
    }
    if (starts_.empty() || offset > starts_.back()) {
        starts_.push_back(offset);
        return static_cast<int>(starts_.size());
    }
    // A position inside a line counts as that line.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<int>(after - starts_.begin());
}

int LineMap::read(int64_t offset)
{
    int line = lineAt(offset);
    int previous = reads_.empty() ? 0 : reads_.back().line;
    if (open_ >= 0 && (line > repeats_[open_].last || line < repeats_[open_].first)) {
        repeats_[open_].finished = true;
        open_ = -1;
    }
    if (line <= previous) {
        if (open_ >= 0 && repeats_[open_].first == line) {
            repeats_[open_].passes++;
        } else {
            repeats_.push_back({line, previous, 2, false});
            open_ = static_cast<int>(repeats_.size()) - 1;
            // The first pass is known only now: the reads back to the stretch's first line.
            for (auto it = reads_.rbegin(); it != reads_.rend(); ++it) {
                it->repeat = open_;
                it->pass = 1;
                if (it->line == line) {
                    break;
                }
            }
        }
    }
    reads_.push_back({line, open_, open_ >= 0 ? repeats_[open_].passes : 0});
    return line;
}

void LineMap::finish(bool stopped)
{
    if (open_ >= 0 && !stopped) {
        repeats_[open_].finished = true;
    }
    open_ = -1;
}

int LineMap::lineOf(int counted) const
{
    if (counted < 1 || static_cast<size_t>(counted) > reads_.size()) {
        return counted;
    }
    return reads_[static_cast<size_t>(counted) - 1].line;
}

MaSource LineMap::place(MaSource source) const
{
    if (source.line < 1 || static_cast<size_t>(source.line) > reads_.size()) {
        return source;
    }
    const Read &read = reads_[static_cast<size_t>(source.line) - 1];
    source.line = read.line;
    if (read.repeat >= 0) {
        const Repeat &repeat = repeats_[static_cast<size_t>(read.repeat)];
        source.pass = read.pass;
        source.passes = repeat.finished ? repeat.passes : 0;
    }
    return source;
}

}  // namespace qx
