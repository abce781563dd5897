// Out of memory at the Nth allocation (N from the first two bytes) of one
// sequence: create, load (options from the next byte), set a value (section,
// key and value from the input), save over an existing file (settings from
// three more bytes). Whatever step fails must report -12, keep its promise
// about the state it leaves, and nothing may leak.
#include <algorithm>
#include <filesystem>

#include "document_checks.h"
#include "fuzz_input.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "targets.h"

namespace qxfuzz {

namespace {

constexpr const char *oldTarget = "[old]\r\nkept = 1\r\n";

void expectOnlyFiles(const qxtest::TempDir &dir, std::vector<std::string> names, const std::string &step) {
    std::sort(names.begin(), names.end());
    if (qxtest::folderEntries(dir.path()) != names) fail(step + " left other files in the folder");
}

// One run of the sequence; the allocator is already failing at its Nth call.
void runSequence(qxtest::FailingAllocator &failing, const qxtest::TempDir &dir, const ReadOptions &options,
                 const WriteSettings &settings, const std::string &section, const std::string &key,
                 const std::string &value) {
    qxtest::Document file(iniCreate());
    if (!file) {
        if (!failing.failed()) fail("iniCreate returned none without a failed allocation");
        return;
    }
    applyReadOptions(file.get(), options);
    const int loaded = iniLoadFile(file.get(), dir.file("in.ini").c_str());
    if (failing.failed()) {
        if (loaded != INI_ERR_NOMEM) fail("a load that ran out of memory returned " + std::to_string(loaded));
        if (file->path[0] != '\0') fail("a failed load recorded its path");
        describe(file.get());  // what was read so far is a whole document
        return;
    }
    if (loaded != 0) return;  // a refused byte-order mark

    const std::string before = describe(file.get());
    const int set = iniSetValue(file.get(), section.c_str(), key.c_str(), value.c_str(), '"');
    if (failing.failed()) {
        if (set != INI_ERR_NOMEM) fail("a set that ran out of memory returned " + std::to_string(set));
        if (describe(file.get()) != before) fail("a set that ran out of memory changed the document");
        if (file->current != nullptr) fail("a set that ran out of memory left current set");
        return;
    }
    if (set != 1 && set != INI_ERR_EMPTY_NAME) fail("iniSetValue returned " + std::to_string(set));

    applyWriteSettings(file.get(), settings);
    const std::string target = dir.file("target.ini");
    const int saved = iniSaveFile(file.get(), target.c_str());
    if (failing.failed()) {
        if (saved != INI_ERR_NOMEM) fail("a save that ran out of memory returned " + std::to_string(saved));
        if ((settings.writeFlags & INI_WRITE_SAFE) != 0) {
            if (qxtest::readFile(target) != oldTarget) fail("a failed safe save changed its target");
            expectOnlyFiles(dir, {"in.ini", "target.ini"}, "a failed safe save");
        } else if (std::filesystem::exists(target)) {
            // Failed before it opened the target (while reading the layout to
            // keep): nothing was truncated, so the target stays as it was.
            if (qxtest::readFile(target) != oldTarget) fail("a failed plain save left a changed target");
            expectOnlyFiles(dir, {"in.ini", "target.ini"}, "a failed plain save");
        } else {
            expectOnlyFiles(dir, {"in.ini"}, "a failed plain save");
        }
        return;
    }
    // -2 and -6: the line length, or a name set above, that no line can carry;
    // -5007: the target's lines cannot be edited into the document, and the
    // target is left as it was.
    const bool refusedLayout = saved == INI_ERR_LAYOUT && (settings.writeFlags & INI_WRITE_KEEP_LAYOUT) != 0;
    if (refusedLayout && qxtest::readFile(target) != oldTarget) fail("a save refused with -5007 changed its target");
    if (saved != 0 && saved != INI_ERR_LINE_LENGTH && saved != INI_ERR_EMPTY_NAME && !refusedLayout)
        fail("iniSaveFile returned " + std::to_string(saved));
}

}  // namespace

int outOfMemoryTarget(const std::uint8_t *data, std::size_t size) {
    Input input(data, size);
    const int high = input.byte();
    const std::int64_t failAt = 1 + high * 256 + input.byte();
    const ReadOptions options = readOptions(input);
    const WriteSettings settings = writeSettings(input);
    const std::string section = input.upTo("\n");
    const std::string key = input.upTo("\n");
    const std::string value = input.upTo("\n");
    const std::string text = input.rest();

    qxtest::TempDir dir;
    qxtest::writeFile(dir.file("in.ini"), text);
    qxtest::writeFile(dir.file("target.ini"), oldTarget);
    qxtest::FailingAllocator failing(failAt);
    runSequence(failing, dir, options, settings, section, key, value);
    if (failing.outstanding() != 0)
        fail(std::to_string(failing.outstanding()) + " blocks leaked with allocation " + std::to_string(failAt) +
             " failing");
    return 0;
}

}  // namespace qxfuzz
