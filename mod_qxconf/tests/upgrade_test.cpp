// Completing a configuration from its defaults file: which keys are copied
// where, what is never touched, and the warnings of a partial schema.
#include <qxini/ini.h>

#include "support/harness.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// One load: the INI text before it, the defaults text, and what must hold afterwards. The values
// are read back from the file on disk, so a case checks what the load wrote there and not what the
// module holds in memory.
struct UpgradeCase {
    const char *name;
    const char *ini;
    const char *defaults;
    // "<absent>" as the value means the key must not be found; "" means it must be there and be
    // empty.
    std::vector<std::tuple<std::string, std::string, std::string>> values;  // section, key, value
    std::vector<LogLine> messages;
};

// In the first case [server] PORT = 9 answers for Server/Port, so letter case does not matter and
// the default 80 is not copied. Its empty h1/Empty counts as a value too: "full" must not replace
// it, while the missing New arrives from AllHosts_.
const UpgradeCase upgradeCases[] = {
    {"OwnValuesAreKeptWhateverTheyAre",
     "[Hosts]\nh1 = One\n[h1]\nEnabled = True\nAddress = a\nPort = 80\nEmpty = \"\"\n[server]\nPORT = 9\n",
     "[Server]\nPort = 80\n[AllHosts_]\nPort = 1\nEmpty = full\nNew = n\n",
     {{"Server", "Port", "9"}, {"h1", "Port", "80"}, {"h1", "Empty", ""}, {"h1", "New", "n"}},
     {}},
    {"NoAllHostsStillUpgradesSections",
     "[Hosts]\nh1 = One\n[h1]\nEnabled = True\nAddress = a\nPort = 80\n",
     "[Server]\nBanner = hi\n",
     {{"Server", "Banner", "hi"}, {"h1", "Banner", "<absent>"}},
     {warning("Expected section AllHosts_ not found in defaults file; hosts will not be upgraded")}},
    {"HostsListedOnlyInTheDefaults",
     "[Server]\nBanner = own\n",
     "[Hosts]\nd1 = Dee\n[AllHosts_]\nEnabled = True\nAddress = \"d.example\"\nPort = 70\n",
     {{"Hosts", "d1", "Dee"}, {"d1", "Address", "d.example"}, {"d1", "Port", "70"}, {"Server", "Banner", "own"}},
     {}},
};

class UpgradeTest : public ModuleTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, CopiesOnlyWhatIsMissing)
{
    const UpgradeCase &c = GetParam();
    write("site.ini", c.ini);
    write("store/site.ini.defaults", c.defaults);
    // The store is named before the load so that it is in force when LoadINI looks for
    // site.ini.defaults.
    ASSERT_EQ(parse("QX.Conf.DefaultsStore store\nQX.Conf.LoadINI site.ini\n"), 0) << failureDirective();
    EXPECT_EQ(log(), c.messages);
    IniFile *ini = iniCreate();
    ASSERT_EQ(iniLoadFile(ini, pathText("site.ini").c_str()), 0);
    for (const auto &[section, key, expected] : c.values) {
        const char *text = nullptr;
        // text is read only when the result is 1, since it stays null otherwise and a std::string
        // cannot be made from null.
        EXPECT_EQ(iniGetString(ini, section.c_str(), key.c_str(), &text) == 1 ? std::string(text) : "<absent>",
                  expected)
            << section << "/" << key;
    }
    iniDestroy(ini);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeTest, ::testing::ValuesIn(upgradeCases), qxtest::CaseName());

// How each default reaches the written configuration: a value split into
// quoted continuation parts arrives whole and quoted; every other form is
// copied as it always was (single quotes are text, a lone double quote stays).
TEST_F(ModuleTest, DefaultsReachTheFileWithTheirQuotes)
{
    write("site.ini", "[Hosts]\nh1 = One\n[h1]\nEnabled = True\nAddress = a\nPort = 80\n");
    // The quote of Open begins in its first part and ends in its second, so the parts must be
    // joined before the quotes are judged: "abc and def" give "abcdef".
    write("site.ini.defaults",
          "[Server]\n"
          "Split Line0001 = \"aaa\"\nSplit Line0002 = \"bbb\"\n"
          "Parts Line0001 = ab\nParts Line0002 = cd\n"
          "Open Line0001 = \"abc\nOpen Line0002 = def\"\n"
          "Plain = x\nQuoted = \"q\"\nSingle = 'y'\nLone = \"\nEmpty = \"\"\nInner = \"a\" \"b\"\n");
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), 0) << failureDirective();
    const std::string written = read("site.ini");
    for (const char *line :
         {"Split = \"aaabbb\"\r\n", "Parts = abcd\r\n", "Open = \"abcdef\"\r\n", "Plain = x\r\n", "Quoted = \"q\"\r\n",
          "Single = 'y'\r\n", "Lone = \"\r\n", "Empty = \"\"\r\n", "Inner = \"a\" \"b\"\r\n"}) {
        // The leading line feed ties the match to the start of a line and the CRLF to its end, so
        // a longer key or trailing text fails.
        EXPECT_NE(written.find(std::string("\n") + line), std::string::npos) << line << "in:\n" << written;
    }
}

TEST_F(ModuleTest, DefaultsStoreIsInheritedByABlock)
{
    write("site.ini", "[Hosts]\nh1 = One\n[h1]\nEnabled = True\nAddress = a\nPort = 80\n");
    write("store/site.ini.defaults", "[AllHosts_]\nAdded = yes\n");
    // The store is set outside the block and the load runs inside it; without inheritance the key
    // Added would not reach site.ini.
    ASSERT_EQ(parse("QX.Conf.DefaultsStore store\n<VirtualHost *:81>\nQX.Conf.LoadINI site.ini\n</VirtualHost>\n"), 0);
    EXPECT_NE(read("site.ini").find("Added"), std::string::npos);
}

}  // namespace
}  // namespace qxtest
