// The comparison's row of qxconf: `qxconf check` of a configuration whose host
// loop runs over N hosts of an INI file, against a plain load of that file
// (`qxini get` of one key), both as whole processes, interleaved, median of
// several runs; the time and peak memory as ratios, and the growth with N.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "figures.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using compare::median;
using compare::number;
using compare::ratio;

constexpr int measuredHosts = 20000;
const std::vector<int> allSizes = {1000, 5000, 10000, 20000, 30000};

// A configuration as examples/ shows it: load, listen, a condition on any host,
// and a loop whose body names the host, with a condition and its certificates.
constexpr const char *configText = R"(LoadModule qxConfModule mod_qxconf
ServerName bench.example
Documents web
QX.Conf.DefaultsStore .
QX.Conf.LoadINI site.ini
QX.Conf.Listen
<QX.Conf.IfAnyHost Diagnostics>
    Documents web-diagnostics
</QX.Conf.IfAnyHost>
<QX.Conf.EachVirtualHost>
    Documents web
    ServerName bench.example
    <QX.Conf.IfCurrentHost SSLEnabled>
        QX.Conf.ConfigureSSLCerts
    </QX.Conf.IfCurrentHost>
</QX.Conf.EachVirtualHost>
)";

// The defaults add one key to [Server], so the check also says what a server
// start would write back.
constexpr const char *defaultsText = R"([Server]
Diagnostics = False
SSLEnabled = False

[AllHosts_]
Enabled = False
SSLEnabled = False
SSLCertificateFile = ""
SSLCertificateKeyFile = ""
Diagnostics = False
)";

// Writes the configuration, the INI file of hosts hosts (every one enabled, on
// an address and port of its own, every other one with SSL) and its defaults.
bool generate(const std::string &dir, int hosts)
{
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    std::ofstream config(dir + "/qxconf.conf", std::ios::binary);
    std::ofstream defaults(dir + "/site.ini.defaults", std::ios::binary);
    std::ofstream ini(dir + "/site.ini", std::ios::binary);
    config << configText;
    defaults << defaultsText;
    ini << "[Server]\nDiagnostics = False\n\n[Hosts]\n";
    char line[256];
    for (int i = 0; i < hosts; i++) {
        std::snprintf(line, sizeof line, "h%05d = Host %d\n", i, i);
        ini << line;
    }
    for (int i = 0; i < hosts; i++) {
        std::snprintf(line, sizeof line,
                      "\n[h%05d]\nEnabled = True\nAddress = 10.%d.%d.%d\nPort = %d\nSSLEnabled = %s\n"
                      "SSLCertificateFile = certs/h%05d.crt\nSSLCertificateKeyFile = certs/h%05d.key\n"
                      "Diagnostics = False\n",
                      i, (i >> 16) & 255, (i >> 8) & 255, i & 255, 8000 + i % 50000, i % 2 ? "True" : "False", i, i);
        ini << line;
    }
    return config.good() && defaults.good() && ini.good();
}

struct Figures {
    std::vector<double> wall, rss;
    std::string error;
};

}  // namespace

int main(int argc, char **argv)
{
    std::string bin, data;
    int runs = 7;
    bool keepFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bin" && i + 1 < argc) {
            bin = argv[++i];
        } else if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--keep-files") {
            keepFiles = true;
        } else {
            std::fprintf(stderr, "usage: %s --bin BIN_DIR --data WORK_DIR [--runs N] [--keep-files]\n", argv[0]);
            return 2;
        }
    }
    if (bin.empty() || data.empty()) {
        std::fprintf(stderr, "%s: --bin and --data are required\n", argv[0]);
        return 2;
    }
    const std::string absoluteBin = fs::absolute(bin).string();
    std::map<int, std::string> dirs;
    for (int hosts : allSizes) {
        dirs[hosts] = fs::absolute(data).string() + "/hosts-" + std::to_string(hosts);
        if (!generate(dirs[hosts], hosts)) {
            std::fprintf(stderr, "cannot write the files of %d hosts in %s\n", hosts, dirs[hosts].c_str());
            return 1;
        }
    }
    // Runs alternate between the sizes and the two commands, so that a busy
    // stretch of the machine does not fall on one of them alone.
    std::map<int, Figures> check, load;
    for (int r = 0; r < runs; r++) {
        for (int hosts : allSizes) {
            const std::string &dir = dirs[hosts];
            struct Command {
                std::vector<std::string> argv;
                Figures &figures;
            };
            // The output is not read: a peak RSS counts what the process held before its
            // exec, so this driver must not grow by what the checks print.
            for (Command command :
                 {Command{{absoluteBin + "/qxconf", "check", "--module-path", absoluteBin, dir + "/qxconf.conf"},
                          check[hosts]},
                  Command{{absoluteBin + "/qxini", "get", dir + "/site.ini", "Server", "Diagnostics"}, load[hosts]}}) {
                compare::Run run = compare::runProcess(command.argv, {"/dev/null", "/dev/null"});
                if (!run.ok) {
                    command.figures.error = run.error;
                    continue;
                }
                command.figures.wall.push_back(run.wallMs);
                command.figures.rss.push_back(run.peakRssMiB);
            }
        }
    }
    if (!keepFiles) {
        for (const auto &[hosts, dir] : dirs) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    std::printf("### qxconf check of many hosts: whole process against a plain load of the INI file (qxini get of "
                "one key), median of %d runs\n\n",
                runs);
    std::printf("| hosts | check ms | load ms | x load | check peak RSS MiB | load peak RSS MiB | RSS x load |\n");
    std::printf("|--:|--:|--:|--:|--:|--:|--:|\n");
    bool failed = false;
    for (int hosts : allSizes) {
        const Figures &c = check[hosts];
        const Figures &l = load[hosts];
        if (!c.error.empty() || !l.error.empty()) {
            std::printf("| %d | FAILED: %s | | | | | |\n", hosts, (c.error.empty() ? l.error : c.error).c_str());
            failed = true;
            continue;
        }
        std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", hosts, number(median(c.wall)).c_str(),
                    number(median(l.wall)).c_str(), ratio(median(c.wall), median(l.wall)).c_str(),
                    number(median(c.rss)).c_str(), number(median(l.rss)).c_str(),
                    ratio(median(c.rss), median(l.rss)).c_str());
    }
    const int fewest = allSizes.front();
    const int most = allSizes.back();
    std::printf("\n### qxconf check against the goals\n\n");
    if (failed) {
        std::printf("- a run failed: no ratios\n");
        return 1;
    }
    const double checkMs = median(check[measuredHosts].wall);
    const double checkRss = median(check[measuredHosts].rss);
    std::printf("- %d hosts: check %s x the load's time (goal <= 3), peak RSS %s x the load's (goal <= 4)\n",
                measuredHosts, ratio(checkMs, median(load[measuredHosts].wall)).c_str(),
                ratio(checkRss, median(load[measuredHosts].rss)).c_str());
    std::printf("- growth %d -> %d hosts (x%d): check time x%s, peak RSS x%s (linear: about %d)\n", fewest, most,
                most / fewest, ratio(median(check[most].wall), median(check[fewest].wall)).c_str(),
                ratio(median(check[most].rss), median(check[fewest].rss)).c_str(), most / fewest);
    return 0;
}
