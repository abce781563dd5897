// What a safe save keeps of the file it replaces: owner, group and permission
// bits on POSIX (a root process gives the new file to the target's owner),
// the attributes on Windows; and what it does to a hard-linked target.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "support/file_faults.h"

namespace {

namespace fs = std::filesystem;

const std::string original = "[Old]\r\nkept = yes\r\n\r\n";

struct FlagCase {
    const char *name;
    uint32_t flags;
};

class KeptOnSave : public testing::TestWithParam<FlagCase> {
protected:
    void SetUp() override {
        source = qxtest::loadText(dir.file("source.txt"), "[New]\nkey = value\n");
        ASSERT_TRUE(source);
        fs::remove(dir.file("source.txt"));
        source->writeFlags = GetParam().flags;
        target = dir.file("app.ini");
        qxtest::writeFile(target, original);
    }
    void expectNewDocumentAlone() const {
        EXPECT_EQ(qxtest::readFile(target), "[New]\r\nkey = value\r\n\r\n");
        EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.ini"});
    }

    qxtest::TempDir dir;
    qxtest::Document source;
    std::string target;
};

#ifndef _WIN32
// The owner and group of the service that reads the file, which only root may
// give a file to.
constexpr uid_t serviceUser = 65534;
constexpr gid_t serviceGroup = 65534;

struct stat statusOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

TEST_P(KeptOnSave, OwnerGroupAndModeOfTheTarget) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    ASSERT_EQ(::chown(target.c_str(), serviceUser, serviceGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    const struct stat saved = statusOf(target);
    EXPECT_EQ(saved.st_uid, serviceUser);
    EXPECT_EQ(saved.st_gid, serviceGroup);
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    expectNewDocumentAlone();
}

// A process that may not give files away (an ordinary user) keeps the file as
// its own; the save succeeds, and the mode and the group (which such a user
// may give when it belongs to it) are still the target's.
TEST_P(KeptOnSave, ModeEvenWhenTheOwnerCannotBeGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file that another user owns";
    ASSERT_EQ(::chown(target.c_str(), serviceUser, serviceGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    qxtest::FileFaults faults(qxtest::FileFaults::Operation::changeOwner);
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    EXPECT_EQ(faults.fired(), 1);
    const struct stat saved = statusOf(target);
    EXPECT_EQ(saved.st_uid, ::geteuid());
    EXPECT_EQ(saved.st_gid, serviceGroup);
    EXPECT_EQ(saved.st_mode & 07777, 0604u);
    expectNewDocumentAlone();
}
#else
DWORD attributesOf(const std::string &path) { return ::GetFileAttributesA(path.c_str()); }

TEST_P(KeptOnSave, AttributesOfTheTarget) {
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const DWORD kept : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}, hiddenSystem, DWORD{0}}) {
        ASSERT_TRUE(::SetFileAttributesA(target.c_str(), kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept));
        ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << kept;
        EXPECT_EQ(attributesOf(target) & hiddenSystem, kept) << kept;
        EXPECT_NE(attributesOf(target) & FILE_ATTRIBUTE_ARCHIVE, 0u) << kept << ": the content changed";
        expectNewDocumentAlone();
    }
    // A new file is a plain one: the hidden system pair only marks a save's
    // file until its rename.
    ASSERT_TRUE(fs::remove(target));
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    EXPECT_EQ(attributesOf(target) & hiddenSystem, 0u);
}
#endif

// The rename gives the path a new file: another name of the old file (a hard
// link) keeps the old content.
TEST_P(KeptOnSave, AHardLinkKeepsTheOldFile) {
    const std::string other = dir.file("other.lnk");
    std::error_code error;
    fs::create_hard_link(target, other, error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(target), "[New]\r\nkey = value\r\n\r\n");
    EXPECT_EQ(qxtest::readFile(other), original);
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    EXPECT_EQ(fs::hard_link_count(other), 1u);
}

INSTANTIATE_TEST_SUITE_P(Flags, KeptOnSave,
                         testing::Values(FlagCase{"Numbered", INI_WRITE_DEFAULT},
                                         FlagCase{"Fixed", INI_WRITE_SAFE | INI_WRITE_SPACED},
                                         FlagCase{"NumberedFlushed", INI_WRITE_DEFAULT | INI_WRITE_FLUSH}),
                         qxtest::CaseName());

}  // namespace
