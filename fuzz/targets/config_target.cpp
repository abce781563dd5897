// The configuration path end to end: the input holds a server configuration,
// an INI file and its defaults file, separated by lines of "====". They are
// written into a fresh folder and parsed by the server stand-in with the
// module loaded. A configuration that names an absolute path, a parent folder,
// a template variable or a module of its own is skipped, so every path it can
// name resolves inside the folder and nothing outside can be written. The INI
// file may gain keys from the defaults, but may never lose or change one.
#include <string_view>

#include <qxserver/runner.h>
#include <qxconf/module_hint.h>
#include <qxserver/server.h>

#include "fuzz_input.h"
#include "qxtest/documents.h"
#include "qxtest/fixtures.h"
#include "targets.h"

#ifndef QX_MODULE_PATH
#error QX_MODULE_PATH must name the built module
#endif

namespace qxfuzz {

namespace {

constexpr std::string_view partSeparator = "\n====\n";

bool isPathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// Whether the configuration can only name paths inside its own folder.
bool staysInside(std::string_view config) {
    for (std::string_view banned : {"..", "$", "~", "\\"})
        if (config.find(banned) != std::string_view::npos) return false;
    std::string lower(config);
    for (char &c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower.find("loadmodule") != std::string::npos) return false;
    // A "/" may only join two names (or close a block, "</"), so no path is
    // absolute.
    for (std::size_t at = config.find('/'); at != std::string_view::npos; at = config.find('/', at + 1))
        if (at == 0 || (!isPathCharacter(config[at - 1]) && config[at - 1] != '<')) return false;
    return true;
}

// A server kept alive for the whole run, so that the module stays loaded and
// its coverage counters stay mapped between inputs.
void keepModuleLoaded(const qxtest::TempDir &dir) {
    static MaServer *resident = nullptr;
    if (resident != nullptr) return;
    resident = maCreateServer();
    const std::string config = dir.file("resident.conf");
    qxtest::writeFile(config, std::string("LoadModule qxConfModule ") + QX_MODULE_PATH + "\n");
    if (resident == nullptr || maParseConfig(resident, config.c_str()) != 0) fail("the module does not load");
}

// Every item of before is in after with the same value and quote.
void expectNothingLost(IniFile *before, IniFile *after) {
    for (int s = 1; s <= iniSectionCount(before); ++s) {
        IniSection *section = iniSectionAt(before, s);
        IniSection *kept = iniFindSection(after, section->name);
        if (kept == nullptr) fail(std::string("the module lost section [") + section->name + "]");
        for (int i = 1; i <= iniListCount(section->items); ++i) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            IniItem *now = iniFindItem(kept, after->caseSensitive, item->key);
            const std::string where = std::string(" [") + section->name + "] " + item->key;
            if (now == nullptr) fail("the module lost key" + where);
            if (std::string_view(now->value) != item->value || now->quote != item->quote)
                fail("the module changed key" + where + " from [" + item->value + "] q" + std::to_string(item->quote) +
                     " to [" + now->value + "] q" + std::to_string(now->quote));
        }
    }
}

void walkResults(MaServer *server) {
    for (int i = 0; i < maListenCount(server); ++i) maListenAt(server, i);
    const MaHostRecord *level = maServerRecord(server);
    for (int i = 0; level != nullptr && i < level->directiveCount; ++i) (void)level->directives[i].name;
    for (int i = 0; i < maHostCount(server); ++i) {
        const MaHostRecord *host = maHostAt(server, i);
        if (host == nullptr) fail("a host record is missing");
    }
    for (int i = 0; i < maLogCount(server); ++i)
        if (maLogAt(server, i) == nullptr || maLogAt(server, i)->message == nullptr) fail("a log record is missing");
}

}  // namespace

int configTarget(const std::uint8_t *data, std::size_t size) {
    Input input(data, size);
    const std::string config = input.upTo(partSeparator);
    const bool withIni = size > config.size();
    const std::string ini = input.upTo(partSeparator);
    const bool withDefaults = size > config.size() + partSeparator.size() + ini.size();
    const std::string defaults = input.rest();
    if (!staysInside(config)) return 0;

    qxtest::TempDir dir;
    keepModuleLoaded(dir);
    const std::string iniPath = dir.file("site.ini");
    if (withIni) qxtest::writeFile(iniPath, ini);
    if (withDefaults) qxtest::writeFile(dir.file("site.ini.defaults"), defaults);
    const std::string configPath = dir.file("site.conf");
    qxtest::writeFile(configPath, std::string("LoadModule qxConfModule ") + QX_MODULE_PATH + "\n" + config);

    qxtest::Document original(iniCreate());
    const bool loadable = withIni && original && iniLoadFile(original.get(), iniPath.c_str()) == 0;

    MaServer *server = maCreateServer();
    if (server == nullptr) fail("maCreateServer failed");
    // As qxconf tells it: a misspelt directive of the module fails its line.
    if (maAddModuleHint(server, confDirectivePrefix, confLoadLine) != 0) fail("maAddModuleHint failed");
    maSetModuleDir(server, dir.path().string().c_str());
    const int result = maParseConfig(server, configPath.c_str());
    if (result > 0) fail("maParseConfig returned " + std::to_string(result));
    walkResults(server);
    maDestroyServer(server);

    if (loadable) {
        qxtest::Document now(iniCreate());
        const int reloaded = iniLoadFile(now.get(), iniPath.c_str());
        if (reloaded != 0) fail("the INI file no longer loads: " + std::to_string(reloaded));
        expectNothingLost(original.get(), now.get());
    }
    return 0;
}

}  // namespace qxfuzz
