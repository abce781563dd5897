// Running one driver as a whole process: its wall time from start to exit,
// its peak resident memory, and the "name value" lines it printed.
#ifndef QXINI_COMPARE_PROCESS_H
#define QXINI_COMPARE_PROCESS_H

#include <map>
#include <string>
#include <vector>

namespace compare {

struct Run {
    bool ok = false;  // exited with 0
    double wallMs = 0;
    double peakRssMiB = 0;  // ru_maxrss of the child
    std::map<std::string, std::string> printed;
    std::string error;  // what went wrong when not ok
};

// Where a child's output goes instead of into Run::printed: files it opens
// (truncated) after the fork, so that the runner never holds what a command
// prints; a child's peak RSS counts what it shared with the runner before its
// exec. Empty: standard output is read into printed, standard error stays.
struct Redirect {
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up in PATH when it names no folder) with argv. A
// program that cannot be started exits with 127 after saying why on its
// standard error.
Run runProcess(const std::vector<std::string> &argv, const Redirect &to = {});

}  // namespace compare

#endif
