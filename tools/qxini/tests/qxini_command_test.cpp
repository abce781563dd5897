// The qxini command run for real on small INI files: what it prints, the
// file afterwards and the exit status of every sub-command.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qxtest/command.h>

#include "qxini_fixture.h"

namespace {

namespace fs = std::filesystem;

using qxini_tests::Qxini;
using qxtest::Outcome;
using qxtest::shellQuoted;

// The doubled backslashes are C++ escapes: the file itself holds "C:\\web\x41", which decodes to
// "C:\webA". Port has uneven spacing to show that a value is trimmed when read, Bad and Size hold
// values that the typed forms of get must refuse, and the sections stand in an order that is not
// alphabetical, so that sorted lists can be told from file order.
const std::string site = "; site settings\n"
                         "[Server]\n"
                         "  Port   =   8080\n"
                         "Debug = true\n"
                         "Root = C:\\\\web\\x41\n"
                         "Bad = maybe\n"
                         "Size = -1\n"
                         "\n"
                         "; the hosts\n"
                         "[Hosts]\n"
                         "h1 = One\n";

// Runs each case as a command line and compares status, stdout and stderr in full. The cases
// separate absence (status 1, no "error: ") from a value that is there but does not convert
// (status 2, with the library's code). With --bool the message for absence also allows for a key
// without a value. "server port" finds "Port" because names match without regard to letter case by
// default.
TEST_F(Qxini, GetPrintsTheStoredOrDecodedValueOrSaysItIsAbsent) {
    const std::string ini = file("site.ini", site);
    struct Case {
        std::string arguments;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"get FILE Server Root", 0, "C:\\\\web\\x41\n", ""},
        {"get --decoded FILE Server Root", 0, "C:\\webA\n", ""},
        {"get --decoded FILE Server Missing", 1, "",
         "qxini: key \"Missing\" of section \"Server\" in FILE is absent\n"},
        {"get FILE server port", 0, "8080\n", ""},
        {"get --uint FILE Server Port", 0, "8080\n", ""},
        {"get --bool FILE Server Debug", 0, "True\n", ""},
        {"get FILE Server Missing", 1, "", "qxini: key \"Missing\" of section \"Server\" in FILE is absent\n"},
        {"get --bool FILE Nowhere Debug", 1, "",
         "qxini: key \"Debug\" of section \"Nowhere\" in FILE is absent or has no value\n"},
        {"get --bool FILE Server Bad", 2, "",
         "qxini: error: key \"Bad\" of section \"Server\" in FILE is \"maybe\": the value is neither True nor False "
         "(QX-INI error -5024)\n"},
        {"get --uint FILE Server Size", 2, "",
         "qxini: error: key \"Size\" of section \"Server\" in FILE is \"-1\": the value is not an unsigned decimal "
         "number (QX-INI error -5022)\n"},
    };
    for (const Case &c : cases) {
        std::string arguments = c.arguments;
        // Every case must contain FILE: without it find gives npos and replace throws. Only the
        // first occurrence is replaced.
        arguments.replace(arguments.find("FILE"), 4, shellQuoted(ini));
        const Outcome result = run(arguments);
        std::string err = c.err;
        // Messages show the path as it was given to the program, after the shell took the quotes
        // off, so it goes in unquoted here. Cases that expect no error text have no placeholder.
        if (const std::size_t at = err.find("FILE"); at != std::string::npos) err.replace(at, 4, ini);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_EQ(result.out, c.out) << c.arguments;
        EXPECT_EQ(result.err, err) << c.arguments;
    }
    // None of the runs, failed conversions included, may have changed the file.
    EXPECT_EQ(read("site.ini"), site);
}

