// Paths the system refuses as too long give INI_ERR_NAME_TOO_LONG on load and
// save, and on Windows paths are ANSI and at most 259 characters unless the
// document's UTF-8 path bits say otherwise; with them a UTF-8 name is the
// file's own and a long path is loaded and saved. The new file of a save
// takes the target's security descriptor (Windows).
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#endif

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::string storedText = "[Data]\r\nkey = value\r\n\r\n";

qxtest::Document sourceDocument(const qxtest::TempDir &dir) {
    qxtest::Document source = qxtest::loadText(dir.file("source.txt"), "[Data]\nkey = value\n");
    fs::remove(dir.file("source.txt"));
    return source;
}

#ifndef _WIN32

// One name of the path longer than the system's NAME_MAX: the system refuses
// it as too long, for a load as for a save with or without the temporary file.
TEST(PathTooLong, RefusedOnLoadAndSave) {
    qxtest::TempDir dir;
    const std::string path = dir.file(std::string(300, 'n') + ".ini");
    qxtest::Document source = sourceDocument(dir);
    ASSERT_TRUE(source);
    for (const uint32_t flags :
         {uint32_t{INI_WRITE_DEFAULT}, uint32_t{INI_WRITE_SAFE | INI_WRITE_SPACED}, uint32_t{INI_WRITE_SPACED}}) {
        source->writeFlags = flags;
        EXPECT_EQ(iniSaveFile(source.get(), path.c_str()), INI_ERR_NAME_TOO_LONG) << flags;
    }
    EXPECT_EQ(iniLoadFile(source.get(), path.c_str()), INI_ERR_NAME_TOO_LONG);
    EXPECT_TRUE(qxtest::folderEntries(dir.path()).empty());
}

// Paths are bytes here: the UTF-8 bits change nothing.
TEST(PathForms, Utf8BitsChangeNothing) {
    qxtest::TempDir dir;
    const std::string path = dir.file("caf\xC3\xA9.ini");
    qxtest::Document source = sourceDocument(dir);
    ASSERT_TRUE(source);
    for (const bool utf8 : {false, true}) {
        source->writeFlags = INI_WRITE_DEFAULT | (utf8 ? INI_WRITE_UTF8_PATHS : 0);
        ASSERT_EQ(iniSaveFile(source.get(), path.c_str()), 0);
        EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"caf\xC3\xA9.ini"});
        qxtest::Document loaded = qxtest::newDocument();
        loaded->parseFlags |= utf8 ? INI_PARSE_UTF8_PATHS : 0;
        EXPECT_EQ(iniLoadFile(loaded.get(), path.c_str()), 0);
        EXPECT_EQ(iniSectionCount(loaded.get()), 1);
        ASSERT_TRUE(fs::remove(path));
    }
}

#else

// A folder chain below the test folder whose full path, with a file name,
// runs beyond MAX_PATH; made with the wide functions in the \\?\ form, as a
// program that handles long paths would make it.
std::wstring longFolder(const qxtest::TempDir &dir) {
    std::wstring folder = L"\\\\?\\" + dir.path().wstring();
    for (int level = 0; level < 3; ++level) {
        folder += L"\\" + std::wstring(90, static_cast<wchar_t>(L'a' + level));
        EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    }
    return folder;
}

std::string narrow(const std::wstring &text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

bool exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Beyond MAX_PATH a path is refused as too long by default (nothing is made,
// an existing file is not taken for a missing one); with the UTF-8 path bits
// it is saved, through its temporary file, and loaded back.
TEST(PathTooLong, RefusedByDefaultTakenWithTheUtf8Bits) {
    qxtest::TempDir dir;
    const std::wstring folder = longFolder(dir);
    const std::wstring target = folder + L"\\app.ini";
    const std::string path = narrow(target.substr(4));  // the plain full path, ASCII
    ASSERT_GE(path.size(), static_cast<std::size_t>(MAX_PATH));
    qxtest::Document source = sourceDocument(dir);
    ASSERT_TRUE(source);
    for (const uint32_t flags :
         {uint32_t{INI_WRITE_DEFAULT}, uint32_t{INI_WRITE_SAFE | INI_WRITE_SPACED}, uint32_t{INI_WRITE_SPACED}}) {
        source->writeFlags = flags;
        EXPECT_EQ(iniSaveFile(source.get(), path.c_str()), INI_ERR_NAME_TOO_LONG) << flags;
        EXPECT_FALSE(exists(target)) << flags;
    }

    source->writeFlags = INI_WRITE_DEFAULT | INI_WRITE_UTF8_PATHS;
    ASSERT_EQ(iniSaveFile(source.get(), path.c_str()), 0);
    ASSERT_TRUE(exists(target));
    EXPECT_FALSE(exists(folder + L"\\ini$$0.TMP"));
    EXPECT_STREQ(source->path, "") << "a path longer than the field is not kept";
    ASSERT_EQ(iniSaveFile(source.get(), path.c_str()), 0) << "a save over the long target";

    qxtest::Document loaded = qxtest::newDocument();
    EXPECT_EQ(iniLoadFile(loaded.get(), path.c_str()), INI_ERR_NAME_TOO_LONG) << "the file exists";
    loaded->parseFlags |= INI_PARSE_UTF8_PATHS;
    ASSERT_EQ(iniLoadFile(loaded.get(), path.c_str()), 0);
    const char *value = nullptr;
    EXPECT_EQ(iniGetString(loaded.get(), "Data", "key", &value), 1);
    EXPECT_TRUE(DeleteFileW(target.c_str()));
}

// A relative path is made full before its length counts: a short relative
// name in a deep current folder is refused too.
TEST(PathTooLong, FullPathCounts) {
    qxtest::TempDir dir;
    const std::wstring folder = longFolder(dir);
    const fs::path before = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str())) << GetLastError();
    qxtest::Document source = sourceDocument(dir);
    const int saved = source ? iniSaveFile(source.get(), "app.ini") : -1;
    qxtest::Document loaded = qxtest::newDocument();
    const int load = iniLoadFile(loaded.get(), "app.ini");
    fs::current_path(before);
    EXPECT_EQ(saved, INI_ERR_NAME_TOO_LONG);
    EXPECT_EQ(load, INI_ERR_NAME_TOO_LONG);
    EXPECT_FALSE(exists(folder + L"\\app.ini"));
}

