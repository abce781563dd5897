// `qxconf check` over small configuration folders, one row per case: the exit
// status, each message with its level and FILE:LINE (and the host loop's pass),
// the notes that explain codes and causes, the closing line, the same findings
// in the JSON document, that check and dump leave the folder byte for byte and
// that check --write changes it exactly where a server start would.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/command.h"
#include "qxtest/case_name.h"

namespace {

using nlohmann::json;
using qxtest::Outcome;
using qxtest::shellQuoted;
namespace fs = std::filesystem;

// Seventeen lines, which rows that append text count on: in LinesTheIniReaderIgnores the blank
// line is 18 and "[Broken" is 19. Its thirteen keys (3 in [Hosts], 3 in [A], 4 in [B], 3 in [C])
// are the "13 keys" of CreatedWithItsFolder. "Odd" stands in [B] alone and is no boolean, so a
// test of it fails in pass 2 of 3. A line or key added here shifts those expectations.
constexpr const char *threeHosts = "[Hosts]\nA = Alpha\nB = Beta\nC = Gamma\n"
                                   "[A]\nEnabled = True\nAddress = 10.0.0.1\nPort = 81\n"
                                   "[B]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\nOdd = maybe\n"
                                   "[C]\nEnabled = True\nAddress = 10.0.0.3\nPort = 83\n";
// The host sections of threeHosts have an "Enabled" of their own, so these defaults add no key and
// the INI file is not written back. Rows that expect a write bring other defaults; a second key
// here would turn quiet rows into writing ones.
constexpr const char *quietDefaults = "[AllHosts_]\nEnabled = False\n";

// Lines 1 to 3 of every configuration below that loads the module.
constexpr const char *loads = "LoadModule qxConfModule mod_qxconf\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n";

// Lines 4 on: depth blocks opened one inside the other, then closed.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; i++)
        text += "<QX.Conf.IfAnyHost Diagnostics>\n";
    // As many closing lines as openings, so the depth alone can be at fault and no "not closed"
    // error mixes in.
    for (int i = 0; i < depth; i++)
        text += "</QX.Conf.IfAnyHost>\n";
    return text;
}

// One row of the table, filled with designated initialisers: fields are named in the order
// declared here, and those left out keep the defaults below. A row with just a name, a conf and a
// verdict therefore expects exit status 0, no errors, no warnings and an untouched folder.
struct CheckCase {
    // Letters and digits alone, and different in each row, as googletest requires of the names of
    // parameterized tests.
    const char *name;
    std::string conf;                      // server.conf; $C is its path in the lines below, $D/ the folder
    // A row that does not set this gets the file on disk even when its conf never loads it.
    std::string ini = threeHosts;          // site.ini; "" for none
    // Left empty, the file is missing altogether, which is how DefaultsFileThatCannotBeLoaded
    // provokes its error -22.
    std::string defaults = quietDefaults;  // site.ini.defaults; "" for none
    // Goes into the command line unquoted, so one string can hold several options, as "--quiet
    // --strict" does. The check, dump, --json and --write runs all get it.
    std::string options;                   // before CONFIG
    // Expected of all four runs of the row, so dump and the JSON form must agree with the plain
    // check.
    int status = 0;
    // Other lines may stand between them. The same strings are later taken apart by a regular
    // expression and looked up in the JSON document, so a new row has to keep to the "FILE:LINE:
    // level: message" form.
    std::vector<std::string> lines;  // each must be a whole line of stderr, in this order
    // Compared with the last line of stderr. Rows with --quiet leave it empty, since the test does
    // not look at it for them.
    std::string verdict;             // the closing line on stderr
    // The count in the JSON document, not the number of error lines above: "directive ... failed
    // with result" is not counted. MissingPortIsAnError lists three error lines and expects 2.
    int errors = 0;
    // Counts warnings that --quiet hides as well: QuietShowsErrorsOnly expects 1 although its
    // lines name none.
    int warnings = 0;
    bool writes = false;  // a server start changes the folder: check --write does, and says "was" for "would be"
};

