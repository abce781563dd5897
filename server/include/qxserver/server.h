/* Everything a module of the server stand-in may use. */
#ifndef QXSERVER_SERVER_H
#define QXSERVER_SERVER_H

#include "qxserver/check_only.h"
#include "qxserver/config.h"
#include "qxserver/host_report.h"
#include "qxserver/http.h"
#include "qxserver/runtime.h"

#endif /* QXSERVER_SERVER_H */
