// The configuration parser: splitting lines, comments, unknown directives,
// the server's own directives and what they record, failing lines, and bad
// input that must give a clear error and never a crash.
#include <algorithm>
#include <set>

#include "support/server_fixture.h"
#include "support/test_directives.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// Parses small configurations and compares what the server holds afterwards: applied lines, listen
// endpoints, host records, log and failure. Directives made for the tests are registered once the
// server exists, and they note their calls in the shared list seen. A parse starts with a fresh
// log and failure, so one test can run several in a row, while settings such as the trace level
// stay. The last tests repeat whole parses with failing allocations and with thousands of hosts,
// to show that errors come out clearly and memory does not pile up.
class ParserTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        registerTestDirectives(server_);
    }
};

TEST_F(ParserTest, SplitsKeysAndValuesAndSkipsComments)
{
    ASSERT_EQ(parse("# a comment\n\n   \t\n   # an indented comment\n"
                    "Marker   first value  \n"
                    "\tBare\n"
                    "<Section one two   >\n"
                    "</Section>\n"
                    "Test.Seen  spaced   out  \r\n"),
              0)
        << failure();
    // A leading question mark stands for a name without a handler. Blanks around the value and the
    // closing bracket are gone, while the opening bracket stays part of the name.
    EXPECT_EQ(applied(-1),
              (std::vector<std::string>{"?Marker=first value", "?Bare=", "?<Section=one two", "?</Section="}));
    ASSERT_EQ(seen.size(), 1u);
    // Blanks inside the value are kept; those at its end went together with the carriage return.
    EXPECT_EQ(seen[0].value, "spaced   out");
    // Comments and blank lines count as lines, or this would be 5.
    EXPECT_EQ(seen[0].line, 9);
    EXPECT_EQ(log(), std::vector<std::string>{});
}

TEST_F(ParserTest, ServerDirectivesRecordTheEffectiveConfiguration)
{
    ASSERT_EQ(parse("Listen 80\n"
                    "ServerName top.example\n"
                    "Documents web\n"
                    "<VirtualHost 10.0.0.1:443>\n"
                    "  Listen 10.0.0.1:443\n"
                    "  SSLCertificateFile \"certs/my cert.pem\"\n"
                    "  SSLCertificateKeyFile certs/key.pem\n"
                    "  Documents /srv/www\n"
                    "  ServerName one.example\n"
                    "</VirtualHost>\n"
                    "<VirtualHost *:80>\n"
                    "  Home sub\n"
                    "  Documents docs\n"
                    "</VirtualHost>\n"),
              0)
        << failure();
    // Listen adds to one list for the whole server, even when it stands inside a host block.
    EXPECT_EQ(listens(), (std::vector<std::string>{"80", "10.0.0.1:443"}));
    EXPECT_EQ(maListenAt(server_, 1)->source.line, 5);
    const MaHostRecord *top = maServerRecord(server_);
    // The server's own record has no endpoint, and without a Home line its home is the
    // configuration folder.
    EXPECT_EQ(top->endpoint, nullptr);
    EXPECT_EQ(top->home, dir_.string());
    EXPECT_STREQ(top->serverName, "top.example");
    EXPECT_EQ(top->documents, joined("web"));
    ASSERT_EQ(maHostCount(server_), 2);
    const MaHostRecord *one = maHostAt(server_, 0);
    EXPECT_STREQ(one->endpoint, "10.0.0.1:443");
    EXPECT_EQ(one->source.line, 4);
    // The field holds the path without quotes and joined to the folder; the list of applied lines
    // below keeps the text as written, quotes included.
    EXPECT_EQ(one->sslCertificateFile, joined("certs/my cert.pem"));
    EXPECT_EQ(one->sslCertificateKeyFile, joined("certs/key.pem"));
    // An absolute path is taken as it is.
    EXPECT_STREQ(one->documents, "/srv/www");
    EXPECT_STREQ(one->serverName, "one.example");
    EXPECT_EQ(applied(0), (std::vector<std::string>{"Listen=10.0.0.1:443", "SSLCertificateFile=\"certs/my cert.pem\"",
                                                    "SSLCertificateKeyFile=certs/key.pem", "Documents=/srv/www",
                                                    "ServerName=one.example", "</VirtualHost="}));
    const MaHostRecord *two = maHostAt(server_, 1);
    EXPECT_EQ(two->home, joined("sub"));
    // The host's own Home comes first and moves the base for Documents: "sub" and then "docs" give
    // sub/docs.
    EXPECT_EQ(two->documents, std::string(mprJoinPath(joined("sub").c_str(), "docs")));
    // The line that opens a block belongs to the record around it, the line that closes it to the
    // host itself.
    EXPECT_EQ(applied(-1), (std::vector<std::string>{"Listen=80", "ServerName=top.example", "Documents=web",
                                                     "<VirtualHost=10.0.0.1:443", "<VirtualHost=*:80"}));
}

