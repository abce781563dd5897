/*
 * How a module tells the qxconf command which hosts it took from its INI file
 * and at which lines, so a check can judge their addresses and ports. Only the
 * stand-in registers the stage named here; a real server never has it, and a
 * module that finds none reports nothing and works as before.
 */
#ifndef QXSERVER_HOST_REPORT_H
#define QXSERVER_HOST_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The stage whose data slot holds the MaHostReport. */
#define MA_HOST_REPORT_STAGE "qxconf.hostReport"

/* One host of a module's host list, as the module read it. Lines are those of
 * the INI file as it was read; -1 where the file had no such line (the item
 * came from a defaults file, or the file did not exist). */
typedef struct MaListedHost {
    const char *iniPath;
    const char *sectionId;
    const char *name;
    const char *address;
    int port;
    int hostLine;    /* the host's item in the "Hosts" section */
    int sectionLine; /* the header of the host's own section */
    int addressLine; /* its "Address" item */
    int portLine;    /* its "Port" item */
} MaListedHost;

/* Not a collected block. The receiver copies what it keeps, during the call,
 * and records the configuration line being parsed with it. */
typedef struct MaHostReport {
    void (*listed)(const MaListedHost *host);
} MaHostReport;

#ifdef __cplusplus
}
#endif

#endif /* QXSERVER_HOST_REPORT_H */
