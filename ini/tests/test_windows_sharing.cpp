// Loads and saves while another program has the file open: a load never fails
// because a save of this library is under way (its temporary file can be read
// once it is the target), and a save over a target that another program holds
// either replaces it, where the system allows that, or gives INI_ERR_HELD and
// leaves it whole. The holder is a second process (hold_file, Windows).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "qxini/ini.h"
#include "qxtest/case_name.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "qxtest/process.h"
#include "tools/sample_documents.h"

#ifndef QXINI_SAVE_LOOP
#error "QXINI_SAVE_LOOP names the save_loop helper executable"
#endif

namespace {

namespace fs = std::filesystem;

// Process A saves the sample document of one letter a few hundred times with
// the defaults while this process loads the target as fast as it can: every
// load succeeds and finds the whole document.
TEST(LoadDuringSaves, NoLoadFails) {
    qxtest::TempDir dir;
    const std::string target = dir.file("app.ini");
    qxtest::Document first(qxsample::buildSample('A'));
    ASSERT_TRUE(first);
    ASSERT_EQ(iniSaveFile(first.get(), target.c_str()), 0);
    qxtest::ChildProcess saver(QXINI_SAVE_LOOP, {target, "B", "300"});
    ASSERT_TRUE(saver.running());
    std::map<int, int> failures;
    int loads = 0;
    int wrongCount = 0;
    qxtest::Document file = qxtest::newDocument();
    while (!saver.finished()) {
        const int result = iniLoadFile(file.get(), target.c_str());
        ++loads;
        if (result != 0)
            ++failures[result];
        else if (iniSectionCount(file.get()) != qxsample::smallSample)
            ++wrongCount;
    }
    EXPECT_EQ(saver.wait(), 0) << "every save succeeded";
    EXPECT_GT(loads, 0);
    for (const auto &[code, times] : failures)
        ADD_FAILURE() << times << " of " << loads << " loads failed with " << code;
    EXPECT_EQ(wrongCount, 0) << "loads that found a part of a document";
    ASSERT_EQ(iniLoadFile(file.get(), target.c_str()), 0);
    const char *value = nullptr;
    EXPECT_EQ(iniGetString(file.get(), "SectionB0", "key1", &value), 1) << "the last save's document is there";
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.ini"});
}

#ifdef _WIN32

#ifndef QXINI_HOLD_FILE
#error "QXINI_HOLD_FILE names the hold_file helper executable"
#endif

// Whether the system renames over a file that others hold open sharing delete
// (POSIX semantics: Windows 10 and later on NTFS). wine 8 and older Windows
// lack it, and there any open of the target stops the save's rename.
bool systemReplacesOpenFiles(const qxtest::TempDir &dir) {
    const std::string from = dir.file("probe.from");
    const std::string to = dir.file("probe.to");
    qxtest::writeFile(from, "new");
    qxtest::writeFile(to, "old");
    HANDLE reader = CreateFileA(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE mover = CreateFileA(from.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool replaced = false;
    if (reader != INVALID_HANDLE_VALUE && mover != INVALID_HANDLE_VALUE) {
        const std::wstring name = L"\\??\\" + fs::path(to).wstring();
        alignas(FILE_RENAME_INFO) unsigned char block[sizeof(FILE_RENAME_INFO) + 1024 * sizeof(wchar_t)] = {};
        auto *info = reinterpret_cast<FILE_RENAME_INFO *>(block);
        const DWORD flags = 0x1 | 0x2;  // replace if exists, POSIX semantics
        std::memcpy(block, &flags, sizeof flags);
        info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::wmemcpy(info->FileName, name.c_str(), name.size() + 1);
        replaced = SetFileInformationByHandle(mover, static_cast<FILE_INFO_BY_HANDLE_CLASS>(22), info, sizeof block);
    }
    if (mover != INVALID_HANDLE_VALUE) CloseHandle(mover);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    fs::remove(from);
    fs::remove(to);
    return replaced;
}

struct HoldCase {
    const char *name;
    const char *share;  // hold_file's letters
    bool sharesDelete;
    bool sharesRead;
};

class HeldTarget : public testing::TestWithParam<HoldCase> {
protected:
    // Starts the holder of target and waits until it holds it.
    void hold(qxtest::ChildProcess &holder) {
        const std::string ready = dir.file("held.ready");
        for (;;) {
            if (fs::exists(ready)) break;
            ASSERT_FALSE(holder.finished()) << "the holder could not open the target";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fs::remove(ready);
    }

    qxtest::TempDir dir;
};

const std::string oldText = "[Old]\r\nkept = yes\r\n\r\n";
const std::string newText = "[New]\r\nkey = value\r\n\r\n";

// The save waits for the holder (a bounded time), then either has replaced
// the target or gives INI_ERR_HELD with the target as it was and no temporary
// file left; a load reads the held file unless its holder shares no reading.
TEST_P(HeldTarget, SaveReplacesOrSaysHeld) {
    const HoldCase &hold_case = GetParam();
    const bool replaceable = hold_case.sharesDelete && systemReplacesOpenFiles(dir);
    const std::string target = dir.file("app.ini");
    qxtest::Document source = qxtest::loadText(dir.file("source.txt"), "[New]\nkey = value\n");
    ASSERT_TRUE(source);
    fs::remove(dir.file("source.txt"));
    qxtest::writeFile(target, oldText);
    qxtest::ChildProcess holder(QXINI_HOLD_FILE, {target, hold_case.share, dir.file("held.ready")});
    ASSERT_TRUE(holder.running());
    ASSERT_NO_FATAL_FAILURE(hold(holder));

    const int saved = iniSaveFile(source.get(), target.c_str());
    qxtest::Document loaded = qxtest::newDocument();
    const int load = iniLoadFile(loaded.get(), target.c_str());
    holder.kill();

    if (replaceable) {
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(qxtest::readFile(target), newText);
    } else {
        EXPECT_EQ(saved, INI_ERR_HELD);
        EXPECT_EQ(qxtest::readFile(target), oldText);
    }
    EXPECT_EQ(load, hold_case.sharesRead ? 0 : INI_ERR_OPEN_READ);
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.ini"});
}

INSTANTIATE_TEST_SUITE_P(ShareModes, HeldTarget,
                         testing::Values(HoldCase{"SharingNothing", "-", false, false},
                                         HoldCase{"SharingRead", "r", false, true},
                                         HoldCase{"SharingReadWrite", "rw", false, true},
                                         HoldCase{"SharingReadDelete", "rd", true, true},
                                         HoldCase{"SharingEverything", "rwd", true, true}),
                         qxtest::CaseName());

// The bytes of the file at path read as the library's loader opens it,
// sharing reading, writing and delete; "" when it cannot be opened.
std::string readShared(const std::string &path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes(4096, '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// A save's temporary file can be read while it is written, as the target it
// becomes must be, by a reader that shares delete as the loader does (the
// save's handle has delete access for its rename, so a reader that shares no
// delete is refused); other saves still see it as held and take another name.
TEST(HeldTemporaryFile, ReadableButStillHeld) {
    qxtest::TempDir dir;
    const std::string target = dir.file("app.ini");
    qxtest::writeFile(target, oldText);
    char temp[INI_TEMP_PATH_SIZE];
    std::FILE *stream = nullptr;
    ASSERT_EQ(iniOpenTempFile(target.c_str(), 1, temp, &stream), 0);
    ASSERT_EQ(std::string(temp), dir.file("ini$$0.TMP"));
    ASSERT_GE(std::fputs("[Half]\r\n", stream), 0);
    std::fflush(stream);
    EXPECT_EQ(readShared(temp), "[Half]\r\n") << "a reader opens the held file";
    EXPECT_FALSE(DeleteFileA(temp)) << "nobody else removes it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    qxtest::Document source = qxtest::loadText(dir.file("source.txt"), "[New]\nkey = value\n");
    ASSERT_TRUE(source);
    fs::remove(dir.file("source.txt"));
    ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << "another save takes the next name";
    EXPECT_EQ(qxtest::readFile(target), newText);
    EXPECT_EQ(readShared(temp), "[Half]\r\n") << "the held file stays its own";
    std::fclose(stream);
}

#endif

}  // namespace
