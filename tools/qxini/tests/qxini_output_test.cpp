// What qxini prints, run on small INI files: JSON for texts that are not
// UTF-8, the --dry-run diff that patch applies byte for byte, the version,
// and lines beginning with "#" read with and without --hash-comments.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qxtest/command.h>

#include "qxini_fixture.h"

namespace {

using qxini_tests::Qxini;
using qxtest::Outcome;
using qxtest::shellQuoted;

const std::string fffd = "\xEF\xBF\xBD";

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return out;
}

TEST_F(Qxini, JsonShowsAValueThatIsNotUtf8AndGivesItsBytes) {
    struct Case {
        std::string bytes;
        std::string shown;  // empty: the bytes are UTF-8 and shown as they are
    };
    const Case cases[] = {
        {"caf\xC3\xA9", ""},
        {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", ""},
        {"caf\xE9", "caf" + fffd},
        {"\xC0\xAF", fffd + fffd},                        // an overlong "/"
        {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
        {"a\xE2\x82", "a" + fffd + fffd},                 // cut off
        {"\xFF\xFE x", fffd + fffd + " x"},
    };
    for (const Case &c : cases) {
        // The cases are those that nlohmann's own output refuses.
        if (c.shown.empty())
            EXPECT_NO_THROW(nlohmann::json(c.bytes).dump()) << hex(c.bytes);
        else
            EXPECT_THROW(nlohmann::json(c.bytes).dump(), nlohmann::json::type_error) << hex(c.bytes);
        const std::string ini = file("bytes.ini", "[s]\nk = " + c.bytes + "\n");
        const Outcome result = run("get --json " + shellQuoted(ini) + " s k");
        EXPECT_EQ(result.status, 0) << hex(c.bytes) << result.err;
        const nlohmann::json json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json["value"], c.shown.empty() ? c.bytes : c.shown) << hex(c.bytes);
        if (c.shown.empty())
            EXPECT_FALSE(json.contains("not_utf8")) << result.out;
        else
            EXPECT_EQ(json["not_utf8"], nlohmann::json({{"/value", hex(c.bytes)}})) << result.out;
    }
    const std::string latin1 = file("latin1.ini", "[s]\nk = caf\xE9\n");
    const nlohmann::json json = nlohmann::json::parse(run("get --json " + shellQuoted(latin1) + " s k").out);
    EXPECT_EQ(json["not_utf8"]["/value"], "636166e9");
}

TEST_F(Qxini, JsonShowsNamesThatAreNotUtf8AndGivesTheirBytes) {
    const std::string ini = file("names.ini", "[S\xE9]\nk\xFF = 1\nk\xFF = 2\n[Plain]\nk = 3\n");
    nlohmann::json json = nlohmann::json::parse(run("list --json " + shellQuoted(ini)).out);
    EXPECT_EQ(json["sections"], nlohmann::json::array({"Plain", "S" + fffd}));
    EXPECT_EQ(json["not_utf8"], nlohmann::json({{"/sections/1", "53e9"}}));
    const Outcome lint = run("lint --json " + shellQuoted(ini));
    EXPECT_EQ(lint.status, 1) << lint.err;
    json = nlohmann::json::parse(lint.out);
    ASSERT_EQ(json["findings"].size(), 1u) << lint.out;
    const std::string message =
        "key \"k\xFF\" of section \"S\xE9\" appears again (first at line 2); the later value wins";
    EXPECT_EQ(json["not_utf8"], nlohmann::json({{"/findings/0/message", hex(message)}}));
    EXPECT_NE(json["findings"][0]["message"].get<std::string>().find("key \"k" + fffd + "\" of section \"S" + fffd),
              std::string::npos);
#ifndef _WIN32  // names and paths in the command line's bytes, as a POSIX shell passes them
    const std::string named = file("caf\xE9.ini", "[S\xE9]\nk\xFF = 1\n");
    const Outcome result = run("get --json " + shellQuoted(named) + " S\xE9 k\xFF");
    EXPECT_EQ(result.status, 0) << result.err;
    json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["value"], "1");
    EXPECT_EQ(json["key"], "k" + fffd);
    EXPECT_EQ(json["not_utf8"], nlohmann::json({{"/file", hex(named)}, {"/section", "53e9"}, {"/key", "6bff"}}));
    const Outcome missing = run("get --json " + shellQuoted(path("none\xFF.ini")) + " a b");
    EXPECT_EQ(missing.status, 2);
    json = nlohmann::json::parse(missing.out);
    EXPECT_EQ(json["not_utf8"]["/file"], hex(path("none\xFF.ini")));
    EXPECT_TRUE(json["not_utf8"].contains("/error")) << missing.out;
#endif
}

TEST_F(Qxini, VersionIsTheProjects) {
    const Outcome result = run("--version");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string("qxini ") + QXINI_TOOL_VERSION + "\n");
}

