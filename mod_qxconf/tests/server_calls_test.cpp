// QX.Conf.Listen and QX.Conf.ConfigureSSLCerts: the server directives they call,
// with which text, in which order, and what a failing or missing one does.
#include "support/harness.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// Runs the two directives through a full parse of a generated server.conf and compares three views
// of it: the parse result, the recorded calls of the server's own directives, and the complete
// log. The fixture's load() puts the INI file in place and prefixes the lines that load it, so a
// test supplies only the INI text and the directives under test. Server directives have to be
// wrapped or undefined before load(), because the parse happens inside it. The SSL cases append a
// [Server] section to the three hosts below, or give each host its own SSL keys when a loop is
// under test.
constexpr const char *threeHosts = "[Hosts]\nH1 = One\nH2 = Two\nH3 = Three\n"
                                   "[H1]\nEnabled = True\nAddress = 10.0.0.1\nPort = 80\n"
                                   "[H2]\nEnabled = True\nAddress = 10.0.0.2\nPort = 81\n"
                                   "[H3]\nEnabled = True\nAddress = 10.0.0.3\nPort = 80\n";

class ServerCallsTest : public ModuleTest {
protected:
    // The defaults file holds only an empty section, so the values a test sees come from its own
    // INI text. rest is parsed in the same run, after the INI file is loaded at the top level.
    int load(const std::string &ini, const std::string &rest)
    {
        write("site.ini", ini);
        write("site.ini.defaults", "[AllHosts_]\n");
        return parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n" + rest);
    }
};

// Ports 80, 81 and 80 give three calls: a port shared by two hosts is not merged. The default
// script calls through, so the server's own list of listens has to show the same three entries.
TEST_F(ServerCallsTest, ListenForEveryHostInListOrder)
{
    wrap("Listen");
    ASSERT_EQ(load(threeHosts, "QX.Conf.Listen ignored text\n"), 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{"Listen", "80"}, {"Listen", "81"}, {"Listen", "80"}}));
    EXPECT_EQ(listens(), (std::vector<std::string>{"80", "81", "80"}));
}

// The second call returns -3, so H3 is never reached and -3 becomes the result of the parse. The
// single log line names the port, host and section of the host that failed.
TEST_F(ServerCallsTest, FailingListenStopsTheWalk)
{
    wrap("Listen", {.failOnCall = 2, .result = -3});
    EXPECT_EQ(load(threeHosts, "QX.Conf.Listen\n"), -3);
    EXPECT_EQ(failureDirective(), "QX.Conf.Listen");
    EXPECT_EQ(calls(), (std::vector<Call>{{"Listen", "80"}, {"Listen", "81"}}));
    EXPECT_EQ(log(), (std::vector<LogLine>{error("Could not listen on port 81 for host \"Two\" (section \"H2\")")}));
}

// Only a negative result stops the walk. Each call here returns 4, yet all three hosts are visited
// and the parse still ends with 0.
TEST_F(ServerCallsTest, PositiveListenResultCountsAsSuccess)
{
    wrap("Listen", {.result = 4, .always = true});
    EXPECT_EQ(load(threeHosts, "QX.Conf.Listen\n"), 0);
    EXPECT_EQ(calls().size(), 3u);
}

// The walk ends at the first host with -8. Two errors are expected in this order: the failed call
// itself, then the directive's own line saying which host it was for.
TEST_F(ServerCallsTest, UndefinedListen)
{
    undefine("Listen");
    EXPECT_EQ(load(threeHosts, "QX.Conf.Listen\n"), -8);
    EXPECT_EQ(log(), (std::vector<LogLine>{error("Cannot call undefined directive \"Listen\""),
                                           error("Could not listen on port 80 for host \"One\" (section \"H1\")")}));
}

TEST_F(ServerCallsTest, ListenInsideAServerBlockSeesTheTopLevelLoad)
{
    wrap("Listen");
    ASSERT_EQ(load(threeHosts, "<VirtualHost *:9000>\nQX.Conf.Listen\n</VirtualHost>\n"), 0);
    EXPECT_EQ(calls().size(), 3u);
}

// Calls parse() directly because load() would put LoadINI at the top level. What was loaded inside
// the block is gone once it closes, so the later Listen fails with -7 as if nothing had been
// loaded.
TEST_F(ServerCallsTest, LoadInsideABlockIsNotSeenAfterIt)
{
    write("site.ini", threeHosts);
    write("site.ini.defaults", "[AllHosts_]\n");
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\n<VirtualHost *:9000>\nQX.Conf.LoadINI site.ini\n</VirtualHost>\n"
                    "QX.Conf.Listen\n"),
              -7);
    EXPECT_EQ(log(),
              (std::vector<LogLine>{
                  error("An INI file must be loaded with QX.Conf.LoadINI before using any other QX.Conf directives")}));
}

