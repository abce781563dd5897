// iniSaveFile and iniCheckWritable: every failure row, checked by what is on
// disk afterwards, walks of every write, flush and allocation of a save, and
// what a successful save leaves (path, time, permissions, linked targets).
// The tests run with full rights: what permissions would refuse (opening,
// creating, renaming, removing) is refused through the platform layer's fault
// hook, and unwritable places are also made without permissions: a missing
// directory, a directory that is a regular file, or a target that is a directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "support/file_faults.h"

namespace {

using qxtest::Document;
using qxtest::dumpDocument;
using qxtest::FileFaults;
using qxtest::LineNumbers;
using Operation = qxtest::FileFaults::Operation;
namespace fs = std::filesystem;

const std::string original = "[Old]\r\nkept = yes\r\n\r\n";
const char *newText =
    "[Server]\nName = main\nPort = 8080\n[Host1]\nAddress = 10.0.0.1\nDesc = \"a quoted value\"\n"
    "[Host2]\nAddress = 10.0.0.2\nLong = 0123456789012345678901234567890123456789012345678901234567890123456789\n";

class Save : public testing::Test {
protected:
    void SetUp() override {
        source = qxtest::loadText(dir.file("source.txt"), newText);
        ASSERT_TRUE(source);
        fs::remove(dir.file("source.txt"));
        source->path[0] = '\0';
        target = dir.file("app.ini");
        qxtest::writeFile(target, original);
    }
    std::vector<std::string> entries() const { return qxtest::folderEntries(dir.path()); }
    // Leaves the file of a save that ended before its rename at the fixed
    // name app.TMP: a save whose stream could not be had leaves it, empty.
    void leaveFixedNameFile() {
        const uint32_t flags = source->writeFlags;
        source->writeFlags = INI_WRITE_SAFE | INI_WRITE_SPACED;
        FileFaults faults(Operation::makeStream);
        EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_OPEN_WRITE);
        source->writeFlags = flags;
    }

    qxtest::TempDir dir;
    Document source;
    std::string target;
};

TEST_F(Save, WritesTheDocumentAndRemembersPathAndTime) {
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_STREQ(source->path, target.c_str());
    EXPECT_NE(source->lastWriteTime, 0u);
    Document back = qxtest::newDocument();
    ASSERT_EQ(iniLoadFile(back.get(), target.c_str()), 0);
    EXPECT_EQ(dumpDocument(back.get(), LineNumbers::hidden), dumpDocument(source.get(), LineNumbers::hidden));
}

TEST_F(Save, NoPathIsRefusedTouchingNothing) {
    EXPECT_EQ(iniSaveFile(source.get(), nullptr), INI_ERR_INVALID);
    EXPECT_EQ(iniSaveFile(source.get(), ""), INI_ERR_INVALID);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), original);
    EXPECT_STREQ(source->path, "");
}

TEST_F(Save, UnwritableTargetIsRefusedCreatingNothing) {
    fs::create_directory(dir.file("folder"));
    const std::string cases[] = {dir.file("missing/app.ini"), dir.file("app.ini/inner.ini"), dir.file("folder")};
    for (const std::string &path : cases) {
        EXPECT_EQ(iniCheckWritable(path.c_str()), 0) << path;
        EXPECT_EQ(iniSaveFile(source.get(), path.c_str()), INI_ERR_ACCESS) << path;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"app.ini", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
    EXPECT_EQ(qxtest::readFile(target), original);
}

// An existing target the system refuses to open for update, or a new one it
// refuses to create: not writable, and nothing is created or changed.
TEST_F(Save, RefusedTargetIsNotWritableAndNothingChanges) {
    const struct {
        Operation refused;
        std::string path;
    } cases[] = {{Operation::openUpdate, target}, {Operation::create, dir.file("new.ini")}};
    for (const auto &c : cases) {
        FileFaults faults(c.refused, c.path);
        EXPECT_EQ(iniCheckWritable(c.path.c_str()), 0) << c.path;
        EXPECT_EQ(iniSaveFile(source.get(), c.path.c_str()), INI_ERR_ACCESS) << c.path;
        EXPECT_EQ(faults.fired(), 2) << c.path;
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), original);
    EXPECT_STREQ(source->path, "");
}

