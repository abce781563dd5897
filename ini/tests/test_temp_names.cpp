// Temporary file names of a safe save, computed as text (the same on every
// platform: "\" and "/" both separate, a drive letter is kept), and their real
// creation in a test folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "support/file_faults.h"
#include "writing/temp_file.h"

namespace {

struct NumberedCase {
    const char *name;
    const char *target;
    int index;
    const char *temp;
};

class NumberedName : public testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedName, SitsInTheTargetsDirectory) {
    char out[INI_TEMP_PATH_SIZE];
    ASSERT_TRUE(qxini::numberedTempName(GetParam().target, GetParam().index, out, sizeof out));
    EXPECT_STREQ(out, GetParam().temp);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberedName,
                         testing::Values(NumberedCase{"FirstNumber", "C:\\data\\app.ini", 0, "C:\\data\\ini$$0.TMP"},
                                         NumberedCase{"SecondNumber", "C:\\data\\app.ini", 1, "C:\\data\\ini$$1.TMP"},
                                         NumberedCase{"LastNumber", "C:\\data\\app.ini", 999, "C:\\data\\ini$$999.TMP"},
                                         NumberedCase{"DriveWithoutFolder", "C:app.ini", 0, "C:ini$$0.TMP"},
                                         NumberedCase{"BareName", "app.ini", 0, "ini$$0.TMP"},
                                         NumberedCase{"SlashedFolders", "/var/lib/app.ini", 3, "/var/lib/ini$$3.TMP"},
                                         NumberedCase{"BackslashLast", "dir/sub\\app.ini", 0, "dir/sub\\ini$$0.TMP"},
                                         NumberedCase{"SlashLast", "dir\\sub/app.ini", 0, "dir\\sub/ini$$0.TMP"},
                                         NumberedCase{"NetworkShare", "\\\\server\\share\\app.ini", 0,
                                                      "\\\\server\\share\\ini$$0.TMP"},
                                         NumberedCase{"FolderOnly", "C:\\data\\", 0, "C:\\data\\ini$$0.TMP"},
                                         NumberedCase{"DigitIsNoDrive", "1:app.ini", 0, "ini$$0.TMP"}),
                         qxtest::CaseName());

struct FixedCase {
    const char *name;
    const char *target;
    const char *temp;
};

class FixedName : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedName, ReplacesOrAppendsTheExtension) {
    char out[INI_TEMP_PATH_SIZE];
    ASSERT_TRUE(qxini::fixedTempName(GetParam().target, out, sizeof out));
    EXPECT_STREQ(out, GetParam().temp);
}

INSTANTIATE_TEST_SUITE_P(Table, FixedName,
                         testing::Values(FixedCase{"ExtensionReplaced", "C:\\data\\app.ini", "C:\\data\\app.TMP"},
                                         FixedCase{"TmpExtensionGetsAnother", "C:\\data\\app.TMP",
                                                   "C:\\data\\app.TMP.TMP"},
                                         FixedCase{"LowerCaseTmpReplaced", "C:\\data\\app.tmp", "C:\\data\\app.TMP"},
                                         FixedCase{"NoExtensionAppended", "C:\\data\\app", "C:\\data\\app.TMP"},
                                         FixedCase{"DotInTheFolderOnly", "C:\\data.d\\app", "C:\\data.d\\app.TMP"},
                                         FixedCase{"BareNameAppended", "app.ini", "app.ini.TMP"},
                                         FixedCase{"DriveWithoutFolderAppended", "C:app.ini", "C:app.ini.TMP"},
                                         FixedCase{"SlashSeparator", "dir/app.ini", "dir/app.TMP"},
                                         FixedCase{"DotInASlashedFolder", "/a/b.c/d", "/a/b.c/d.TMP"},
                                         FixedCase{"EmptyExtensionReplaced", "dir/app.", "dir/app.TMP"}),
                         qxtest::CaseName());