// A Windows path written without doubled backslashes: stored as written, and
// each "\P" read by the module as a "P".
TEST_F(Qxini, GetShowsAPathAsWrittenAndAsTheModuleReadsIt) {
    const std::string ini = file("fpc.ini", "[Build]\nCompilerPath=C:\\Programas\\fpc\\ppc386.exe\n");
    Outcome result = run("get " + shellQuoted(ini) + " Build CompilerPath");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "C:\\Programas\\fpc\\ppc386.exe\n");
    result = run("get --decoded " + shellQuoted(ini) + " Build CompilerPath");
    // An unknown escape loses its backslash and keeps its letter. Even "\f" gives a plain "f" here
    // and not a form feed, so all three separators vanish.
    EXPECT_EQ(result.out, "C:Programasfpcppc386.exe\n");
    // Parsing undoes the JSON escaping, so the comparison is with the same single backslashes that
    // the file holds.
    nlohmann::json value = nlohmann::json::parse(run("get --json " + shellQuoted(ini) + " Build CompilerPath").out);
    EXPECT_EQ(value["value"], "C:\\Programas\\fpc\\ppc386.exe");
    value = nlohmann::json::parse(run("get --json --decoded " + shellQuoted(ini) + " Build CompilerPath").out);
    EXPECT_EQ(value["value"], "C:Programasfpcppc386.exe");
    // --decoded is a form of text, so it goes with neither typed form.
    for (const char *typed : {"--bool", "--uint"}) {
        // The command line is refused while it is parsed, so the status is that of bad usage and
        // the file plays no part.
        result = run(std::string("get --decoded ") + typed + " " + shellQuoted(ini) + " Build CompilerPath");
        EXPECT_EQ(result.status, 2) << typed;
        EXPECT_NE(result.err.find("excludes"), std::string::npos) << result.err;
    }
}

// With --json the outcome moves to stdout: absence is a null value with status 1 and an empty
// stderr, and a file that cannot be loaded gives an "error" text with status 2.
TEST_F(Qxini, JsonGivesTypedValuesAndLists) {
    const std::string ini = file("site.ini", site);
    nlohmann::json value = nlohmann::json::parse(run("get --json --uint " + shellQuoted(ini) + " Server Port").out);
    // Compared with a number and, below, with a boolean: a value printed as the string "8080" or
    // "True" would not be equal.
    EXPECT_EQ(value["value"], 8080);
    value = nlohmann::json::parse(run("get --json --bool " + shellQuoted(ini) + " Server Debug").out);
    EXPECT_EQ(value["value"], true);
    Outcome absent = run("get --json " + shellQuoted(ini) + " Server Missing");
    EXPECT_EQ(absent.status, 1);
    EXPECT_TRUE(nlohmann::json::parse(absent.out)["value"].is_null());
    EXPECT_EQ(absent.err, "");
    value = nlohmann::json::parse(run("list --json " + shellQuoted(ini)).out);
    // Sorted by name; in the file Server comes before Hosts.
    EXPECT_EQ(value["sections"], nlohmann::json::array({"Hosts", "Server"}));
    value = nlohmann::json::parse(run("list --json " + shellQuoted(ini) + " Hosts").out);
    EXPECT_EQ(value["keys"], nlohmann::json::array({"h1"}));
    Outcome missing = run("list --json " + shellQuoted(path("none.ini")));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(nlohmann::json::parse(missing.out)["error"].get<std::string>().find("QX-INI error -22"),
              std::string::npos);
}

TEST_F(Qxini, ListPrintsSectionsOrKeys) {
    const std::string ini = file("site.ini", site);
    EXPECT_EQ(run("list " + shellQuoted(ini)).out, "Hosts\nServer\n");
    const Outcome keys = run("list " + shellQuoted(ini) + " server");
    EXPECT_EQ(keys.status, 0);
    // Sorted too: the file has them as Port, Debug, Root, Bad, Size. The section is asked for as
    // "server" and still found.
    EXPECT_EQ(keys.out, "Bad\nDebug\nPort\nRoot\nSize\n");
    const Outcome absent = run("list " + shellQuoted(ini) + " Nowhere");
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "qxini: section \"Nowhere\" in " + ini + " is absent\n");
}

