/*
 * The effective configuration's storage and the views that config.h hands out.
 */
#include "records.h"

#include "server_impl.h"

namespace qx {

const char *Records::keep(const char *text)
{
    return text ? keep(std::string_view(text)) : nullptr;
}

const char *Records::keep(std::string_view text)
{
    texts.emplace_back(text);
    return texts.back().c_str();
}

MaSource Records::keepSource(const MaSource &source)
{
    return {keep(source.file), source.line, keep(source.via)};
}

void Records::reset()
{
    listens.clear();
    server = HostEntry{};
    hosts.clear();
    log.clear();
    failed = false;
    failure = MaFailure{};
    texts.clear();
}

}  // namespace qx

namespace {

qx::Records *recordsOf(MaServer *server)
{
    return server ? &qx::implOf(server)->records : nullptr;
}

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
    return records && records->failed ? &records->failure : nullptr;
}
