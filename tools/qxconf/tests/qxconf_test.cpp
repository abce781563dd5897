// The qxconf command run for real on small configurations: exit status,
// the FILE:LINE form of its messages, the summary, the dump and the JSON.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/command.h"
#include "qxtest/case_name.h"

namespace {

using qxtest::Outcome;
using qxtest::QxconfTest;
using qxtest::shellQuoted;
namespace fs = std::filesystem;

constexpr const char *goodConf = "LoadModule probeModule mod_probe\n"
                                 "Listen 80\n"
                                 "Probe.Log 7 a trace\n"
                                 "Probe.Log -1 a warning\n"
                                 "<VirtualHost 10.0.0.1:443>\n"
                                 "  Probe.Call SSLCertificateFile \"certs/site.pem\"\n"
                                 "  SSLCertificateKeyFile certs/site.key\n"
                                 "  Documents web\n"
                                 "</VirtualHost>\n"
                                 "Marker unknown\n";

// Runs the same configuration at the default log level, at 7 and at 6. Its two log lines have
// levels 7 and -1, so the trace must appear at 7 and vanish at 6, while the warning stays in all
// three runs.
TEST_F(QxconfTest, CheckSummarisesAndLogsInFileLineForm)
{
    std::string path = conf(goodConf);
    Outcome result = run("check " + shellQuoted(path));
    EXPECT_EQ(result.status, 0) << result.err;
    // The port is written bare, as in the Listen line, and the comment after it names the line
    // that set it.
    EXPECT_NE(result.out.find("listen:\n    80  # " + path + ":2\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("host 10.0.0.1:443:  # " + path + ":5\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n    sslCertificateFile      " + joined("certs/site.pem") + "\n"), std::string::npos)
        << "each setting in a column of its own:\n"
        << result.out;
    // The configuration sets no ServerName, and an unset setting is shown as a dash instead of
    // being left out.
    EXPECT_NE(result.out.find("\n    serverName              -\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(path + ":4: warning: a warning\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("a trace"), std::string::npos) << "traces are off by default";

    Outcome traced = run("check --log-level 7 " + shellQuoted(path));
    EXPECT_NE(traced.err.find(path + ":3: trace: a trace\n"), std::string::npos) << traced.err;
    Outcome low = run("check --log-level 6 " + shellQuoted(path));
    EXPECT_EQ(low.status, 0) << low.err;
    EXPECT_NE(low.err.find(path + ":4: warning: a warning\n"), std::string::npos) << low.err;
    EXPECT_EQ(low.err.find("a trace"), std::string::npos);

    // The three forms a stderr line may take: a message with FILE:LINE, a note from qxconf itself,
    // and the closing count. The count is fixed at "1 warning" because the configuration logs one
    // warning; the trace does not add to it.
    const std::regex form(
        R"(^(.+:[0-9]+: (error|warning|trace|note): .+|qxconf: note: .+|qxconf: configuration .+: 1 warning)$)");
    // The run at level 7 is used because it holds the trace as well as the warning. getline drops
    // the line feed, so the pattern can match whole lines.
    std::istringstream lines(traced.err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
}

// Two ways for a directive to fail: with a message of its own (Probe.Fail) and with nothing but a
// result (Probe.Return). Both must give exit status 1, the "found a failure" status, and not the 2
// of a configuration that cannot be opened.
TEST_F(QxconfTest, AFailedLineFailsTheCheck)
{
    std::string path = conf("LoadModule probeModule mod_probe\nProbe.Fail badly\nListen 80\n");
    Outcome result = run("check " + shellQuoted(path));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(path + ":2: error: probe fails with badly\n"), std::string::npos) << result.err;
    // The failed line yields two errors at the same place: the module's own message above, and
    // this one with the directive's name and result.
    EXPECT_NE(result.err.find(path + ":2: error: directive \"Probe.Fail\" failed with result -42\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("listen:\n    80"), std::string::npos) << "nothing after the failed line applied";

    // -2 is also the parser's "cannot read": from a directive it is still a failed line.
    path = conf("LoadModule probeModule mod_probe\nProbe.Return -2\n");
    result = run("check " + shellQuoted(path));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(path + ":2: error: directive \"Probe.Return\" failed with result -2\n"),
              std::string::npos)
        << result.err;
    // A failed check still prints the summary on stdout; the verdict goes to stderr.
    EXPECT_NE(result.out.find("listen:"), std::string::npos) << "the summary is shown";
    EXPECT_NE(result.err.find("qxconf: configuration " + path + " failed"), std::string::npos) << result.err;
}

// One qxconf call and what it must give. The two expected texts are fragments to be found in the
// stream, not its whole content.
struct UsageCase {
    const char *name;
    std::string arguments;
    int status;
    std::string inOut;  // expected in stdout; empty: nothing is written there
    std::string inErr;  // expected in stderr; empty: nothing is written there
};

// The stream holds needle, or is empty when there is no needle.
void expectHolds(const std::string &stream, const std::string &needle)
{
    // The empty needle needs a branch of its own: find("") succeeds at position 0 of any text, so
    // a stream with unwanted output would pass.
    if (needle.empty()) {
        EXPECT_EQ(stream, "");
    } else {
        EXPECT_NE(stream.find(needle), std::string::npos) << stream;
    }
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one QxconfTest already has.
class QxconfUsageTest : public QxconfTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(QxconfUsageTest, ExitStatusAndMessage)
{
    const UsageCase &c = GetParam();
    // A copy, because the parameter is const and the folder's path has yet to be put in.
    std::string arguments = c.arguments;
    // The table is built before SetUp creates the test's folder, so its rows write $DIR instead.
    // It is replaced here, before the shell could expand it as a variable: "$DIR/absent.conf"
    // becomes the folder's path plus /absent.conf. The first occurrence alone is replaced, and the
    // rows bring their own quotes.
    if (size_t at = arguments.find("$DIR"); at != std::string::npos) {
        arguments.replace(at, 4, dir_.string());
    }
    Outcome result = run(arguments);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    expectHolds(result.out, c.inOut);
    expectHolds(result.err, c.inErr);
}

// Rows with status 0 expect text on stdout and an empty stderr; rows with status 2 expect the
// reverse. No row creates x.conf: the calls that name it must fail on their command or option, as
// the expected message shows.
const UsageCase usageCases[] = {
    {"Help", "--help", 0, "check", ""},
    {"CheckHelp", "check --help", 0, "--log-level", ""},
    {"Version", "--version", 0, "qxconf 0.1.0", ""},
    {"NoCommand", "", 2, "", "--help"},
    {"UnknownCommand", "lint x.conf", 2, "", "unknown command \"lint\"; use \"qxconf check CONFIG\""},
    {"NoConfig", "check", 2, "", "CONFIG"},
    {"UnknownOption", "check --colour x.conf", 2, "", "--colour"},
    {"BadLogLevel", "check --log-level many x.conf", 2, "", "--log-level"},
    {"MissingConfig", "check \"$DIR/absent.conf\"", 2, "", "error: Cannot open configuration file"},
    {"ConfigIsAFolder", "dump \"$DIR\"", 2, "", "error: Cannot open configuration file"},
    {"ShortVersion", "-V", 0, "qxconf 0.1.0", ""},
    {"HelpSaysWhatEachLevelShows", "--help", 0, "the module traces at level 7", ""},
    {"HelpNamesTheModuleFolders", "check --help", 0, "--module-path", ""},
    {"ColourIsAutoAlwaysOrNever", "check --color=pink x.conf", 2, "", "--color"},
};

// Makes one test of each row; the TEST_P body above does not run without an instantiation.
INSTANTIATE_TEST_SUITE_P(Cases, QxconfUsageTest, ::testing::ValuesIn(usageCases), qxtest::CaseName());

// Compares the whole dump as a list, so a missing, extra or misplaced directive fails the test, as
// does a wrong indent inside the host.
TEST_F(QxconfTest, DumpNestsTheDirectivesInTheirHosts)
{
    std::string path = conf(goodConf);
    Outcome result = run("dump " + shellQuoted(path));
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines that are wholly comments are left out of the comparison.
        if (line.empty() || line[0] == '#')
            continue;
        // Splits a dump line at its trailing comment and joins the halves with " |", which removes
        // the padding between them. "Listen 80", some spaces and "# server.conf:2" become "Listen
        // 80 |server.conf:2", with the full path in place of the bare name.
        lines.push_back(std::regex_replace(line, std::regex(" +# .*"), "") + " |" +
                        std::regex_replace(line, std::regex(".*# "), ""));
    }
    const std::string p = path;
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "LoadModule probeModule mod_probe |" + p + ":1",
                         "Listen 80 |" + p + ":2",
                         "<VirtualHost 10.0.0.1:443> |" + p + ":5",
                         "    SSLCertificateFile \"certs/site.pem\" |" + p + ":6 (via Probe.Call)",
                         "    SSLCertificateKeyFile certs/site.key |" + p + ":7",
                         "    Documents web |" + p + ":8",
                         "</VirtualHost> |" + p + ":9",
                         "Marker unknown |" + p + ":10, not interpreted",
                     }));
}

// Both commands must give the same JSON, so one set of expectations serves for check and dump.
TEST_F(QxconfTest, JsonHasTheWholeParse)
{
    std::string path = conf(goodConf);
    for (const char *command : {"check", "dump"}) {
        // Level 9 lets the level 7 trace into the log array, which therefore has two entries
        // below.
        Outcome result = run(std::string(command) + " --json --log-level 9 " + shellQuoted(path));
        EXPECT_EQ(result.status, 0);
        // parse throws on anything but a single JSON document, so stray text on stdout fails the
        // test.
        nlohmann::json doc = nlohmann::json::parse(result.out);
        EXPECT_EQ(doc["ok"], true);
        EXPECT_FALSE(doc.contains("failed"));
        // The sizes are asserted before an element is taken, here and for the hosts and the log,
        // so that a short array ends the test instead of being indexed.
        ASSERT_EQ(doc["listen"].size(), 1u);
        EXPECT_EQ(doc["listen"][0]["endpoint"], "80");
        EXPECT_EQ(doc["listen"][0]["source"]["line"], 2);
        ASSERT_EQ(doc["hosts"].size(), 1u);
        const auto &host = doc["hosts"][0];
        EXPECT_EQ(host["endpoint"], "10.0.0.1:443");
        EXPECT_EQ(host["sslCertificateFile"], joined("certs/site.pem"));
        EXPECT_EQ(host["sslCertificateKeyFile"], joined("certs/site.key"));
        EXPECT_EQ(host["documents"], joined("web"));
        EXPECT_EQ(host["home"], dir_.string());
        EXPECT_EQ(host["directives"][0]["name"], "SSLCertificateFile");
        // A directive keeps its value as written, quotes included, while the setting made from it,
        // checked above, is the unquoted and joined path.
        EXPECT_EQ(host["directives"][0]["value"], "\"certs/site.pem\"");
        EXPECT_EQ(host["directives"][0]["source"]["via"], "Probe.Call");
        EXPECT_EQ(doc["server"]["endpoint"], nullptr);
        // Marker is the last line of the configuration and stands outside the host, so it is the
        // main server's last directive.
        EXPECT_EQ(doc["server"]["directives"].back()["interpreted"], false);
        ASSERT_EQ(doc["log"].size(), 2u);
        EXPECT_EQ(doc["log"][0]["level"], "trace");
        EXPECT_EQ(doc["log"][1]["level"], "warning");
        EXPECT_EQ(doc["log"][1]["source"]["line"], 4);
    }
}

// JSON text must be UTF-8, so a configuration in another encoding may not break the output, not
// even that of a failed check.
TEST_F(QxconfTest, JsonOfAFailureAndOfBytesThatAreNotUtf8)
{
    // The byte E9 followed by a line feed is no valid UTF-8 sequence. The name must come back with
    // U+FFFD, the bytes EF BF BD, in its place.
    std::string path = conf("ServerName caf\xE9\nLoadModule probeModule mod_probe\nProbe.Fail x\n");
    Outcome result = run("check --json " + shellQuoted(path));
    EXPECT_EQ(result.status, 1);
    nlohmann::json doc = nlohmann::json::parse(result.out);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["failed"]["directive"], "Probe.Fail");
    EXPECT_EQ(doc["failed"]["result"], -42);
    EXPECT_EQ(doc["failed"]["source"]["line"], 3);
    EXPECT_EQ(doc["log"][0]["level"], "error");
    EXPECT_EQ(doc["server"]["serverName"], "caf\xEF\xBF\xBD");
}

// The environment of the qxconf processes that the tests start.
void setEnvironment(const char *name, const char *value)
{
#ifdef _WIN32
    // On Windows an empty value removes the variable, so a null value has the same effect on both
    // platforms.
    _putenv_s(name, value ? value : "");
#else
    // The 1 lets setenv replace a value that is already there.
    value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

TEST_F(QxconfTest, ModuleFoldersAreSearchedInOrder)
{
    // The probe module under a file name of its own, in a folder of its own.
    fs::create_directories(dir_ / "mods");
    // The extension of a module depends on the platform, so the probe is found by its stem and the
    // copy keeps the extension. The new name exists in no folder that is searched by default, so a
    // run that loads it must have looked in mods.
    for (const auto &entry : fs::directory_iterator(bin_)) {
        if (entry.path().stem() == "mod_probe") {
            fs::copy_file(entry.path(), dir_ / "mods" / ("mod_elsewhere" + entry.path().extension().string()));
        }
    }
    std::string path = conf("LoadModule probeModule mod_elsewhere\nProbe.Log -1 loaded\n");

    // A value left in the tester's own environment would add a folder to the search and could
    // change the result.
    setEnvironment("QXCONF_MODULE_PATH", nullptr);
    // The folder "first" is not created; it must still be named among the places tried.
    Outcome missing = run("check --module-path " + shellQuoted((dir_ / "first").string()) + " " + shellQuoted(path));
    EXPECT_EQ(missing.status, 1);
    // --module-path, then the configuration's folder, the installed module folder and qxconf's own.
    std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    std::string tried = "tried \"" + (dir_ / "first").string() + sep + "mod_elsewhere";
    EXPECT_NE(missing.err.find(tried), std::string::npos) << missing.err;
    size_t first = missing.err.find("first");
    size_t beside = missing.err.find(joined("mod_elsewhere"));
    // The separator in the installed folder's path may be either one. npos is the largest size_t,
    // so min picks the spelling that was found, and yields npos when neither was, which the next
    // check refuses.
    size_t installed = std::min(missing.err.find("lib/qxconf"), missing.err.find("lib\\qxconf"));
    EXPECT_TRUE(first < beside && beside < installed && installed != std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("note: name the module's folder with --module-path DIR or in QXCONF_MODULE_PATH"),
              std::string::npos)
        << missing.err;

    Outcome given = run("check --module-path " + shellQuoted((dir_ / "mods").string()) + " " + shellQuoted(path));
    EXPECT_EQ(given.status, 0) << given.err;
    // The warning comes from the module's own directive, which proves that the copy was loaded and
    // ran.
    EXPECT_NE(given.err.find(path + ":2: warning: loaded"), std::string::npos) << given.err;

    setEnvironment("QXCONF_MODULE_PATH", (dir_ / "mods").string().c_str());
    Outcome fromEnvironment = run("check " + shellQuoted(path));
    // Removed before the result is checked, since the variable belongs to the whole test process
    // and later tests would inherit it.
    setEnvironment("QXCONF_MODULE_PATH", nullptr);
    EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err;
}

TEST_F(QxconfTest, ColourOnlyWhenAskedOrOnATerminal)
{
    std::string path = conf("LoadModule probeModule mod_probe\nProbe.Log -1 a warning\nProbe.Fail x\n");
    // The escape sequences enclose the word and its colon alone; the message after them stays
    // plain.
    const std::string red = "\033[1;31merror:\033[0m";
    EXPECT_EQ(run("check " + shellQuoted(path)).err.find('\033'), std::string::npos) << "stderr is a file here";
    EXPECT_EQ(run("check --color=never " + shellQuoted(path)).err.find('\033'), std::string::npos);
    Outcome always = run("check --color=always " + shellQuoted(path));
    EXPECT_NE(always.err.find(path + ":3: " + red + " probe fails with x"), std::string::npos) << always.err;
    EXPECT_NE(always.err.find("\033[1;35mwarning:\033[0m a warning"), std::string::npos) << always.err;
    // NO_COLOR turns off the automatic choice only.
    setEnvironment("NO_COLOR", "1");
    // An explicit --color=always must win even with NO_COLOR set.
    EXPECT_NE(run("check --color=always " + shellQuoted(path)).err.find(red), std::string::npos);
    setEnvironment("NO_COLOR", nullptr);
}

}  // namespace

namespace {

// One block of the configuration is applied to two hosts of the INI file. The summary and the dump
// must agree on which is host 1 and which is host 2.
TEST_F(QxconfTest, HostsAreNumberedAlikeInCheckAndDump)
{
    write("site.ini", "[Hosts]\nA = Alpha\nB = Beta\n[A]\nEnabled = True\nAddress = 10.0.0.1\nPort = 81\n"
                      "[B]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\n");
    write("site.ini.defaults", "[AllHosts_]\nEnabled = False\n");
    std::string path = conf("LoadModule qxConfModule mod_qxconf\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"
                            "<QX.Conf.EachVirtualHost>\nDocuments web\n</QX.Conf.EachVirtualHost>\n");
    Outcome checked = run("check " + shellQuoted(path));
    ASSERT_EQ(checked.status, 0) << checked.err;
    // B is host 1 and A host 2, the reverse of their order in the INI file. The first host is
    // reported at the block's opening line, 4, and the second at its closing line, 6.
    EXPECT_NE(checked.out.find("host 10.0.0.2:82:  # " + path + ":4 (host 1 of 2)"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("host 10.0.0.1:81:  # " + path + ":6 (host 2 of 2)"), std::string::npos) << checked.out;
    Outcome dumped = run("dump " + shellQuoted(path));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // Captures the endpoint and the host number of an opening line, so that the pairs can be
    // compared in order of appearance.
    const std::regex opening(R"(<VirtualHost (\S+)> +# .*:[0-9]+ \(host ([0-9]) of 2\))");
    std::vector<std::string> seen;
    for (std::sregex_iterator it(dumped.out.begin(), dumped.out.end(), opening), end; it != end; ++it) {
        seen.push_back((*it)[1].str() + " " + (*it)[2].str());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"10.0.0.2:82 1", "10.0.0.1:81 2"})) << dumped.out;
    // The body's lines name the same numbers.
    EXPECT_NE(dumped.out.find(path + ":5 (host 2 of 2)"), std::string::npos) << dumped.out;
}

}  // namespace