// Works through one file in steps, each starting from what the step before left, so the order of
// the commands matters to every expected text.
TEST_F(Qxini, SetAndDelKeepTheLayout) {
    const std::string ini =
        file("site.ini", "; site\n[Server]\n  Port   =   80\n\n; hosts\n[Hosts]\nh1 = One\nh2 = Two\n");
    // Only the characters of the value change; the indent and the wide spacing around "=" stay.
    Outcome result = run("set " + shellQuoted(ini) + " Server Port 8080");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("site.ini"), "; site\n[Server]\n  Port   =   8080\n\n; hosts\n[Hosts]\nh1 = One\nh2 = Two\n");
    EXPECT_EQ(run("set " + shellQuoted(ini) + " Server Name main").status, 0);
    // The quotes are for the shell, which passes two words as one argument; the value is stored
    // without them.
    EXPECT_EQ(run("set " + shellQuoted(ini) + " New Key \"two words\"").status, 0);
    // New keys follow the last key line of their section and take the
    // spelling of the file's first key line.
    EXPECT_EQ(read("site.ini"),
              "; site\n[Server]\n  Port   =   8080\n  Name   =   main\n\n; hosts\n[Hosts]\nh1 = One\nh2 = Two\n\n"
              "[New]\n  Key   =   two words\n");
    EXPECT_EQ(run("del " + shellQuoted(ini) + " Hosts h1").status, 0);
    EXPECT_EQ(run("del " + shellQuoted(ini) + " New").status, 0);
    // Deleting New removes its header and key, but the blank line that set put before the header
    // stays, which is why the text ends in two line breaks.
    EXPECT_EQ(read("site.ini"),
              "; site\n[Server]\n  Port   =   8080\n  Name   =   main\n\n; hosts\n[Hosts]\nh2 = Two\n\n");
    // Deleting something absent, be it a key or a section, has status 1 and must leave every byte
    // alone.
    const std::string before = read("site.ini");
    result = run("del " + shellQuoted(ini) + " Hosts h9");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qxini: key \"h9\" of section \"Hosts\" in " + ini + " is absent; nothing was changed\n");
    EXPECT_EQ(run("del " + shellQuoted(ini) + " Nowhere").status, 1);
    EXPECT_EQ(read("site.ini"), before);
}

TEST_F(Qxini, SetCreatesTheFileAndKeepsQuotes) {
    const std::string ini = path("new.ini");
    EXPECT_EQ(run("set " + shellQuoted(ini) + " Server Port 80").status, 0);
    // A file made from nothing has no layout to follow, so it gets the canonical form that fmt
    // writes: CR LF line ends, one space around "=" and a blank line after the section.
    EXPECT_EQ(read("new.ini"), "[Server]\r\nPort = 80\r\n\r\n");
    file("quoted.ini", "[a]\nx = \"old value\"\n");
    // The shell removes the outer quotes, so the program receives the bare words. The quotes in
    // the file come from the old line, whose quoting is kept.
    EXPECT_EQ(run("set " + shellQuoted(path("quoted.ini")) + " a x \"new value\"").status, 0);
    EXPECT_EQ(read("quoted.ini"), "[a]\nx = \"new value\"\n");
    // The escaped quotes give the shell an empty argument, so SECTION is present but empty.
    // Parsing accepts that, and the command itself refuses it.
    const Outcome empty = run("set " + shellQuoted(ini) + " \"\" k v");
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "qxini: error: cannot set key \"k\" of section \"\" in " + ini +
                             ": an empty section name or key, or a name that no line of an INI file can hold\n");
}

