/*
 * The configuration file as the parser reads it: buffered, line by line, with
 * a logical position (the start of the next line) that mprSeekFile reads and
 * moves, so a directive can make the parser read lines again.
 */
#ifndef QXSERVER_FILE_H
#define QXSERVER_FILE_H

#include <string>

#include "qxserver/runner.h"

namespace qx {

// Opens path for reading into *file, a collected block: 0, MA_ERR_CANT_READ
// when the file cannot be opened, or MA_ERR_MEMORY.
int openConfigFile(const char *path, MprFile **file);
// Closes the file now; the block itself goes with the next collection.
void closeConfigFile(MprFile *file);

enum class LineRead { ok, end, tooLong, failed };

// Reads the next line into line, without its line break. A line longer than
// maxLength is reported as tooLong as soon as the limit is passed; the rest of
// it is not read, and the file's position is then somewhere inside it.
LineRead readLine(MprFile *file, std::string &line, size_t maxLength);

}  // namespace qx

#endif
