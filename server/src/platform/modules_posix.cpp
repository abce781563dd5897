/* POSIX module loading for the server stand-in's LoadModule. */
#include "platform/platform.h"

#include <dlfcn.h>

namespace qx::platform {

void *loadLibrary(const char *path, std::string *error)
{
    // RTLD_NOW makes a module with an unresolved function fail here, with a reason, rather than at
    // its first call; RTLD_LOCAL keeps its symbols from resolving those of modules loaded later.
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        // dlerror clears the message as it returns it, so it is called once and the result tested.
        const char *reason = dlerror();
        *error = reason ? reason : "unknown error";
    }
    return library;
}

void *findSymbol(void *library, const char *name)
{
    return dlsym(library, name);
}

void unloadLibrary(void *library)
{
    if (library) {
        dlclose(library);
    }
}

const char *librarySuffix()
{
    return ".so";
}

}  // namespace qx::platform
