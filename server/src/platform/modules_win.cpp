/*
 * Windows module loading for the server stand-in's LoadModule. A module DLL
 * imports qxserver.dll, which the loader finds beside the executable.
 */
#include "platform/platform.h"

#include <windows.h>

namespace qx::platform {

void *loadLibrary(const char *path, std::string *error)
{
    HMODULE library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library && error) {
        *error = "Windows error " + std::to_string(GetLastError());
    }
    return reinterpret_cast<void *>(library);
}

void *findSymbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unloadLibrary(void *library)
{
    if (library) {
        FreeLibrary(static_cast<HMODULE>(library));
    }
}

const char *librarySuffix()
{
    return ".dll";
}

}  // namespace qx::platform
