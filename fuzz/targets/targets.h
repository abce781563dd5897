// The bodies of the fuzz targets. Each libFuzzer executable calls one of them
// for every input, and the replay test calls them for every seed and every
// regression file, so both run exactly the same code.
#ifndef QXFUZZ_TARGETS_H
#define QXFUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

namespace qxfuzz {

// The reader on any bytes, then every lookup and typed query.
int readerTarget(const std::uint8_t *data, std::size_t size);
// Load, save with the input's settings, reload: the same document.
int roundTripTarget(const std::uint8_t *data, std::size_t size);
// Escapes, unsigned numbers and booleans against the reference decoders.
int decodersTarget(const std::uint8_t *data, std::size_t size);
// The Nth allocation of a load, a set and a save fails.
int outOfMemoryTarget(const std::uint8_t *data, std::size_t size);
// A configuration, an INI file and a defaults file through the server
// stand-in with the module loaded.
int configTarget(const std::uint8_t *data, std::size_t size);
// Load with any options, edit through the API, save over the file: the file
// reads back as the edited document and keeps the lines no edit touched.
int editsTarget(const std::uint8_t *data, std::size_t size);

using TargetBody = int (*)(const std::uint8_t *data, std::size_t size);
struct Target {
    const char *name;  // the folder name of its corpus, dictionary and regressions
    TargetBody body;
};
inline constexpr Target allTargets[] = {
    {"reader", readerTarget},     {"roundtrip", roundTripTarget},
    {"decoders", decodersTarget}, {"out_of_memory", outOfMemoryTarget},
    {"config", configTarget},     {"edits", editsTarget},
};

}  // namespace qxfuzz

#endif
