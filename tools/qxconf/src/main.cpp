// qxconf: checks a server configuration with its modules (`check`) or shows
// it as the server applied it (`dump`), in the manner of `nginx -t` / `-T`;
// neither changes anything on disk unless given --write.
// Exit status: 0 nothing failed and nothing was logged as an error, 1 a line
// failed or an error was logged (or, with --strict, a warning), 2 the command
// could not run (bad usage, an unreadable configuration file).
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include <qxserver/runner.h>
#include <qxconf/module_hint.h>
#include <qxserver/server.h>

#include "disk_changes.h"
#include "findings.h"
#include "platform/console.h"
#include "report.h"
#include "scratch.h"

// Where an installed tree keeps the module, relative to the folder of qxconf.
#ifndef QXCONF_MODULE_RELDIR
#define QXCONF_MODULE_RELDIR "../lib/qxconf"
#endif

namespace {

constexpr int exitUsage = 2;

struct ServerDeleter {
    void operator()(MaServer *server) const { maDestroyServer(server); }
};

// Module folders: --module-path, then QXCONF_MODULE_PATH, before the configuration's
// own folder; the install tree's module folder and this command's folder after it.
void addModuleDirs(MaServer *server, const qxconf::Options &options)
{
    for (const std::string &dir : options.moduleDirs) {
        maAddModuleDir(server, dir.c_str(), 1);
    }
    if (const char *list = std::getenv("QXCONF_MODULE_PATH")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            size_t end = rest.find(qxconf::platform::pathListSeparator());
            std::string dir(rest.substr(0, end));
            if (!dir.empty()) {
                maAddModuleDir(server, dir.c_str(), 1);
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    if (char *dir = mprGetAppDir()) {
        std::string bin = dir;  // collected: copied before the next allocation
        if (char *installed = mprJoinPath(bin.c_str(), QXCONF_MODULE_RELDIR)) {
            maAddModuleDir(server, installed, 0);
        }
        maAddModuleDir(server, bin.c_str(), 0);
    }
}

int run(const qxconf::Options &options, bool dump, bool json)
{
    std::unique_ptr<MaServer, ServerDeleter> server(maCreateServer());
    if (!server || maAddModuleHint(server.get(), confDirectivePrefix, confLoadLine) < 0) {
        std::cerr << "qxconf: error: out of memory\n";
        return exitUsage;
    }
    addModuleDirs(server.get(), options);
    maSetTraceLevel(server.get(), options.logLevel);
    // Made before the parse and removed after the output, with what the modules wrote into it.
    std::optional<qxconf::ScratchFolder> scratch;
    if (!options.write) {
        scratch.emplace();
        if (scratch->empty() || maSetCheckOnly(server.get(), scratch->path().c_str()) < 0) {
            std::cerr << "qxconf: error: cannot make a folder for the check"
                      << (scratch->reason().empty() ? "" : ": " + scratch->reason())
                      << "\n(--write writes what a server start writes, and needs none)\n";
            return exitUsage;
        }
    }
    qxconf::DiskWatch watch(!options.write);
    maSetPathProbe(server.get(), qxconf::DiskWatch::probe, &watch);
    maSetSavedProbe(server.get(), qxconf::DiskWatch::saved, &watch);
    int result = maParseConfig(server.get(), options.config.c_str());
    qxconf::Findings findings = qxconf::collect(server.get(), result, options, watch);
    if (json) {
        qxconf::printJson(std::cout, server.get(), findings, options);
        return findings.exit;
    }
    qxconf::printLog(std::cerr, findings, options);
    if (!findings.unreadable) {
        if (!options.quiet) {
            dump ? qxconf::printDump(std::cout, server.get(), options) : qxconf::printSummary(std::cout, server.get());
        }
        qxconf::printVerdict(std::cerr, findings, options);
    }
    return findings.exit;
}

bool wantsColour(const std::string &mode)
{
    if (mode == "never") {
        return false;
    }
    // Also switches a Windows console to showing colours.
    bool terminal = qxconf::platform::stderrShowsColour();
    if (mode == "always") {
        return true;
    }
    const char *noColour = std::getenv("NO_COLOR");
    return terminal && !(noColour && *noColour);
}

}  // namespace

int main(int argc, char **argv)
{
    // The summary of a large configuration is many short writes; nothing here
    // writes through C's stdio, and std::cerr, tied to std::cout, still
    // flushes it first, so the two streams keep their order on a terminal.
    std::ios::sync_with_stdio(false);
    CLI::App app{"Checks a web server configuration with its modules and shows what it amounts to.", "qxconf"};
    app.set_version_flag("-V,--version", "qxconf " QXCONF_VERSION);
    app.require_subcommand(1, 1);
    app.footer(
        "What is shown: errors and warnings always (each with notes on what a code means or what to do), "
        "the files and folders a server start would create or write (nothing is changed on disk without --write, "
        "which does it and says what it did), then the summary; --quiet shows errors "
        "only. Traces are shown up to --log-level N: the module traces at level 7 (a disabled host, a false "
        "condition).\n"
        "Modules are looked for in the --module-path folders, then in QXCONF_MODULE_PATH, beside CONFIG, "
        "in the installed module folder (" QXCONF_MODULE_RELDIR " from qxconf's folder), then beside qxconf.\n"
        "Exit status: 0 when no line failed and nothing was logged as an error, 1 when a line failed or an "
        "error was logged (or a warning, with --strict), 2 for a usage error or an unreadable CONFIG.");

    qxconf::Options options;
    bool json = false;
    std::string colour = "auto";
    auto addCommon = [&](CLI::App *command) {
        command->add_option("CONFIG", options.config, "the server configuration file")->required();
        command->add_flag("--json", json, "print one JSON document on stdout instead of text");
        command->add_option("--log-level", options.logLevel, "show traces up to this level (default 0: none)")
            ->check(CLI::Range(0, 9));
        command->add_flag("-q,--quiet", options.quiet, "print errors only; the exit status says the rest");
        command->add_flag("--strict", options.strict, "fail (exit 1) on warnings too");
        command->add_flag("--write", options.write,
                          "write and create on disk what a server start would (by default nothing is changed, and "
                          "what would be is reported)");
        command->add_option("--module-path", options.moduleDirs, "a folder to look for modules in first (repeatable)")
            ->type_name("DIR")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command
            ->add_option("--color", colour,
                         "colours on stderr: auto (on a terminal, unless NO_COLOR is set), "
                         "always or never")
            ->check(CLI::IsMember({"auto", "always", "never"}));
    };
    CLI::App *check = app.add_subcommand("check", "parse CONFIG and summarise the effective configuration");
    CLI::App *dump = app.add_subcommand("dump", "parse CONFIG and print the configuration as applied");
    addCommon(check);
    addCommon(dump);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion &version) {
        return app.exit(version);
    } catch (const CLI::ParseError &error) {
        std::string message = error.what();
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
            message = "unknown command \"" + std::string(argv[1]) +
                      "\"; use \"qxconf check CONFIG\" or \"qxconf dump CONFIG\"";
        }
        std::cerr << "qxconf: error: " << message << "\n"
                  << "Run \"qxconf --help\" (or \"qxconf check --help\") for usage.\n";
        return exitUsage;
    }
    options.colour = !json && wantsColour(colour);
    return run(options, dump->parsed(), json);
}
