// QX.Conf.KeepLayout: off by default (the write-back writes the file anew),
// On makes the write-back keep the file's comments and layout, and the choice
// is inherited by the blocks inside the state that made it.
#include "support/harness.h"

namespace qxtest {
namespace {

constexpr const char *commentedIni = "; maintained by hand\n"
                                     "[Hosts]\n"
                                     "h1 = One\n"
                                     "\n"
                                     "; the first host\n"
                                     "[h1]\n"
                                     "Enabled = True\n"
                                     "Address = a\n";
constexpr const char *defaults = "[AllHosts_]\nPort = 80\n[Server]\nBanner = \"a b\"\n";
// The commented file with the defaults added after the last item line of the
// host's section, and the new section at the end.
const std::string keptIni = std::string(commentedIni) + "Port = 80\n\n[Server]\nBanner = \"a b\"\n";

TEST_F(ModuleTest, KeepLayoutOnKeepsCommentsWhenDefaultsAreAdded)
{
    write("site.ini", commentedIni);
    write("site.ini.defaults", defaults);
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.KeepLayout On\nQX.Conf.LoadINI site.ini\n"), 0);
    EXPECT_EQ(read("site.ini"), keptIni);
    EXPECT_EQ(log(), std::vector<LogLine>{});
}

TEST_F(ModuleTest, KeepLayoutIsOffByDefaultAndInheritedLikeTheDefaultsStore)
{
    const std::string canonical =
        "[h1]\r\nAddress = a\r\nEnabled = True\r\nPort = 80\r\n\r\n[Hosts]\r\nh1 = One\r\n\r\n"
        "[Server]\r\nBanner = \"a b\"\r\n\r\n";
    struct Case {
        const char *name;
        std::string configuration;
        bool kept;
    };
    const Case cases[] = {
        {"default", "QX.Conf.LoadINI site.ini\n", false},
        {"Off", "QX.Conf.KeepLayout Off\nQX.Conf.LoadINI site.ini\n", false},
        {"on in any case", "QX.Conf.KeepLayout oN\nQX.Conf.LoadINI site.ini\n", true},
        {"inherited by a block",
         "QX.Conf.KeepLayout On\n<VirtualHost *:81>\nQX.Conf.LoadINI site.ini\n</VirtualHost>\n", true},
        {"switched off in a block",
         "QX.Conf.KeepLayout On\n<VirtualHost *:81>\nQX.Conf.KeepLayout off\nQX.Conf.LoadINI site.ini\n"
         "</VirtualHost>\n",
         false},
        {"a block's choice stays in it",
         "<VirtualHost *:81>\nQX.Conf.KeepLayout On\n</VirtualHost>\nQX.Conf.LoadINI site.ini\n", false},
    };
    for (const Case &c : cases) {
        write("site.ini", commentedIni);
        write("site.ini.defaults", defaults);
        ASSERT_EQ(parse("QX.Conf.DefaultsStore .\n" + c.configuration), 0) << c.name;
        EXPECT_EQ(read("site.ini"), c.kept ? keptIni : canonical) << c.name;
    }
}

TEST_F(ModuleTest, KeepLayoutTakesOnlyOnOrOff)
{
    for (const std::string argument : {"", "yes", "On Off"}) {
        EXPECT_EQ(parse("QX.Conf.KeepLayout " + argument + "\n"), -8) << argument;
        EXPECT_EQ(log(), std::vector<LogLine>{error("QX.Conf.KeepLayout takes On or Off, not \"" + argument + "\"")});
    }
}

}  // namespace
}  // namespace qxtest