TEST_F(Save, CheckWritableChangesAndLeavesNothing) {
    EXPECT_EQ(iniCheckWritable(target.c_str()), 1);
    EXPECT_EQ(qxtest::readFile(target), original);
    EXPECT_EQ(iniCheckWritable(dir.file("new.ini").c_str()), 1);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(iniCheckWritable(nullptr), 0);
    EXPECT_EQ(iniCheckWritable(""), 0);
}

TEST_F(Save, AllTemporaryNamesTakenFailsTheSaveLeavingTheTarget) {
    for (int i = 0; i < 1000; ++i) fs::create_directory(dir.file("ini$$" + std::to_string(i) + ".TMP"));
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_TEMP_NAMES);
    EXPECT_EQ(entries().size(), 1001u);
    EXPECT_EQ(qxtest::readFile(target), original);
}

// Full-size files left by 1000 saves that died before their rename, at the
// numbered names, and one at the fixed name: the next save, in either
// temporary-name mode, succeeds and leaves none of them.
TEST_F(Save, TemporaryFilesOfDeadSavesAreReclaimed) {
    for (const uint32_t flags : {INI_WRITE_DEFAULT, INI_WRITE_SAFE | INI_WRITE_SPACED}) {
        for (int i = 0; i < 1000; ++i)
            qxtest::writeFile(dir.file("ini$$" + std::to_string(i) + ".TMP"), std::string(4096, 'x'));
        leaveFixedNameFile();
        ASSERT_EQ(entries().size(), 1002u) << flags;
        source->writeFlags = flags;
        ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << flags;
        source->writeFlags = INI_WRITE_DEFAULT;
        ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << flags;
        source->writeFlags = INI_WRITE_SAFE | INI_WRITE_SPACED;
        ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << flags;
        EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"}) << flags;
    }
    Document back = qxtest::newDocument();
    ASSERT_EQ(iniLoadFile(back.get(), target.c_str()), 0);
    EXPECT_EQ(dumpDocument(back.get(), LineNumbers::hidden), dumpDocument(source.get(), LineNumbers::hidden));
}

// The creation of a temporary file refused: -5 for a numbered name; the fixed
// name, which is the only one to try, cannot be opened for writing.
TEST_F(Save, RefusedTemporaryFileLeavesTheTargetAlone) {
    const struct {
        uint32_t flags;
        int result;
    } cases[] = {{INI_WRITE_DEFAULT, INI_ERR_TEMP_CREATE}, {INI_WRITE_SAFE | INI_WRITE_SPACED, INI_ERR_OPEN_WRITE}};
    for (const auto &c : cases) {
        source->writeFlags = c.flags;
        FileFaults faults(Operation::create);
        EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), c.result) << c.flags;
        EXPECT_EQ(faults.fired(), 1) << c.flags;
        EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"}) << c.flags;
        EXPECT_EQ(qxtest::readFile(target), original) << c.flags;
        EXPECT_STREQ(source->path, "") << c.flags;
    }
}

TEST_F(Save, TemporaryFileThatCannotBeOpenedFailsTheSaveAndStays) {
    FileFaults faults(Operation::makeStream);
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_OPEN_WRITE);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"app.ini", "ini$$0.TMP"}));
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$0.TMP")), "");
    EXPECT_EQ(qxtest::readFile(target), original);
}

TEST_F(Save, PlainSaveThatCannotOpenTheTargetFails) {
    source->writeFlags = INI_WRITE_SPACED;
    EXPECT_EQ(iniSaveFile(source.get(), dir.file("missing/app.ini").c_str()), INI_ERR_OPEN_WRITE);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    // A target the system refuses to open is not truncated.
    FileFaults faults(Operation::openWrite, target);
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_OPEN_WRITE);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), original);
    EXPECT_STREQ(source->path, "");
}

// A plain save that fails removes the target it truncated; when the system
// refuses that removal too, the save still reports its own failure.
TEST_F(Save, PlainSaveWhoseRemovalIsRefusedKeepsItsFailure) {
    source->writeFlags = INI_WRITE_SPACED;
    FileFaults faults(Operation::remove, target);
    qxtest::WriteFaults writes(1);
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_WRITE);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), "") << "truncated, and not one line written";
    EXPECT_STREQ(source->path, "");
}

TEST_F(Save, FailedRenameFailsTheSaveAndRemovesTheTemporaryFile) {
    FileFaults faults(Operation::rename);
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_ACCESS);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), original);
    EXPECT_STREQ(source->path, "");
}

