// Input decoding and failure reporting shared by the fuzz targets.
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace qxfuzz {

namespace {

// Shared by the whole process; while it is null, fail() goes straight to printing and aborting.
FailureHandler failureHandler = nullptr;

// Line lengths from 0 to this are taken as they are; above it, no limit.
constexpr int longestLimit = 191;

}  // namespace

std::uint8_t Input::byte() {
    if (text_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(text_.front());
    text_.remove_prefix(1);
    return value;
}

// Without a separator, find gives npos and substr takes all that is left. "a\nb" split at "\n"
// returns "a" and leaves "b".
std::string Input::upTo(std::string_view separator) {
    const std::size_t at = text_.find(separator);
    const std::string_view taken = text_.substr(0, at);
    text_.remove_prefix(at == std::string_view::npos ? text_.size() : at + separator.size());
    return std::string(taken);
}

std::string Input::rest() {
    std::string taken(text_);
    text_ = {};
    return taken;
}

// Bits 5 and 6 are inverted, so a zero byte, or an exhausted input, keeps unique names and sorting
// on. 0x25 gives parseFlags 5, uniqueNames 0 and sorted 1; bit 7 is ignored.
ReadOptions readOptions(Input &input) {
    const std::uint8_t bits = input.byte();
    ReadOptions options;
    options.parseFlags = bits & 0x0F;
    options.caseSensitive = (bits >> 4) & 1;
    options.uniqueNames = ((bits >> 5) & 1) == 0 ? 1 : 0;
    options.sorted = ((bits >> 6) & 1) == 0 ? 1 : 0;
    return options;
}

void applyReadOptions(IniFile *file, const ReadOptions &options) {
    file->parseFlags = options.parseFlags;
    file->caseSensitive = options.caseSensitive;
    file->uniqueNames = options.uniqueNames;
    file->sorted = options.sorted;
}

WriteSettings writeSettings(Input &input) {
    WriteSettings settings;
    settings.writeFlags = input.byte() & 0x7F;
    const int length = input.byte();
    // A byte of 191 stays 191, while 192 becomes -1; an exhausted input gives 0, not unlimited.
    settings.maxLineLength = length <= longestLimit ? length : -1;
    // Bytes above 127 turn negative here, 0xFF becoming -1.
    settings.splitChar = static_cast<signed char>(input.byte());
    return settings;
}

void applyWriteSettings(IniFile *file, const WriteSettings &settings) {
    file->writeFlags = settings.writeFlags;
    file->maxLineLength = settings.maxLineLength;
    file->splitChar = settings.splitChar;
}

void fail(const std::string &what) {
    // A throwing handler leaves from here; one that returns falls through to the abort, which
    // keeps the noreturn promise.
    if (failureHandler != nullptr) failureHandler(what);
    std::fprintf(stderr, "\n==== broken promise ====\n%s\n", what.c_str());
    std::abort();
}

void setFailureHandler(FailureHandler handler) { failureHandler = handler; }

}  // namespace qxfuzz
