// qxconf: checks a server configuration with its modules (`check`) or shows
// it as the server applied it (`dump`), in the manner of `nginx -t` / `-T`.
// Exit status: 0 every line succeeded, 1 a line failed, 2 bad usage or an
// unreadable configuration file.
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include <qxserver/server.h>

#include "report.h"

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

struct ServerDeleter {
    void operator()(MaServer *server) const { maDestroyServer(server); }
};

int run(const qxconf::Options &options, bool dump, bool json)
{
    std::unique_ptr<MaServer, ServerDeleter> server(maCreateServer());
    if (!server) {
        std::cerr << "qxconf: error: out of memory\n";
        return exitUsage;
    }
    // Modules are looked for beside the configuration file, then beside this command.
    if (char *dir = mprGetAppDir()) {
        maSetModuleDir(server.get(), dir);
    }
    int result = maParseConfig(server.get(), options.config.c_str());
    // A directive may fail with the same number as an unreadable file; only a failure of no directive is one.
    const MaFailure *failure = maGetFailure(server.get());
    bool unreadable = result == MA_ERR_CANT_READ && !(failure && failure->directive);
    if (json) {
        qxconf::printJson(std::cout, server.get(), result, options);
    } else {
        qxconf::printLog(std::cerr, server.get(), options);
        if (!unreadable) {
            dump ? qxconf::printDump(std::cout, server.get(), options) : qxconf::printSummary(std::cout, server.get());
            std::cerr << "qxconf: configuration " << options.config << (result == 0 ? " is ok\n" : " failed\n");
        }
    }
    if (unreadable) {
        return exitUsage;
    }
    return result == 0 ? exitOk : exitFailed;
}

}  // namespace

int main(int argc, char **argv)
{
    CLI::App app{"Checks a web server configuration with its modules and shows what it amounts to.", "qxconf"};
    app.set_version_flag("--version", "qxconf " QXCONF_VERSION);
    app.require_subcommand(1, 1);
    app.footer("Exit status: 0 when every line succeeded, 1 when a line failed, 2 for a usage error or an "
               "unreadable CONFIG.");

    qxconf::Options options;
    bool json = false;
    auto addCommon = [&](CLI::App *command) {
        command->add_option("CONFIG", options.config, "the server configuration file")->required();
        command->add_flag("--json", json, "print one JSON document on stdout instead of text");
        command->add_option("--log-level", options.logLevel, "show traces up to this level (default 0: none)")
            ->check(CLI::Range(0, 9));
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
    return run(options, dump->parsed(), json);
}
