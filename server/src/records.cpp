/*
 * The effective configuration's storage and the views that config.h hands out.
 */
#include "records.h"

#include <algorithm>
#include <string_view>

#include "line_map.h"
#include "server_impl.h"

namespace qx {

const char *Records::keep(const char *text)
{
    // A string_view must not be built from a null pointer, so none is answered before the other
    // overload is called.
    return text ? keep(std::string_view(text)) : nullptr;
}

const char *Records::keep(std::string_view text)
{
    return texts.keep(text);
}

const char *Records::keepShared(const char *text)
{
    return text ? texts.keepShared(text) : nullptr;
}

MaSource Records::keepSource(const MaSource &source)
{
    // Both texts go through keepShared because many records name the same file; the numbers are
    // copied as they are.
    return {keepShared(source.file), source.line, keepShared(source.via), source.pass, source.passes};
}

void Records::probe(const char *path, const MaSource &source)
{
    // Paths are compared as exact text, so "a/b" and "a/./b" make two records. A repeated path
    // returns before anything is copied and leaves the first source in place.
    for (const MaPathRecord &known : probed) {
        if (std::string_view(known.path) == path) {
            return;
        }
    }
    probed.push_back({keep(path), keepSource(source)});
}

// Overwrites each source with its placed form, so it must run once per parse: a second run would
// take file lines for counted ones.
void Records::placeLines(const LineMap &lines)
{
    auto place = [&lines](MaSource &source) { source = lines.place(source); };
    for (MaListen &listen : listens)
        place(listen.source);
    auto placeHost = [&](HostEntry &entry) {
        place(entry.record.source);
        for (MaApplied &applied : entry.directives)
            place(applied.source);
    };
    placeHost(server);
    for (HostEntry &host : hosts)
        placeHost(host);
    for (MaLogRecord &record : log)
        place(record.source);
    for (MaPathRecord &record : probed)
        place(record.source);
    for (MaPathRecord &record : madeDirs)
        place(record.source);
    for (MaListedHostRecord &record : listedHosts)
        place(record.source);
    if (failed)
        place(failure.source);
    for (int &line : uncheckedLines)
        line = lines.lineOf(line);
    // Different counted lines can fall on one line of the file. If they map to 7, 3, 7, sorting
    // gives 3, 7, 7 and unique leaves two, so unchecked is 2. The vector is not shortened, so its
    // size is not the distinct count.
    std::sort(uncheckedLines.begin(), uncheckedLines.end());
    unchecked = static_cast<int>(std::unique(uncheckedLines.begin(), uncheckedLines.end()) - uncheckedLines.begin());
}

void Records::reset()
{
    listens.clear();
    server = HostEntry{};
    hosts.clear();
    log.clear();
    failed = false;
    unreadable = false;
    failure = MaFailure{};
    probed.clear();
    madeDirs.clear();
    listedHosts.clear();
    uncheckedLines.clear();
    unchecked = 0;
    // The records cleared above point into these texts, so views handed out earlier must not be
    // used after this.
    texts.clear();
}

}  // namespace qx

namespace {

qx::Records *recordsOf(MaServer *server)
{
    return server ? &qx::implOf(server)->records : nullptr;
}

// The pointer and count are refreshed at each call, since the directives vector may have moved its
// storage as it grew. A view taken before such growth must be fetched again.
const MaHostRecord *view(qx::HostEntry &entry)
{
    entry.record.directives = entry.directives.data();
    entry.record.directiveCount = static_cast<int>(entry.directives.size());
    return &entry.record;
}

// The element at index of one of the records' sequences, or none outside it.
template <typename Sequence>
auto *elementAt(Sequence &sequence, int index)
{
    using Element = typename Sequence::value_type;
    // With three elements, 0 to 2 are valid, while -1 and 3 give none. The cast of nullptr below
    // gives both returns the same type, which the deduced return type needs.
    if (index < 0 || static_cast<size_t>(index) >= sequence.size()) {
        return static_cast<Element *>(nullptr);
    }
    return &sequence[static_cast<size_t>(index)];
}

}  // namespace

int maListenCount(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    return records ? static_cast<int>(records->listens.size()) : 0;
}

const MaListen *maListenAt(MaServer *server, int index)
{
    qx::Records *records = recordsOf(server);
    return records ? elementAt(records->listens, index) : nullptr;
}

const MaHostRecord *maServerRecord(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    // The server level is a plain member, so this is none only when server is null, even if
    // nothing has been parsed.
    return records ? view(records->server) : nullptr;
}

int maHostCount(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    return records ? static_cast<int>(records->hosts.size()) : 0;
}

const MaHostRecord *maHostAt(MaServer *server, int index)
{
    qx::Records *records = recordsOf(server);
    qx::HostEntry *entry = records ? elementAt(records->hosts, index) : nullptr;
    // view() needs a real entry, so an index outside the hosts stops here.
    return entry ? view(*entry) : nullptr;
}

int maLogCount(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    return records ? static_cast<int>(records->log.size()) : 0;
}

const MaLogRecord *maLogAt(MaServer *server, int index)
{
    qx::Records *records = recordsOf(server);
    return records ? elementAt(records->log, index) : nullptr;
}

const MaFailure *maGetFailure(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    // The failure member exists even after a clean parse; only the failed flag tells whether it
    // means anything.
    return records && records->failed ? &records->failure : nullptr;
}

int maConfigUnreadable(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    return records && records->unreadable ? 1 : 0;
}

int maProbedCount(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    return records ? static_cast<int>(records->probed.size()) : 0;
}

const MaPathRecord *maProbedAt(MaServer *server, int index)
{
    qx::Records *records = recordsOf(server);
    return records ? elementAt(records->probed, index) : nullptr;
}

int maMadeDirCount(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    return records ? static_cast<int>(records->madeDirs.size()) : 0;
}

const MaPathRecord *maMadeDirAt(MaServer *server, int index)
{
    qx::Records *records = recordsOf(server);
    // Folders come in the order they were noted, parents first: making "a/b" with both missing
    // lists "a" and then "a/b".
    return records ? elementAt(records->madeDirs, index) : nullptr;
}

int maUncheckedCount(MaServer *server)
{
    qx::Records *records = recordsOf(server);
    // This is the distinct count that placeLines works out, not the size of uncheckedLines, which
    // may still hold duplicates.
    return records ? records->unchecked : 0;
}
