// Warnings that change no result: lines of the INI or defaults file that the
// reader ignored, arguments a directive does not take, an If block without a
// token, and closing lines that close another block than the one open.
#include "support/harness.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

constexpr const char *twoHosts = "[Hosts]\nH1 = One\nH2 = Two\n"
                                 "[H1]\nEnabled = True\nAddress = 10.0.0.1\nPort = 81\nTok = False\n"
                                 "[H2]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\nTok = False\n"
                                 "[Server]\nAny = True\n";

// The last three fields have defaults, so a case spells them out only when its files or layout
// differ.
struct WarningCase {
    const char *name;
    std::string body;  // after the two loading lines (the LoadModule line is line 1)
    int result;
    std::vector<std::string> warnings;  // $INI and $DEFAULTS are the two files' paths
    std::string ini = twoHosts;
    std::string defaults = "[AllHosts_]\n";
    bool keepLayout = false;  // QX.Conf.KeepLayout On before the load
};

const WarningCase warningCases[] = {
    {"ListenWithAnArgument", "QX.Conf.Listen 9999\n", 0, {"QX.Conf.Listen takes no argument; \"9999\" is ignored"}},
    {"ClosingLineWithAnArgument",
     "<QX.Conf.IfAnyHost Any>\n</QX.Conf.IfAnyHost Any>\n",
     0,
     {"</QX.Conf.IfAnyHost> takes no argument; \"Any\" is ignored"}},
    {"LoopClosingWithAnArgument",
     "<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost all>\n",
     0,
     {"</QX.Conf.EachVirtualHost> takes no argument; \"all\" is ignored",
      "</QX.Conf.EachVirtualHost> takes no argument; \"all\" is ignored"}},
    {"IfWithoutAToken",
     "<QX.Conf.IfCurrentHost>\nMarker never\n</QX.Conf.IfCurrentHost>\n",
     0,
     {"<QX.Conf.IfCurrentHost> needs a token name, such as <QX.Conf.IfCurrentHost Diagnostics>; without one "
      "the block never applies"}},
    {"LoopClosingAnIf",
     "<QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Tok>\n</QX.Conf.EachVirtualHost>\n",
     -3,
     {"</QX.Conf.EachVirtualHost> closes <QX.Conf.IfCurrentHost> opened at line 5"}},
    {"IfClosingAServerBlock",
     "<QX.Conf.IfAnyHost Any>\n<VirtualHost *:90>\n</QX.Conf.IfAnyHost>\n</QX.Conf.IfAnyHost>\n",
     0,
     {"</QX.Conf.IfAnyHost> closes a block that no QX.Conf. directive opened"}},
    {"BalancedBlocksAreQuiet",
     "QX.Conf.Listen\n<QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Tok>\n<QX.Conf.IfAnyHost Any>\n"
     "</QX.Conf.IfAnyHost>\n</QX.Conf.IfCurrentHost>\n<QX.Conf.IfAnyHost Any>\n</QX.Conf.IfAnyHost>\n"
     "</QX.Conf.EachVirtualHost>\n",
     0,
     {}},
    {"IgnoredLineOfTheIniFile",
     "",
     0,
     {"\"$INI\" line 18 is not a section header, a key with a value or a comment; it is ignored, and "
      "a write-back of the file drops it"},
     std::string(twoHosts) + "\n; a comment\n[Unclosed\nno separator\n"},
    {"IgnoredLineOfAFileWhoseLayoutIsKept",
     "",
     0,
     {"\"$INI\" line 18 is not a section header, a key with a value or a comment; it is ignored"},
     std::string(twoHosts) + "\n; a comment\n[Unclosed\nno separator\n",
     "[AllHosts_]\n",
     true},
    {"IgnoredLineOfTheDefaultsFile",
     "",
     0,
     {"\"$DEFAULTS\" line 3 is not a section header, a key with a value or a comment; it is ignored"},
     twoHosts,
     "[AllHosts_]\n\nEnabled False\n"},
    {"BlankLinesAndCommentsAreNotIgnoredLines",
     "",
     0,
     {},
     std::string("\n\n; hosts\n") + twoHosts + "\n   \n",
     "\n[AllHosts_]\n\n"},
    {"LinesCountAsTheReaderCountsThem",
     "",
     0,
     {"\"$INI\" line 3 is not a section header, a key with a value or a comment; it is ignored, and "
      "a write-back of the file drops it"},
     std::string("\xEF\xBB\xBF; marked\r\n\r\nbad\r\n") + twoHosts},
};

class WarningTest : public ModuleTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, WarnsAndChangesNothingElse)
{
    const WarningCase &c = GetParam();
    write("site.ini", c.ini);
    write("site.ini.defaults", c.defaults);
    // KeepLayout has to come before LoadINI to affect that load. It also moves the body down by
    // one line, which matters to a case whose warning names a configuration line.
    const std::string keep = c.keepLayout ? "QX.Conf.KeepLayout On\n" : "";
    // A mismatch here does not end the test, so the warnings below are still compared and shown.
    EXPECT_EQ(parse(keep + "QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n" + c.body), c.result)
        << failureDirective();
    std::vector<LogLine> expected;
    // Taken by value, because the marks are replaced in the text and the case itself is const.
    for (std::string warning : c.warnings) {
        for (auto [mark, name] : {std::pair{"$INI", "site.ini"}, std::pair{"$DEFAULTS", "site.ini.defaults"}}) {
            // Neither mark is part of the other, so the order of the two replacements does not
            // matter. A warning without a mark stays as written.
            if (size_t at = warning.find(mark); at != std::string::npos) {
                warning.replace(at, std::string(mark).size(), pathText(name));
            }
        }
        // The qualified name is needed: the loop variable hides the function of the same name.
        expected.push_back(qxtest::warning(warning));
    }
    // The whole list is compared in order, so an extra or repeated warning fails, and an empty
    // list demands a quiet parse.
    EXPECT_EQ(logOf(MA_LOG_WARNING), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WarningTest, ::testing::ValuesIn(warningCases), qxtest::CaseName());

TEST_F(ModuleTest, IgnoredArgumentsChangeNoResult)
{
    write("site.ini", twoHosts);
    write("site.ini.defaults", "[AllHosts_]\n");
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\nQX.Conf.Listen 9999\n"
                    "<QX.Conf.IfCurrentHost>\nMarker never\n</QX.Conf.IfCurrentHost>\nMarker after\n"),
              0);
    // Only the hosts' own ports are listened on; the ignored 9999 adds none.
    EXPECT_EQ(listens(), (std::vector<std::string>{"81", "82"}));
    // "never" is missing because the block without a token is skipped, and "after" shows that its
    // closing line ends the skipping.
    EXPECT_EQ(applied(-1, "Marker"), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace qxtest
