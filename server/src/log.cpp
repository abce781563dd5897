/*
 * Logging: each message is recorded in the effective configuration of the
 * server being parsed, with the configuration line it was logged at. The
 * qxconf command decides what to print.
 */
#include <cstdarg>

#include "server_impl.h"
#include "text.h"

namespace {

void record(int kind, int level, const char *format, va_list args)
{
    qx::ServerImpl *server = qx::logServer();
    // A trace that nobody will read is not even formatted: a condition in a
    // host loop traces once for every host.
    if (!server || !format || (kind == MA_LOG_TRACE && level > server->traceLevel)) {
        return;
    }
    char *text = qx::formatText(format, args);
    qx::Records &records = server->records;
    try {
        MaSource source{};
        if (qx::ParseContext *parse = qx::activeParse()) {
            source = {records.keepShared(parse->filename.c_str()), parse->line, nullptr, 0, 0};
        }
        records.log.push_back({kind, level, records.keep(text ? text : format), source});
    } catch (...) {
        // Out of memory: the message is lost, nothing else is.
    }
}

}  // namespace

void mprError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(MA_LOG_ERROR, 0, format, args);
    va_end(args);
}

void mprWarn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(MA_LOG_WARNING, 0, format, args);
    va_end(args);
}

void qx::logNote(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(MA_LOG_NOTE, 0, format, args);
    va_end(args);
}

void mprLog(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    record(MA_LOG_TRACE, level, format, args);
    va_end(args);
}