TEST_F(ParserTest, AFailingLineStopsTheParse)
{
    EXPECT_EQ(parse("Test.Seen one\nTest.Result 3\nTest.Result -7\nTest.Seen never\n"), -7);
    // The three are Test.Seen one, Test.Result 3 and Test.Result -7; the failing call is noted
    // too.
    EXPECT_EQ(seen.size(), 3u) << "a positive result is success; nothing after the failure runs";
    const MaFailure *failed = maGetFailure(server_);
    ASSERT_NE(failed, nullptr);
    EXPECT_STREQ(failed->directive, "Test.Result");
    EXPECT_STREQ(failed->value, "-7");
    EXPECT_EQ(failed->result, -7);
    EXPECT_EQ(failed->source.line, 3);
    EXPECT_EQ(failed->source.file, pathText("server.conf"));

    ASSERT_EQ(parse("Test.Seen again\n"), 0);
    EXPECT_EQ(maGetFailure(server_), nullptr) << "a new parse starts afresh";
}

TEST_F(ParserTest, ADirectiveFailingWithTheUnreadableCodeIsNoUnreadableFile)
{
    // A handler may return the same code as a file that cannot be opened, so the result alone does
    // not tell them apart. The separate flag does, and the failure names the directive.
    EXPECT_EQ(parse("Test.Result " + std::to_string(MA_ERR_CANT_READ) + "\n"), MA_ERR_CANT_READ);
    EXPECT_EQ(maConfigUnreadable(server_), 0);
    ASSERT_NE(maGetFailure(server_), nullptr);
    EXPECT_STREQ(maGetFailure(server_)->directive, "Test.Result");
}

TEST_F(ParserTest, UndefinedDirectivesAreUnknown)
{
    // The name stays in the table but has no handler, which must count as unknown and not lead to
    // a call through null.
    mprAddKey(server_->directives, "Listen", nullptr);
    ASSERT_EQ(parse("Listen 80\n"), 0);
    EXPECT_EQ(listens(), std::vector<std::string>{});
    EXPECT_EQ(applied(-1), std::vector<std::string>{"?Listen=80"});
}

// A text that must fail, with the directive, result and line of the failure. The directive is
// "<line>" when the line was refused before a name was taken from it.
struct BadCase {
    const char *name;
    std::string text;
    int result;
    std::string failure;     // "directive result line"
    std::string firstError;  // the start of the first error message
};

class BadInputTest : public ParserTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, GivesAClearError)
{
    const BadCase &c = GetParam();
    EXPECT_EQ(parse(c.text), c.result);
    EXPECT_EQ(failure(), c.failure);
    std::vector<std::string> errors = log();
    ASSERT_FALSE(errors.empty());
    // Only the start is compared, so a message may go on with advice without breaking the case.
    EXPECT_EQ(errors[0].substr(0, c.firstError.size()), c.firstError) << errors[0];
}

