// The lock that writers of one file take in turn: every save of this library
// holds it from reading the target to renaming over it, so that no save
// undoes a change another saved meanwhile. Readers never take it. One
// implementation per platform (lock_posix.cpp, lock_win.cpp).
#ifndef QXINI_PLATFORM_LOCK_H
#define QXINI_PLATFORM_LOCK_H

#include "platform/file.h"

namespace qxini::platform {

// How long a save waits for another save of the same file before it gives
// up with INI_ERR_BUSY.
constexpr int saveLockWaitMilliseconds = 5000;

// A held lock, released by its destructor. Holding nothing is allowed: where
// the system gives no way to lock (a folder that cannot be opened, say), the
// save goes on as saves did without one.
class SaveLock {
public:
    SaveLock() = default;
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;
    ~SaveLock();

    // Takes the lock for the file at target (a path as resolveTarget gives
    // it: no symbolic link left to follow), waiting up to the bound. False
    // when another save held it all that time.
    bool take(const char *target, PathForm form);

private:
    long long handle_ = -1;  // the platform's descriptor or handle; -1 holds nothing
};

}  // namespace qxini::platform

#endif
