// The qxini commands that change a file (set, del, fmt), run on small INI
// files: what they refuse and why, and what a save written anew drops.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qxini/ini.h>
#include <qxtest/command.h>

#include "qxini_fixture.h"

namespace {

using qxini_tests::Qxini;
using qxtest::Outcome;
using qxtest::shellQuoted;

// value as one argument of a command line, for sh and for cmd.exe alike: in
// double quotes, each double quote escaped (value has no "$", "`" or a
// backslash before a quote).
std::string argument(const std::string &value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

TEST_F(Qxini, SetRefusesAValueThatWouldNotComeBackAsGiven) {
    const std::string text = "; c\n[a]\nx = 1\n";
    const std::string ini = file("site.ini", text);
    struct Case {
        std::string value;  // as the shell gets it
        std::string reason;
    };
    std::vector<Case> cases = {
        {"\" x\"", "the value begins with a space (byte 0x20), which is trimmed from every value"},
        {"\"x\t\"", "the value ends with a tab (byte 0x09), which is trimmed from every value"},
        {"\"x\f\"", "the value ends with a form feed (byte 0x0C), which is trimmed from every value"},
    };
#ifndef _WIN32  // cmd.exe cannot hand a line break to a program
    cases.push_back(
        {"\"l1\nl2\"",
         "the value holds a line feed (LF, byte 0x0A) at offset 2, and no line of an INI file can carry it"});
    cases.push_back({"\"$(printf 'a\\rb')\"",
                     "the value holds a carriage return (CR, byte 0x0D) at offset 1, and no line of an INI file can "
                     "carry it"});
#endif
    for (const Case &c : cases) {
        for (const std::string &target : std::vector<std::string>{ini, path("new.ini")}) {
            const Outcome result = run("set " + shellQuoted(target) + " a k " + c.value);
            EXPECT_EQ(result.status, 2) << c.value;
            EXPECT_EQ(result.err,
                      "qxini: error: cannot set key \"k\" of section \"a\" in " + target + ": " + c.reason + "\n");
        }
        EXPECT_EQ(read("site.ini"), text);
        EXPECT_FALSE(std::filesystem::exists(path("new.ini")));
    }
    // What the writer quotes comes back as given, with the layout kept.
    std::vector<std::string> values = {"", "\"abc\"", "'x'", "a  b", "C:\\dir\\x"};
#ifndef _WIN32  // an odd number of quotes makes cmd.exe misread the rest of the line
    values.push_back("\"");
#endif
    for (const std::string &value : values) {
        Outcome result = run("set " + shellQuoted(ini) + " a k " + argument(value));
        EXPECT_EQ(result.status, 0) << value << result.err;
        result = run("get " + shellQuoted(ini) + " a k");
        EXPECT_EQ(result.out, value + "\n");
        EXPECT_EQ(read("site.ini").substr(0, text.size()), text);
    }
}

// A run of continuation lines that a key interrupts: without the key the
// lines would join, so no edit of them gives the document.
const std::string interrupted = "; parts\n[a]\nD Line0001 = a\nx = 1\nD Line0002 = b\njunk line\n";

TEST_F(Qxini, ALayoutThatCannotBeKeptIsRefusedAndRewriteOffered) {
    const std::string ini = file("parts.ini", interrupted);
    const std::string refusal = "qxini: error: cannot write " + ini + ": " + iniErrorText(INI_ERR_LAYOUT) +
                                " (QX-INI error -5007); run it again with --rewrite to write the file anew, which "
                                "drops 1 comment line and 1 ignored (invalid) line\n";
    for (const std::string command : {"del", "del --dry-run"}) {
        const Outcome result = run(command + " " + shellQuoted(ini) + " a x");
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_EQ(result.out, "") << command;
        EXPECT_EQ(result.err, refusal) << command;
        EXPECT_EQ(read("parts.ini"), interrupted);
    }
    const Outcome rewritten = run("del --rewrite " + shellQuoted(ini) + " a x");
    EXPECT_EQ(rewritten.status, 0) << rewritten.err;
    EXPECT_EQ(rewritten.err,
              "qxini: note: " + ini + " was written anew, dropping 1 comment line and 1 ignored (invalid) line\n");
    const Outcome parts = run("list " + shellQuoted(ini) + " a");
    EXPECT_EQ(parts.out, "D\nD Line0002\n");
    EXPECT_EQ(run("get " + shellQuoted(ini) + " a \"D Line0002\"").out, "b\n");
}

TEST_F(Qxini, RewriteWritesTheFileAnewAndSaysWhatItDrops) {
    const std::string commented = file("commented.ini", "; c\n[b]\ny = 1\n[a]\nx = 1\n");
    Outcome result = run("set --rewrite " + shellQuoted(commented) + " a x 2");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "qxini: note: " + commented + " was written anew, dropping 1 comment line\n");
    EXPECT_EQ(read("commented.ini"), "[a]\r\nx = 2\r\n\r\n[b]\r\ny = 1\r\n\r\n");
    const std::string plain = file("plain.ini", "[a]\nx = 1\n");
    result = run("del --rewrite " + shellQuoted(plain) + " a x");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read("plain.ini"), "[a]\r\n\r\n");
    result = run("set --rewrite " + shellQuoted(path("new.ini")) + " a x 1");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read("new.ini"), "[a]\r\nx = 1\r\n\r\n");
}

