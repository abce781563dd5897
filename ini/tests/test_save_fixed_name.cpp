// The fixed temporary name of a safe save (site.ini -> site.TMP): a file there
// that no save made is never removed, and every spelling of one target's path
// meets at one fixed name, so two saves of one file exclude each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string original = "[Old]\r\nkept = yes\r\n\r\n";
const std::string saved = "[New]\r\nkey = value\r\n\r\n";
constexpr uint32_t fixedName = INI_WRITE_SAFE | INI_WRITE_SPACED;

qxtest::Document newSource(const qxtest::TempDir &dir) {
    qxtest::Document source = qxtest::loadText(dir.file("source.txt"), "[New]\nkey = value\n");
    fs::remove(dir.file("source.txt"));
    if (source) source->writeFlags = fixedName;
    return source;
}

// The folder a test works in, for the spellings that are relative; the old
// one comes back at the end.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path &folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous_); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    fs::path previous_;
};

// A user's own site.TMP, next to the site.ini a fixed-name save writes: the
// save succeeds through a numbered name and the user's file stays byte for
// byte, save after save.
TEST(FixedName, AUsersFileThereStaysAndTheSaveSucceeds) {
    for (const std::string content : {"notes of the user\n", "", original.c_str()}) {
        qxtest::TempDir dir;
        qxtest::Document source = newSource(dir);
        ASSERT_TRUE(source);
        const std::string target = dir.file("site.ini");
        qxtest::writeFile(target, original);
        qxtest::writeFile(dir.file("site.TMP"), content);
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << round;
            EXPECT_EQ(qxtest::readFile(target), saved) << round;
            EXPECT_EQ(qxtest::readFile(dir.file("site.TMP")), content) << round;
            EXPECT_EQ(qxtest::folderEntries(dir.path()), (std::vector<std::string>{"site.TMP", "site.ini"})) << round;
        }
    }
}

// The same bare name from its own folder: "site.ini" alone would make the
// fixed name "site.ini.TMP", and "./site.ini" "./site.TMP"; either way the
// file there is left alone.
TEST(FixedName, ABareNameLeavesTheUsersFileToo) {
    qxtest::TempDir dir;
    qxtest::Document source = newSource(dir);
    ASSERT_TRUE(source);
    qxtest::writeFile(dir.file("site.ini"), original);
    qxtest::writeFile(dir.file("site.TMP"), "mine");
    qxtest::writeFile(dir.file("site.ini.TMP"), "mine too");
    CurrentFolder inside(dir.path());
    for (const char *spelling : {"site.ini", "./site.ini"}) {
        ASSERT_EQ(iniSaveFile(source.get(), spelling), 0) << spelling;
        EXPECT_STREQ(source->path, spelling) << "the document keeps the path as it was given";
    }
    EXPECT_EQ(qxtest::readFile(dir.file("site.TMP")), "mine");
    EXPECT_EQ(qxtest::readFile(dir.file("site.ini.TMP")), "mine too");
    EXPECT_EQ(qxtest::readFile(dir.file("site.ini")), saved);
}

struct SpellingCase {
    const char *name;
    const char *spelling;  // from inside the folder that holds site.ini
};

class OneFileManySpellings : public testing::TestWithParam<SpellingCase> {};

// While a save holds the fixed name of site.ini, a save of the same file by
// any other spelling of its path finds that name held; the file is unchanged.
TEST_P(OneFileManySpellings, MeetAtOneFixedName) {
    qxtest::TempDir dir;
    qxtest::Document source = newSource(dir);
    ASSERT_TRUE(source);
    const std::string target = dir.file("site.ini");
    qxtest::writeFile(target, original);
    fs::create_directory(dir.file("sub"));
#ifndef _WIN32
    fs::create_symlink("site.ini", dir.file("alias.ini"));
    fs::create_directory_symlink(".", dir.file("here"));
#endif
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *held = nullptr;
    ASSERT_EQ(iniOpenTempFile(target.c_str(), 0, temp, &held), 0);
    ASSERT_EQ(std::string(temp), dir.file("site.TMP"));
    {
        CurrentFolder inside(dir.path());
        EXPECT_EQ(iniSaveFile(source.get(), GetParam().spelling), INI_ERR_TEMP_BUSY);
    }
    EXPECT_EQ(qxtest::readFile(target), original);
    std::fclose(held);
    CurrentFolder inside(dir.path());
    ASSERT_EQ(iniSaveFile(source.get(), GetParam().spelling), 0) << "released, the name is free again";
    EXPECT_EQ(qxtest::readFile(target), saved);
    EXPECT_FALSE(fs::exists(dir.file("site.TMP")));
}

INSTANTIATE_TEST_SUITE_P(Table, OneFileManySpellings,
                         testing::Values(SpellingCase{"BareName", "site.ini"}, SpellingCase{"DotSlash", "./site.ini"},
                                         SpellingCase{"UpFromASubfolder", "sub/../site.ini"},
                                         SpellingCase{"DoubledSeparator", "sub/..//site.ini"}
#ifndef _WIN32
                                         ,
                                         SpellingCase{"LinkToTheFile", "alias.ini"},
                                         SpellingCase{"LinkedFolder", "here/site.ini"}
#endif
                                         ),
                         qxtest::CaseName());

}  // namespace
