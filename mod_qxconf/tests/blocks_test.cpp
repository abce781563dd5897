// The If blocks and the host loop: which bodies apply, the order of the server
// calls a loop makes, nesting, and every failure of opening and closing.
#include "support/harness.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// H1, H2, H3 stand in the host list in that order. Token values per section.
constexpr const char *hostsIni =
    "[Hosts]\nH1 = One\nH2 = Two\nH3 = Three\n"
    "[H1]\nEnabled = True\nAddress = 10.0.0.1\nPort = 81\nTok = False\nAny = False\nBad2 = False\n"
    "[H2]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\nTok = True\nAny = True\nBad2 = maybe\n"
    "[H3]\nEnabled = True\nAddress = 10.0.0.3\nPort = 83\nTok = \"\"\nAny = True\nBad2 = True\n"
    "[Server]\nTok = False\nServerOnly = True\nAny = False\nBad2 = False\nOdd = maybe\n";

// Shared by the plain tests and both parameterized suites, so a change to load or to hostsIni
// reaches the expectations of all of them.
class BlocksTest : public ModuleTest {
protected:
    int load(const std::string &rest, const std::string &ini = hostsIni)
    {
        write("site.ini", ini);
        // An empty "AllHosts_" lets the upgrade run without adding a key and without the warning
        // for a missing section, so tests can compare the log exactly.
        write("site.ini.defaults", "[AllHosts_]\n");
        return parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n" + rest);
    }
    // Marker lines that reached the server level.
    std::vector<std::string> serverMarkers() const { return applied(-1, "Marker"); }
};

// The loop takes hosts from the end of the list, H3, H2, H1, and closes each server block before
// it opens the next.
TEST_F(BlocksTest, WorkedOrderOfEvents)
{
    wrap("<VirtualHost");
    wrap("</VirtualHost");
    ASSERT_EQ(load("<QX.Conf.EachVirtualHost>\nMarker first\nMarker second\n</QX.Conf.EachVirtualHost>\n"
                   "Marker after\n"),
              0)
        << failureDirective();
    EXPECT_EQ(calls(), (std::vector<Call>{{"<VirtualHost", "10.0.0.3:83"},
                                          {"</VirtualHost", "<none>"},
                                          {"<VirtualHost", "10.0.0.2:82"},
                                          {"</VirtualHost", "<none>"},
                                          {"<VirtualHost", "10.0.0.1:81"},
                                          {"</VirtualHost", "<none>"}}));
    ASSERT_EQ(hostEndpoints(), (std::vector<std::string>{"10.0.0.3:83", "10.0.0.2:82", "10.0.0.1:81"}));
    // Hosts are numbered in the order their blocks were opened, so 0 is H3 and 2 is H1; -1 in
    // serverMarkers means the server level.
    for (int host = 0; host < 3; host++) {
        EXPECT_EQ(applied(host, "Marker"), (std::vector<std::string>{"first", "second"})) << host;
    }
    EXPECT_EQ(serverMarkers(), std::vector<std::string>{"after"});
    EXPECT_EQ(log(), std::vector<LogLine>{});
}

// Bodies that mark which If blocks applied, run once in every host of a loop or at the top.
struct IfCase {
    const char *name;
    std::string directive;  // opening line, without the closing one
    bool inLoop;
    // An empty string means that the body was skipped there.
    std::vector<std::string> markersPerHost;  // H3, H2, H1 in visiting order, or the top level
    // The whole log, in order. "$CONF" stands for the path of server.conf, and a final ":*" leaves
    // the line number out of the comparison.
    std::vector<LogLine> messages;
};

