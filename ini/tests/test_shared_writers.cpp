// Writers of one file that save it in turn: a layout-keeping save applies
// only what its document changed since it was loaded (or last saved), so
// another writer's change made meanwhile stays; a key both changed is a
// conflict that leaves the other writer's file; two processes each setting
// their own keys lose nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/process.h"
#include "support/edits.h"

namespace {

using qxtest::Document;
using qxtest::Edit;
using qxtest::removeKey;
using qxtest::removeSection;
using qxtest::set;

struct Case {
    const char *name;
    std::string loaded;       // the file when the document is loaded
    std::vector<Edit> edits;  // this document's changes
    std::string theirs;       // the file as another writer saved it meanwhile
    int result;               // of the save
    std::string after;        // the file after the save
    const char *conflictKey;  // named by iniGetConflict after INI_ERR_CONFLICT
};

TEST(SharedWriters, ASaveAppliesItsOwnChangesToTheFileAsItIsNow) {
    const Case cases[] = {
        {"their new key and changed value stay",
         "[a]\nx = 1\ny = 1\n",
         {set("a", "x", "2")},
         "[a]\nx = 1\ny = 2\nz = 3\n",
         INI_OK,
         "[a]\nx = 2\ny = 2\nz = 3\n",
         nullptr},
        {"both set a key to the same value",
         "[a]\nx = 1\n",
         {set("a", "x", "2")},
         "[a]\nx = 2\n",
         INI_OK,
         "[a]\nx = 2\n",
         nullptr},
        {"a removed key goes, theirs stays",
         "[a]\nx = 1\ny = 1\n",
         {removeKey("a", "y")},
         "; theirs\n[a]\nx = 5\ny = 1\n",
         INI_OK,
         "; theirs\n[a]\nx = 5\n",
         nullptr},
        {"a removed section goes",
         "[a]\nx = 1\n[b]\ny = 1\n",
         {removeSection("b")},
         "[a]\nx = 9\n[b]\ny = 1\n",
         INI_OK,
         "[a]\nx = 9\n",
         nullptr},
        {"a new section joins theirs",
         "[a]\nx = 1\n",
         {set("n", "k", "v")},
         "[a]\nx = 1\n[t]\nk = 1\n",
         INI_OK,
         "[a]\nx = 1\n[t]\nk = 1\n\n[n]\nk = v\n",
         nullptr},
        {"a key both changed",
         "[a]\nx = 1\n",
         {set("a", "x", "2")},
         "[a]\nx = 3\n",
         INI_ERR_CONFLICT,
         "[a]\nx = 3\n",
         "x"},
        {"a key they removed and this one changed",
         "[a]\nx = 1\ny = 1\n",
         {set("a", "x", "2")},
         "[a]\ny = 1\n",
         INI_ERR_CONFLICT,
         "[a]\ny = 1\n",
         "x"},
        {"a key both added, each its own way",
         "[a]\nx = 1\n",
         {set("a", "n", "mine")},
         "[a]\nx = 1\nn = theirs\n",
         INI_ERR_CONFLICT,
         "[a]\nx = 1\nn = theirs\n",
         "n"},
        {"a section removed that they added to",
         "[a]\nx = 1\n[b]\ny = 1\n",
         {removeSection("b")},
         "[a]\nx = 1\n[b]\ny = 1\nz = 2\n",
         INI_ERR_CONFLICT,
         "[a]\nx = 1\n[b]\ny = 1\nz = 2\n",
         "z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qxtest::TempDir dir;
        const std::string path = dir.file("site.ini");
        Document file = qxtest::loadText(path, c.loaded);
        ASSERT_TRUE(file);
        for (const Edit &edit : c.edits) edit(file.get());
        qxtest::writeFile(path, c.theirs);
        file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
        EXPECT_EQ(iniSaveFile(file.get(), path.c_str()), c.result);
        EXPECT_EQ(qxtest::readFile(path), c.after);
        EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"site.ini"});
        const char *section = nullptr;
        const char *key = nullptr;
        EXPECT_EQ(iniGetConflict(file.get(), &section, &key), c.conflictKey != nullptr ? 1 : 0);
        if (c.conflictKey != nullptr) {
            EXPECT_STREQ(key, c.conflictKey);
        }
    }
}

