// iniErrorText: the short reason behind each of the library's result codes,
// for messages that would otherwise show a bare number.
#include "qxini/ini.h"

namespace {

// Both members are plain constants: text points to a string literal, which lives as long as the
// program and must not be passed to iniFree.
struct ErrorText {
    int code;
    const char *text;
};

// Rows are matched by code and not by position, so they can be reordered freely as long as each
// code appears once. A new result code needs its own row here, or callers get the fallback text.
constexpr ErrorText errorTexts[] = {
    {INI_OK, "success"},
    {INI_ERR_SEEK, "the input cannot be repositioned after the byte-order-mark check"},
    {INI_ERR_LINE_LENGTH, "the line-length limit leaves no room for a part of a value"},
    {INI_ERR_BOM, "the file begins with a UTF-16 or UTF-32 byte-order mark; save it as UTF-8 or ANSI text"},
    {INI_ERR_TEMP_CREATE, "the temporary file for a safe save cannot be created"},
    {INI_ERR_EMPTY_NAME, "an empty section name or key, or a name that no line of an INI file can hold"},
    {INI_ERR_NOMEM, "out of memory"},
    {INI_ERR_ACCESS, "the file is not writable, or it cannot be replaced by the saved copy"},
    {INI_ERR_IS_FOLDER, "the path names a folder, not a file"},
    {INI_ERR_INVALID, "no path was given, or no file exists at the path"},
    {INI_ERR_WRITE, "a write failed (is the disk full?)"},
    {INI_ERR_OPEN_READ, "the file exists but cannot be opened for reading"},
    {INI_ERR_READ, "reading the file failed"},
    {INI_ERR_TEMP_NAMES, "no free temporary file name beside the file"},
    {INI_ERR_OPEN_WRITE, "the file cannot be opened for writing"},
    {INI_ERR_NOT_FILE, "the path names a pipe, a device or a socket, not a regular file"},
    {INI_ERR_TEMP_BUSY, "another save of this file, or of one sharing its temporary name, is in progress"},
    {INI_ERR_LAYOUT,
     "the file's own lines cannot be edited to hold the document, so it was left as it was (save without keeping the "
     "layout to rewrite it)"},
    {INI_ERR_HELD, "the file is held open by another program that does not let it be replaced; try again later"},
    {INI_ERR_NAME_TOO_LONG, "the path is longer than the system accepts"},
    {INI_ERR_CONFLICT, "another program changed the same key in the file since it was loaded; load it again"},
    {INI_ERR_BUSY, "another save of this file is still in progress; try again"},
    {INI_ERR_NOT_NUMBER, "the value is not an unsigned decimal number"},
    {INI_ERR_NOT_BOOLEAN, "the value is neither True nor False"},
};

}  // namespace

// Scans the table from the top and returns the stored pointer without copying. Nothing is
// allocated, so the text for INI_ERR_NOMEM can still be fetched when memory has run out, and
// concurrent calls only read constant data.
extern "C" const char *iniErrorText(int code) {
    for (const ErrorText &entry : errorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    // Reached for a code with no row. The result is therefore never null, and a caller can put it
    // straight into a message.
    return "not a result code of the INI library";
}
