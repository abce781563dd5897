/* Symbol visibility of the server stand-in's shared library. */
#ifndef QXSERVER_EXPORT_H
#define QXSERVER_EXPORT_H

#if defined(_WIN32)
#if defined(QX_SERVER_BUILDING)
#define QX_SERVER_API __declspec(dllexport)
#else
#define QX_SERVER_API __declspec(dllimport)
#endif
#define QX_MODULE_EXPORT __declspec(dllexport)
#else
#define QX_SERVER_API __attribute__((visibility("default")))
#define QX_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#endif /* QXSERVER_EXPORT_H */