// A document that was not loaded from the target is written over it whole,
// as a save always did; so is one saved without keeping the layout.
TEST(SharedWriters, ADocumentNotLoadedFromTheTargetReplacesIt) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    qxtest::writeFile(path, "[a]\nx = 1\nz = 3\n");
    Document fresh = qxtest::newDocument();
    ASSERT_EQ(iniSetValue(fresh.get(), "a", "x", "2", 0), 1);
    fresh->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    ASSERT_EQ(iniSaveFile(fresh.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), "[a]\nx = 2\n");
}

// INI_WRITE_IF_UNCHANGED: a save that would write the document anew fails
// instead when the target is not as the document last saw it.
TEST(SharedWriters, ASaveAskedToCheckRefusesATargetChangedSinceTheLoad) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    Document file = qxtest::loadText(path, "[a]\nx = 1\n");
    ASSERT_TRUE(file);
    file->writeFlags |= INI_WRITE_IF_UNCHANGED;
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "2", 0), 1);
    ASSERT_EQ(iniSaveFile(file.get(), path.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), "[a]\r\nx = 2\r\n\r\n");

    qxtest::writeFile(path, "[a]\nx = 2\ny = theirs\n");
    ASSERT_EQ(iniSetValue(file.get(), "a", "x", "3", 0), 1);
    EXPECT_EQ(iniSaveFile(file.get(), path.c_str()), INI_ERR_CONFLICT);
    EXPECT_EQ(qxtest::readFile(path), "[a]\nx = 2\ny = theirs\n");
    const char *section = nullptr;
    const char *key = nullptr;
    EXPECT_EQ(iniGetConflict(file.get(), &section, &key), 1);
    EXPECT_STREQ(key, "");

    // A document of no file may create one, but not overwrite one.
    Document fresh = qxtest::newDocument();
    fresh->writeFlags |= INI_WRITE_IF_UNCHANGED;
    ASSERT_EQ(iniSetValue(fresh.get(), "a", "x", "1", 0), 1);
    EXPECT_EQ(iniSaveFile(fresh.get(), path.c_str()), INI_ERR_CONFLICT);
    EXPECT_EQ(iniSaveFile(fresh.get(), dir.file("new.ini").c_str()), 0);
}

// The same file through another spelling of its path is the same base.
TEST(SharedWriters, TheBaseIsTheFileHoweverItsPathIsSpelled) {
    qxtest::TempDir dir;
    const std::string path = dir.file("site.ini");
    Document file = qxtest::loadText(path, "[a]\nx = 1\n");
    ASSERT_TRUE(file);
    ASSERT_EQ(iniSetValue(file.get(), "a", "y", "2", 0), 1);
    qxtest::writeFile(path, "[a]\nx = 5\n");
    file->writeFlags |= INI_WRITE_KEEP_LAYOUT;
    const std::string other = (dir.path() / "." / "site.ini").string();
    ASSERT_EQ(iniSaveFile(file.get(), other.c_str()), 0);
    EXPECT_EQ(qxtest::readFile(path), "[a]\nx = 5\ny = 2\n");
}

// Two processes, each with one document loaded once, set their own keys and
// save a few hundred times: every save succeeds and, at the end, the file
// holds each one's last value of every key it set.
TEST(SharedWriters, TwoProcessesSettingTheirOwnKeysLoseNothing) {
    qxtest::TempDir dir;
    const std::string path = dir.file("shared.ini");
    qxtest::writeFile(path, "; shared by two writers\n[w]\n");
    constexpr int saves = 150;
    qxtest::ChildProcess first(QXINI_SET_LOOP, {path, "a", std::to_string(saves)});
    qxtest::ChildProcess second(QXINI_SET_LOOP, {path, "b", std::to_string(saves)});
    ASSERT_TRUE(first.running() && second.running());
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    Document back = qxtest::newDocument();
    ASSERT_EQ(iniLoadFile(back.get(), path.c_str()), 0);
    for (const char *writer : {"a", "b"}) {
        for (int slot = 0; slot < 3; ++slot) {
            const std::string key = std::string(writer) + std::to_string(slot);
            const char *value = nullptr;
            ASSERT_EQ(iniGetString(back.get(), "w", key.c_str(), &value), 1) << key;
            EXPECT_EQ(std::string(value), std::to_string(saves)) << key;
        }
    }
    EXPECT_EQ(qxtest::readFile(path).rfind("; shared by two writers\n", 0), 0u);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"shared.ini"});
}

}  // namespace
