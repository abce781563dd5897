// iniErrorText: every result code has a reason of its own, and a number that
// is no result code gets the one fixed text.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qxini/ini.h"

namespace {

// Checks the text for each result code in a table against a word it must contain, and against the
// texts of the other codes. Both tests take the text for -999999 as the sample of what a number
// that is no code gets.
struct CodeCase {
    int code;
    const char *word;  // a word the reason must hold
};

// Only codes listed here are checked, so a new result code needs its own row.
const CodeCase codeCases[] = {
    {INI_OK, "success"},
    {INI_ERR_SEEK, "repositioned"},
    {INI_ERR_LINE_LENGTH, "line-length"},
    {INI_ERR_BOM, "UTF-16"},
    {INI_ERR_TEMP_CREATE, "temporary file"},
    {INI_ERR_EMPTY_NAME, "empty"},
    {INI_ERR_NOMEM, "memory"},
    {INI_ERR_ACCESS, "not writable"},
    {INI_ERR_IS_FOLDER, "folder"},
    {INI_ERR_INVALID, "no file exists"},
    {INI_ERR_WRITE, "write failed"},
    {INI_ERR_OPEN_READ, "opened for reading"},
    {INI_ERR_READ, "reading"},
    {INI_ERR_TEMP_NAMES, "temporary file name"},
    {INI_ERR_OPEN_WRITE, "opened for writing"},
    {INI_ERR_NOT_FILE, "pipe"},
    {INI_ERR_TEMP_BUSY, "in progress"},
    {INI_ERR_LAYOUT, "left as it was"},
    {INI_ERR_HELD, "held open"},
    {INI_ERR_NAME_TOO_LONG, "longer"},
    {INI_ERR_CONFLICT, "changed the same key"},
    {INI_ERR_BUSY, "still in progress"},
    {INI_ERR_NOT_NUMBER, "unsigned decimal"},
    {INI_ERR_NOT_BOOLEAN, "True nor False"},
};

TEST(ErrorText, EveryCodeHasItsOwnReason) {
    const std::string unknown = iniErrorText(-999999);
    std::set<std::string> seen;
    for (const CodeCase &c : codeCases) {
        std::string text = iniErrorText(c.code);
        EXPECT_NE(text.find(c.word), std::string::npos) << c.code << ": " << text;
        // A code that fell through to the fixed text would be caught here.
        EXPECT_NE(text, unknown) << c.code;
        // Insertion reports false when the set already holds the text, which means an earlier code
        // in the table has the same one.
        EXPECT_TRUE(seen.insert(text).second) << c.code << " shares its text: " << text;
    }
}

TEST(ErrorText, NumbersThatAreNoCodeGetTheFixedText) {
    const std::string unknown = iniErrorText(-999999);
    EXPECT_EQ(unknown, "not a result code of the INI library");
    // None of these numbers may become a result code without being taken out of this list.
    for (int code : {1, -4, -7, -20, -5000, -5020, -5023}) {
        EXPECT_EQ(iniErrorText(code), unknown) << code;
    }
}

}  // namespace