TEST_F(Qxini, DryRunPrintsTheDiffAndChangesNothing) {
    const std::string text = "; c\n[a]\nx = 1\ny = 2\n\n[b]\nz = 3\n";
    const std::string ini = file("site.ini", text);
    Outcome result = run("set --dry-run " + shellQuoted(ini) + " a x 5");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "--- " + ini + "\n+++ " + ini + "\n@@ -1,6 +1,6 @@\n ; c\n [a]\n-x = 1\n+x = 5\n y = 2\n \n [b]\n");
    result = run("del --dry-run " + shellQuoted(ini) + " b");
    EXPECT_EQ(result.out, "--- " + ini + "\n+++ " + ini + "\n@@ -3,5 +3,3 @@\n x = 1\n y = 2\n \n-[b]\n-z = 3\n");
    result = run("fmt --dry-run " + shellQuoted(ini));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("-; c\n"), std::string::npos) << result.out;
    // Setting the value that is already there changes no line, so there is no diff at all, not
    // even the file headers.
    EXPECT_EQ(run("set --dry-run " + shellQuoted(ini) + " a x 1").out, "");
    EXPECT_EQ(read("site.ini"), text);
    // Counts the directory entries to show that a dry run leaves no temporary or backup file
    // beside the original.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // site.ini, out.txt, err.txt
}

TEST_F(Qxini, FmtWritesTheCanonicalForm) {
    const std::string ini = file("site.ini", "; c\n[b]\nz=3\n[a]\n  x  =  1\n");
    EXPECT_EQ(run("fmt " + shellQuoted(ini)).status, 0);
    // The sections are sorted, the comment is gone, "z=3" and "  x  =  1" both take the one
    // spacing, and LF has become CR LF.
    EXPECT_EQ(read("site.ini"), "[a]\r\nx = 1\r\n\r\n[b]\r\nz = 3\r\n\r\n");
}

TEST_F(Qxini, ReaderOptionsChangeWhatIsRead) {
    const std::string ini = file("site.ini", "top: 1\n[a]\nx: 2\ny =\nName = 'q'\nname = last\n");
    // Without --colon the line "x: 2" holds no separator, so it is no key line and x is absent.
    EXPECT_EQ(run("get " + shellQuoted(ini) + " a x").status, 1);
    EXPECT_EQ(run("get --colon " + shellQuoted(ini) + " a x").out, "2\n");
    // In colon mode the keys before the first header are kept and are reached under the section
    // name "(null)".
    EXPECT_EQ(run("get --colon " + shellQuoted(ini) + " \"(null)\" top").out, "1\n");
    // "y =" counts as no key at all unless --empty-values is given. Then it exists with an empty
    // value, printed as a bare line break.
    EXPECT_EQ(run("get " + shellQuoted(ini) + " a y").status, 1);
    const Outcome empty = run("get --empty-values " + shellQuoted(ini) + " a y");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "\n");
    // Name and name are one key here, so the later line wins. With --case-sensitive they are two
    // keys, and the first line's value comes back without its single quotes.
    EXPECT_EQ(run("get " + shellQuoted(ini) + " a Name").out, "last\n");
    EXPECT_EQ(run("get --case-sensitive --single-quotes " + shellQuoted(ini) + " a Name").out, "q\n");
}