const BadCase badCases[] = {
    {"CloseWithoutOpen", "Listen 80\n</Section>\n", MA_ERR_BAD_SYNTAX, "</Section -3 2",
     "error: \"</Section>\" closes a block that was never opened"},
    {"KnownCloseWithoutOpen", "</Test.Block>\n", MA_ERR_BAD_SYNTAX, "</Test.Block -3 1",
     "error: \"</Test.Block>\" closes a block that was never opened"},
    {"VirtualHostCloseWithoutOpen", "</VirtualHost>\n", MA_ERR_BAD_SYNTAX, "</VirtualHost -3 1",
     "error: \"</VirtualHost>\" closes no <VirtualHost> block"},
    {"OpenAtTheEnd", "<Section a>\n<VirtualHost *:80>\n", MA_ERR_BAD_SYNTAX, "<VirtualHost -3 2",
     "error: \"<VirtualHost>\" opened at line 2 is not closed at the end of the file"},
    {"MismatchedClose", "<Directory /x>\n</Location>\n", MA_ERR_BAD_SYNTAX, "</Location -3 2",
     "error: \"</Location>\" does not close \"<Directory>\" opened at line 1"},
    {"BlockWithoutBracket", "<Section a\n", MA_ERR_BAD_SYNTAX, "<line> -3 1",
     "error: Block line \"<Section a\" lacks its closing \">\""},
    {"ListenWithoutPort", "Listen\n", MA_ERR_BAD_ARGS, "Listen -8 1", "error: Directive \"Listen\" needs"},
    {"ListenBadPort", "Listen 10.0.0.1:http\n", MA_ERR_BAD_ARGS, "Listen -8 1", "error: Listen \"10.0.0.1:http\""},
    {"ListenPortTooBig", "Listen 65536\n", MA_ERR_BAD_ARGS, "Listen -8 1", "error: Listen \"65536\""},
    {"VirtualHostWithoutEndpoint", "<VirtualHost>\n</VirtualHost>\n", MA_ERR_BAD_ARGS, "<VirtualHost -8 1",
     "error: Directive \"<VirtualHost\" needs an endpoint"},
    {"CertificateWithoutPath", "SSLCertificateFile\n", MA_ERR_BAD_ARGS, "SSLCertificateFile -8 1",
     "error: Directive \"SSLCertificateFile\" needs a path"},
    {"KeyWithEmptyQuotes", "SSLCertificateKeyFile \"\"\n", MA_ERR_BAD_ARGS, "SSLCertificateKeyFile -8 1",
     "error: Directive \"SSLCertificateKeyFile\" needs a path"},
    {"HomeWithoutPath", "Home\n", MA_ERR_BAD_ARGS, "Home -8 1", "error: Directive \"Home\" needs a path"},
    {"DocumentsWithoutPath", "Documents\n", MA_ERR_BAD_ARGS, "Documents -8 1", "error: Directive \"Documents\""},
    {"ServerNameWithoutName", "ServerName\n", MA_ERR_BAD_ARGS, "ServerName -8 1", "error: Directive \"ServerName\""},
    {"LoadModuleWithoutPath", "LoadModule qxConfModule\n", MA_ERR_BAD_ARGS, "LoadModule -8 1",
     "error: Directive \"LoadModule\" needs a NAME and a PATH"},
    {"VeryLongLine", "Listen 80\nMarker " + std::string(100000, 'x') + "\nListen 81\n", MA_ERR_BAD_SYNTAX,
     "<line> -3 2", "error: Line 2 is longer than 65536 bytes"},
    {"NulBytes", std::string("Listen 80\nMar\0ker x\n", 19), MA_ERR_BAD_SYNTAX, "<line> -3 2",
     "error: Line 2 holds a control byte 0x00 at column 4"},
    {"BinaryContent",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0",
                 10),
     MA_ERR_BAD_SYNTAX, "<line> -3 1", "error: Line 1 holds a control byte 0x7f at column 1"},
    {"InvalidBytesInAName", "\xff\xfe\xc3\x28 x\n", MA_ERR_BAD_SYNTAX, "\xff\xfe\xc3\x28 -3 1",
     "error: \"\xff\xfe\xc3\x28\" is not a directive name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(badCases), qxtest::CaseName());

TEST_F(ParserTest, MissingOrUnreadableConfiguration)
{
    const std::string missing = pathText("absent.conf");
    EXPECT_EQ(maParseConfig(server_, missing.c_str()), MA_ERR_CANT_READ);
    EXPECT_EQ(maConfigUnreadable(server_), 1);
    // The log holds this one message, and after the next parse just the message about the folder.
    EXPECT_EQ(log(), std::vector<std::string>{"error: Cannot open configuration file \"" + missing +
                                              "\": there is no such file; check the path"});
    std::filesystem::create_directories(path("folder.conf"));
    EXPECT_EQ(maParseConfig(server_, pathText("folder.conf").c_str()), MA_ERR_CANT_READ);
    EXPECT_EQ(maConfigUnreadable(server_), 1);
    EXPECT_EQ(log(), std::vector<std::string>{"error: Cannot open configuration file \"" + pathText("folder.conf") +
                                              "\": it is a folder; name the configuration file inside it"});
    // A missing path argument is a caller's mistake and gets another code than a file that cannot
    // be read.
    EXPECT_EQ(maParseConfig(server_, nullptr), MA_ERR_BAD_ARGS);
}

TEST_F(ParserTest, Utf8MarkAndHighBytesInValuesAreText)
{
    // The three bytes at the start are the UTF-8 byte order mark, which must not become part of
    // the first name. The lone 0xE9 is not valid UTF-8, yet a value may hold it, while such bytes
    // in a name are an error.
    ASSERT_EQ(parse("\xEF\xBB\xBFServerName caf\xC3\xA9.example\nDocuments \"r\xE9pertoire\"\n"), 0) << failure();
    EXPECT_STREQ(maServerRecord(server_)->serverName, "caf\xC3\xA9.example");
    EXPECT_EQ(maServerRecord(server_)->documents, joined("r\xE9pertoire"));
}

TEST_F(ParserTest, LogRecordsCarryTheLineBeingParsed)
{
    ASSERT_EQ(parse("Test.Seen a\nListen 1:2:3:x\n"), MA_ERR_BAD_ARGS);
    ASSERT_EQ(maLogCount(server_), 1);
    EXPECT_EQ(maLogAt(server_, 0)->source.line, 2);
    EXPECT_EQ(maLogAt(server_, 0)->source.file, pathText("server.conf"));
}

TEST_F(ParserTest, TracesAboveTheTraceLevelAreNotRecorded)
{
    // Three traces and a failing Listen, whose error must be recorded at whatever trace level is
    // set.
    const std::string text = "Test.Trace 2 low\nTest.Trace 5 deep\nTest.Trace 4 at the level\nListen 1:2:3:x\n";
    ASSERT_EQ(parse(text), MA_ERR_BAD_ARGS);
    EXPECT_EQ(log().size(), 4u) << "every trace by default";
    maSetTraceLevel(server_, 4);
    ASSERT_EQ(parse(text), MA_ERR_BAD_ARGS);
    const std::vector<std::string> got = log();
    ASSERT_EQ(got.size(), 3u);
    // The limit includes its own level: with 4 set, traces 2 and 4 stay and 5 is dropped.
    EXPECT_EQ(got[0], "trace 2: low");
    EXPECT_EQ(got[1], "trace 4: at the level");
    EXPECT_EQ(got[2].rfind("error: ", 0), 0u) << got[2];
}

TEST_F(ParserTest, ACheckTellsItsProbeOfEachFileWrittenInstead)
{
    std::filesystem::create_directories(path("scratch"));
    ASSERT_EQ(maSetCheckOnly(server_, pathText("scratch").c_str()), 0);
    // Set after the check: the probe is the runner's, whenever it is set.
    struct Told {
        // Strings, not pointers, so the test can read them after the callback has returned.
        std::string first, second;
        int keysAdded;
    };
    std::vector<Told> told;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the list
    // travels through the context argument instead.
    maSetSavedProbe(
        server_,
        [](void *context, const char *target, const char *saved, int keysAdded) {
            static_cast<std::vector<Told> *>(context)->push_back({target, saved, keysAdded});
        },
        &told);
    ASSERT_EQ(parse("Test.SaveInstead a.ini\nTest.SaveInstead b.ini\n"), 0) << failure();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].first, "a.ini");
    EXPECT_EQ(told[1].first, "b.ini");
    for (const auto &[target, saved, keysAdded] : told) {
        EXPECT_EQ(keysAdded, -1) << "what the directive told, passed on";
        ASSERT_NE(maSavedInstead(server_, target.c_str()), nullptr) << target;
        // The path told to the probe must be the one the server gives when asked later.
        EXPECT_EQ(saved, maSavedInstead(server_, target.c_str()));
        EXPECT_EQ(readFile(saved), "[S]\nk = v\n");
    }
    // Removing the probe stops the telling, not the saving: the next parse still succeeds.
    maSetSavedProbe(server_, nullptr, nullptr);
    ASSERT_EQ(parse("Test.SaveInstead c.ini\n"), 0) << failure();
    EXPECT_EQ(told.size(), 2u) << "no probe, nobody told";
}

