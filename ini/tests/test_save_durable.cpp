// A safe save forces its rename to the disk (the folder's sync on POSIX, the
// renamed file's flush on Windows) with every flag set, not only with
// INI_WRITE_FLUSH; when that fails the target already is the new document,
// and the save says INI_ERR_WRITE rather than success or "untouched".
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

namespace fs = std::filesystem;
using Operation = qxtest::FileFaults::Operation;

const std::string original = "[Old]\r\nkept = yes\r\n\r\n";
const std::string saved = "[New]\r\nkey = value\r\n\r\n";

struct FlagCase {
    const char *name;
    uint32_t flags;
};

class DurableSave : public testing::TestWithParam<FlagCase> {
protected:
    void SetUp() override {
        source = qxtest::loadText(dir.file("source.txt"), "[New]\nkey = value\n");
        ASSERT_TRUE(source);
        fs::remove(dir.file("source.txt"));
        source->path[0] = '\0';
        source->lastWriteTime = 0;
        source->writeFlags = GetParam().flags;
        target = dir.file("app.ini");
    }

    qxtest::TempDir dir;
    qxtest::Document source;
    std::string target;
};

// The sync of the rename refused, for a target that existed and for a new one:
// the path holds the new document and no temporary file stays, but the save
// does not count as done, so the document does not take the path.
TEST_P(DurableSave, AFailedSyncOfTheRenameIsAWriteFailure) {
    const bool safe = (GetParam().flags & INI_WRITE_SAFE) != 0;
    for (const bool existed : {true, false}) {
        if (existed) qxtest::writeFile(target, original);
        qxtest::FileFaults faults(Operation::syncFolder);
        const int result = iniSaveFile(source.get(), target.c_str());
        EXPECT_EQ(faults.fired(), safe ? 1 : 0) << existed;
        EXPECT_EQ(result, safe ? INI_ERR_WRITE : INI_OK) << existed;
        EXPECT_EQ(qxtest::readFile(target), saved) << existed;
        EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.ini"}) << existed;
        EXPECT_STREQ(source->path, safe ? "" : target.c_str()) << existed;
        fs::remove(target);
        source->path[0] = '\0';
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, DurableSave,
                         testing::Values(FlagCase{"Numbered", INI_WRITE_DEFAULT},
                                         FlagCase{"NumberedFlushed", INI_WRITE_DEFAULT | INI_WRITE_FLUSH},
                                         FlagCase{"Fixed", INI_WRITE_SAFE | INI_WRITE_SPACED},
                                         FlagCase{"Plain", INI_WRITE_SPACED},
                                         FlagCase{"PlainFlushed", INI_WRITE_SPACED | INI_WRITE_FLUSH}),
                         qxtest::CaseName());

}  // namespace