// One file with a fault on nearly every line, and the whole report compared as text, so wording
// and order both count. [h1] is checked against AllHosts_ because h1 is a key of [Hosts]; Port
// passes that check and is reported only for its missing value.
TEST_F(Qxini, LintReportsWhatTheReaderIgnoresOrJoins) {
    const std::string ini = file("site.ini",
                                 "orphan = 1\n"          // 1
                                 "[Hosts]\n"             // 2
                                 "h1 = One\n"            // 3
                                 "[h1]\n"                // 4
                                 "Adress = 10.0.0.1\n"   // 5
                                 "Port =\n"              // 6
                                 "just text\n"           // 7
                                 "Desc Line0002 = x\n"   // 8
                                 "Note Line0001 = a\n"   // 9
                                 "Other Line0002 = b\n"  // 10
                                 "Note Line0005 = c\n"   // 11
                                 "[hosts]\n"             // 12
                                 "H1 = again\n"          // 13
                                 "[broken\n");           // 14
    const std::string defaults =
        file("site.ini.defaults", "[AllHosts_]\nAddress = 0.0.0.0\nPort = 80\nEnabled = False\n");
    const Outcome result = run("lint " + shellQuoted(ini) + " --against " + shellQuoted(defaults));
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string f = ini + ":";
    EXPECT_EQ(
        result.out,
        f + "1: warning: key \"orphan\" comes before any section header and is ignored\n" + f +
            "5: warning: key \"Adress\" of host \"h1\" is not in AllHosts_ of " + defaults +
            "; did you mean \"Address\"?\n" + f +
            "6: warning: key \"Port\" has no value and is ignored (--empty-values keeps it)\n" + f +
            "7: warning: line ignored: it is neither a comment, a section header nor a key line\n" + f +
            "8: warning: key \"Desc Line0002\" looks like part 2 of \"Desc\" but follows no part 1; it stays a key of "
            "its own\n" +
            f + "8: warning: key \"Desc Line0002\" of host \"h1\" is not in AllHosts_ of " + defaults + "\n" + f +
            "9: warning: key \"Note\" of host \"h1\" is not in AllHosts_ of " + defaults + "\n" + f +
            "10: warning: key \"Other Line0002\" is joined into \"Note\", the key of the part 1 before it\n" + f +
            "11: warning: part 5 of \"Note\" follows part 2; parts are joined in the order of their lines\n" + f +
            "12: warning: section \"hosts\" appears again (first at line 2); its keys are merged into it\n" + f +
            "13: warning: key \"H1\" of section \"Hosts\" appears again (first at line 3); the later value wins\n" + f +
            "14: warning: line ignored: a section header needs a name and a closing \"]\"\n");
    const nlohmann::json json = nlohmann::json::parse(run("lint --json " + shellQuoted(ini)).out);
    EXPECT_EQ(json["findings"].size(), 9u);
    EXPECT_EQ(json["findings"][0]["kind"], "ignored-line");
    EXPECT_EQ(json["findings"][0]["line"], 1);

    // Comments, blank lines and parts numbered 1 and 2 in order are all normal, so lint says
    // nothing and exits with 0.
    const std::string clean = file("clean.ini", "; fine\n[a]\nx = 1\n\nD Line0001 = a\nD Line0002 = b\n");
    const Outcome ok = run("lint " + shellQuoted(clean));
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");
}

// The marker is the last " Line" of a key, as the reader takes it.
TEST_F(Qxini, LintTakesTheLastLineMarkerOfAKey) {
    const std::string ini = file("parts.ini", "[a]\nCommand Line Line0001 = a\nCommand Line Line0003 = b\n");
    const Outcome result = run("lint " + shellQuoted(ini));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, ini + ":3: warning: part 3 of \"Command Line\" follows part 1; parts are joined in the order "
                                "of their lines\n");
}