// Both parses use the same server, and each expects exactly one error, so the log must hold the
// current parse only.
TEST_F(ServerCallsTest, DirectivesBeforeLoadIni)
{
    for (const char *directive : {"QX.Conf.Listen\n", "QX.Conf.ConfigureSSLCerts\n"}) {
        EXPECT_EQ(parse(directive), -7) << directive;
        EXPECT_EQ(log(), (std::vector<LogLine>{error("An INI file must be loaded with QX.Conf.LoadINI before "
                                                     "using any other QX.Conf directives")}));
    }
}

// One [Server] section and everything the directive should do with it. In messages, the text $INI
// stands for the full path of site.ini, which is known only once the test's folder exists.
struct SslCase {
    const char *name;
    const char *server;  // the [Server] section's lines
    int result;
    std::vector<Call> calls;
    std::vector<LogLine> messages;
};

const SslCase sslCases[] = {
    {"BothPathsQuotedWhole",
     "SSLEnabled = \"  tRuE \"\nSSLCertificateFile = C:/certs/my cert.pem\nSSLCertificateKeyFile = "
     "C:\\\\keys\\\\k.pem\n",
     0,
     {{"SSLCertificateFile", "\"C:/certs/my cert.pem\""}, {"SSLCertificateKeyFile", "\"C:\\keys\\k.pem\""}},
     {}},
    {"QuoteInsideIsNotEscaped",
     "SSLEnabled = True\nSSLCertificateFile = a\\\"b\nSSLCertificateKeyFile = k\n",
     0,
     {{"SSLCertificateFile", "\"a\"b\""}, {"SSLCertificateKeyFile", "\"k\""}},
     {}},
    {"NotEnabled",
     "SSLEnabled = False\nSSLCertificateFile = c\nSSLCertificateKeyFile = k\n",
     -7,
     {},
     {error("Current host Server does not have SSL enabled; QX.Conf.ConfigureSSLCerts directive cannot be applied")}},
    {"EnabledAbsent",
     "SSLCertificateFile = c\nSSLCertificateKeyFile = k\n",
     -7,
     {},
     {error("Current host Server does not have SSL enabled; QX.Conf.ConfigureSSLCerts directive cannot be applied")}},
    {"EnabledNeitherTrueNorFalse",
     "SSLEnabled = on\n",
     -7,
     {},
     {error("QX-INI error -5024 when querying SSL enabled state for host Server")}},
    {"NoCertificateKey",
     "SSLEnabled = True\nSSLCertificateKeyFile = k\n",
     -7,
     {},
     {error("QX-INI error 0 when reading token [Server]/SSLCertificateFile")}},
    {"KeyFileWithoutValue",
     "SSLEnabled = True\nSSLCertificateFile = c\nSSLCertificateKeyFile =\n",
     -7,
     {},
     {warning("\"$INI\" line 20 is not a section header, a key with a value or a comment; it is ignored, and a "
              "write-back of the file drops it"),
      error("QX-INI error 0 when reading token [Server]/SSLCertificateKeyFile")}},
    {"BlankKeyFile",
     "SSLEnabled = True\nSSLCertificateFile = c\nSSLCertificateKeyFile = \"\"\n",
     0,
     {},
     {warning("The current host (in section Server) has either a blank certificate path or a blank keyfile path. "
              "The host will be allowed to start, but SSL will not function properly.")}},
};

// ServerCallsTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SslTest : public ServerCallsTest, public ::testing::WithParamInterface<SslCase> {};