// IfCurrentHost asks one section, while IfAnyHost asks "Server" first and then the hosts in list
// order until one is true or unreadable. For Bad2 that gives False in Server, False in H1 and an
// error at H2, so the True in H3 is not reached and the condition is false.
const IfCase ifCases[] = {
    {"CurrentHostOutsideALoopAsksServer", "<QX.Conf.IfCurrentHost ServerOnly>", false, {"yes"}, {}},
    {"CurrentHostFalseAtServer",
     "<QX.Conf.IfCurrentHost Tok>",
     false,
     {""},
     {trace("QX.Conf.IfCurrentHost \"Tok\" condition is false at $CONF:4")}},
    {"CurrentHostInsideALoopAsksTheHost",
     "<QX.Conf.IfCurrentHost Tok>",
     true,
     {"", "yes", ""},
     {trace("QX.Conf.IfCurrentHost \"Tok\" condition is false at $CONF:5"),
      // The server counts lines on after a rewind: only the file is checked.
      trace("QX.Conf.IfCurrentHost \"Tok\" condition is false at $CONF:*")}},
    {"CurrentHostAbsentToken",
     "<QX.Conf.IfCurrentHost Missing>",
     false,
     {""},
     {trace("QX.Conf.IfCurrentHost \"Missing\" condition is false at $CONF:4")}},
    {"CurrentHostUnreadableToken",
     "<QX.Conf.IfCurrentHost Odd>",
     false,
     {""},
     {error("QX-INI error -5024 when querying boolean token [Server]/Odd"),
      trace("QX.Conf.IfCurrentHost \"Odd\" condition is false at $CONF:4")}},
    {"AnyHostTrueAtServerAsksNoHost", "<QX.Conf.IfAnyHost ServerOnly>", false, {"yes"}, {}},
    {"AnyHostFirstTrueHost", "<QX.Conf.IfAnyHost Any>", false, {"yes"}, {}},
    {"AnyHostErrorAtTheSecondHost",
     "<QX.Conf.IfAnyHost Bad2>",
     false,
     {""},
     {error("QX-INI error -5024 when querying boolean token [H2]/Bad2"),
      trace("QX.Conf.IfAnyHost \"Bad2\" condition is false at $CONF:4")}},
    {"AnyHostNowhere",
     "<QX.Conf.IfAnyHost Missing>",
     false,
     {""},
     {trace("QX.Conf.IfAnyHost \"Missing\" condition is false at $CONF:4")}},
};

class IfTest : public BlocksTest, public ::testing::WithParamInterface<IfCase> {};

TEST_P(IfTest, AppliesTheBodyWhenTheTokenIsTrue)
{
    const IfCase &c = GetParam();
    // Cuts the name from between "<" and the first blank: "<QX.Conf.IfAnyHost Any>" gives
    // "</QX.Conf.IfAnyHost>". A row therefore needs an argument; without a blank the ">" would be
    // taken into the name.
    std::string closing = "</" + c.directive.substr(1, c.directive.find(' ') - 1) + ">";
    std::string body = c.directive + "\nMarker yes\n" + closing + "\n";
    if (c.inLoop) {
        body = "<QX.Conf.EachVirtualHost>\n" + body + "</QX.Conf.EachVirtualHost>\n";
    }
    ASSERT_EQ(load(body), 0) << failureDirective();
    for (size_t i = 0; i < c.markersPerHost.size(); i++) {
        const auto markers = applied(c.inLoop ? static_cast<int>(i) : -1, "Marker");
        EXPECT_EQ(markers, c.markersPerHost[i].empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.markersPerHost[i]})
            << i;
    }
    std::vector<LogLine> actual = log();
    std::vector<LogLine> expected = c.messages;
    for (size_t i = 0; i < expected.size(); i++) {
        LogLine &line = expected[i];
        if (size_t at = line.message.find("$CONF"); at != std::string::npos) {
            // 5 is the length of "$CONF".
            line.message.replace(at, 5, pathText("server.conf"));
        }
        // Dropping the "*" leaves a text that ends in ":", and the actual line is cut to that
        // length, so everything before the number is still compared. The index check covers a log
        // shorter than expected; the sizes then differ and the comparison below fails.
        if (line.message.ends_with(":*") && i < actual.size()) {
            line.message.pop_back();
            actual[i].message.resize(std::min(actual[i].message.size(), line.message.size()));
        }
    }
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IfTest, ::testing::ValuesIn(ifCases), qxtest::CaseName());

TEST_F(BlocksTest, EitherClosingDirectiveClosesEitherIf)
{
    ASSERT_EQ(load("<QX.Conf.IfCurrentHost ServerOnly>\nMarker one\n</QX.Conf.IfAnyHost>\n"
                   "<QX.Conf.IfAnyHost Any>\nMarker two\n</QX.Conf.IfCurrentHost>\nMarker three\n"),
              0);
    EXPECT_EQ(serverMarkers(), (std::vector<std::string>{"one", "two", "three"}));
    // Each closing line still pops, with a warning that names the block it closed.
    EXPECT_EQ(log(),
              (std::vector<LogLine>{warning("</QX.Conf.IfAnyHost> closes <QX.Conf.IfCurrentHost> opened at line 4"),
                                    warning("</QX.Conf.IfCurrentHost> closes <QX.Conf.IfAnyHost> opened at line 7")}));
}