// The diff's own bytes: Outcome.out has its carriage returns removed.
TEST_F(Qxini, DryRunDiffCarriesEveryByteOfALine) {
    struct Case {
        std::string bytes;
        std::string command;
        std::string diff;  // after the "---" and "+++" lines
    };
    const Case cases[] = {
        {"[a]\r\nx = 1\r\ny = 2\r\n", "set FILE a x 5", "@@ -1,3 +1,3 @@\n [a]\r\n-x = 1\r\n+x = 5\r\n y = 2\r\n"},
        {"[a]\nx = 1", "set FILE a x 2",
         "@@ -1,2 +1,2 @@\n [a]\n-x = 1\n\\ No newline at end of file\n+x = 2\n\\ No newline at end of file\n"},
        {"", "set FILE a x 1", "@@ -0,0 +1,3 @@\n+[a]\r\n+x = 1\r\n+\r\n"},
        {"[a]\nx = 1\n", "fmt FILE", "@@ -1,2 +1,3 @@\n-[a]\n-x = 1\n+[a]\r\n+x = 1\r\n+\r\n"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(path("site.ini"));
        const std::string ini = c.bytes.empty() ? path("site.ini") : file("site.ini", c.bytes);
        std::string arguments = c.command;
        arguments.replace(arguments.find("FILE"), 4, shellQuoted(ini));
        const Outcome result = run(arguments.insert(arguments.find(' '), " --dry-run"));
        EXPECT_EQ(result.status, 0) << c.command << result.err;
        EXPECT_EQ(read("out.txt"), "--- " + ini + "\n+++ " + ini + "\n" + c.diff) << c.command;
        EXPECT_EQ(read("site.ini"), c.bytes);
        EXPECT_EQ(std::filesystem::exists(ini), !c.bytes.empty());
    }
}

TEST_F(Qxini, PatchAppliesTheDryRunDiffToGiveWhatTheSaveWrites) {
#ifdef _WIN32
    GTEST_SKIP() << "no patch command under cmd.exe";
#endif
    const Outcome version = qxtest::runCommand("patch", "--version", dir_);
    ASSERT_EQ(version.status, 0) << "the patch command is missing (scripts/install-deps.sh installs it)";
    std::string many = "; keys\n[a]\n";
    for (int i = 1; i <= 12; ++i) many += "k" + std::to_string(100 + i) + " = " + std::to_string(i) + "\n";
    struct Case {
        std::string bytes;
        std::string command;
    };
    const Case cases[] = {
        {"[a]\r\nx = 1\r\ny = 2\r\n", "set FILE a x 5"},
        {"; c\n[a]\nx = 1", "set FILE a y 2"},
        {"[a]\r\nx = 1\ny = 2\r\n", "set FILE a z 3"},
        {"[a]\rx = 1\r[b]\ry = 2\r", "set FILE b y 3"},
        {"[a]\r\nx = 1\r\n\r\n[b]\r\ny = 2", "del FILE b"},
        {"; c\n[b]\ny=1\n[a]\nx = 1", "fmt FILE"},
        {"", "set FILE a x 1"},
        {many, "set FILE a k101 one"},
        {many, "del FILE a k112"},
    };
    for (const Case &c : cases) {
        const std::string ini = path("site.ini");
        std::filesystem::remove(ini);
        if (!c.bytes.empty()) file("site.ini", c.bytes);
        file("patched.ini", c.bytes);
        std::string arguments = c.command;
        arguments.replace(arguments.find("FILE"), 4, shellQuoted(ini));
        std::string dryRun = arguments;
        Outcome result = run(dryRun.insert(dryRun.find(' '), " --dry-run"));
        ASSERT_EQ(result.status, 0) << c.command << result.err;
        file("change.diff", read("out.txt"));
        result = qxtest::runCommand("patch",
                                    "--quiet --no-backup-if-mismatch " + shellQuoted(path("patched.ini")) + " " +
                                        shellQuoted(path("change.diff")),
                                    dir_);
        EXPECT_EQ(result.status, 0) << c.command << "\n" << result.out << result.err << read("change.diff");
        result = run(arguments);
        ASSERT_EQ(result.status, 0) << c.command << result.err;
        EXPECT_EQ(read("patched.ini"), read("site.ini")) << c.command << "\n" << read("change.diff");
        EXPECT_NE(read("site.ini"), c.bytes) << c.command;
    }
}

TEST_F(Qxini, HashCommentsReadsLinesBeginningWithHashAsComments) {
    const std::string text = "# top note\n[a]\n#x = 0\nx = 1\n  # indented\n";
    const std::string ini = file("hash.ini", text);
    // Without the option a "#" line is a key when it holds a "=", else ignored.
    EXPECT_EQ(run("list " + shellQuoted(ini) + " a").out, "#x\nx\n");
    EXPECT_EQ(run("get " + shellQuoted(ini) + " a \"#x\"").out, "0\n");
    Outcome result = run("lint " + shellQuoted(ini));
    EXPECT_EQ(result.status, 1);
    const std::string ignored = ": warning: line ignored: it is neither a comment, a section header nor a key line "
                                "(--hash-comments reads it as a comment)\n";
    EXPECT_EQ(result.out, ini + ":1" + ignored + ini + ":5" + ignored);

    EXPECT_EQ(run("list --hash-comments " + shellQuoted(ini) + " a").out, "x\n");
    EXPECT_EQ(run("get --hash-comments " + shellQuoted(ini) + " a \"#x\"").status, 1);
    result = run("lint --hash-comments " + shellQuoted(ini));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    result = run("set --hash-comments " + shellQuoted(ini) + " a y 2");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("hash.ini"), "# top note\n[a]\n#x = 0\nx = 1\ny = 2\n  # indented\n");
    result = run("fmt --hash-comments " + shellQuoted(ini));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "qxini: note: " + ini + " was written anew, dropping 3 comment lines\n");
    EXPECT_EQ(read("hash.ini"), "[a]\r\nx = 1\r\ny = 2\r\n\r\n");
}

}  // namespace