TEST(TempNameRoom, RefusesNamesThatDoNotFitWithTheirNul) {
    char out[32];
    // "dir/ini$$0.TMP" is 14 characters: 15 bytes with the NUL.
    EXPECT_TRUE(qxini::numberedTempName("dir/app.ini", 0, out, 15));
    EXPECT_STREQ(out, "dir/ini$$0.TMP");
    EXPECT_FALSE(qxini::numberedTempName("dir/app.ini", 0, out, 14));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(qxini::fixedTempName("dir/app.ini", out, 12));
    EXPECT_STREQ(out, "dir/app.TMP");
    EXPECT_FALSE(qxini::fixedTempName("dir/app.ini", out, 11));
}

// A target whose temporary name would not fit INI_TEMP_PATH_SIZE gives INI_ERR_TEMP_CREATE
// before anything is created.
TEST(OpenTempFile, ANameThatDoesNotFitIsRefused) {
    qxtest::TempDir dir;
    const std::string target = dir.file(std::string(INI_TEMP_PATH_SIZE, 'a') + "/app.ini");
    for (int unique : {1, 0}) {
        char temp[INI_TEMP_PATH_SIZE];
        std::FILE *stream = reinterpret_cast<std::FILE *>(1);
        EXPECT_EQ(iniOpenTempFile(target.c_str(), unique, temp, &stream), INI_ERR_TEMP_CREATE);
        EXPECT_EQ(stream, nullptr);
    }
    EXPECT_TRUE(qxtest::folderEntries(dir.path()).empty());
}

TEST(OpenTempFile, TakesTheFirstFreeNumberAndCreatesIt) {
    qxtest::TempDir dir;
    const std::string target = dir.file("app.ini");
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *held = nullptr;
    ASSERT_EQ(iniOpenTempFile(target.c_str(), 1, temp, &held), 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::string(temp), dir.file("ini$$0.TMP"));
    EXPECT_EQ(std::fputs("data", held) >= 0, true);
    std::fflush(held);

    std::FILE *second = nullptr;
    ASSERT_EQ(iniOpenTempFile(target.c_str(), 1, temp, &second), 0);
    EXPECT_EQ(std::string(temp), dir.file("ini$$1.TMP")) << "a name held by a save in progress is skipped";
    std::fclose(held);
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$0.TMP")), "data") << "a held file is never touched";
    std::fclose(second);
}

// Files that no save holds any more (their savers died before the rename)
// are taken back: the first one is reused, the ones after it up to the first
// free name are removed.
TEST(OpenTempFile, ReclaimsTheFilesOfSavesThatEnded) {
    qxtest::TempDir dir;
    for (int i = 0; i < 1000; ++i)
        qxtest::writeFile(dir.file("ini$$" + std::to_string(i) + ".TMP"), std::string(1000, 'x'));
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    ASSERT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 1, temp, &stream), 0);
    EXPECT_EQ(std::string(temp), dir.file("ini$$0.TMP"));
    std::fclose(stream);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"ini$$0.TMP"});
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$0.TMP")), "");
}

// Folders at all 1000 names: nothing a save may reclaim, nothing a save may use.
TEST(OpenTempFile, AllNumberedNamesTakenFailsCreatingNothing) {
    qxtest::TempDir dir;
    for (int i = 0; i < 1000; ++i) std::filesystem::create_directory(dir.file("ini$$" + std::to_string(i) + ".TMP"));
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    EXPECT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 1, temp, &stream), INI_ERR_TEMP_NAMES);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(qxtest::folderEntries(dir.path()).size(), 1000u);
}

// The creation fails for a reason other than a taken name: the directory does
// not exist, or the system refuses it.
TEST(OpenTempFile, OtherCreationFailureIsReportedApartFromATakenName) {
    qxtest::TempDir dir;
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    EXPECT_EQ(iniOpenTempFile(dir.file("missing/app.ini").c_str(), 1, temp, &stream), INI_ERR_TEMP_CREATE);
    EXPECT_EQ(stream, nullptr);
    qxtest::FileFaults faults(qxtest::FileFaults::Operation::create, dir.file("ini$$0.TMP"));
    EXPECT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 1, temp, &stream), INI_ERR_TEMP_CREATE);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(stream, nullptr);
    EXPECT_TRUE(qxtest::folderEntries(dir.path()).empty());
}

