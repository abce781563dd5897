// Temporary file names of a safe save, computed as text (the same on every
// platform: "\" and "/" both separate, a drive letter is kept), and their real
// creation in a test folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output.h"
#include "qxini/ini.h"
#include "support/documents.h"
#include "support/fixtures.h"
#include "temp_name.h"

namespace {

struct NumberedCase {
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

INSTANTIATE_TEST_SUITE_P(
    Table, NumberedName,
    testing::Values(NumberedCase{"C:\\data\\app.ini", 0, "C:\\data\\ini$$0.TMP"},
                    NumberedCase{"C:\\data\\app.ini", 1, "C:\\data\\ini$$1.TMP"},
                    NumberedCase{"C:\\data\\app.ini", 999, "C:\\data\\ini$$999.TMP"},
                    NumberedCase{"C:app.ini", 0, "C:ini$$0.TMP"},
                    NumberedCase{"app.ini", 0, "ini$$0.TMP"},
                    NumberedCase{"/var/lib/app.ini", 3, "/var/lib/ini$$3.TMP"},
                    NumberedCase{"dir/sub\\app.ini", 0, "dir/sub\\ini$$0.TMP"},
                    NumberedCase{"dir\\sub/app.ini", 0, "dir\\sub/ini$$0.TMP"},
                    NumberedCase{"\\\\server\\share\\app.ini", 0, "\\\\server\\share\\ini$$0.TMP"},
                    NumberedCase{"C:\\data\\", 0, "C:\\data\\ini$$0.TMP"},
                    NumberedCase{"1:app.ini", 0, "ini$$0.TMP"}));

struct FixedCase {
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
                         testing::Values(FixedCase{"C:\\data\\app.ini", "C:\\data\\app.TMP"},
                                         FixedCase{"C:\\data\\app.TMP", "C:\\data\\app.TMP.TMP"},
                                         FixedCase{"C:\\data\\app.tmp", "C:\\data\\app.TMP"},
                                         FixedCase{"C:\\data\\app", "C:\\data\\app.TMP"},
                                         FixedCase{"C:\\data.d\\app", "C:\\data.d\\app.TMP"},
                                         FixedCase{"app.ini", "app.ini.TMP"},
                                         FixedCase{"C:app.ini", "C:app.ini.TMP"},
                                         FixedCase{"dir/app.ini", "dir/app.TMP"},
                                         FixedCase{"/a/b.c/d", "/a/b.c/d.TMP"},
                                         FixedCase{"dir/app.", "dir/app.TMP"}));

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

// A target whose temporary name would not fit INI_TEMP_PATH_SIZE gives -5
// before anything is created.
TEST(OpenTempFile, NameThatDoesNotFitGivesMinus5) {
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
    std::FILE *stream = nullptr;
    ASSERT_EQ(iniOpenTempFile(target.c_str(), 1, temp, &stream), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(temp), dir.file("ini$$0.TMP"));
    EXPECT_EQ(std::fputs("data", stream) >= 0, true);
    std::fclose(stream);
    EXPECT_EQ(qxtest::readFile(temp), "data");

    ASSERT_EQ(iniOpenTempFile(target.c_str(), 1, temp, &stream), 0);
    std::fclose(stream);
    EXPECT_EQ(std::string(temp), dir.file("ini$$1.TMP"));
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$0.TMP")), "data") << "a taken name is never opened";
}

TEST(OpenTempFile, AllThousandNamesTakenGivesMinus5003) {
    qxtest::TempDir dir;
    for (int i = 0; i < 1000; ++i) qxtest::writeFile(dir.file("ini$$" + std::to_string(i) + ".TMP"), "x");
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    EXPECT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 1, temp, &stream), INI_ERR_TEMP_NAMES);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(qxtest::folderEntries(dir.path()).size(), 1000u);
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$999.TMP")), "x");
}

// A directory that does not exist is one way, also with full rights, to make
// the creation fail for a reason other than a taken name.
TEST(OpenTempFile, OtherCreationFailureGivesMinus5) {
    qxtest::TempDir dir;
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    EXPECT_EQ(iniOpenTempFile(dir.file("missing/app.ini").c_str(), 1, temp, &stream), INI_ERR_TEMP_CREATE);
    EXPECT_EQ(stream, nullptr);
    EXPECT_TRUE(qxtest::folderEntries(dir.path()).empty());
}

TEST(OpenTempFile, HandleThatCannotBecomeAStreamLeavesTheEmptyFile) {
    qxtest::TempDir dir;
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    qxini::stepFaults().streamOpen = true;
    const int result = iniOpenTempFile(dir.file("app.ini").c_str(), 1, temp, &stream);
    qxini::stepFaults().streamOpen = false;
    EXPECT_EQ(result, INI_ERR_OPEN_WRITE);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"ini$$0.TMP"});
    EXPECT_EQ(qxtest::readFile(dir.file("ini$$0.TMP")), "");
}

TEST(OpenTempFile, FixedNameIsOpenedEvenWhenItExists) {
    qxtest::TempDir dir;
    qxtest::writeFile(dir.file("app.TMP"), "left over from an earlier save");
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    ASSERT_EQ(iniOpenTempFile(dir.file("app.ini").c_str(), 0, temp, &stream), 0);
    std::fclose(stream);
    EXPECT_EQ(std::string(temp), dir.file("app.TMP"));
    EXPECT_EQ(qxtest::readFile(temp), "");
    EXPECT_EQ(iniOpenTempFile(dir.file("missing/app.ini").c_str(), 0, temp, &stream), INI_ERR_OPEN_WRITE);
}

}  // namespace