// How many blanks stand before the marker, what follows it and which key
// the parts meet: list shows what the reader made of them, and lint speaks
// of exactly the lines whose keys the reader took otherwise than written.
TEST_F(Qxini, LintAgreesWithTheReaderOnEveryMarkerSpelling) {
    struct Case {
        std::string lines;   // after "[a]", so the first is line 2
        std::string listed;  // qxini list of section a
        std::string lint;    // line:kind of each finding
    };
    // A marker is a blank, "Line" with a capital L, and a number. Extra blanks before it are
    // dropped and leading zeros are optional, but a tab, a small "line", no number or no blank
    // make an ordinary key. A number too large to be a part number, 99999999999, does so too. Part
    // 1 opens a joined key; any later part goes into it, even under another name ("Note Line0002"
    // becomes part of Desc) or with the number 0, but is then reported. Without a part 1 before
    // it, a part stays a separate key and is reported.
    const Case cases[] = {
        {"Desc Line0001 = x\nDesc Line0002 = y\n", "Desc\n", ""},
        {"Desc  Line0001 = x\nDesc  Line0002 = y\nDesc = z\n", "Desc\n", "4:split-key\n"},
        {"Desc Line0001 = x\nDesc Line0002 = y\nDesc = z\n", "Desc\n", "4:split-key\n"},
        {"Desc = z\nDesc Line0001 = x\n", "Desc\n", "2:split-key\n"},
        {"Desc\tLine0001 = x\nDesc\tLine0002 = y\n", "Desc\tLine0001\nDesc\tLine0002\n", ""},
        {"Desc line0001 = x\nDesc Line = y\nDescLine0002 = z\n", "Desc Line\nDesc line0001\nDescLine0002\n", ""},
        {"Desc Line0002 = x\n", "Desc Line0002\n", "2:split-key\n"},
        {"Desc Line0000 = x\n", "Desc Line0000\n", "2:split-key\n"},
        {"Desc Line0001 = x\nDesc Line0000 = y\n", "Desc\n", "3:split-key\n"},
        {"Desc Line1 = x\nDesc Line2 = y\n", "Desc\n", ""},
        {"Desc Line0001 = x\nDesc Line99999999999 = y\n", "Desc\nDesc Line99999999999\n", ""},
        {"Desc Line0001 = x\nNote Line0002 = y\n", "Desc\n", "3:split-key\n"},
        {"Desc Line0001 = x\nDesc Line0003 = y\n", "Desc\n", "3:split-key\n"},
        {"Desc Line0001 = x\nDesc Line0002 = y\nDesc Line0002 = z\n", "Desc\n", "4:split-key\n"},
        {"Command Line Line0001 = x\nCommand Line Line0002 = y\n", "Command Line\n", ""},
    };
    for (const Case &c : cases) {
        const std::string ini = file("parts.ini", "[a]\n" + c.lines);
        // The list shows the keys the reader made, so the expected findings are checked against
        // its real behaviour and not only against lint's own view.
        EXPECT_EQ(run("list " + shellQuoted(ini) + " a").out, c.listed) << c.lines;
        const Outcome lint = run("lint --json " + shellQuoted(ini));
        EXPECT_EQ(lint.status, c.lint.empty() ? 0 : 1) << c.lines << lint.err;
        const nlohmann::json report = nlohmann::json::parse(lint.out);
        std::string found;
        // Flattens the report to one "line:kind" entry per finding, in report order, so a single
        // comparison catches a finding that is missing, extra or misplaced.
        for (const auto &finding : report["findings"])
            found += std::to_string(finding["line"].get<int>()) + ":" + finding["kind"].get<std::string>() + "\n";
        EXPECT_EQ(found, c.lint) << c.lines;
    }
}

TEST_F(Qxini, UnreadableFilesAndBadUsageExitAsErrors) {
    const Outcome missing = run("get " + shellQuoted(path("none.ini")) + " a b");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "qxini: error: cannot load " + path("none.ini") +
                               ": no path was given, or no file exists at the path (QX-INI error -22)\n");
    // The length is given because the text holds NUL bytes: built from the pointer alone, the
    // string would end at the first of them, after three bytes. The eight bytes are the UTF-16
    // little-endian mark FF FE followed by "[a]" at two bytes a character.
    const std::string wide = file("wide.ini", std::string("\xFF\xFE[\0a\0]\0", 8));
    // set loads the file before it edits, so the refusal comes before anything is written, and the
    // bytes are compared again below.
    const Outcome refused = run("set " + shellQuoted(wide) + " a b c");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "qxini: error: cannot load " + wide +
                               ": the file begins with a UTF-16 or UTF-32 byte-order mark; save it as UTF-8 or ANSI "
                               "text (QX-INI error -3)\n");
    EXPECT_EQ(read("wide.ini"), std::string("\xFF\xFE[\0a\0]\0", 8));
    // For set an absent file is no error, as it would be created. Here the directory is absent
    // too, so the failure comes at the write and not at the load.
    const Outcome unwritable = run("set " + shellQuoted(path("no/such/dir.ini")) + " a b c");
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
    // An unknown sub-command and a get without SECTION and KEY both fail in parsing, before any
    // handler runs, and share the status 2 of the other errors.
    EXPECT_EQ(run("frobnicate x").status, 2);
    EXPECT_EQ(run("get " + shellQuoted(path("none.ini"))).status, 2);
}

}  // namespace
