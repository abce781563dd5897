// qxconf's text output: the log in the compilers' FILE:LINE form, the summary
// of `check` and the expanded configuration of `dump`.
#include "report.h"

#include <string>
#include <string_view>

#include "findings.h"

namespace qxconf {
namespace {

const char *orNone(const char *text)
{
    return text && *text ? text : "-";
}

constexpr const char *kindNames[] = {"error", "warning", "trace", "note"};

// "site.ini was written: 3 keys added from site.ini.defaults" and the like; "would be" in a check.
std::string changeText(const DiskChange &change)
{
    const char *was = change.applied ? " was " : " would be ";
    if (change.change == "folder created") {
        return "folder " + change.path + was + "created";
    }
    std::string text = change.path + was + change.change;
    if (change.keys > 0) {
        text += ": " + std::to_string(change.keys) + (change.keys == 1 ? " key " : " keys ") +
                (change.change == "written" ? "added " : "") + "from " + change.defaults;
    } else if (change.keys == 0 && change.change == "created") {
        text += " with no keys";
    }
    return text;
}

// 5000 as "5,000".
std::string thousands(int n)
{
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
    return text;
}

std::string passText(const MaSource &source)
{
    if (source.pass <= 0) {
        return "";
    }
    std::string text = " (host " + std::to_string(source.pass);
    if (source.passes > 0) {
        text += " of " + std::to_string(source.passes);
    }
    return text + ")";
}

std::string countsText(const Findings &findings)
{
    auto count = [](int n, const char *one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
    std::string text;
    if (findings.errors > 0)
        text = count(findings.errors, "error");
    if (findings.warnings > 0)
        text += (text.empty() ? "" : ", ") + count(findings.warnings, "warning");
    return text;
}

// A setting's line, the name padded to a column of 24. The line is padded by
// hand, put together in line and written at once: a summary of many hosts is
// mostly these lines, and a stream's work is per insertion and field width.
void printSetting(std::ostream &out, std::string &line, std::string_view name, const char *value)
{
    constexpr std::size_t column = 24;
    line.assign("    ").append(name);
    if (name.size() < column) {
        line.append(column - name.size(), ' ');
    }
    line.append(orNone(value)).push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void printLevel(std::ostream &out, std::string &line, const MaHostRecord &record)
{
    printSetting(out, line, "home", record.home);
    printSetting(out, line, "documents", record.documents);
    printSetting(out, line, "serverName", record.serverName);
    printSetting(out, line, "sslCertificateFile", record.sslCertificateFile);
    printSetting(out, line, "sslCertificateKeyFile", record.sslCertificateKeyFile);
}

bool viaDirective(const MaSource &source, std::string_view directive)
{
    return source.via && directive == source.via;
}

}  // namespace

// The <VirtualHost line of each host, numbered as the lines of a host loop's body
// are: the loop's opening line opens its first host and each pass's closing line
// the next, so the source of host K of N says "host K of N" (N unknown, 0, when
// the parse stopped inside the loop).
std::vector<MaSource> hostSources(MaServer *server)
{
    std::vector<MaSource> sources;
    const int count = maHostCount(server);
    for (int i = 0; i < count; i++) {
        sources.push_back(maHostAt(server, i)->source);
    }
    for (int first = 0; first < count; first++) {
        if (!viaDirective(sources[static_cast<size_t>(first)], "<QX.Conf.EachVirtualHost")) {
            continue;
        }
        int end = first + 1;
        while (end < count && viaDirective(sources[static_cast<size_t>(end)], "</QX.Conf.EachVirtualHost"))
            end++;
        // The closing line of the last pass opens no host, so its passes are one more than the hosts it opened.
        const MaSource &last = sources[static_cast<size_t>(end - 1)];
        bool stopped = maGetFailure(server) && (end - first == 1 || last.passes == 0);
        int hosts = stopped ? 0 : end - first;
        for (int i = first; i < end; i++) {
            sources[static_cast<size_t>(i)].pass = i - first + 1;
            sources[static_cast<size_t>(i)].passes = hosts;
        }
        first = end - 1;
    }
    return sources;
}

namespace {

struct Dumper {
    std::ostream &out;
    MaServer *server;
    std::vector<MaSource> hostLines;
    int nextHost = 0;
    int indent = 0;

    void line(const MaApplied &applied, const MaSource &source)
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
        out << text << "  # " << sourceText(source) << (applied.interpreted ? "" : ", not interpreted") << "\n";
        if (opens) {
            indent++;
        }
    }

    void list(const MaHostRecord &record)
    {
        for (int i = 0; i < record.directiveCount; i++) {
            const MaApplied &applied = record.directives[i];
            // Hosts were made in the order their <VirtualHost lines were applied.
            if (std::string_view(applied.name) == "<VirtualHost" && nextHost < maHostCount(server)) {
                line(applied, hostLines[static_cast<size_t>(nextHost)]);
                list(*maHostAt(server, nextHost++));
            } else {
                line(applied, applied.source);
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
    text += passText(source);
    if (source.via) {
        text.append(" (via ").append(source.via).append(")");
    }
    return text;
}

std::string whereText(const MaSource &source, const Options &options, int repeats)
{
    std::string where = source.file ? source.file : options.config;
    if (source.line > 0) {
        where.append(":").append(std::to_string(source.line));
    }
    if (repeats > 1) {
        // Appended piece by piece: GCC 12 warns wrongly about chains of + on a literal.
        where.append(" (in ").append(thousands(repeats));
        if (source.passes > 0) {
            where.append(" of ").append(thousands(source.passes));
        }
        return where.append(" hosts)");
    }
    return where + passText(source);
}

void printLog(std::ostream &out, const Findings &findings, const Options &options)
{
    auto label = [&](int kind) {
        static constexpr const char *colours[] = {"\033[1;31m", "\033[1;35m", "\033[2m", "\033[1;36m"};
        std::string name = kindNames[kind];
        return options.colour ? colours[kind] + name + ":\033[0m" : name + ":";
    };
    auto print = [&](const Entry &entry) {
        // Quiet keeps what made the exit status: errors, and with --strict warnings.
        if (options.quiet && entry.kind != MA_LOG_ERROR && !(options.strict && entry.kind == MA_LOG_WARNING)) {
            return;
        }
        std::string where = whereText(entry.source, options, entry.repeats);
        out << where << ": " << label(entry.kind) << " " << entry.message << "\n";
        if (entry.code) {
            out << where << ": " << label(MA_LOG_NOTE) << " " << entry.codeName << ": " << entry.reason << "\n";
        }
        for (const std::string &note : entry.notes) {
            out << where << ": " << label(MA_LOG_NOTE) << " " << note << "\n";
        }
    };
    for (const Entry &entry : findings.log)
        print(entry);
    if (findings.failure)
        print(*findings.failure);
    if (options.quiet) {
        return;
    }
    for (const DiskChange &change : findings.changes) {
        out << whereText(change.source, options) << ": " << label(MA_LOG_NOTE) << " " << changeText(change) << "\n";
    }
    if (findings.unchecked > 0) {
        out << "qxconf: " << label(MA_LOG_NOTE) << " " << findings.unchecked
            << (findings.unchecked == 1 ? " directive was" : " directives were")
            << " not checked; \"qxconf dump\" lists them\n";
    }
}

void printVerdict(std::ostream &out, const Findings &findings, const Options &options)
{
    if (options.quiet) {
        return;
    }
    out << "qxconf: configuration " << options.config;
    std::string counts = countsText(findings);
    if (findings.exit != 0) {
        out << " failed" << (counts.empty() ? "" : ": " + counts) << "\n";
    } else if (!counts.empty()) {
        out << ": " << counts << "\n";
    } else {
        out << " is ok\n";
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
    std::string line;
    printLevel(out, line, *maServerRecord(server));
    std::vector<MaSource> sources = hostSources(server);
    for (int i = 0; i < maHostCount(server); i++) {
        const MaHostRecord &host = *maHostAt(server, i);
        line.assign("host ").append(orNone(host.endpoint)).append(":  # ");
        line.append(sourceText(sources[static_cast<size_t>(i)])).push_back('\n');
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        printLevel(out, line, host);
    }
}

void printDump(std::ostream &out, MaServer *server, const Options &options)
{
    out << "# The configuration of " << options.config << " as the server applied it.\n";
    Dumper dumper{out, server, hostSources(server)};
    dumper.list(*maServerRecord(server));
}

}  // namespace qxconf
