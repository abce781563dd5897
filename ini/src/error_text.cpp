// The library's result codes as short texts, for callers that report them to
// people (the qxini command); the codes themselves are the contract.
#include "qxini/ini.h"

namespace {

// Maps a result code to a fixed English text by searching one constant table from its start. A
// code that no entry matches gets a general text, so the caller gets a printable string for every
// int, never null. Nothing here is allocated or changed, so calls need no order and share only
// constant data.
struct CodeText {
    int code;
    const char *text;
};

// Matched by code, not by index, so entries may stand in any order.
constexpr CodeText codeTexts[] = {
    {INI_OK, "success"},
    {INI_ERR_SEEK, "the input cannot be repositioned after the byte-order-mark check"},
    {INI_ERR_LINE_LENGTH, "the line-length limit leaves no room for a part of a value"},
    {INI_ERR_BOM, "the file begins with a UTF-16 or UTF-32 byte-order mark"},
    {INI_ERR_TEMP_CREATE, "the temporary file cannot be created"},
    {INI_ERR_EMPTY_NAME, "empty section name or key"},
    {INI_ERR_NOMEM, "out of memory"},
    {INI_ERR_ACCESS, "the file cannot be written, or the final rename failed"},
    {INI_ERR_INVALID, "no path, or no file at the path"},
    {INI_ERR_WRITE, "a write to the disk failed"},
    {INI_ERR_OPEN_READ, "the file exists but cannot be opened for reading"},
    {INI_ERR_READ, "reading the file failed"},
    {INI_ERR_TEMP_NAMES, "no free temporary file name after 1000 tries"},
    {INI_ERR_OPEN_WRITE, "the file cannot be opened for writing"},
    {INI_ERR_NOT_NUMBER, "the value is not an unsigned decimal number"},
    {INI_ERR_NOT_BOOLEAN, "the value is neither True nor False"},
};

}  // namespace

// The text is a string literal: it lives as long as the program and must not be freed.
extern "C" const char *iniErrorText(int code) {
    for (const CodeText &entry : codeTexts)
        if (entry.code == code) return entry.text;
    return "unknown error";
}
