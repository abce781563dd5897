// Windows: a path of the library's, in the form its caller gave it (ANSI code
// page or UTF-8), made full and wide for the W file functions, and the waiting
// for a file that another program holds. Included only by the Windows
// platform files.
#ifndef QXINI_PLATFORM_WIDE_PATH_WIN_H
#define QXINI_PLATFORM_WIDE_PATH_WIN_H

#include <windows.h>

#include "platform/file.h"
#include "qxini/ini.h"

namespace qxini::platform {

// Room for any path the library hands the system, in UTF-16 units: the room
// of a temporary path, the longest prefix (\\?\UNC\) and the NUL.
constexpr DWORD widePathRoom = INI_TEMP_PATH_SIZE + 16;

enum class WideStatus { ok, tooLong, invalid };

// The path as the system resolves it (GetFullPathNameW), ready for the W
// functions: in the \\?\ form when it is that long, which only the utf8 form
// allows. A path given in the \\?\ or \\.\ form is taken as it is.
struct WidePath {
    WideStatus status = WideStatus::invalid;
    wchar_t text[widePathRoom];
    explicit operator bool() const { return status == WideStatus::ok; }
};
WidePath widen(const char *path, PathForm form);

// Writes the NT form of a widened path ("\??\" and the full path), which a
// rename through a handle takes, into out; its length in characters without
// the NUL, or 0 when it does not fit.
DWORD ntPath(const WidePath &path, wchar_t (&out)[widePathRoom]);

// Whether the file name of a widened path holds a wildcard (which names no
// real file, and makes FindFirstFileW report some other one).
bool hasWildcard(const WidePath &path);

// The system's answer that a path is too long.
inline bool tooLongError(DWORD error) { return error == ERROR_FILENAME_EXCED_RANGE; }

// The system's answer that another handle's share mode stops an open or a
// rename.
inline bool heldError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Waits for a file that another program holds, for holdWaitMilliseconds in
// all from the wait's making.
class HoldWait {
public:
    HoldWait() : deadline_(::GetTickCount64() + holdWaitMilliseconds) {}
    // Sleeps a moment and tells whether to try again; false once the time is up.
    bool again() const {
        if (::GetTickCount64() >= deadline_) return false;
        ::Sleep(retryMilliseconds);
        return true;
    }

private:
    static constexpr DWORD retryMilliseconds = 10;
    ULONGLONG deadline_;
};

}  // namespace qxini::platform

#endif