TEST(OpenTempFile, HandleThatCannotBecomeAStreamLeavesTheEmptyFile) {
    qxtest::TempDir dir;
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    qxtest::FileFaults faults(qxtest::FileFaults::Operation::makeStream);
    EXPECT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 1, temp, &stream), INI_ERR_OPEN_WRITE);
    EXPECT_EQ(faults.fired(), 1);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"ini$$0.TMP"});
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$0.TMP")), "");
}

// A save whose stream could not be had leaves its empty file at the fixed
// name, marked as a save's: the next save takes the name back and uses it.
TEST(OpenTempFile, FixedNameLeftOverOfASaveIsReclaimed) {
    qxtest::TempDir dir;
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    {
        qxtest::FileFaults faults(qxtest::FileFaults::Operation::makeStream);
        ASSERT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 0, temp, &stream), INI_ERR_OPEN_WRITE);
        ASSERT_EQ(faults.fired(), 1);
    }
    ASSERT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.TMP"});
    ASSERT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 0, temp, &stream), 0);
    EXPECT_EQ(std::string(temp), dir.file("app.TMP"));
    std::fputs("second", stream);
    std::fclose(stream);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.TMP"});
    EXPECT_EQ(qxtest::readFile(temp), "second");
    EXPECT_EQ(iniOpenTempFile(dir.file("missing/app.ini").c_str(), 0, temp, &stream), INI_ERR_OPEN_WRITE);
}

struct ForeignCase {
    const char *name;
    const char *content;  // none: a folder
};

class ForeignFixedName : public testing::TestWithParam<ForeignCase> {};

// Anything at the fixed name that no save made (a user's own app.TMP, even an
// empty one or a copy of the target, or a folder) stays as it is, and the
// numbered names serve instead.
TEST_P(ForeignFixedName, IsLeftAloneAndANumberedNameServes) {
    qxtest::TempDir dir;
    const std::string fixed = dir.file("app.TMP");
    if (GetParam().content != nullptr)
        qxtest::writeFile(fixed, GetParam().content);
    else
        std::filesystem::create_directory(fixed);
    for (int round = 0; round < 2; ++round) {
        char temp[INI_TEMP_PATH_SIZE];
        std::FILE *stream = nullptr;
        ASSERT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 0, temp, &stream), 0) << round;
        EXPECT_EQ(std::string(temp), dir.file("ini$$0.TMP")) << round;
        std::fclose(stream);
    }
    if (GetParam().content != nullptr)
        EXPECT_EQ(qxtest::readFile(fixed), GetParam().content);
    else
        EXPECT_TRUE(std::filesystem::is_directory(fixed));
    EXPECT_EQ(qxtest::folderEntries(dir.path()), (std::vector<std::string>{"app.TMP", "ini$$0.TMP"}))
        << "the numbered file of the first round was reclaimed by the second";
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignFixedName,
                         testing::Values(ForeignCase{"NotesOfTheUser", "my own notes\n"}, ForeignCase{"EmptyFile", ""},
                                         ForeignCase{"CopyOfTheTarget", "[Old]\r\nkept = yes\r\n\r\n"},
                                         ForeignCase{"Folder", nullptr}),
                         qxtest::CaseName());

// a.ini and a.cfg share the fixed name a.TMP: while one save holds it the
// other fails with INI_ERR_TEMP_BUSY and leaves the held file alone.
TEST(OpenTempFile, FixedNameHeldByASaveInProgressIsReportedBusy) {
    qxtest::TempDir dir;
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *held = nullptr;
    ASSERT_EQ(iniOpenTempFile(dir.file("a.ini").c_str(), 0, temp, &held), 0);
    std::fputs("first save", held);
    std::fflush(held);
    for (const char *other : {"a.ini", "a.cfg"}) {
        std::FILE *stream = reinterpret_cast<std::FILE *>(1);
        EXPECT_EQ(iniOpenTempFile(dir.file(other).c_str(), 0, temp, &stream), INI_ERR_TEMP_BUSY) << other;
        EXPECT_EQ(stream, nullptr);
    }
    std::fclose(held);
    EXPECT_EQ(qxtest::readFile(dir.file("a.TMP")), "first save");
    std::FILE *stream = nullptr;
    ASSERT_EQ(iniOpenTempFile(dir.file("a.cfg").c_str(), 0, temp, &stream), 0) << "released, it is stale";
    std::fclose(stream);
}

}  // namespace
