// What a fuzz target makes of its input bytes: options and settings taken
// from the first bytes, texts from the rest, and the one way a target reports
// a broken promise (abort under libFuzzer, an exception in the replay test).
#ifndef QXFUZZ_FUZZ_INPUT_H
#define QXFUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qxini/ini.h"

namespace qxfuzz {

// Reads the input front to back; past its end every byte reads as 0.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : text_(reinterpret_cast<const char *>(data), size) {}

    std::uint8_t byte();
    // The bytes up to the next occurrence of separator (which is consumed),
    // or all that is left.
    std::string upTo(std::string_view separator);
    std::string rest();

private:
    std::string_view text_;
};

// The options a document is read with, from one byte.
struct ReadOptions {
    std::uint32_t parseFlags = INI_PARSE_DEFAULT;
    int caseSensitive = 0;
    int uniqueNames = 1;
    int sorted = 1;
};
ReadOptions readOptions(Input &input);
void applyReadOptions(IniFile *file, const ReadOptions &options);

// The writer settings, from three bytes: flags, line length (short limits
// are the interesting ones; the top of the range means no limit) and the
// split character.
struct WriteSettings {
    std::uint32_t writeFlags = INI_WRITE_DEFAULT;
    int maxLineLength = 80;
    int splitChar = 0;
};
WriteSettings writeSettings(Input &input);
void applyWriteSettings(IniFile *file, const WriteSettings &settings);

// Reports a broken promise and does not return.
[[noreturn]] void fail(const std::string &what);
// The replay test turns failures into exceptions; none restores the abort.
using FailureHandler = void (*)(const std::string &what);
void setFailureHandler(FailureHandler handler);

}  // namespace qxfuzz

#endif
