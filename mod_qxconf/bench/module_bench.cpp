// One server configuration parsed from start to end per iteration: an INI file
// of N enabled hosts with 20 keys each, a defaults file adding 5 keys to every
// host (so the file is rewritten each time), and a 10-line host-loop body of
// the module's blocks and the server's own directives.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <qxserver/runner.h>
#include <qxserver/server.h>

namespace {

namespace fs = std::filesystem;

// Builds the text in two passes: the [Hosts] list first, then one section for each key listed
// there, so the hostN names of both loops must stay the same.
std::string siteIni(int hosts)
{
    std::ostringstream text;
    text << "[Server]\nSSLEnabled = False\nFeature = False\n[Hosts]\n";
    for (int i = 0; i < hosts; i++) {
        text << "host" << i << " = Host number " << i << "\n";
    }
    for (int i = 0; i < hosts; i++) {
        text << "[host" << i << "]\nEnabled = True\nAddress = 10.0." << i / 250 << "." << i % 250
             << "\nPort = " << 1024 + i << "\nSSLEnabled = " << (i % 2 ? "True" : "False")
             << "\nSSLCertificateFile = C:\\\\certs\\\\host" << i << ".pem"
             << "\nSSLCertificateKeyFile = C:\\\\keys\\\\host" << i << ".key\n";
        // With the six keys above, these 14 make 20 per host.
        for (int k = 0; k < 14; k++) {
            text << "Setting" << k << " = value " << k << " of host " << i << "\n";
        }
    }
    return text.str();
}

// Every host section already has Enabled, so of the six [AllHosts_] keys only the other five are
// new to it.
constexpr const char *defaultsIni =
    "[Server]\nFeature = False\n"
    "[AllHosts_]\nEnabled = False\nTimeout = 30\nBanner = \"Welcome here\"\nLimit = 100\nLog = on\nMode = fast\n";

constexpr const char *serverConf = "LoadModule qxConfModule mod_qxconf\n"
                                   "QX.Conf.DefaultsStore .\n"
                                   "QX.Conf.LoadINI site.ini\n"
                                   "QX.Conf.Listen\n"
                                   "<QX.Conf.EachVirtualHost>\n"
                                   "ServerName example\n"
                                   "<QX.Conf.IfCurrentHost SSLEnabled>\n"
                                   "QX.Conf.ConfigureSSLCerts\n"
                                   "</QX.Conf.IfCurrentHost>\n"
                                   "<QX.Conf.IfCurrentHost Feature>\n"
                                   "Documents feature\n"
                                   "</QX.Conf.IfCurrentHost>\n"
                                   "Documents a\n"
                                   "Documents b\n"
                                   "Documents c\n"
                                   "</QX.Conf.EachVirtualHost>\n";

// The temporary stream is closed at the end of the statement, so the text is on file before the
// caller goes on; binary mode keeps the line ends as given.
void writeFile(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void BM_LoadUpgradeAndLoop(benchmark::State &state)
{
    const int hosts = static_cast<int>(state.range(0));
    // The clock count in the name gives each call of the benchmark function a folder of its own.
    const fs::path dir =
        fs::temp_directory_path() /
        ("qxconf-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const std::string ini = siteIni(hosts);
    writeFile(dir / "site.ini.defaults", defaultsIni);
    writeFile(dir / "server.conf", serverConf);
    const std::string conf = (dir / "server.conf").string();

    for (auto _ : state) {
        // Restoring the file and creating the server are not timed. Without the restore,
        // iterations after the first would find the five keys present and measure no upgrade.
        state.PauseTiming();
        writeFile(dir / "site.ini", ini);  // the load writes the added defaults back
        MaServer *server = maCreateServer();
        maSetModuleDir(server, QX_MODULE_DIR);
        state.ResumeTiming();
        int result = maParseConfig(server, conf.c_str());
        if (result != 0 || maHostCount(server) != hosts) {
            state.SkipWithError("the configuration did not parse as expected");
        }
        state.PauseTiming();
        maDestroyServer(server);
        state.ResumeTiming();
    }
    // Complexity() below fits the growth of the time to this host count.
    state.SetComplexityN(hosts);
    fs::remove_all(dir);
}

BENCHMARK(BM_LoadUpgradeAndLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