// Line numbers and key counts in the rows follow from their text, so an edit to a conf or ini
// string means counting again. In WrittenBackCountsOnlyWhatTheFileLacks, [A] and [B] each lack
// SSLEnabled, and [Server] Diagnostics and [Zeta] X are new: 4 keys. In
// HostWithoutASectionOfItsOwn, [B] takes Enabled, Address and Port from the defaults while [X]
// takes Address and Port: 5 keys.
const CheckCase checkCases[] = {
    {.name = "MisspeltModuleDirective",
     .conf = std::string(loads) + "QX.Conf.Listn\n",
     .status = 1,
     .lines = {"$C:4: error: Unknown directive \"QX.Conf.Listn\"; did you mean \"QX.Conf.Listen\"?",
               "$C:4: error: directive \"QX.Conf.Listn\" failed with result -6",
               "$C:4: note: result -6: no loaded module defines this directive"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "MisspeltInABlockThatDoesNotApply",
     .conf = std::string(loads) + "<QX.Conf.IfAnyHost Nope>\nQX.Conf.Listn\n</QX.Conf.IfAnyHost>\n",
     .lines = {"$C:5: warning: Unknown directive \"QX.Conf.Listn\" in a block that does not apply here, where the "
               "line is not read; it fails where the block applies; did you mean \"QX.Conf.Listen\"?"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "ModuleDirectiveInTheWrongCase",
     .conf = "LoadModule qxConfModule mod_qxconf\nQX.Conf.LoadIni site.ini\nQX.Conf.Listen\n",
     .status = 1,
     .lines = {"$C:2: error: Unknown directive \"QX.Conf.LoadIni\"; did you mean \"QX.Conf.LoadINI\"?"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "ModuleDirectiveWithoutLoadModule",
     .conf = "Listen 80\nQX.Conf.LoadINI site.ini\n",
     .status = 1,
     .lines = {"$C:2: error: Unknown directive \"QX.Conf.LoadINI\"",
               "$C:2: note: no module that defines QX.Conf. directives is loaded above this line; add "
               "\"LoadModule qxConfModule mod_qxconf\" before the first of them"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "MisspeltServerDirective",
     .conf = "Documnets web\nListen 80\n",
     .lines = {"$C:1: warning: Unknown directive \"Documnets\"; did you mean \"Documents\"?"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "WarningsFailWithStrict",
     .conf = "Documnets web\n",
     .options = "--strict",
     .status = 1,
     .lines = {"$C:1: warning: Unknown directive \"Documnets\"; did you mean \"Documents\"?"},
     .verdict = "qxconf: configuration $C failed: 1 warning",
     .warnings = 1},
    {.name = "DirectivesThisServerDoesNotKnowAreCounted",
     .conf = "Listen 80\nAddHandler fileHandler\nAddHandler espHandler\nCanonical http://x\n",
     .lines = {"qxconf: note: 3 directives were not checked; \"qxconf dump\" lists them"},
     .verdict = "qxconf: configuration $C is ok"},
    {.name = "IllegalPortIsAnError",
     .conf = std::string(loads) + "QX.Conf.Listen\n",
     .ini = "[Hosts]\nA = Alpha\nB = Beta\n[A]\nEnabled = True\nAddress = 10.0.0.1\nPort = 70000\n"
            "[B]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\n",
     .status = 1,
     .lines = {"$C:3: error: Host \"Alpha\" port value of 70000 is illegal"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "MissingPortIsAnError",
     .conf = std::string(loads) + "QX.Conf.Listen\n",
     .ini = "[Hosts]\nA = Alpha\n[A]\nEnabled = True\nAddress = 10.0.0.1\n",
     .status = 1,
     .lines = {"$C:3: error: Could not get port of host \"Alpha\"",
               "$C:4: error: Could not listen on hosts' ports; no enabled hosts were found",
               "$C:4: error: directive \"QX.Conf.Listen\" failed with result -7"},
     .verdict = "qxconf: configuration $C failed: 2 errors",
     .errors = 2},
    {.name = "DefaultsFileThatCannotBeLoaded",
     .conf = std::string(loads) + "QX.Conf.Listen\n",
     .defaults = "",
     .status = 1,
     .lines = {"$C:3: error: QX-INI error -22 when loading file \"$D/site.ini.defaults\"",
               "$C:3: note: QX-INI error -22: no path was given, or no file exists at the path",
               "$C:3: warning: Could not load config defaults for \"$D/site.ini\"; file may be out of date"},
     .verdict = "qxconf: configuration $C failed: 1 error, 1 warning",
     .errors = 1,
     .warnings = 1},
    {.name = "BooleanThatIsNeither",
     .conf = std::string(loads) + "QX.Conf.Listen\n",
     .ini = "[Hosts]\nA = Alpha\nB = Beta\n[A]\nEnabled = yes\nAddress = 10.0.0.1\nPort = 81\n"
            "[B]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\n",
     .lines = {"$C:3: warning: QX-INI error -5024 while determining if host \"A\" is enabled; host will be ignored",
               "$C:3: note: QX-INI error -5024: the value is neither True nor False"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "DirectiveBeforeLoadIni",
     .conf = "LoadModule qxConfModule mod_qxconf\nQX.Conf.Listen\n",
     .status = 1,
     .lines = {"$C:2: error: An INI file must be loaded with QX.Conf.LoadINI before using any other QX.Conf "
               "directives",
               "$C:2: note: put \"QX.Conf.LoadINI FILE\" above this line, in the same block or one around it",
               "$C:2: error: directive \"QX.Conf.Listen\" failed with result -7",
               "$C:2: note: result -7: a configuration or INI condition: no INI file loaded above, no enabled "
               "host, SSL not enabled, an unreadable key, a nested host loop or a failed upgrade (the messages "
               "above say which)"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "LinesTheIniReaderIgnores",
     .conf = std::string(loads),
     .ini = std::string(threeHosts) + "\n[Broken\nno separator here\n",
     .lines = {"$C:3: warning: \"$D/site.ini\" line 19 is not a section header, a key with a value or a comment; "
               "it is ignored, and a write-back of the file drops it"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "ArgumentOfADirectiveThatTakesNone",
     .conf = std::string(loads) + "QX.Conf.Listen 9999\n",
     .lines = {"$C:4: warning: QX.Conf.Listen takes no argument; \"9999\" is ignored"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "IfBlockWithoutAToken",
     .conf = std::string(loads) + "<QX.Conf.IfAnyHost>\nDocuments web\n</QX.Conf.IfAnyHost>\n",
     .lines = {"$C:4: warning: <QX.Conf.IfAnyHost> needs a token name, such as <QX.Conf.IfAnyHost Diagnostics>; "
               "without one the block never applies"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "ClosingLineOfAnotherBlock",
     .conf = std::string(loads) + "<QX.Conf.IfAnyHost Diagnostics>\nDocuments web\n</QX.Conf.IfCurrentHost>\n",
     .lines = {"$C:6: warning: </QX.Conf.IfCurrentHost> closes <QX.Conf.IfAnyHost> opened at line 4"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "UnclosedIfInsideTheHostLoop",
     .conf = std::string(loads) + "<QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Nope>\nDocuments web\n"
                                  "</QX.Conf.EachVirtualHost>\n",
     .status = 1,
     .lines = {"$C:7: warning: </QX.Conf.EachVirtualHost> closes <QX.Conf.IfCurrentHost> opened at line 5",
               // The block left open is the If, whose closing line is missing.
               "$C:7: error: \"<QX.Conf.IfCurrentHost>\" opened at line 5 is not closed at the end of the file",
               "$C:7: note: \"</QX.Conf.EachVirtualHost>\" at line 7 closed it instead of its own block"},
     .verdict = "qxconf: configuration $C failed: 1 error, 1 warning",
     .errors = 1,
     .warnings = 1},
    {.name = "ListenAfterTheHostLoop",
     .conf = std::string(loads) + "<QX.Conf.EachVirtualHost>\nDocuments web\n</QX.Conf.EachVirtualHost>\n"
                                  "QX.Conf.Listen\n",
     .status = 1,
     .lines = {"$C:7: error: Could not listen on hosts' ports; no enabled hosts were found",
               "$C:7: note: the host loop at line 4 above used up the host list; put QX.Conf.Listen before it"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "LinesReadAgainNameTheirPass",
     .conf = std::string(loads) + "<QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Odd>\nDocuments odd\n"
                                  "</QX.Conf.IfCurrentHost>\n</QX.Conf.EachVirtualHost>\n",
     .status = 1,
     .lines = {"$C:5 (host 2 of 3): error: QX-INI error -5024 when querying boolean token [B]/Odd",
               "$C:5 (host 2 of 3): note: QX-INI error -5024: the value is neither True nor False"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "WrittenBackFromTheDefaults",
     .conf = std::string(loads),
     .defaults = "[AllHosts_]\nEnabled = False\nSSLEnabled = False\n[Server]\nDiagnostics = False\n",
     .lines = {"$C:3: note: $D/site.ini would be written: 4 keys added from site.ini.defaults"},
     .verdict = "qxconf: configuration $C is ok",
     .writes = true},
    // Names spelt in other cases and sections out of order in the file: only
    // the keys and sections that the file lacks by the reader's rules count.
    {.name = "WrittenBackCountsOnlyWhatTheFileLacks",
     .conf = std::string(loads),
     .ini = "[hosts]\nb = Beta\na = Alpha\n[B]\nenabled = True\nAddress = 10.0.0.2\nPort = 82\n"
            "[a]\nEnabled = True\nport = 81\nAddress = 10.0.0.1\n",
     .defaults = "[AllHosts_]\nEnabled = False\nPort = 0\nSSLEnabled = False\nAddress = 0.0.0.0\n"
                 "[Server]\nDiagnostics = False\n[Zeta]\nX = 1\n",
     .lines = {"$C:3: note: $D/site.ini would be written: 4 keys added from site.ini.defaults"},
     .verdict = "qxconf: configuration $C is ok",
     .writes = true},
    // A host named after a defaults section takes both merges: a key that
    // either brings counts once, in a check as in a start.
    {.name = "WrittenBackCountsAKeyOfTwoMergesOnce",
     .conf = std::string(loads),
     .ini = "[Hosts]\nServer = Main\n[Server]\nEnabled = True\nAddress = 10.0.0.1\nPort = 81\n",
     .defaults = "[AllHosts_]\nEnabled = False\nSSLEnabled = False\nDiagnostics = True\n"
                 "[Server]\nDiagnostics = False\nSSLEnabled = True\n",
     .lines = {"$C:3: note: $D/site.ini would be written: 2 keys added from site.ini.defaults"},
     .verdict = "qxconf: configuration $C is ok",
     .writes = true},
    {.name = "CreatedWithItsFolder",
     .conf = "LoadModule qxConfModule mod_qxconf\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI new/site.ini\n",
     .ini = "",
     .defaults = std::string(threeHosts) + quietDefaults,
     .lines = {"$C:3: warning: INI file location \"$D/new\" does not exist; it will be created by the server",
               "$C:3: note: folder $D/new would be created",
               "$C:3: note: $D/new/site.ini would be created: 13 keys from site.ini.defaults"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1,
     .writes = true},
    {.name = "QuietShowsErrorsOnly",
     .conf = "Documnets web\nLoadModule qxConfModule mod_qxconf\nQX.Conf.Listen\n",
     .options = "--quiet",
     .status = 1,
     .lines = {"$C:3: error: An INI file must be loaded with QX.Conf.LoadINI before using any other QX.Conf "
               "directives"},
     .errors = 1,
     .warnings = 1},
    {.name = "UnclosedIfAroundACompleteHostLoop",
     .conf = std::string(loads) + "QX.Conf.Listen\n<QX.Conf.IfAnyHost Odd2>\n\n<QX.Conf.EachVirtualHost>\n"
                                  "Documents web\n</QX.Conf.EachVirtualHost>\n",
     .ini = std::string(threeHosts) + "[Server]\nOdd2 = True\n",
     .status = 1,
     .lines = {"$C:9 (host 3 of 3): error: \"<QX.Conf.IfAnyHost>\" opened at line 5 is not closed at the end of the "
               "file",
               "$C:9 (host 3 of 3): note: close it with \"</QX.Conf.IfAnyHost>\" before the end of the file",
               "$C:5: error: directive \"<QX.Conf.IfAnyHost\" failed with result -3"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "WarningOfEveryPassSaidOnce",
     .conf = std::string(loads) + "<QX.Conf.EachVirtualHost>\nDocumnets web\n</QX.Conf.EachVirtualHost>\n",
     .lines = {"$C:5 (in 3 of 3 hosts): warning: Unknown directive \"Documnets\"; did you mean \"Documents\"?"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "QuietStrictKeepsTheWarningsThatFail",
     .conf = std::string(loads) + "<QX.Conf.EachVirtualHost>\nDocumnets web\n</QX.Conf.EachVirtualHost>\n",
     .options = "--quiet --strict",
     .status = 1,
     .lines = {"$C:5 (in 3 of 3 hosts): warning: Unknown directive \"Documnets\"; did you mean \"Documents\"?"},
     .warnings = 1},
    {.name = "NestingDeeperThanTheLimit",
     .conf = std::string(loads) + nested(10001),
     .status = 1,
     .lines = {"$C:10004: error: Blocks are nested more than 10000 deep here; is a closing line missing?",
               "$C:10004: error: directive \"<QX.Conf.IfAnyHost\" failed with result -3"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "NestingUpToTheLimit",
     .conf = std::string(loads) + nested(9990),
     .verdict = "qxconf: configuration $C is ok"},
    {.name = "UnknownTemplateVariableMakesNothing",
     .conf = "LoadModule qxConfModule mod_qxconf\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI ${QX_UNDEFINED}/site.ini\n",
     .ini = "",
     .defaults = std::string(threeHosts) + quietDefaults,
     .status = 1,
     .lines = {"$C:3: error: QX.Conf.LoadINI \"${QX_UNDEFINED}/site.ini\": ${QX_UNDEFINED} is not a template "
               "variable (the only one is ${QX_COMMONAPPDATA})",
               "$C:3: error: directive \"QX.Conf.LoadINI\" failed with result -8"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "AddressThatIsNoIpAddress",
     .conf = std::string(loads) + "QX.Conf.Listen\n",
     .ini = "[Hosts]\nA = Alpha\nB = Beta\nC = Gamma\nD = Delta\n"
            "[A]\nEnabled = True\nAddress = [::1]\nPort = 81\n"
            "[B]\nEnabled = True\nAddress = localhost\nPort = 82\n"
            "[C]\nEnabled = True\nAddress = 127.0.0.256\nPort = 83\n"
            "[D]\nEnabled = True\nAddress = 010.0.0.1\nPort = 84\n",
     .status = 1,
     .lines = {"$D/site.ini:12: error: host \"Beta\" (section [B]): Address \"localhost\" is not an IP address",
               "$D/site.ini:16: error: host \"Gamma\" (section [C]): Address \"127.0.0.256\" is not an IP address",
               "$D/site.ini:20: error: host \"Delta\" (section [D]): Address \"010.0.0.1\" is not an IP address"},
     .verdict = "qxconf: configuration $C failed: 3 errors",
     .errors = 3},
    {.name = "PortZeroInTheFileOrFromTheDefaults",
     .conf = std::string(loads),
     .ini = "[Hosts]\nA = Alpha\nB = Beta\n[A]\nEnabled = True\nAddress = 10.0.0.1\nPort = 0\n"
            "[B]\nEnabled = True\nAddress = 10.0.0.2\n",
     .defaults = "[AllHosts_]\nEnabled = False\nPort = 0\n",
     .status = 1,
     .lines = {"$D/site.ini:7: error: host \"Alpha\" (section [A]): Port 0 is outside 1-65535",
               "$D/site.ini:8: error: host \"Beta\" (section [B]): Port 0 is outside 1-65535 (added from the "
               "defaults file)",
               "$C:3: note: $D/site.ini would be written: 1 key added from site.ini.defaults"},
     .verdict = "qxconf: configuration $C failed: 2 errors",
     .errors = 2,
     .writes = true},
    {.name = "HostsOnOneAddressAndPort",
     .conf = std::string(loads) + "QX.Conf.Listen\n",
     .ini = "[Hosts]\nA = Alpha\nB = Beta\nC = Gamma\n"
            "[A]\nEnabled = True\nAddress = 0.0.0.0\nPort = 8080\n"
            "[B]\nEnabled = True\nAddress = 0.0.0.0\nPort = 8080\n"
            "[C]\nEnabled = True\nAddress = 10.0.0.3\nPort = 8080\n",
     .lines = {"$D/site.ini:9: warning: hosts \"Alpha\" ($D/site.ini:5) and \"Beta\" ($D/site.ini:9) are both on "
               "0.0.0.0:8080",
               "$C:4: warning: Listen 8080 is given 3 times: host \"Alpha\" ($D/site.ini:8), host \"Beta\" "
               "($D/site.ini:12) and host \"Gamma\" ($D/site.ini:16)"},
     .verdict = "qxconf: configuration $C: 2 warnings",
     .warnings = 2},
    // A host whose section the defaults made is named by its line in
    // "Hosts", past a disabled host.
    {.name = "HostWithoutASectionOfItsOwn",
     .conf = std::string(loads),
     .ini = "[Hosts]\nA = Alpha\nX = Off\nB = Beta\n[A]\nEnabled = True\nAddress = 0.0.0.0\nPort = 8080\n"
            "[X]\nEnabled = False\n",
     .defaults = "[AllHosts_]\nEnabled = True\nAddress = 0.0.0.0\nPort = 8080\n",
     .lines = {"$D/site.ini:4: warning: hosts \"Alpha\" ($D/site.ini:5) and \"Beta\" ($D/site.ini:4) are both on "
               "0.0.0.0:8080",
               "$C:3: note: $D/site.ini would be written: 5 keys added from site.ini.defaults"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1,
     .writes = true},
    {.name = "OneAddressInTwoSpellings",
     .conf = std::string(loads),
     .ini = "[Hosts]\nA = Alpha\nB = Beta\n[A]\nEnabled = True\nAddress = [::1]\nPort = 81\n"
            "[B]\nEnabled = True\nAddress = 0:0::1\nPort = 81\n",
     .lines = {"$D/site.ini:8: warning: hosts \"Alpha\" ($D/site.ini:4) and \"Beta\" ($D/site.ini:8) are both on "
               "0:0::1:81"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "FileLoadedTwiceIsJudgedOnce",
     .conf = std::string(loads) + "QX.Conf.LoadINI site.ini\n",
     .ini = "[Hosts]\nA = Alpha\n[A]\nEnabled = True\nAddress = 10.0.0.1\nPort = 0\n",
     .status = 1,
     .lines = {"$D/site.ini:6: error: host \"Alpha\" (section [A]): Port 0 is outside 1-65535"},
     .verdict = "qxconf: configuration $C failed: 1 error",
     .errors = 1},
    {.name = "ListenLinesGivenTwice",
     .conf = "Listen 80\nListen 127.0.0.1:80\nListen 0080\n",
     .lines = {"$C:3: warning: Listen 0080 is given 2 times: $C:1 and $C:3"},
     .verdict = "qxconf: configuration $C: 1 warning",
     .warnings = 1},
    {.name = "FolderAndFileThatCannotBeCreated",
     .conf = "LoadModule qxConfModule mod_qxconf\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini/new/site.ini\n",
     .defaults = std::string(threeHosts) + quietDefaults,
     .lines = {"$C:3: warning: INI file location \"$D/site.ini/new\" does not exist; it will be created by the "
               "server",
               "$C:3: note: folder \"$D/site.ini/new\" cannot be created: $NOTDIR",
               "$C:3: warning: Could not create INI file directory structure",
               "$C:3: warning: $D/site.ini/new/site.ini cannot be created: $NOTDIR"},
     .verdict = "qxconf: configuration $C: 3 warnings",
     .warnings = 3},
    {.name = "AllIsWell",
     .conf = std::string(loads) + "QX.Conf.Listen\n<QX.Conf.EachVirtualHost>\nDocuments web\n"
                                  "</QX.Conf.EachVirtualHost>\n",
     .verdict = "qxconf: configuration $C is ok"},
};

// The system's reason for making something inside a path that is a file.
std::string notAFolder()
{
#ifdef _WIN32
    // The text depends on the system and its language, so the table holds $NOTDIR in its place and
    // expand() puts this in.
    std::string text = std::system_category().message(3);  // ERROR_PATH_NOT_FOUND
    // Windows ends its messages with a full stop and a line break. Expected lines are compared
    // whole, so that tail has to go. The test for empty comes first because back() on an empty
    // string is undefined.
    while (!text.empty() && (text.back() == '.' || text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
#else
    // The rows that need it use site.ini, a regular file, as a folder in "site.ini/new", and POSIX
    // systems answer that with ENOTDIR.
    return std::generic_category().message(ENOTDIR);
#endif
}

// Joins the fixture that supplies the folder and runs the command with one table row as the
// parameter, and adds the translation of the table's placeholders into real paths.
class CheckCaseTest : public qxtest::QxconfTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    // Turns a table string into what the command prints in this run. With a configuration at
    // /tmp/x/server.conf, "$C:4: error: ..." becomes "/tmp/x/server.conf:4: error: ...". Needs
    // confPath_ to be set; text without a placeholder comes back unchanged.
    std::string expand(std::string text) const
    {
        // "$D/" is the folder as the server joins a name to it, with the platform's separator.
        std::string folder = dir_.string() + static_cast<char>(fs::path::preferred_separator);
        // The three pairs must have one type to form a list. Class template deduction makes each a
        // pair of const char * and std::string, so a new entry needs a std::string as its value.
        for (auto [mark, value] :
             {std::pair{"$C", confPath_}, std::pair{"$D/", folder}, std::pair{"$NOTDIR", notAFolder()}}) {
            // Replaces each occurrence, as a line may hold several: the Listen warning of
            // HostsOnOneAddressAndPort names "$D/" three times. The search goes on behind the
            // inserted value, so a path that happens to contain the mark is not expanded again
            // without end.
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
                // mark is a plain pointer here, so its length is taken by way of a string.
                text.replace(at, std::string(mark).size(), value);
            }
        }
        return text;
    }
    // Set by the test body once the configuration is written. Before that it is empty, and
    // expand() would simply drop "$C" from the expected text.
    std::string confPath_;
};

// A line break at the end adds no empty last line: "a\nb\n" gives two lines, so back() is the
// command's closing line. Empty text gives an empty vector, which callers must check before
// back().
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every file under the folder with its bytes, but the command's own output files.
std::map<std::string, std::string> snapshot(const fs::path &folder)
{
    // A map keeps the entries sorted by name, so two snapshots compare equal whatever order the
    // folder was listed in.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        // Relative to the folder and with forward slashes on each platform, so only an out.txt or
        // err.txt at the top is left out below; one in a subfolder would still count.
        std::string name = fs::relative(entry.path(), folder).generic_string();
        // The first snapshot is taken before any run. Were these two kept, the command's output
        // alone would make the later snapshots differ.
        if (name != "out.txt" && name != "err.txt") {
            // A folder gets a fixed text, so a new folder shows up as a change even when it is
            // empty. Times and permissions are not recorded and never count as a change.
            files[name] = entry.is_regular_file() ? qxtest::readFile(entry.path()) : "(folder)";
        }
    }
    return files;
}

// expected with "would be" made "was", as check --write says it.
std::string done(std::string expected)
{
    // Changes the first match only and leaves text without the phrase as it is. "folder $D/new
    // would be created" becomes "folder $D/new was created", while "it will be created by the
    // server" stays.
    if (size_t at = expected.find(" would be "); at != std::string::npos) {
        // Ten is the length of " would be " with both its spaces.
        expected.replace(at, 10, " was ");
    }
    return expected;
}

// The JSON log entry with this level and message, or null.
const json *findEntry(const json &doc, const std::string &level, const std::string &message)
{
    // Compares the whole message and gives the first match. The pointer leads into doc, so it
    // holds only while the caller keeps the document alive and unchanged.
    for (const json &entry : doc["log"]) {
        if (entry["level"] == level && entry["message"] == message)
            return &entry;
    }
    return nullptr;
}

// Runs the command four times on one folder: check, dump, check --json, then check --write. The
// first three must leave the folder as it was, and the fourth may change it. That is why it comes
// last: INI files it wrote would alter what the other runs report.
TEST_P(CheckCaseTest, ReportsWhatTheServerWouldDo)
{
    const CheckCase &c = GetParam();
    // An empty string means no file, not an empty one: the rows that create site.ini depend on its
    // being absent.
    if (!c.ini.empty())
        write("site.ini", c.ini);
    if (!c.defaults.empty())
        write("site.ini.defaults", c.defaults);
    // Has to come before the first expand(), which reads confPath_.
    confPath_ = conf(c.conf);
    // Taken when the input files are in place and before the first run; each later snapshot is
    // compared with this one.
    const std::map<std::string, std::string> before = snapshot(dir_);

    // The path is quoted because a temporary folder's name may hold spaces; the options are not,
    // so that the shell splits them.
    Outcome text = run("check " + c.options + " " + shellQuoted(confPath_));
    EXPECT_EQ(snapshot(dir_), before) << "check changes nothing on disk";
    EXPECT_EQ(text.status, c.status) << text.err;
    std::vector<std::string> err = linesOf(text.err);
    // The place in stderr from which the next expected line is sought. It only moves forward, and
    // that is what enforces the order.
    auto next = err.begin();
    for (const std::string &expected : c.lines) {
        auto found = std::find(next, err.end(), expand(expected));
        EXPECT_NE(found, err.end()) << "missing or out of order: " << expand(expected) << "\nin:\n" << text.err;
        // After a match the search goes on behind it, so one printed line cannot serve for two
        // expected ones. After a miss it stays, so the remaining lines are still checked and one
        // missing line does not make the others fail too.
        next = found == err.end() ? next : found + 1;
    }
    // Matches "--quiet --strict" too. The rows with --quiet end without a closing line or a
    // summary, so the checks of the other branch do not fit them.
    if (c.options.find("--quiet") != std::string::npos) {
        for (const std::string &line : err) {
            // Errors and notes are accepted in any quiet run, a warning only where --strict made
            // it fail the check. So the "Documnets" warning must appear in
            // QuietStrictKeepsTheWarningsThatFail and must not in QuietShowsErrorsOnly, where an
            // error is the cause.
            bool failing = line.find(": error: ") != std::string::npos || line.find(": note: ") != std::string::npos ||
                           (c.status != 0 && c.options.find("--strict") != std::string::npos &&
                            line.find(": warning: ") != std::string::npos);
            EXPECT_TRUE(failing) << "quiet shows what failed the check (with its notes) only: " << line;
        }
        EXPECT_EQ(text.out, "");
    } else {
        // An assertion that ends the test, because back() on an empty vector in the next check
        // would be undefined.
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), expand(c.verdict));
        // Expected for failing configurations too: an error in the parse does not suppress the
        // summary.
        EXPECT_NE(text.out.find("listen:"), std::string::npos) << "the summary is shown";
    }

    // Only the exit status and the untouched folder are checked for dump; its text is not compared
    // here.
    Outcome dumped = run("dump " + c.options + " " + shellQuoted(confPath_));
    EXPECT_EQ(dumped.status, c.status) << dumped.err;
    EXPECT_EQ(snapshot(dir_), before) << "dump changes nothing on disk";

    Outcome structured = run("check --json " + c.options + " " + shellQuoted(confPath_));
    EXPECT_EQ(snapshot(dir_), before) << "check --json changes nothing on disk";
    EXPECT_EQ(structured.status, c.status);
    // With --json the findings belong in the document, so nothing may go to stderr, even when the
    // check fails.
    EXPECT_EQ(structured.err, "");
    // Throws on output that is not valid JSON, which googletest reports as a failure of this row.
    json doc = json::parse(structured.out);
    EXPECT_EQ(doc["exit"], c.status);
    // Follows the exit status and not the error count: WarningsFailWithStrict has no errors and
    // one warning, and must still give false.
    EXPECT_EQ(doc["ok"], c.status == 0);
    EXPECT_EQ(doc["errors"], c.errors);
    EXPECT_EQ(doc["warnings"], c.warnings);
    // FILE is the configuration, or a file of the folder (an INI file's own line).
    const std::regex form(
        R"(^(\$C|\$D/[^:]+):([0-9]+)(?: \(host ([0-9]+) of ([0-9]+)\)| \(in ([0-9]+) of ([0-9]+) hosts\))?: (error|warning|note): (.*)$)");
    // The error or warning found most recently. Notes carry no link to their message in the table,
    // so a note is taken to belong to the entry before it; it is null until the first one is
    // found.
    const json *last = nullptr;
    for (const std::string &expected : c.lines) {
        std::smatch m;
        // Matched before expansion, since real paths may contain a colon, as drive letters do, and
        // FILE ends at the first one. Groups: 1 file, 2 line, 3 and 4 "host K of N", 5 and 6 "in K
        // of N hosts", 7 level, 8 message.
        if (!std::regex_match(expected, m, form)) {
            // The three are the two AddHandler lines and the Canonical line of
            // DirectivesThisServerDoesNotKnowAreCounted. Another line that misses the form would
            // end up here and be held to the same number.
            EXPECT_EQ(doc["unchecked"], 3) << expected;  // the one line of qxconf's own
            continue;
        }
        int line = std::stoi(m[2]);
        // The message is expanded because the document holds real paths; the level needs no
        // expansion.
        std::string level = m[7], message = expand(m[8]);
        // The failing directive is reported under "failed" and not in the log, so it must be told
        // apart before the general lookup. "Unknown directive ..." starts differently and goes on
        // to the log branch.
        if (message.starts_with("directive \"")) {
            EXPECT_EQ(doc["failed"]["source"]["line"], line) << message;
        } else if (level != "note") {
            last = findEntry(doc, level, message);
            // Ends the test when the entry is missing, as the checks that follow dereference the
            // pointer.
            ASSERT_NE(last, nullptr) << message << "\n" << doc["log"].dump(1);
            EXPECT_EQ((*last)["source"]["line"], line) << message;
            // A finding about a host's values points into the INI file: "$D/site.ini:12" must give
            // that file as its source, not the configuration that loaded it.
            EXPECT_EQ((*last)["source"]["file"], m[1] == "$C" ? confPath_ : expand(m[1])) << message;
            // "(host 2 of 3)" must come back as pass 2 and passes 3.
            if (m[3].matched) {
                EXPECT_EQ((*last)["source"]["pass"], std::stoi(m[3]));
                EXPECT_EQ((*last)["source"]["passes"], std::stoi(m[4]));
            }
            // Said once for every pass that said it: the first pass, and how many.
            if (m[5].matched) {
                // "(in 3 of 3 hosts)" gives repeats 3, pass 1 and passes 3: the number in the text
                // is how many passes said it, while the source stays that of the first.
                EXPECT_EQ((*last)["repeats"], std::stoi(m[5]));
                EXPECT_EQ((*last)["source"]["pass"], 1);
                EXPECT_EQ((*last)["source"]["passes"], std::stoi(m[6]));
            } else {
                // A message said once must leave the key out altogether, not set it to 1.
                EXPECT_FALSE(last->contains("repeats")) << message;
            }
        } else if (message.starts_with("QX-INI error ")) {
            ASSERT_NE(last, nullptr);
            // "QX-INI error " has 13 characters, so the number starts there, and stoi stops at the
            // colon: "-5024: the value ..." gives -5024.
            EXPECT_EQ((*last)["code"], std::stoi(message.substr(13)));
            // The reason is what follows the first ": ", the one directly behind the code.
            EXPECT_EQ((*last)["reason"], message.substr(message.find(": ") + 2));
        } else if (message.starts_with("result ")) {
            // Cut at the first ": " only, since the reason may hold more: that of result -7 reads
            // "a configuration or INI condition: no INI file ...".
            EXPECT_EQ(doc["failed"]["reason"], message.substr(message.find(": ") + 2));
        } else if (message.find(" would be ") != std::string::npos) {
            // Planned writes are listed under "written" and not as notes of a log entry, so a note
            // that says "would be" is looked up there.
            bool listed = false;
            for (const json &change : doc["written"]) {
                std::string path = change["path"];
                // The note is put in its "was" form and must name the path of some change right
                // before " was"; "... site.ini was written: 4 keys ..." matches the change whose
                // path is that site.ini.
                listed |= done(message).find(path + " was") != std::string::npos ||
                          done(message) == "folder " + path + " was created";
                // Checked for each change, as this run had no --write and may only announce.
                EXPECT_EQ(change["applied"], false) << path;
            }
            EXPECT_TRUE(listed) << message << "\n" << doc["written"].dump(1);
        } else {
            // The remaining notes explain the error or warning before them, so there must have
            // been one.
            ASSERT_NE(last, nullptr);
            // Checked before the lookup, because an entry without notes has no such array to
            // search.
            ASSERT_TRUE(last->contains("notes")) << message;
            EXPECT_NE(std::find((*last)["notes"].begin(), (*last)["notes"].end(), message), (*last)["notes"].end())
                << message;
        }
    }

    // --write does what a server start does, and says what it did.
    Outcome written = run("check --write " + c.options + " " + shellQuoted(confPath_));
    EXPECT_EQ(written.status, c.status) << written.err;
    // Holds in both directions: a row that sets writes must see a difference, and the others must
    // see none even with --write.
    EXPECT_EQ(snapshot(dir_) != before, c.writes) << "check --write changes the folder exactly when a start would";
    for (const std::string &expected : c.lines) {
        if (expected.find(" would be ") != std::string::npos) {
            // The wording is changed before the paths are put in, so a folder name cannot be
            // mistaken for the phrase. The line break at the end makes the match reach the end of
            // the printed line, key count included.
            EXPECT_NE(written.err.find(expand(done(expected)) + "\n"), std::string::npos)
                << expand(done(expected)) << "\nin:\n"
                << written.err;
        }
    }
}

// Makes one test of each row, so a new case needs a new row in checkCases and nothing else.
INSTANTIATE_TEST_SUITE_P(Cases, CheckCaseTest, ::testing::ValuesIn(checkCases), qxtest::CaseName());

}  // namespace