TEST_F(ParserTest, EachAllocationOfAParseCanFail)
{
    const std::string text = "Listen 80\nServerName top\nHome sub\nDocuments web\nMarker m\n<Section a>\n</Section>\n"
                             "<VirtualHost *:443>\n  Home site\n  Documents docs\n  SSLCertificateFile c.pem\n"
                             "  SSLCertificateKeyFile k.pem\n  ServerName one\n</VirtualHost>\n";
    write("server.conf", text);
    const std::string conf = pathText("server.conf");
    ASSERT_EQ(maParseConfig(server_, conf.c_str()), 0) << failure();
    // Copies from a parse without faults, since the parses below replace what the server holds.
    const std::vector<std::string> cleanListens = listens();
    const std::vector<std::string> cleanServer = applied(-1);
    const std::vector<std::string> cleanHost = applied(0);
    const std::string cleanHome = maHostAt(server_, 0)->home;
    // Directives that read their argument with maTokenize, which cannot tell out of
    // memory from a missing argument: their -8 stands for the failed allocation.
    const std::vector<std::string> tokenizing = {"Listen", "ServerName"};
    std::set<int> failedLines;
    int n = 1;
    // One more allocation succeeds in each round before the fault strikes, so the failure moves
    // through the parse step by step. The limit of 1000 keeps the loop finite if the end is not
    // recognised.
    for (; n < 1000; n++) {
        mprSetAllocFault(n);
        int result = maParseConfig(server_, conf.c_str());
        // The fault is still pending when the parse made fewer than n allocations: then every path was walked.
        bool pending = false;
        // Allocates until the fault shows or n tries are used up. If a parse makes 40 allocations
        // and n is 41, the first try fails and the fault was pending. If the parse already met the
        // fault, the hook is spent and the tries succeed.
        for (int i = 0; i < n && !pending; i++) {
            pending = mprAllocMem(1, 0) == nullptr;
        }
        // Disarmed before anything is compared, so the helpers below cannot run into the fault.
        mprSetAllocFault(0);
        if (pending) {
            EXPECT_EQ(result, 0) << failure();
            break;
        }
        const MaFailure *failed = maGetFailure(server_);
        if (failed != nullptr) {
            // Collects the lines where a fault ended a parse, to prove later that the faults
            // reached both ends of the file.
            failedLines.insert(failed->source.line);
        }
        // Success with a lost allocation is allowed only if nothing is missing; a silently dropped
        // line or host would show here.
        if (result == 0) {
            // An allocation the parse can do without: what it applied must not differ at all.
            EXPECT_EQ(listens(), cleanListens) << "allocation " << n;
            EXPECT_EQ(applied(-1), cleanServer) << "allocation " << n;
            EXPECT_EQ(applied(0), cleanHost) << "allocation " << n;
            ASSERT_EQ(maHostCount(server_), 1) << "allocation " << n;
            EXPECT_EQ(maHostAt(server_, 0)->home, cleanHome) << "allocation " << n;
        } else if (result == MA_ERR_BAD_ARGS) {
            ASSERT_NE(failed, nullptr) << "allocation " << n;
            ASSERT_NE(failed->directive, nullptr) << "allocation " << n;
            // A new directive that reads its argument with maTokenize and is used in this text has
            // to be added to the list, or its -8 fails here.
            EXPECT_NE(std::find(tokenizing.begin(), tokenizing.end(), failed->directive), tokenizing.end())
                << "allocation " << n << ": only a tokenized argument may turn out of memory into -8, not "
                << failed->directive;
        } else {
            EXPECT_EQ(result, MA_ERR_MEMORY) << "allocation " << n << ": " << failure();
        }
    }
    // Reached when the loop ended through the pending fault, not by running out of rounds.
    EXPECT_LT(n, 1000);
    // The faults reached from the first line to the last directive inside the host.
    EXPECT_EQ(failedLines.count(1), 1u);
    EXPECT_EQ(failedLines.count(13), 1u);
    // After all those broken parses the same server must still do a whole one.
    ASSERT_EQ(maParseConfig(server_, conf.c_str()), 0) << failure();
    // A host's Home starts from the configuration folder, not from the server's own Home: site,
    // not sub/site.
    EXPECT_EQ(maHostAt(server_, 0)->home, joined("site"));
}

