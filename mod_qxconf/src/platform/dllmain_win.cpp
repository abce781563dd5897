/*
 * The DLL's load notification: the module keeps no per-thread data, so the
 * thread attach and detach notifications are switched off; nothing else happens.
 */
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
