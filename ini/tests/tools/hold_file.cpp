// Test helper process (Windows): holds a file open as another program would,
// reading it with the share mode given, until it is killed.
// Usage: hold_file PATH SHARE READY: SHARE is any of the letters r, w and d
// (FILE_SHARE_READ, _WRITE, _DELETE; "-" for none); READY is created once the
// file is held. Exits 2 when the file cannot be opened or READY not created.
#include <cstring>

#include <windows.h>

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    DWORD share = 0;
    if (std::strchr(argv[2], 'r') != nullptr) share |= FILE_SHARE_READ;
    if (std::strchr(argv[2], 'w') != nullptr) share |= FILE_SHARE_WRITE;
    if (std::strchr(argv[2], 'd') != nullptr) share |= FILE_SHARE_DELETE;
    HANDLE held = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 2;
    HANDLE ready = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(ready);
    for (;;) Sleep(INFINITE);
}