TEST_F(BlocksTest, IfInsideADisabledBlockEvaluatesNothing)
{
    ASSERT_EQ(load("<QX.Conf.IfCurrentHost Tok>\n<QX.Conf.IfAnyHost Odd>\nMarker inner\n</QX.Conf.IfCurrentHost>\n"
                   "Marker outer\n</QX.Conf.IfAnyHost>\nMarker after\n"),
              0);
    EXPECT_EQ(serverMarkers(), std::vector<std::string>{"after"});
    // Only the outer block's condition was evaluated: Odd would log a query error.
    EXPECT_EQ(log(), (std::vector<LogLine>{
                         trace("QX.Conf.IfCurrentHost \"Tok\" condition is false at " + pathText("server.conf") + ":4"),
                         warning("</QX.Conf.IfCurrentHost> closes <QX.Conf.IfAnyHost> opened at line 5"),
                         warning("</QX.Conf.IfAnyHost> closes <QX.Conf.IfCurrentHost> opened at line 4")}));
}

// The only host is disabled, so there is nothing to visit. A loop accepts that, while
// QX.Conf.Listen returns an error for an empty host list.
TEST_F(BlocksTest, LoopOverNoHostsSkipsTheBodySilently)
{
    wrap("<VirtualHost");
    const std::string ini = "[Hosts]\nH1 = One\n[H1]\nEnabled = False\n";
    ASSERT_EQ(load("<QX.Conf.EachVirtualHost>\nMarker body\n</QX.Conf.EachVirtualHost>\nMarker after\n", ini), 0);
    EXPECT_EQ(calls(), std::vector<Call>{});
    EXPECT_EQ(serverMarkers(), std::vector<std::string>{"after"});
    EXPECT_EQ(log(false), std::vector<LogLine>{});
}

// A running loop empties the shared host list. The three Listen calls afterwards show that a loop
// in a false block took nothing from it.
TEST_F(BlocksTest, LoopInsideADisabledBlockCallsNoServerDirective)
{
    wrap("<VirtualHost");
    wrap("</VirtualHost");
    ASSERT_EQ(load("<QX.Conf.IfCurrentHost Tok>\n<QX.Conf.EachVirtualHost>\nMarker body\n"
                   "</QX.Conf.EachVirtualHost>\n</QX.Conf.IfCurrentHost>\nQX.Conf.Listen\n"),
              0);
    EXPECT_EQ(calls(), std::vector<Call>{});
    EXPECT_EQ(listens().size(), 3u) << "the host list is untouched";
}

// The first loop uses up the host list, so the second finds none: the count of opened blocks stays
// at 3, not 6.
TEST_F(BlocksTest, SecondLoopAfterTheFirstIsSkipped)
{
    wrap("<VirtualHost");
    ASSERT_EQ(load("<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n"
                   "<QX.Conf.EachVirtualHost>\nMarker again\n</QX.Conf.EachVirtualHost>\n"),
              0);
    EXPECT_EQ(calls().size(), 3u);
    EXPECT_EQ(serverMarkers(), std::vector<std::string>{});
}

// The trailing words only cause a warning. The failure comes from the Listen line, which finds the
// list emptied by the loop and returns confErrCondition.
TEST_F(BlocksTest, ListenAfterALoopFindsNoHosts)
{
    EXPECT_EQ(load("<QX.Conf.EachVirtualHost trailing words>\n</QX.Conf.EachVirtualHost>\nQX.Conf.Listen\n"), -7);
    EXPECT_EQ(failureDirective(), "QX.Conf.Listen");
    EXPECT_EQ(log(), (std::vector<LogLine>{
                         warning("<QX.Conf.EachVirtualHost> takes no argument; \"trailing words\" is ignored"),
                         error("Could not listen on hosts' ports; no enabled hosts were found")}));
}

// Any is True in H2 and H3, but the loop has removed them from the list. Only the False in
// "Server" is left, so the body is skipped.
TEST_F(BlocksTest, AnyHostAfterALoopAsksOnlyServer)
{
    ASSERT_EQ(load("<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n<QX.Conf.IfAnyHost Any>\nMarker any\n"
                   "</QX.Conf.IfAnyHost>\n"),
              0);
    EXPECT_EQ(serverMarkers(), std::vector<std::string>{});
}

TEST_F(BlocksTest, HostSectionOfALoopIsNotSeenAfterIt)
{
    // H1, the last host visited, says True; the server's False must decide.
    std::string ini = hostsIni;
    // The first match lies in H1, the first section with that key, and 11 is the length of "Tok =
    // False". The same text in "Server" comes later and stays as it is.
    ini.replace(ini.find("Tok = False"), 11, "Tok = True");
    ASSERT_EQ(load("<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Tok>\n"
                   "Marker tok\n</QX.Conf.IfCurrentHost>\n",
                   ini),
              0);
    EXPECT_EQ(serverMarkers(), std::vector<std::string>{});
    ASSERT_FALSE(log().empty());
    // Only the start of the message is compared, because the line number after the loop's rewinds
    // is not the line's place in the file.
    EXPECT_EQ(log().back().message.find("QX.Conf.IfCurrentHost \"Tok\" condition is false"), 0u);
}

