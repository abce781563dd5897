/*
 * The server stand-in's one view of the operating system: files, folders and
 * loading modules. Only the *_posix.cpp and *_win.cpp files beside this header
 * include platform headers; everything else goes through these functions.
 */
#ifndef QXSERVER_PLATFORM_H
#define QXSERVER_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qx::platform {

// Reading files: streams.cpp, the same everywhere, over the two stream calls below.
// An open file for reading; none when it cannot be opened or is a folder.
struct File;
File *openForReading(const char *path);
// Bytes read into buffer (0 at the end or on error); *failed tells the two apart.
size_t read(File *file, char *buffer, size_t size, bool *failed);
// Moves the read position to an absolute offset. false on failure.
bool seek(File *file, int64_t offset);
void close(File *file);
// Moves a C stream to an absolute offset beyond 2 GiB too. false on failure.
bool seekStream(std::FILE *stream, int64_t offset);
// A stream reading path when it is a regular file; none otherwise. A FIFO or
// device is never opened in a way that could block or read without end.
std::FILE *openRegularStream(const char *path);

bool pathExists(const char *path);
bool pathReadable(const char *path);
bool isDirectory(const char *path);
// Whether path names a regular file (not a folder, FIFO, device or socket).
bool isRegularFile(const char *path);
// Creates one folder. false on failure (an existing folder counts as failure),
// with *reason the system's word for it.
bool makeDir(const char *path, int permissions, std::string *reason);
// Whether a folder could be created in the folder dir; false with *reason the
// system's word for it. Nothing is created.
bool mayCreateIn(const char *dir, std::string *reason);
// The system's word for making a folder inside a path that is not a folder.
std::string notAFolderReason();
// The folder of the running executable, or "" when it cannot be told.
std::string executableDir();

// The separator the platform writes between path components.
constexpr char pathSeparator =
#if defined(_WIN32)
    '\\';
#else
    '/';
#endif
bool isSeparator(char c);
bool isAbsolute(const char *path);

// Loading modules: a handle, or none with *error saying why.
void *loadLibrary(const char *path, std::string *error);
void *findSymbol(void *library, const char *name);
void unloadLibrary(void *library);
// The file suffix of loadable modules, with its dot.
const char *librarySuffix();

}  // namespace qx::platform

#endif
