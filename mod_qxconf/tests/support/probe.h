// What the probe build of the module shares with the tests: the counters and
// fault switches of the INI library linked into that module file, kept in the
// data slot of its stage "qxConfProbe".
#ifndef QXCONF_TESTS_PROBE_H
#define QXCONF_TESTS_PROBE_H

#include <cstdint>

struct ProbeControls {
    std::int64_t liveBlocks;   // INI blocks handed out and not yet released
    std::int64_t allocations;  // allocations and resizes attempted
    std::int64_t failAt;       // the allocation (counted from when it was set) that fails; 0: none
    int failWrites;            // every write of a save fails
    std::int64_t liveAtCount;  // liveBlocks when QX.Probe.CountLive last ran
};

inline constexpr const char *probeStageName = "qxConfProbe";

#endif