TEST_F(Save, NoRoomForAPartFailsTheSaveLeavingNoPartialFile) {
    ASSERT_EQ(iniSetValue(source.get(), "Server", "LongKey8", "more than ten characters", 0), 1);
    source->maxLineLength = 10;
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_LINE_LENGTH);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), original);
    // A plain save finds it before it truncates the target.
    source->writeFlags = INI_WRITE_SPACED;
    EXPECT_EQ(iniSaveFile(source.get(), target.c_str()), INI_ERR_LINE_LENGTH);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    EXPECT_EQ(qxtest::readFile(target), original);
}

TEST_F(Save, FixedTemporaryNameIsRenamedOver) {
    leaveFixedNameFile();
    ASSERT_EQ(entries(), (std::vector<std::string>{"app.TMP", "app.ini"}));
    source->writeFlags = INI_WRITE_SAFE | INI_WRITE_SPACED;
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
    // The target holds the new document, not the left file's bytes.
    Document back = qxtest::newDocument();
    ASSERT_EQ(iniLoadFile(back.get(), target.c_str()), 0);
    EXPECT_EQ(dumpDocument(back.get(), LineNumbers::hidden), dumpDocument(source.get(), LineNumbers::hidden));
}

// Each flag set's flushes: one fflush, plus a sync to the disk for a safe save
// (always) and for a plain save with INI_WRITE_FLUSH.
TEST_F(Save, SafeSavesAlwaysSync) {
    const struct {
        uint32_t flags;
        int flushes;
    } cases[] = {{INI_WRITE_DEFAULT, 2},
                 {INI_WRITE_DEFAULT | INI_WRITE_FLUSH, 2},
                 {INI_WRITE_SAFE | INI_WRITE_SPACED, 2},
                 {INI_WRITE_SPACED, 1},
                 {INI_WRITE_SPACED | INI_WRITE_FLUSH, 2}};
    for (const auto &c : cases) {
        source->writeFlags = c.flags;
        qxtest::WriteFaults faults;
        ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << c.flags;
        EXPECT_EQ(faults.flushes(), c.flushes) << c.flags;
        EXPECT_GT(faults.writes(), 10) << c.flags;
    }
}

struct WalkCase {
    const char *name;
    uint32_t flags;
};

class SaveWalk : public Save, public testing::WithParamInterface<WalkCase> {
protected:
    // After a failed save: a safe save leaves the target as it was and no
    // temporary file; a plain save leaves no file at all, unless it failed
    // before it opened the target (its dry run of the lines ran out of
    // memory), when the target is as it was.
    void expectUntouchedOrGone(const std::string &where) {
        const bool untouched = entries() == std::vector<std::string>{"app.ini"} && qxtest::readFile(target) == original;
        if ((GetParam().flags & INI_WRITE_SAFE) != 0) {
            EXPECT_TRUE(untouched) << where;
        } else {
            EXPECT_TRUE(entries().empty() || untouched) << where;
        }
    }
    void expectSaved() {
        EXPECT_EQ(entries(), std::vector<std::string>{"app.ini"});
        Document back = qxtest::newDocument();
        ASSERT_EQ(iniLoadFile(back.get(), target.c_str()), 0);
        EXPECT_EQ(dumpDocument(back.get(), LineNumbers::hidden), dumpDocument(source.get(), LineNumbers::hidden));
    }
};

TEST_P(SaveWalk, EveryWriteAndFlushFailsInTurn) {
    source->writeFlags = GetParam().flags;
    source->maxLineLength = 40;
    int failAt = 1;
    for (;; ++failAt) {
        if ((GetParam().flags & INI_WRITE_SAFE) == 0) qxtest::writeFile(target, original);
        qxtest::WriteFaults faults(failAt);
        const int result = iniSaveFile(source.get(), target.c_str());
        if (!faults.failed()) {
            ASSERT_EQ(result, 0);
            break;
        }
        EXPECT_EQ(result, INI_ERR_WRITE) << failAt;
        expectUntouchedOrGone("write " + std::to_string(failAt));
        EXPECT_STREQ(source->path, "");
    }
    // Every line of the saved file was written by a write that failed in turn.
    const std::string saved = qxtest::readFile(target);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = saved.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_GT(lines, 10u);
    EXPECT_GT(static_cast<std::size_t>(failAt), lines);
    expectSaved();
}