TEST_P(SslTest, HandsTheServerSectionsPathsToTheServer)
{
    const SslCase &c = GetParam();
    // Result 0 without calling through keeps the server from acting on these made-up paths. It has
    // to be 0, since a positive result would keep the key file from being handed over.
    wrap("SSLCertificateFile", {.result = 0, .always = true});
    wrap("SSLCertificateKeyFile", {.result = 0, .always = true});
    EXPECT_EQ(load(std::string(threeHosts) + "[Server]\n" + c.server, "QX.Conf.ConfigureSSLCerts x y\n"), c.result);
    EXPECT_EQ(calls(), c.calls);
    // Loading warns about lines of the INI file first; the words after the directive change
    // nothing but are pointed out before what the directive logs.
    std::vector<LogLine> expected;
    for (LogLine line : c.messages) {
        if (size_t at = line.message.find("$INI"); at != std::string::npos) {
            expected.push_back(line);
            expected.back().message.replace(at, 4, pathText("site.ini"));
        }
    }
    expected.push_back(warning("QX.Conf.ConfigureSSLCerts takes no argument; \"x y\" is ignored"));
    // Second pass: the messages left out above, still in table order.
    for (const LogLine &line : c.messages) {
        if (line.message.find("$INI") == std::string::npos) {
            expected.push_back(line);
        }
    }
    EXPECT_EQ(log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SslTest, ::testing::ValuesIn(sslCases), qxtest::CaseName());

constexpr const char *sslServer =
    "[Server]\nSSLEnabled = True\nSSLCertificateFile = c.pem\nSSLCertificateKeyFile = k.pem\n";

// A positive result ends the directive early but counts as success: 5 from the certificate call
// gives a parse result of 0 and no key file call.
TEST_F(ServerCallsTest, PositiveCertificateResultSkipsTheKeyFile)
{
    wrap("SSLCertificateFile", {.result = 5, .always = true});
    wrap("SSLCertificateKeyFile", {.result = 0, .always = true});
    EXPECT_EQ(load(std::string(threeHosts) + sslServer, "QX.Conf.ConfigureSSLCerts\n"), 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{"SSLCertificateFile", "\"c.pem\""}}));
}

// Both calls are made here, and the negative result of the second comes back unchanged as the
// result of the parse.
TEST_F(ServerCallsTest, FailingKeyFileResultIsPassedOn)
{
    wrap("SSLCertificateFile", {.result = 0, .always = true});
    wrap("SSLCertificateKeyFile", {.result = -9, .always = true});
    EXPECT_EQ(load(std::string(threeHosts) + sslServer, "QX.Conf.ConfigureSSLCerts\n"), -9);
    EXPECT_EQ(calls().size(), 2u);
}

// The undefined certificate directive ends the work with -8, so the key file directive is not
// tried and adds no error. Unlike Listen, no second line from the calling directive follows.
TEST_F(ServerCallsTest, UndefinedSslDirectives)
{
    undefine("SSLCertificateFile");
    undefine("SSLCertificateKeyFile");
    EXPECT_EQ(load(std::string(threeHosts) + sslServer, "QX.Conf.ConfigureSSLCerts\n"), -8);
    EXPECT_EQ(log(), (std::vector<LogLine>{error("Cannot call undefined directive \"SSLCertificateFile\"")}));
}

// Nothing is wrapped, so the server's own handlers run and fill the record. The paths are searched
// for the file name only, which leaves open what else the stored text contains.
TEST_F(ServerCallsTest, SslReachesTheServersHostRecord)
{
    ASSERT_EQ(load(std::string(threeHosts) + sslServer, "QX.Conf.ConfigureSSLCerts\n"), 0);
    const MaHostRecord *record = maServerRecord(server_);
    ASSERT_NE(record->sslCertificateFile, nullptr);
    EXPECT_NE(std::string(record->sslCertificateFile).find("c.pem"), std::string::npos);
    EXPECT_NE(std::string(record->sslCertificateKeyFile).find("k.pem"), std::string::npos);
}

// The INI file has no [Server] section, so the paths can come only from the host being visited.
// The loop visits H2 before H1, the reverse of the order in which Listen walks the same kind of
// list.
TEST_F(ServerCallsTest, SslInsideALoopReadsTheVisitedHost)
{
    wrap("SSLCertificateFile", {.result = 0, .always = true});
    wrap("SSLCertificateKeyFile", {.result = 0, .always = true});
    const std::string ini = "[Hosts]\nH1 = One\nH2 = Two\n"
                            "[H1]\nEnabled = True\nAddress = a\nPort = 1\nSSLEnabled = True\n"
                            "SSLCertificateFile = one.pem\nSSLCertificateKeyFile = one.key\n"
                            "[H2]\nEnabled = True\nAddress = b\nPort = 2\nSSLEnabled = True\n"
                            "SSLCertificateFile = two.pem\nSSLCertificateKeyFile = two.key\n";
    ASSERT_EQ(load(ini, "<QX.Conf.EachVirtualHost>\nQX.Conf.ConfigureSSLCerts\n</QX.Conf.EachVirtualHost>\n"), 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{"SSLCertificateFile", "\"two.pem\""},
                                          {"SSLCertificateKeyFile", "\"two.key\""},
                                          {"SSLCertificateFile", "\"one.pem\""},
                                          {"SSLCertificateKeyFile", "\"one.key\""}}));
}

}  // namespace
}  // namespace qxtest
