// A none pointer where a function needs one: the result is INI_ERR_INVALID
// (or the failure value of functions that report 1/0 or a pointer), and the
// document, its lookup cache and the files on disk are left as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "qxini/ini.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"

namespace {

// One call with a none argument and the result it must give. The call receives the shared document
// and the path of its file; a row that needs other objects captures them from the test. The name
// is printed with each failed check, since all rows run in one test.
struct NoneCase {
    const char *name;
    std::function<int(IniFile *file, const std::string &path)> call;
    int expected;
};

// All rows run in turn on one document. After each row the document, its two planted fields and
// its file are compared with their state before the call, so a change is reported under the name
// of the row that made it. The outputs shared by several rows, the stream and the folder are
// checked once, after the loop.
TEST(NoneArguments, GiveInvalidArgumentAndChangeNothing) {
    qxtest::TempDir dir;
    const std::string path = dir.file("doc.ini");
    // Two sections, so that one can be asked for by the calls while the other is held as the
    // current one.
    const std::string original = "[A]\r\nk = 1\r\n\r\n[B]\r\nz = 3\r\n\r\n";
    qxtest::writeFile(path, original);
    qxtest::Document file = qxtest::loadText(path, original);
    ASSERT_TRUE(file);
    // Serves twice: as a valid section for the writer and continuation rows, and as the planted
    // current section in the loop.
    IniSection *b = iniFindSection(file.get(), "B");
    ASSERT_NE(b, nullptr);
    IniItem *z = iniFindItem(b, 0, "z");
    ASSERT_NE(z, nullptr);
    // A valid stream for the writer cases; nothing may be written to it.
    std::FILE *sink = std::fopen(dir.file("sink.txt").c_str(), "wb");
    ASSERT_NE(sink, nullptr);
    // Rows that need a valid text output share this buffer. Its text is a marker that has to be
    // there unchanged after the last row.
    char buffer[INI_TEMP_PATH_SIZE] = "unchanged";
    char *decoded = nullptr;
    // 7 is neither the 5 in the texts given to iniParseUnsigned nor a 0 or 1, so a result or a
    // flag written in spite of the none argument would show.
    uint32_t number = 7;
    int32_t negative = 7;
    // These give the rows valid places for the outputs they do not test, so that the argument
    // named in the row is the one that decides the result.
    int start = 0;
    int end = 0;
    int bytes = 0;

    // A row passes none for the argument it is named after. Where the need for an argument depends
    // on the input, the input is chosen to need it: "k = v" has a key to hand out, "[S]" a section
    // name, and "-5" a minus sign. The lambdas with [&] refer to the locals above, which live as
    // long as the table.
    const NoneCase cases[] = {
        {"iniGetString out", [](IniFile *f, auto &) { return iniGetString(f, "A", "k", nullptr); }, INI_ERR_INVALID},
        {"iniGetDecodedString out", [](IniFile *f, auto &) { return iniGetDecodedString(f, "A", "k", nullptr); },
         INI_ERR_INVALID},
        {"iniGetBoolean out", [](IniFile *f, auto &) { return iniGetBoolean(f, "A", "k", nullptr); }, INI_ERR_INVALID},
        {"iniGetInteger out", [](IniFile *f, auto &) { return iniGetInteger(f, "A", "k", nullptr); }, INI_ERR_INVALID},
        {"iniGetValueByIndex out", [](IniFile *f, auto &) { return iniGetValueByIndex(f, "A", 1, nullptr); },
         INI_ERR_INVALID},
        {"iniSetValue document", [](IniFile *, auto &) { return iniSetValue(nullptr, "A", "k", "v", 0); },
         INI_ERR_INVALID},
        {"iniSetValue section", [](IniFile *f, auto &) { return iniSetValue(f, nullptr, "k", "v", 0); },
         INI_ERR_INVALID},
        {"iniSetValue key", [](IniFile *f, auto &) { return iniSetValue(f, "A", nullptr, "v", 0); }, INI_ERR_INVALID},
        {"iniSetValue value", [](IniFile *f, auto &) { return iniSetValue(f, "A", "k", nullptr, 0); }, INI_ERR_INVALID},
        {"iniRemoveItem document", [](IniFile *, auto &) { return iniRemoveItem(nullptr, "A", "k"); }, INI_ERR_INVALID},
        {"iniRemoveItem key", [](IniFile *f, auto &) { return iniRemoveItem(f, "A", nullptr); }, INI_ERR_INVALID},
        {"iniRemoveSection name", [](IniFile *f, auto &) { return iniRemoveSection(f, nullptr); }, INI_ERR_INVALID},
        {"iniLoadFile document", [](IniFile *, auto &p) { return iniLoadFile(nullptr, p.c_str()); }, INI_ERR_INVALID},
        {"iniLoadFile path", [](IniFile *f, auto &) { return iniLoadFile(f, nullptr); }, INI_ERR_INVALID},
        {"iniLoadStream stream", [](IniFile *f, auto &) { return iniLoadStream(f, nullptr); }, INI_ERR_INVALID},
        {"iniParse reader", [](IniFile *f, auto &) { return iniParse(f, nullptr); }, INI_ERR_INVALID},
        {"iniSaveFile document", [](IniFile *, auto &p) { return iniSaveFile(nullptr, p.c_str()); }, INI_ERR_INVALID},
        {"iniSaveFile path", [](IniFile *f, auto &) { return iniSaveFile(f, nullptr); }, INI_ERR_INVALID},
        {"iniWriteSections document", [&](IniFile *, auto &) { return iniWriteSections(nullptr, sink); },
         INI_ERR_INVALID},
        {"iniWriteSections stream", [](IniFile *f, auto &) { return iniWriteSections(f, nullptr); }, INI_ERR_INVALID},
        {"iniWriteSection section",
         [&](IniFile *, auto &) { return iniWriteSection(nullptr, sink, -1, 0, INI_WRITE_DEFAULT); }, INI_ERR_INVALID},
        {"iniWriteSection stream",
         [&](IniFile *, auto &) { return iniWriteSection(b, nullptr, -1, 0, INI_WRITE_DEFAULT); }, INI_ERR_INVALID},
        {"iniWriteItem item", [&](IniFile *, auto &) { return iniWriteItem(nullptr, sink, -1, 0, INI_WRITE_DEFAULT); },
         INI_ERR_INVALID},
        {"iniWriteItem stream", [&](IniFile *, auto &) { return iniWriteItem(z, nullptr, -1, 0, INI_WRITE_DEFAULT); },
         INI_ERR_INVALID},
        {"iniWriteText stream", [](IniFile *, auto &) { return iniWriteText(nullptr, "x"); }, INI_ERR_INVALID},
        {"iniOpenTempFile target",
         [&](IniFile *, auto &) {
             // A copy, so that a call which stored another stream or null in it could not lose
             // sink, which is still measured and closed at the end.
             FILE *s = sink;
             return iniOpenTempFile(nullptr, 1, buffer, &s);
         },
         INI_ERR_INVALID},
        {"iniOpenTempFile temp",
         [&](IniFile *, auto &p) {
             // The target here is the real document file and only the place for the temporary name
             // is none, so the refusal has to come before a file is opened. The folder count at
             // the end would show one left behind.
             FILE *s = sink;
             return iniOpenTempFile(p.c_str(), 1, nullptr, &s);
         },
         INI_ERR_INVALID},
        {"iniOpenTempFile stream", [&](IniFile *, auto &p) { return iniOpenTempFile(p.c_str(), 1, buffer, nullptr); },
         INI_ERR_INVALID},
        {"iniDecodeEscapes text", [&](IniFile *, auto &) { return iniDecodeEscapes(nullptr, &decoded); },
         INI_ERR_INVALID},
        {"iniDecodeEscapes out", [](IniFile *, auto &) { return iniDecodeEscapes("a", nullptr); }, INI_ERR_INVALID},
        {"iniParseUnsigned text", [&](IniFile *, auto &) { return iniParseUnsigned(nullptr, &number, &negative); },
         INI_ERR_INVALID},
        {"iniParseUnsigned value", [&](IniFile *, auto &) { return iniParseUnsigned("5", nullptr, &negative); },
         INI_ERR_INVALID},
        {"iniParseUnsigned negative", [&](IniFile *, auto &) { return iniParseUnsigned("-5", &number, nullptr); },
         INI_ERR_INVALID},
        {"iniFindContinuationRun start", [&](IniFile *, auto &) { return iniFindContinuationRun(b, 1, nullptr, &end); },
         INI_ERR_INVALID},
        {"iniFindContinuationRun end", [&](IniFile *, auto &) { return iniFindContinuationRun(b, 1, &start, nullptr); },
         INI_ERR_INVALID},
        {"iniJoinContinuationRun section", [](IniFile *, auto &) { return iniJoinContinuationRun(nullptr, 1, 1); },
         INI_ERR_INVALID},
        {"iniReadLine reader", [&](IniFile *, auto &) { return iniReadLine(nullptr, buffer, 8, nullptr, nullptr); },
         INI_ERR_INVALID},
        {"iniReadFileBlock stream", [&](IniFile *, auto &) { return iniReadFileBlock(nullptr, 8, &bytes, buffer); },
         INI_ERR_INVALID},
        {"iniReadFileBlock count", [&](IniFile *, auto &) { return iniReadFileBlock(sink, 8, nullptr, buffer); },
         INI_ERR_INVALID},
        {"iniClassifyLine line", [&](IniFile *, auto &) { return iniClassifyLine(0, nullptr, buffer, buffer, buffer); },
         INI_ERR_INVALID},
        {"iniClassifyLine key out",
         [&](IniFile *, auto &) { return iniClassifyLine(0, "k = v", buffer, nullptr, nullptr); }, INI_ERR_INVALID},
        {"iniClassifyLine name out",
         [](IniFile *, auto &) { return iniClassifyLine(0, "[S]", nullptr, nullptr, nullptr); }, INI_ERR_INVALID},
        {"iniParseSectionHeader text", [&](IniFile *, auto &) { return iniParseSectionHeader(nullptr, buffer); },
         INI_ERR_INVALID},
        // These keep failure values of their own: a none document merges as out
        // of memory, and a none section has no run to find.
        {"iniMergeContinuations document", [](IniFile *, auto &) { return iniMergeContinuations(nullptr); },
         INI_ERR_NOMEM},
        {"iniFindContinuationRun section",
         [&](IniFile *, auto &) { return iniFindContinuationRun(nullptr, 1, &start, &end); }, 0},
        {"iniGetString document",
         [](IniFile *, auto &) {
             // The row checks two things with one number. The result must be 0 and the output must
             // have been set to null; if "x" were still there, 100 would be added and the row
             // would fail.
             const char *o = "x";
             return iniGetString(nullptr, "A", "k", &o) + (o == nullptr ? 0 : 100);
         },
         0},
        {"iniGetBoolean section",
         [](IniFile *f, auto &) {
             // Here the rule for the output is the opposite of the string case: it must keep its
             // value. 5 is used because it is neither false nor true, and a changed output again
             // adds 100.
             int32_t o = 5;
             return iniGetBoolean(f, nullptr, "k", &o) + (o == 5 ? 0 : 100);
         },
         0},
        {"iniCheckWritable path", [](IniFile *, auto &) { return iniCheckWritable(nullptr); }, 0},
        {"iniBufferResize buffer", [](IniFile *, auto &) { return iniBufferResize(nullptr, 8); }, 0},
        {"iniListInsert list", [](IniFile *, auto &) { return iniListInsert(nullptr, nullptr, 0); }, 0},
        {"iniBinarySearch base",
         [](IniFile *, auto &) {
             // The key is valid and the count is 4, so the none base has to be noticed before the
             // first comparison. The -1 is what a search of zero elements gives too: not found, to
             // be inserted at index 0.
             int key = 1;
             return iniBinarySearch(nullptr, 4, 8, &key, nullptr);
         },
         -1},
        {"iniCompareKey slot", [](IniFile *, auto &) { return iniCompareKey("a", nullptr); }, 1},
        {"iniListCompareBytes key",
         [](IniFile *, auto &) {
             // None sorts before everything else: a none key gives -1 here, and in the row above a
             // key against a none slot gives 1.
             int slot = 1;
             return iniListCompareBytes(nullptr, &slot);
         },
         -1},
    };

    // Taken once, before the first row, so that the dumps after all rows are held against the same
    // text and small changes cannot add up unseen.
    const std::string before = qxtest::dumpDocument(file.get());
    for (const NoneCase &c : cases) {
        // Both fields are set anew for each row, so that one row cannot spoil the next. 42 is a
        // line number this short text does not have. The current section is B while the getters
        // ask for A, so a lookup made before the arguments are checked could show by moving it.
        file->lastLine = 42;
        file->current = b;
        EXPECT_EQ(c.call(file.get(), path), c.expected) << c.name;
        EXPECT_EQ(qxtest::dumpDocument(file.get()), before) << c.name;
        EXPECT_EQ(file->current, b) << c.name;
        EXPECT_EQ(file->lastLine, 42) << c.name;
        // Read from the disk after each row, because the load, save and temporary file rows are
        // given the real path and one that wrote to it would otherwise go unnoticed until later.
        EXPECT_EQ(qxtest::readFile(path), original) << c.name;
    }
    // A failure from here on does not name its row, since these outputs are shared by several of
    // them.
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(decoded, nullptr);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(negative, 7);
    // The position counts bytes still held in the stream's buffer, so this sees a write even
    // before the stream is flushed. It has to come before the close.
    EXPECT_EQ(std::ftell(sink), 0L);
    std::fclose(sink);
    // Nothing but the document, the stream's file and no temporary file.
    EXPECT_EQ(qxtest::folderEntries(dir.path()).size(), 2u);
}

}  // namespace