TEST_P(SaveWalk, EveryAllocationFailsInTurn) {
    source->writeFlags = GetParam().flags;
    source->maxLineLength = 40;
    int failAt = 1;
    for (;; ++failAt) {
        if ((GetParam().flags & INI_WRITE_SAFE) == 0) qxtest::writeFile(target, original);
        qxtest::FailingAllocator allocator(failAt);
        const int result = iniSaveFile(source.get(), target.c_str());
        if (!allocator.failed()) {
            ASSERT_EQ(result, 0);
            EXPECT_EQ(allocator.outstanding(), 0);
            break;
        }
        EXPECT_EQ(result, INI_ERR_NOMEM) << failAt;
        EXPECT_EQ(allocator.outstanding(), 0) << failAt;
        expectUntouchedOrGone("allocation " + std::to_string(failAt));
    }
    EXPECT_GT(failAt, 1) << "the save takes its buffers from the allocation hook";
    expectSaved();
}

INSTANTIATE_TEST_SUITE_P(Flags, SaveWalk,
                         testing::Values(WalkCase{"Safe", INI_WRITE_DEFAULT},
                                         WalkCase{"SafeFlushBom", INI_WRITE_DEFAULT | INI_WRITE_FLUSH | INI_WRITE_BOM},
                                         WalkCase{"SafeFixedName", INI_WRITE_SAFE | INI_WRITE_SPACED},
                                         WalkCase{"Plain", INI_WRITE_SPACED},
                                         WalkCase{"PlainFlush", INI_WRITE_SPACED | INI_WRITE_FLUSH}),
                         qxtest::CaseName());

TEST_F(Save, PathTooLongForTheFieldIsNotCut) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths are limited to 260 characters, below what this needs";
#else
    const std::string longTarget = dir.file(std::string(250, 'n') + ".ini");
    ASSERT_GE(longTarget.size(), static_cast<std::size_t>(INI_PATH_SIZE));
    std::snprintf(source->path, INI_PATH_SIZE, "%s", "previous.ini");
    ASSERT_EQ(iniSaveFile(source.get(), longTarget.c_str()), 0);
    EXPECT_STREQ(source->path, "");
    EXPECT_NE(source->lastWriteTime, 0u);
    const std::string fits = dir.file("fits.ini");
    ASSERT_EQ(iniSaveFile(source.get(), fits.c_str()), 0);
    EXPECT_STREQ(source->path, fits.c_str());
#endif
}

TEST_F(Save, ReplacedTargetKeepsItsPermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits to keep";
#else
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
}

// Through a symbolic link the file it points to is replaced; the link stays,
// and the temporary file is made beside the real file.
TEST_F(Save, LinkedTargetReplacesTheFileLinkedTo) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links are taken as plain paths on Windows";
#else
    fs::create_directory(dir.file("real"));
    fs::create_directory(dir.file("links"));
    const std::string real = dir.file("real/app.ini");
    qxtest::writeFile(real, original);
    fs::create_symlink("../real/app.ini", dir.file("links/app.ini"));
    fs::create_symlink(dir.file("links/app.ini"), dir.file("links/second.ini"));
    for (const char *link : {"links/app.ini", "links/second.ini"}) {
        qxtest::writeFile(real, original);
        ASSERT_EQ(iniSaveFile(source.get(), dir.file(link).c_str()), 0) << link;
        EXPECT_TRUE(fs::is_symlink(dir.file(link)));
        EXPECT_NE(qxtest::readFile(real), original);
        EXPECT_EQ(qxtest::folderEntries(dir.file("real")), std::vector<std::string>{"app.ini"});
        EXPECT_EQ(qxtest::folderEntries(dir.file("links")), (std::vector<std::string>{"app.ini", "second.ini"}));
        EXPECT_STREQ(source->path, dir.file(link).c_str());
    }
    // A dangling link is a new file at the place it names.
    fs::remove(real);
    ASSERT_EQ(iniSaveFile(source.get(), dir.file("links/app.ini").c_str()), 0);
    EXPECT_TRUE(fs::is_regular_file(real));
    EXPECT_TRUE(fs::is_symlink(dir.file("links/app.ini")));
#endif
}

}  // namespace