// The UTF-8 bytes of "café.ini": with the bits the file's name is "café.ini";
// without them each byte is a character of the ANSI code page, as the A
// functions read it. A path that is not UTF-8 is refused with the bits.
TEST(PathForms, Utf8NameWithTheBitsAnsiWithout) {
    qxtest::TempDir dir;
    // Joined by hand: a narrow std::filesystem path would convert the bytes.
    const std::string folder = dir.path().string();
    const std::string utf8 = folder + "\\caf\xC3\xA9.ini";
    const std::wstring own = dir.path().wstring() + L"\\caf\u00e9.ini";
    wchar_t ansiName[32] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, "caf\xC3\xA9.ini", -1, ansiName, 32), 0);
    const std::wstring asAnsi = dir.path().wstring() + L"\\" + ansiName;
    ASSERT_NE(own, asAnsi);
    qxtest::Document source = sourceDocument(dir);
    ASSERT_TRUE(source);

    source->writeFlags = INI_WRITE_DEFAULT | INI_WRITE_UTF8_PATHS;
    ASSERT_EQ(iniSaveFile(source.get(), utf8.c_str()), 0);
    EXPECT_TRUE(exists(own));
    EXPECT_FALSE(exists(asAnsi));
    qxtest::Document loaded = qxtest::newDocument();
    loaded->parseFlags |= INI_PARSE_UTF8_PATHS;
    EXPECT_EQ(iniLoadFile(loaded.get(), utf8.c_str()), 0);
    EXPECT_EQ(iniSectionCount(loaded.get()), 1);
    loaded->parseFlags &= ~uint32_t{INI_PARSE_UTF8_PATHS};
    EXPECT_EQ(iniLoadFile(loaded.get(), utf8.c_str()), INI_ERR_INVALID) << "no file of the ANSI name";
    ASSERT_TRUE(DeleteFileW(own.c_str()));

    source->writeFlags = INI_WRITE_DEFAULT;
    ASSERT_EQ(iniSaveFile(source.get(), utf8.c_str()), 0);
    EXPECT_TRUE(exists(asAnsi));
    EXPECT_FALSE(exists(own));
    EXPECT_EQ(iniLoadFile(loaded.get(), utf8.c_str()), 0);
    ASSERT_TRUE(DeleteFileW(asAnsi.c_str()));

    const std::string broken = folder + "\\caf\xE9.ini";  // Latin-1, not UTF-8
    source->writeFlags = INI_WRITE_DEFAULT | INI_WRITE_UTF8_PATHS;
    EXPECT_EQ(iniSaveFile(source.get(), broken.c_str()), INI_ERR_INVALID);
    loaded->parseFlags |= INI_PARSE_UTF8_PATHS;
    EXPECT_EQ(iniLoadFile(loaded.get(), broken.c_str()), INI_ERR_INVALID);
    EXPECT_TRUE(qxtest::folderEntries(dir.path()).empty());
}

// The DACL of a file in SDDL, or "" when it cannot be read.
std::string daclOf(const std::string &path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return "";
    char *text = nullptr;
    std::string out;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        out = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return out;
}

// A target whose DACL differs from what a new file gets keeps it across a
// save, as a replace of the file would.
TEST(SaveSecurity, NewFileTakesTheTargetsDacl) {
    qxtest::TempDir dir;
    const std::string fresh = dir.file("fresh.ini");
    qxtest::writeFile(fresh, "");
    const std::string target = dir.file("app.ini");
    qxtest::writeFile(target, "[Old]\r\n");
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;SY)(A;;FA;;;OW)(A;;FA;;;WD)",
                                                                     SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
    const DWORD set = SetNamedSecurityInfoA(const_cast<char *>(target.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(wanted);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    const std::string before = daclOf(target);
    ASSERT_NE(before, "");
    ASSERT_NE(before, daclOf(fresh)) << "the target's DACL must differ from a new file's";
    fs::remove(fresh);
    qxtest::Document source = sourceDocument(dir);
    ASSERT_TRUE(source);
    for (const uint32_t flags : {uint32_t{INI_WRITE_DEFAULT}, uint32_t{INI_WRITE_SAFE | INI_WRITE_SPACED}}) {
        source->writeFlags = flags;
        ASSERT_EQ(iniSaveFile(source.get(), target.c_str()), 0) << flags;
        EXPECT_EQ(qxtest::readFile(target), storedText) << flags;
        EXPECT_EQ(daclOf(target), before) << flags;
    }
    EXPECT_EQ(qxtest::folderEntries(dir.path()), std::vector<std::string>{"app.ini"});
}

#endif

}  // namespace
