// Judges the listed hosts one by one (address, port), then the hosts and the
// Listen endpoints that meet on one address and port. Each message names the
// hosts with the INI lines they come from.
#include "host_checks.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ip_address.h"

namespace qxconf {
namespace {

constexpr int highestPort = 65535;

// A pair of names or a name and a number, hashed: the hosts and endpoints of a
// large file are many, and a tree of them costs a walk and a copy each.
struct PairHash {
    template <typename A, typename B>
    size_t operator()(const std::pair<A, B> &pair) const
    {
        const size_t first = std::hash<A>{}(pair.first);
        return first ^ (std::hash<B>{}(pair.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};

// Positions 0..count-1 grouped by keyOf, only the keys that two or more
// positions share: each with its positions in order, the keys in the order of
// their first positions. Nearly every key of a large configuration is its
// own, so only the repeated ones get a list.
template <typename Key, typename KeyOf>
std::vector<std::pair<Key, std::vector<size_t>>> repeatedGroupsOf(size_t count, KeyOf keyOf)
{
    std::unordered_map<Key, size_t, PairHash> groupOf;
    groupOf.reserve(count);
    std::vector<size_t> groupAt(count);
    std::vector<const Key *> keys;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < count; i++) {
        auto [at, added] = groupOf.try_emplace(keyOf(i), keys.size());
        if (added) {
            keys.push_back(&at->first);
            sizes.push_back(0);
        }
        sizes[at->second]++;
        groupAt[i] = at->second;
    }
    constexpr size_t none = SIZE_MAX;
    std::vector<size_t> listOf(keys.size(), none);
    std::vector<std::pair<Key, std::vector<size_t>>> groups;
    for (size_t i = 0; i < count; i++) {
        const size_t group = groupAt[i];
        if (sizes[group] < 2) {
            continue;
        }
        if (listOf[group] == none) {
            listOf[group] = groups.size();
            groups.emplace_back(*keys[group], std::vector<size_t>());
            groups.back().second.reserve(sizes[group]);
        }
        groups[listOf[group]].second.push_back(i);
    }
    return groups;
}

// The listed hosts, each once: a file loaded again lists its hosts again.
std::vector<const MaListedHostRecord *> distinctHosts(MaServer *server)
{
    const int count = maListedHostCount(server);
    std::unordered_set<std::pair<std::string_view, std::string_view>, PairHash> seen;
    seen.reserve(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<const MaListedHostRecord *> hosts;
    for (int i = 0; i < count; i++) {
        const MaListedHostRecord *record = maListedHostAt(server, i);
        const char *path = record->host.iniPath ? record->host.iniPath : "";
        const char *section = record->host.sectionId ? record->host.sectionId : "";
        if (seen.emplace(path, section).second) {
            hosts.push_back(record);
        }
    }
    return hosts;
}

// The line of the INI file that says the most about item: its own, else its
// section's header, else the host's line in "Hosts"; else the configuration's
// line that loaded the file.
MaSource placeOf(const MaListedHostRecord &record, int itemLine)
{
    const MaListedHost &host = record.host;
    for (int line : {itemLine, host.sectionLine, host.hostLine}) {
        if (line > 0) {
            return {host.iniPath, line, nullptr, 0, 0};
        }
    }
    return record.source;
}

std::string placeText(const MaSource &source)
{
    return std::string(source.file ? source.file : "") + ":" + std::to_string(source.line);
}

std::string hostText(const MaListedHost &host)
{
    return "host \"" + std::string(host.name) + "\" (section [" + host.sectionId + "])";
}

// Read from the defaults file rather than the INI file's own lines.
std::string fromDefaults(int itemLine)
{
    return itemLine > 0 ? "" : " (added from the defaults file)";
}

Entry entry(int kind, std::string message, const MaSource &source)
{
    Entry made{kind, 0, std::move(message), source, {}, {}, {}, {}};
    return made;
}

// "A", "A and B", "A, B and C".
std::string listText(const std::vector<std::string> &items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); i++) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

void checkOne(const MaListedHostRecord &record, std::vector<Entry> &found)
{
    const MaListedHost &host = record.host;
    const char *address = host.address ? host.address : "";
    if (!canonicalAddress(address)) {
        found.push_back(entry(
            MA_LOG_ERROR,
            hostText(host) + ": Address \"" + address + "\" is not an IP address" + fromDefaults(host.addressLine),
            placeOf(record, host.addressLine)));
    }
    if (host.port < 1 || host.port > highestPort) {
        found.push_back(entry(MA_LOG_ERROR,
                              hostText(host) + ": Port " + std::to_string(host.port) + " is outside 1-65535" +
                                  fromDefaults(host.portLine),
                              placeOf(record, host.portLine)));
    }
}

// Hosts that share an address (in one spelling) and port.
void checkSharedEndpoints(const std::vector<const MaListedHostRecord *> &listed, std::vector<Entry> &found)
{
    const auto groups = repeatedGroupsOf<std::pair<std::string, int>>(listed.size(), [&](size_t i) {
        const MaListedHost &host = listed[i]->host;
        std::string address = host.address ? host.address : "";
        return std::pair<std::string, int>{canonicalAddress(address).value_or(address), host.port};
    });
    for (const auto &[key, hosts] : groups) {
        std::vector<std::string> names;
        for (size_t i : hosts) {
            const MaListedHostRecord &record = *listed[i];
            names.push_back("\"" + std::string(record.host.name) + "\" (" + placeText(placeOf(record, -1)) + ")");
        }
        const MaListedHostRecord &second = *listed[hosts[1]];
        std::string endpoint = std::string(second.host.address) + ":" + std::to_string(key.second);
        found.push_back(
            entry(MA_LOG_WARNING,
                  "hosts " + listText(names) + (hosts.size() == 2 ? " are both on " : " are all on ") + endpoint,
                  placeOf(second, -1)));
    }
}

// "[ADDRESS:]PORT" split into the address (one spelling; "" for none) and the port.
std::pair<std::string, int> listenKey(std::string_view endpoint)
{
    size_t colon = endpoint.rfind(':');
    std::string address(colon == std::string_view::npos ? std::string_view() : endpoint.substr(0, colon));
    std::string port(colon == std::string_view::npos ? endpoint : endpoint.substr(colon + 1));
    return {canonicalAddress(address).value_or(address), std::atoi(port.c_str())};
}

bool viaModule(const MaSource &source)
{
    return source.via && std::string_view(source.via) == "QX.Conf.Listen";
}

// Listen endpoints given more than once, with what gave them: the hosts whose
// port QX.Conf.Listen passed, and the configuration's own Listen lines.
void checkRepeatedListens(MaServer *server, const std::vector<const MaListedHostRecord *> &listed,
                          std::vector<Entry> &found)
{
    const int count = maListenCount(server);
    const auto groups =
        repeatedGroupsOf<std::pair<std::string, int>>(static_cast<size_t>(count > 0 ? count : 0), [&](size_t i) {
            const MaListen &listen = *maListenAt(server, static_cast<int>(i));
            return listenKey(listen.endpoint ? listen.endpoint : "");
        });
    for (const auto &[key, listens] : groups) {
        std::vector<std::string> givers;
        bool hostsNamed = false;
        for (size_t i : listens) {
            const MaListen &listen = *maListenAt(server, static_cast<int>(i));
            if (!viaModule(listen.source)) {
                givers.push_back(placeText(listen.source));
            } else if (!hostsNamed) {
                // QX.Conf.Listen passes the port alone, for every listed host that has it.
                hostsNamed = true;
                for (const MaListedHostRecord *host : listed) {
                    const MaListedHostRecord &record = *host;
                    if (record.host.port == key.second) {
                        givers.push_back("host \"" + std::string(record.host.name) + "\" (" +
                                         placeText(placeOf(record, record.host.portLine)) + ")");
                    }
                }
            }
        }
        const MaListen &second = *maListenAt(server, static_cast<int>(listens[1]));
        found.push_back(entry(MA_LOG_WARNING,
                              "Listen " + std::string(second.endpoint) + " is given " + std::to_string(listens.size()) +
                                  " times: " + listText(givers),
                              second.source));
    }
}

}  // namespace

std::vector<Entry> checkHosts(MaServer *server)
{
    std::vector<Entry> found;
    const std::vector<const MaListedHostRecord *> listed = distinctHosts(server);
    for (const MaListedHostRecord *record : listed) {
        checkOne(*record, found);
    }
    checkSharedEndpoints(listed, found);
    checkRepeatedListens(server, listed, found);
    return found;
}

}  // namespace qxconf
