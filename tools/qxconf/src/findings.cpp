// Turns the server's records of a parse into findings: folds the server's
// notes into the messages they belong to, explains codes, adds what to do for
// failures whose cause is known, and decides the exit status.
#include "findings.h"

#include <map>
#include <string_view>
#include <tuple>

#include "codes.h"
#include "host_checks.h"

namespace qxconf {
namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUnreadable = 2;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A null via counts as no loop. It has to be tested first, since a string_view cannot be built
// from a null pointer.
bool viaLoop(const MaSource &source)
{
    return source.via && contains(source.via, "QX.Conf.EachVirtualHost");
}

// The line of the first <VirtualHost that a host loop opened, or 0.
int loopLine(MaServer *server)
{
    for (int i = 0; i < maHostCount(server); i++) {
        const MaSource &source = maHostAt(server, i)->source;
        if (viaLoop(source)) {
            return source.line;
        }
    }
    return 0;
}

// What to do about messages whose cause qxconf can tell.
void addHints(Entry &entry, MaServer *server)
{
    // The cause is told from the message text alone, so these strings must follow the server's and
    // the modules' wording; after a change there the hint is silently lost. The first match wins,
    // so an entry gets at most one hint.
    const std::string &message = entry.message;
    if (message == "Could not listen on hosts' ports; no enabled hosts were found") {
        if (int line = loopLine(server); line > 0 && line < entry.source.line) {
            entry.notes.push_back("the host loop at line " + std::to_string(line) +
                                  " above used up the host list; put QX.Conf.Listen before it");
        } else {
            entry.notes.push_back("no host of the INI file's [Hosts] section is enabled and well-formed (see the "
                                  "messages above, or give a host Enabled = True, Address and Port)");
        }
    } else if (contains(message, "An INI file must be loaded with QX.Conf.LoadINI")) {
        entry.notes.push_back("put \"QX.Conf.LoadINI FILE\" above this line, in the same block or one around it");
    } else if (contains(message, "could not be used; aborting") ||
               contains(message, "Could not load config defaults")) {
        entry.notes.push_back("the defaults file is looked for in the folder named by QX.Conf.DefaultsStore (before "
                              "QX.Conf.LoadINI), else in the host's home, else in the current folder");
    } else if (contains(message, "does not have SSL enabled")) {
        entry.notes.push_back("set SSLEnabled = True in that section, or put QX.Conf.ConfigureSSLCerts inside "
                              "<QX.Conf.IfCurrentHost SSLEnabled>");
    } else if (contains(message, "Cannot find module")) {
        entry.notes.push_back("name the module's folder with --module-path DIR or in QXCONF_MODULE_PATH");
    }
}

// Makes the shown form of one log record. A null message becomes an empty text, and the hint goes
// into notes here, so it stands before the server's own notes, which collect appends later.
Entry entryOf(const MaLogRecord &record, MaServer *server)
{
    // The four empty braces are code, codeName, reason and notes, in the order Entry declares
    // them; repeats keeps its default of 1. A field put in between would shift these values.
    Entry entry{record.kind, record.level, record.message ? record.message : "", record.source, {}, {}, {}, {}};
    if (std::optional<CodeReason> code = iniCodeIn(entry.message)) {
        entry.code = code->code;
        entry.codeName = "QX-INI error " + std::to_string(code->code);
        entry.reason = code->reason;
    }
    addHints(entry, server);
    return entry;
}

// A message that every pass of a host loop repeats at the same line is shown once.
struct RepeatKey {
    int kind;
    std::string message;
    std::string file;
    int line;
    // The pass is left out of the key because it is what differs between repeats. The kind is in
    // it, so an error and a warning with the same text at one line stay two entries.
    bool operator<(const RepeatKey &other) const
    {
        return std::tie(kind, message, file, line) < std::tie(other.kind, other.message, other.file, other.line);
    }
};

}  // namespace

