// Windows side of the save lock: a lock file beside the target, opened
// without sharing and deleted when its handle closes. While one save holds
// it, every other save's open fails with a sharing violation and waits; the
// system closes the handle of a process that dies, which deletes the file, so
// nothing a crash leaves can block a save.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/lock.h"
#include "platform/wide_path_win.h"

namespace qxini::platform {

SaveLock::~SaveLock() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)));
}

bool SaveLock::take(const char *target, PathForm form) {
    // The lock file's name is the target's in the same path form, and a name
    // that does not fit leaves the save unlocked, as one that cannot be made.
    const WidePath wide = widen(target, form);
    if (!wide) return true;
    const std::wstring path = std::wstring(wide.text) + L".lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(saveLockWaitMilliseconds);
    auto pause = std::chrono::microseconds(500);
    // A lock file whose last handle is closing may refuse access for a moment.
    int accessRetries = 50;
    for (;;) {
        HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(handle));
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && --accessRetries < 0) return true;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(5)) pause *= 2;
    }
}

}  // namespace qxini::platform