struct LoopFailureCase {
    const char *name;
    std::string rest;
    int result;
    std::vector<LogLine> messages;
};

// Unlike an If condition, the nesting rule is checked even inside a false block, so the second row
// fails although its inner loop would not have run. The -7 in each row is confErrCondition.
const LoopFailureCase loopFailureCases[] = {
    {"NestedLoop",
     "<QX.Conf.EachVirtualHost>\n<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n",
     -7,
     {error("Nesting of <QX.Conf.EachVirtualHost> directives is not supported")}},
    {"NestedLoopInsideADisabledIf",
     "<QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Missing>\n<QX.Conf.EachVirtualHost>\n"
     "</QX.Conf.EachVirtualHost>\n</QX.Conf.IfCurrentHost>\n</QX.Conf.EachVirtualHost>\n",
     -7,
     {trace("QX.Conf.IfCurrentHost \"Missing\" condition is false at $CONF:5"),
      error("Nesting of <QX.Conf.EachVirtualHost> directives is not supported")}},
    {"CloseWithoutALoop",
     "</QX.Conf.EachVirtualHost>\n",
     -7,
     {error("Found end of nested directive with no corresponding start")}},
    {"CloseIfWithoutABlock",
     "</QX.Conf.IfCurrentHost>\n",
     -7,
     {error("Found end of nested directive with no corresponding start")}},
};

class LoopFailureTest : public BlocksTest, public ::testing::WithParamInterface<LoopFailureCase> {};

TEST_P(LoopFailureTest, RefusesTheLine)
{
    const LoopFailureCase &c = GetParam();
    EXPECT_EQ(load(c.rest), c.result);
    std::vector<LogLine> expected = c.messages;
    // Line numbers are compared in full here: these rows fail on the first pass, before a rewind
    // could make the count run on.
    for (LogLine &line : expected) {
        if (size_t at = line.message.find("$CONF"); at != std::string::npos) {
            line.message.replace(at, 5, pathText("server.conf"));
        }
    }
    EXPECT_EQ(log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopFailureTest, ::testing::ValuesIn(loopFailureCases), qxtest::CaseName());

// Calls parse directly, since load would bring in an INI file. The last entry opens two blocks but
// expects one message, because the parse stops at the outer one.
TEST_F(BlocksTest, OpeningBlocksWithoutAnIni)
{
    for (const char *line :
         {"<QX.Conf.EachVirtualHost>\n", "<QX.Conf.IfAnyHost Tok>\n", "<QX.Conf.IfCurrentHost Tok>\n",
          "<QX.Conf.IfAnyHost Other>\n<QX.Conf.IfCurrentHost Tok>\n"}) {
        EXPECT_EQ(parse(line), -7) << line;
        EXPECT_EQ(log(), (std::vector<LogLine>{error("An INI file must be loaded with QX.Conf.LoadINI before using "
                                                     "any other QX.Conf directives")}))
            << line;
    }
}

// The INI loads normally; the failure arises when callServerDirective does not find the name in
// the server's table, and its confErrBadArgument becomes the result of the parse.
TEST_F(BlocksTest, UndefinedVirtualHostDirectives)
{
    undefine("<VirtualHost");
    EXPECT_EQ(load("<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n"), -8);
    EXPECT_EQ(log(), (std::vector<LogLine>{error("Cannot call undefined directive \"<VirtualHost\"")}));
}

TEST_F(BlocksTest, FailingServerBlockResultsArePassedOn)
{
    // The second closing call belongs to H2, after H3 has been closed. -4 is none of the module's
    // own result codes, so getting it from the parse shows that the server's result is passed on
    // unchanged.
    wrap("</VirtualHost", {.failOnCall = 2, .result = -4});
    EXPECT_EQ(load("<QX.Conf.EachVirtualHost>\nMarker body\n</QX.Conf.EachVirtualHost>\n"), -4);
    EXPECT_EQ(failureDirective(), "</QX.Conf.EachVirtualHost");
}

// Only a negative result stops the loop. callThrough lets the server still open and close its
// blocks, so all three hosts appear and the calls add up to three pairs, 6 in total, while the
// parse itself returns 0.
TEST_F(BlocksTest, PositiveServerBlockResultsCountAsSuccess)
{
    wrap("<VirtualHost", {.failOnCall = 2, .result = 3, .callThrough = true});
    wrap("</VirtualHost", {.failOnCall = 1, .result = 2, .callThrough = true});
    ASSERT_EQ(load("<QX.Conf.EachVirtualHost>\nMarker body\n</QX.Conf.EachVirtualHost>\n"), 0);
    EXPECT_EQ(hostEndpoints().size(), 3u);
    EXPECT_EQ(calls().size(), 6u);
}

}  // namespace
}  // namespace qxtest
