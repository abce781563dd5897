// qxconf's text output: the log in the compilers' FILE:LINE form, the summary
// of `check` and the expanded configuration of `dump`.
#include "report.h"

#include <iomanip>
#include <string_view>

namespace qxconf {
namespace {

const char *orNone(const char *text) { return text && *text ? text : "-"; }

constexpr const char *kindNames[] = {"error", "warning", "trace"};

void printSetting(std::ostream &out, const char *name, const char *value)
{
    out << "    " << std::left << std::setw(24) << name << orNone(value) << "\n";
}

void printLevel(std::ostream &out, const MaHostRecord &record)
{
    printSetting(out, "home", record.home);
    printSetting(out, "documents", record.documents);
    printSetting(out, "serverName", record.serverName);
    printSetting(out, "sslCertificateFile", record.sslCertificateFile);
    printSetting(out, "sslCertificateKeyFile", record.sslCertificateKeyFile);
}

struct Dumper {
    std::ostream &out;
    MaServer *server;
    int nextHost = 0;
    int indent = 0;

    void line(const MaApplied &applied)
    {
        std::string_view name(applied.name);
        bool closes = name.substr(0, 2) == "</";
        bool opens = !closes && name.substr(0, 1) == "<";
        if (closes && indent > 0) {
            indent--;
        }
        std::string text(static_cast<size_t>(indent) * 4, ' ');
        text += applied.name;
        if (applied.value && *applied.value) {
            text += ' ';
            text += applied.value;
        }
        if (opens || closes) {
            text += ">";
        }
        if (text.size() < 48) {
            text.resize(48, ' ');
        }
        out << text << "  # " << sourceText(applied.source) << (applied.interpreted ? "" : ", not interpreted")
            << "\n";
        if (opens) {
            indent++;
        }
    }

    void list(const MaHostRecord &record)
    {
        for (int i = 0; i < record.directiveCount; i++) {
            const MaApplied &applied = record.directives[i];
            line(applied);
            // Hosts were made in the order their <VirtualHost lines were applied.
            if (std::string_view(applied.name) == "<VirtualHost" && nextHost < maHostCount(server)) {
                list(*maHostAt(server, nextHost++));
            }
        }
    }
};

}  // namespace

std::string sourceText(const MaSource &source)
{
    std::string text = source.file ? source.file : "(server)";
    if (source.line > 0) {
        text.append(":").append(std::to_string(source.line));
    }
    if (source.via) {
        text.append(" (via ").append(source.via).append(")");
    }
    return text;
}

bool shown(const MaLogRecord &record, const Options &options)
{
    return record.kind != MA_LOG_TRACE || record.level <= options.logLevel;
}

void printLog(std::ostream &out, MaServer *server, const Options &options)
{
    for (int i = 0; i < maLogCount(server); i++) {
        const MaLogRecord &record = *maLogAt(server, i);
        if (!shown(record, options)) {
            continue;
        }
        std::string where = record.source.file ? record.source.file : options.config;
        if (record.source.line > 0) {
            where.append(":").append(std::to_string(record.source.line));
        }
        out << where << ": " << kindNames[record.kind] << ": " << record.message << "\n";
    }
    if (const MaFailure *failure = maGetFailure(server)) {
        out << (failure->source.file ? failure->source.file : options.config) << ":" << failure->source.line
            << ": error: ";
        if (failure->directive) {
            out << "directive \"" << failure->directive << "\" failed with result " << failure->result << "\n";
        } else {
            out << "line rejected (result " << failure->result << ")\n";
        }
    }
}

void printSummary(std::ostream &out, MaServer *server)
{
    out << "listen:\n";
    for (int i = 0; i < maListenCount(server); i++) {
        const MaListen &listen = *maListenAt(server, i);
        out << "    " << listen.endpoint << "  # " << sourceText(listen.source) << "\n";
    }
    out << "server:\n";
    printLevel(out, *maServerRecord(server));
    for (int i = 0; i < maHostCount(server); i++) {
        const MaHostRecord &host = *maHostAt(server, i);
        out << "host " << orNone(host.endpoint) << ":  # " << sourceText(host.source) << "\n";
        printLevel(out, host);
    }
}

void printDump(std::ostream &out, MaServer *server, const Options &options)
{
    out << "# The configuration of " << options.config << " as the server applied it.\n";
    Dumper dumper{out, server};
    dumper.list(*maServerRecord(server));
}

}  // namespace qxconf
