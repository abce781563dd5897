/* The README's example: read a port, move it, save, and say why on failure. */
#include <stdio.h>
#include <qxini/ini.h>

int main(int argc, char **argv) {
    IniFile *ini = iniCreate();
    uint32_t port = 0;
    int rc = ini == NULL ? INI_ERR_NOMEM : argc < 2 ? INI_ERR_INVALID : iniLoadFile(ini, argv[1]);
    if (rc == INI_OK && iniGetInteger(ini, "Server", "Port", &port) == 1) {
        printf("port %u\n", (unsigned)port);
        rc = iniSetValue(ini, "Server", "Port", "8443", 0); /* 1 on success */
        if (rc == 1) rc = iniSaveFile(ini, argv[1]);        /* INI_OK on success */
    }
    if (rc != INI_OK) fprintf(stderr, "%s: %s\n", argc < 2 ? "demo" : argv[1], iniErrorText(rc));
    iniDestroy(ini);
    return rc == INI_OK ? 0 : 1;
}