TEST_F(Qxini, EditsRefuseAFileThatLooksBinaryUnlessForced) {
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {std::string("[a]\nx = 1\n\0\0junk", 16), "it holds a NUL byte at offset 10"},
        {"[a]\nx=\x01\x02\x03\x04\n",
         "4 of its first 11 bytes are control characters other than tab, line feed, form feed and carriage return"},
        {"[a]\nx = 1\x7F\x1B\n", "2 of its first 12 bytes are control characters other than tab, line feed, form feed "
                                 "and carriage return"},
        // Past the first block the file is read in.
        {"[a]\nx = 1\n;" + std::string(70000, 'c') + std::string(1, '\0'), "it holds a NUL byte at offset 70011"},
    };
    for (const Case &c : cases) {
        for (const std::string command : {"set FILE a x 2", "del FILE a x", "fmt FILE", "set --dry-run FILE a x 2"}) {
            const std::string ini = file("odd.ini", c.bytes);
            std::string arguments = command;
            arguments.replace(arguments.find("FILE"), 4, shellQuoted(ini));
            Outcome result = run(arguments);
            EXPECT_EQ(result.status, 2) << command;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "qxini: error: " + ini + " does not look like INI text: " + c.reason +
                                      "; it was left as it was (--force edits it anyway)\n");
            EXPECT_EQ(read("odd.ini"), c.bytes) << command;
            if (command.find("dry-run") != std::string::npos) continue;
            result = run(arguments + " --force");
            EXPECT_EQ(result.status, 0) << command << result.err;
            EXPECT_NE(read("odd.ini"), c.bytes) << command;
        }
    }
    // Tabs, form feeds, CR LF and a few escape bytes are text; so are control
    // bytes beyond the first 8 KiB.
    const std::string texts[] = {
        "[a]\r\n\tx\f= 1\r\nnote = \x1B[1mbold\x1B[0m, said the terminal\r\n",
        "[a]\nx = 1\nlong = " + std::string(8200, 'v') + "\ntail = \x01\x02\x03\x04\x05\x06\x07\x08\n",
    };
    for (const std::string &text : texts) {
        const std::string ini = file("text.ini", text);
        const Outcome result = run("set " + shellQuoted(ini) + " a x 2");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(run("get " + shellQuoted(ini) + " a x").out, "2\n");
    }
}

// Each thing a save written anew drops, once or more.
const std::string untidy = "top = 1\n"         // before any header
                           "; comment\n"       // a comment
                           "[b]\n"             //
                           "y = 1\n"           // the earlier value of y
                           "y = 2\n"           //
                           "# hash note\n"     // ignored, or a comment with --hash-comments
                           "not a key line\n"  // ignored
                           "e =\n"             // ignored, unless --empty-values
                           "[B]\n"             // repeated, merged into [b]
                           "z = 3\n";

TEST_F(Qxini, FmtSaysWhatItDrops) {
    struct Case {
        std::string options;
        std::string dropped;
        std::string written;
    };
    const Case cases[] = {
        {"",
         "1 comment line, 3 ignored (invalid) lines, 1 earlier value of a repeated key, 1 repeated section header (its "
         "keys merged into the first) and 1 key before the first section header",
         "[b]\r\ny = 2\r\nz = 3\r\n\r\n"},
        {"--hash-comments",
         "2 comment lines, 2 ignored (invalid) lines, 1 earlier value of a repeated key, 1 repeated section header "
         "(its keys merged into the first) and 1 key before the first section header",
         "[b]\r\ny = 2\r\nz = 3\r\n\r\n"},
        {"--colon --empty-values",
         "1 comment line, 2 ignored (invalid) lines, 1 earlier value of a repeated key and 1 repeated section header "
         "(its keys merged into the first)",
         "top = 1\r\n\r\n[b]\r\ne = \r\ny = 2\r\nz = 3\r\n\r\n"},
    };
    for (const Case &c : cases) {
        const std::string ini = file("untidy.ini", untidy);
        Outcome result = run("fmt --dry-run " + c.options + " " + shellQuoted(ini));
        EXPECT_EQ(result.status, 0) << c.options << result.err;
        EXPECT_EQ(result.err, "qxini: note: writing " + ini + " anew would drop " + c.dropped + "\n");
        EXPECT_EQ(read("untidy.ini"), untidy);
        result = run("fmt " + c.options + " " + shellQuoted(ini));
        EXPECT_EQ(result.status, 0) << c.options << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "qxini: note: " + ini + " was written anew, dropping " + c.dropped + "\n");
        EXPECT_EQ(read("untidy.ini"), c.written) << c.options;
        result = run("fmt " + c.options + " " + shellQuoted(ini));
        EXPECT_EQ(result.err, "") << "a canonical file drops nothing";
    }
}

TEST_F(Qxini, FmtJsonHoldsTheCounts) {
    const std::string ini = file("untidy.ini", untidy);
    Outcome result = run("fmt --json --dry-run " + shellQuoted(ini));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    nlohmann::json json = nlohmann::json::parse(result.out);
    const nlohmann::json dropped = {{"comments", 1},
                                    {"ignored_lines", 3},
                                    {"repeated_keys", 1},
                                    {"repeated_sections", 1},
                                    {"keys_before_sections", 1}};
    EXPECT_EQ(json["dropped"], dropped);
    EXPECT_EQ(json["written"], false);
    const std::string diff = json["diff"];
    EXPECT_NE(diff.find("\n-; comment\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("\n+y = 2\r\n"), std::string::npos) << diff;
    EXPECT_EQ(read("untidy.ini"), untidy);
    result = run("fmt --json " + shellQuoted(ini));
    json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["dropped"], dropped);
    EXPECT_EQ(json["written"], true);
    EXPECT_FALSE(json.contains("diff"));
    EXPECT_EQ(read("untidy.ini"), "[b]\r\ny = 2\r\nz = 3\r\n\r\n");
    result = run("fmt --json " + shellQuoted(file("odd.ini", std::string("[a]\0", 4))));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(nlohmann::json::parse(result.out)["error"].get<std::string>().find("does not look like INI text"),
              std::string::npos);
}

}  // namespace