TEST_F(ParserTest, CollectionBetweenLinesKeepsWhatTheServerHolds)
{
    // Builds three lines for each host. The index serves as the port, so an endpoint tells which
    // host it belongs to, and the long value makes strings left over from a line weigh something.
    const auto hosts = [](int count) {
        std::string text;
        for (int i = 0; i < count; i++) {
            text += "<VirtualHost 10.0.0.1:" + std::to_string(i) + ">\nMarker " + std::string(500, 'm') +
                    "\n</VirtualHost>\n";
        }
        return text;
    };
    // What the server holds for no host, and for one: a longer parse holds no more per host.
    ASSERT_EQ(parse(""), 0) << failure();
    mprCollect();
    // Counted after a collection, as garbage that is still waiting would blur the measure.
    const auto none = mprGetBlockCount();
    ASSERT_EQ(parse(hosts(1)), 0) << failure();
    mprCollect();
    // The growth from no host to one, including whatever is set up once for the first.
    const auto perHost = mprGetBlockCount() - none;
    // Enough lines to pass the collector's threshold several times over.
    ASSERT_EQ(parse(hosts(3000)), 0) << failure();
    ASSERT_EQ(maHostCount(server_), 3000);
    EXPECT_STREQ(maHostAt(server_, 2999)->endpoint, "10.0.0.1:2999");
    EXPECT_EQ(applied(2999), (std::vector<std::string>{"?Marker=" + std::string(500, 'm'), "</VirtualHost="}));
    mprCollect();
    // An upper bound, not an equality: costs that came once with the first host are counted 3000
    // times in it. Strings left behind by the lines of a long parse would push the count past it.
    EXPECT_LE(mprGetBlockCount(), none + 3000 * perHost) << "per-line strings were freed";
}

}  // namespace
}  // namespace qxtest