// Gathers the records first, then the host checks, the failed line and the disk changes. Each step
// may raise the counts, so the exit status has to be decided last.
Findings collect(MaServer *server, int result, const Options &options, const DiskWatch &watch)
{
    Findings findings;
    const MaFailure *failure = maGetFailure(server);
    findings.unreadable = maConfigUnreadable(server) == 1;
    std::map<RepeatKey, size_t> said;
    // Tells whether a following note belongs to the last entry of findings.log. It starts as
    // false, so a note ahead of any message is dropped instead of reaching back() of an empty
    // vector.
    bool lastShown = false;
    for (int i = 0; i < maLogCount(server); i++) {
        const MaLogRecord &record = *maLogAt(server, i);
        if (record.kind == MA_LOG_NOTE) {
            if (lastShown && record.message) {
                findings.log.back().notes.emplace_back(record.message);
            }
            continue;
        }
        // Errors and warnings are shown at any log level; only trace records above the level are
        // left out, and their notes go with them.
        lastShown = record.kind != MA_LOG_TRACE || record.level <= options.logLevel;
        if (!lastShown) {
            continue;
        }
        Entry entry = entryOf(record, server);
        // Only records made inside a loop pass are folded. The same text logged twice outside a
        // loop stays two entries and counts twice.
        if (record.source.pass > 0) {
            RepeatKey key{record.kind, entry.message, record.source.file ? record.source.file : "", record.source.line};
            // The stored value is the index this entry gets when it is pushed below; a key already
            // there keeps its old index. With three entries in the log, the first pass lands at
            // index 3, and two more passes raise log[3].repeats from 1 to 3 without adding to the
            // error or warning counts. An index stays valid when the vector grows, which a pointer
            // would not.
            auto [it, fresh] = said.emplace(key, findings.log.size());
            if (!fresh) {
                findings.log[it->second].repeats++;
                lastShown = false;  // its notes are those of the first
                continue;
            }
        }
        findings.log.push_back(std::move(entry));
        // What the failed line logged is part of that one error.
        bool ofFailure = failure && i >= failure->firstLog;
        // With firstLog 4 and errors at records 2, 4 and 5, only record 2 counts here; the failed
        // line adds one more below, which makes two. Warnings of the failed line still count one
        // by one.
        findings.errors += record.kind == MA_LOG_ERROR && !ofFailure;
        findings.warnings += record.kind == MA_LOG_WARNING;
    }
    // These entries follow the server's own in the log and count in full, even when the parse
    // stopped at a failed line.
    for (Entry &found : checkHosts(server)) {
        findings.errors += found.kind == MA_LOG_ERROR;
        findings.warnings += found.kind == MA_LOG_WARNING;
        findings.log.push_back(std::move(found));
    }
    if (failure) {
        Entry entry{MA_LOG_ERROR, 0, {}, failure->source, {}, {}, {}, {}};
        if (failure->directive) {
            entry.message = "directive \"" + std::string(failure->directive) + "\" failed with result " +
                            std::to_string(failure->result);
            entry.reason = resultReason(failure->directive, failure->result);
        } else {
            entry.message = "line rejected (result " + std::to_string(failure->result) + ")";
            entry.reason = maErrorText(failure->result);
        }
        // The code is set only when the number has a known meaning. Without one, the number is
        // still readable in the message.
        if (!entry.reason.empty()) {
            entry.code = failure->result;
            entry.codeName = "result " + std::to_string(failure->result);
        }
        // The failed line is kept beside the log, not in it, yet it counts as one error.
        findings.failure = entry;
        findings.errors++;
    }
    findings.unchecked = maUncheckedCount(server);
    // A change that the real target could not take is no change, but what a server start would warn about.
    for (DiskChange &change : watch.changes(server)) {
        if (change.refused.empty()) {
            findings.changes.push_back(std::move(change));
            continue;
        }
        // Both "created" and "folder created" end in "cannot be created"; the word "folder" before
        // the path tells them apart.
        std::string what = change.change == "folder created" ? "folder " + change.path : change.path;
        Entry entry{MA_LOG_WARNING, 0, {}, change.source, {}, {}, {}, {}};
        entry.message =
            what + " cannot be " + (change.change == "written" ? "written" : "created") + ": " + change.refused;
        findings.log.push_back(std::move(entry));
        findings.warnings++;
    }
    // Unreadable is tested first, so it gives 2 even when errors were counted too. A lone warning
    // gives 0, or 1 with the strict option, and that includes the refused changes added just
    // above.
    if (findings.unreadable) {
        findings.exit = exitUnreadable;
    } else if (result < 0 || failure || findings.errors > 0 || (options.strict && findings.warnings > 0)) {
        findings.exit = exitFailed;
    } else {
        findings.exit = exitOk;
    }
    return findings;
}

}  // namespace qxconf
