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

Run runProcess(const std::vector<std::string> &argv);

}  // namespace compare

#endif
