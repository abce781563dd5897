// The quick edit of a safe layout save, written from the target as it lies
// rather than from its text in memory: a target that changed after the edit
// was planned is never written; a text the line-by-line check cannot vouch
// for is saved the whole way, with the same result and no file left behind;
// and the hash that tells two reads apart does not depend on how they were
// cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/stream_hash.h"
#include "layout/layout.h"
#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/files.h"

namespace {

using qxini::layout::StreamedEdit;

TEST(StreamHash, IsTheSameHoweverTheBytesAreCutAndTellsAChangedByte) {
    const std::string bytes = "[Site]\nPort = 80\n; a comment of some length\nName = one\n";
    qxini::StreamHash whole;
    whole.add(bytes.data(), bytes.size());
    for (const std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{13}}) {
        qxini::StreamHash pieces;
        for (std::size_t at = 0; at < bytes.size(); at += cut)
            pieces.add(bytes.data() + at, std::min(cut, bytes.size() - at));
        EXPECT_EQ(pieces.value(), whole.value()) << cut;
    }
    std::string changed = bytes;
    changed[20] = 'X';
    qxini::StreamHash other;
    other.add(changed.data(), changed.size());
    EXPECT_NE(other.value(), whole.value());
    qxini::StreamHash longer;
    longer.add((bytes + '\0').data(), bytes.size() + 1);
    EXPECT_NE(longer.value(), whole.value());
}

// Plans the edit of a loaded document on its target, lets change act on the
// target, then writes: what writeStreamed returns, and what it wrote.
int planChangeAndWrite(const std::string &text, const std::function<void(const std::string &)> &change,
                       std::string *written) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    qxtest::Document file = qxtest::loadText(path, text);
    EXPECT_TRUE(file);
    if (!file) return -1;
    EXPECT_EQ(iniSetValue(file.get(), "Site", "Port", "8080", 0), 1);
    StreamedEdit edit;
    edit.source.reset(std::fopen(path.c_str(), "rb"));
    EXPECT_NE(edit.source, nullptr);
    if (!edit.source) return -1;
    EXPECT_EQ(qxini::layout::planStreamed(file.get(), edit.source.get(), text.size(), edit), 0);
    change(path);
    const std::string out = dir.file("out.ini");
    std::FILE *stream = std::fopen(out.c_str(), "wb");
    const int result = qxini::layout::writeStreamed(file.get(), edit, stream);
    std::fclose(stream);
    *written = qxtest::readFile(out);
    return result;
}

TEST(StreamedEdit, WritesOnlyATargetThatIsAsItWasPlanned) {
    const std::string text = "; kept by hand\n[Site]\nPort = 80\nName = one\n";
    std::string written;
    EXPECT_EQ(planChangeAndWrite(
                  text, [](const std::string &) {}, &written),
              0);
    EXPECT_EQ(written, "; kept by hand\n[Site]\nPort = 8080\nName = one\n");

    // Changed in place, to another text of the same size, or grown: the
    // save is to be made the whole way.
    const auto overwrite = [](const std::string &bytes) {
        return [bytes](const std::string &path) {
            std::FILE *stream = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(stream, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), stream);
            std::fclose(stream);
        };
    };
    EXPECT_EQ(planChangeAndWrite(text, overwrite("; KEPT"), &written), 1);
    EXPECT_EQ(planChangeAndWrite(text, overwrite(text + "[More]\n"), &written), 1);
    EXPECT_EQ(planChangeAndWrite(
                  text, [](const std::string &path) { std::filesystem::resize_file(path, 20); }, &written),
              1);
}

// Texts that only a whole read can tell read as the document: a repeated key
// elsewhere in the file (found as the edit is written) and continuation parts
// (found as it is planned).
TEST(StreamedEdit, AnEditTheLineByLineCheckCannotVouchForIsSavedTheWholeWay) {
    for (const std::string other : {"[Other]\nk = 1\nk = 2\n", "[Notes]\nDesc Line0001 = ab\nDesc Line0002 = cd\n"}) {
        qxtest::TempDir dir;
        const std::string path = dir.file("site.ini");
        qxtest::Document file = qxtest::loadText(path, other + "[Site]\nPort = 80\n");
        ASSERT_TRUE(file);
        ASSERT_EQ(iniSetValue(file.get(), "Site", "Port", "8080", 0), 1);
        file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
        ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), INI_OK) << other;
        EXPECT_EQ(qxtest::readFile(path), other + "[Site]\nPort = 8080\n");
        EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"site.ini"});
    }
}

}  // namespace
