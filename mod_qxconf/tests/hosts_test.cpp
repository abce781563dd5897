// The host list built from "Hosts": which hosts are enabled and well formed,
// in which order they stand, and what is logged for every host left out.
#include "support/harness.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

// One load of ini followed by QX.Conf.Listen. Since messages is compared with the whole log, a row
// that leaves it empty also asserts that the load was silent.
struct HostCase {
    const char *name;
    const char *ini;                   // the configuration file
    std::vector<std::string> listens;  // QX.Conf.Listen's calls, in list order
    std::vector<LogLine> messages;     // the whole log, traces included
};

// The warning for a line of the INI file that the reader ignored ("key =" with no value).
std::string ignoredLine(int line)
{
    // The table is built before a test folder exists, so $INI holds the place of the path until
    // the test body fills it in. Lines count from 1 with section headers included: in
    // AddressMissingOrWithoutValue the bare "Address =" is the tenth line of the file.
    return "\"$INI\" line " + std::to_string(line) +
           " is not a section header, a key with a value or a comment; it is ignored, and a write-back of the "
           "file drops it";
}

// The rows pin what separates a host that is left out from one that is kept. Disabled hosts are
// traced by ID, while a bad port or address is an error that gives the display name, such as "Two"
// for h2. A value of "" is stored and a bare "key =" is not, so an empty Address still counts as
// an address and an empty Enabled means disabled. An h2 whose name line has no value is not listed
// at all: its complete section yields neither a port nor a message of its own.
const HostCase hostCases[] = {
    {"ListedByIdNotByLine",
     "[Hosts]\nb = Bee\nA = Ay\nc = Cee\n"
     "[b]\nEnabled = True\nAddress = 10.0.0.2\nPort = 82\n"
     "[A]\nEnabled = True\nAddress = 10.0.0.1\nPort = 81\n"
     "[c]\nEnabled = True\nAddress = 10.0.0.3\nPort = 83\n",
     {"81", "82", "83"},
     {}},
    {"EnabledInAnyCaseWithBlanks",
     "[Hosts]\nh1 = One\nh2 = Two\nh3 = Three\n"
     "[h1]\nEnabled = true\nAddress = a\nPort = 1\n"
     "[h2]\nEnabled = TRUE\nAddress = b\nPort = 2\n"
     "[h3]\nEnabled = \"  True  \"\nAddress = c\nPort = 3\n",
     {"1", "2", "3"},
     {}},
    {"DisabledAbsentBlankOrWithoutSection",
     "[Hosts]\nh1 = One\nh2 = Two\nh3 = Three\nh4 = Four\nh5 = Five\n"
     "[h1]\nEnabled = False\nAddress = a\nPort = 1\n"
     "[h2]\nAddress = b\nPort = 2\n"
     "[h3]\nEnabled = \"\"\nAddress = c\nPort = 3\n"
     "[h5]\nEnabled = True\nAddress = e\nPort = 5\n",
     {"5"},
     {trace("Host \"h1\" is disabled; ignoring"), trace("Host \"h2\" is disabled; ignoring"),
      trace("Host \"h3\" is disabled; ignoring"), trace("Host \"h4\" is disabled; ignoring")}},
    {"EnabledNeitherTrueNorFalse",
     "[Hosts]\nh1 = One\nh2 = Two\n"
     "[h1]\nEnabled = yes\nAddress = a\nPort = 1\n"
     "[h2]\nEnabled = True\nAddress = b\nPort = 2\n",
     {"2"},
     {warning("QX-INI error -5024 while determining if host \"h1\" is enabled; host will be ignored"),
      trace("Host \"h1\" is disabled; ignoring")}},
    {"PortLimits",
     "[Hosts]\nh1 = One\nh2 = Two\nh3 = Three\nh4 = Four\n"
     "[h1]\nEnabled = True\nAddress = a\nPort = 65535\n"
     "[h2]\nEnabled = True\nAddress = b\nPort = 65536\n"
     "[h3]\nEnabled = True\nAddress = c\nPort = 0\n"
     "[h4]\nEnabled = True\nAddress = d\nPort = 4294967295\n",
     {"65535", "0"},
     {error("Host \"Two\" port value of 65536 is illegal"),
      error("Host \"Four\" port value of 4294967295 is illegal")}},
    {"PortNotANumber",
     "[Hosts]\nh1 = One\nh2 = Two\nh3 = Three\nh4 = Four\nh5 = Five\n"
     "[h1]\nEnabled = True\nAddress = a\nPort = abc\n"
     "[h2]\nEnabled = True\nAddress = b\nPort = -1\n"
     "[h3]\nEnabled = True\nAddress = c\nPort = \"\"\n"
     "[h4]\nEnabled = True\nAddress = d\n"
     "[h5]\nEnabled = True\nAddress = e\nPort = +443\n",
     {"443"},
     {error("Could not get port of host \"One\""), error("Could not get port of host \"Two\""),
      error("Could not get port of host \"Three\""), error("Could not get port of host \"Four\"")}},
    {"AddressMissingOrWithoutValue",
     "[Hosts]\nh1 = One\nh2 = Two\nh3 = Three\n"
     "[h1]\nEnabled = True\nPort = 1\n"
     "[h2]\nEnabled = True\nAddress =\nPort = 2\n"
     "[h3]\nEnabled = True\nAddress = \"\"\nPort = 3\n",
     {"3"},
     {warning(ignoredLine(10)), error("Could not get address of host \"One\""),
      error("Could not get address of host \"Two\"")}},
    {"NameEmptyOrWithoutValue",
     "[Hosts]\nh1 = \"\"\nh2 =\nh3 = Three\n"
     "[h1]\nEnabled = True\nAddress = a\n"
     "[h2]\nEnabled = True\nAddress = b\nPort = 2\n"
     "[h3]\nEnabled = True\nAddress = c\nPort = 3\n",
     {"3"},
     {warning(ignoredLine(3)), error("Could not get port of host \"\"")}},
};

class HostListTest : public ModuleTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostListTest, ListsTheEnabledWellFormedHosts)
{
    const HostCase &c = GetParam();
    write("site.ini", c.ini);
    // The empty AllHosts_ section gives the upgrade nothing to add. Without the section the
    // upgrade would log a warning of its own, and the comparison with the whole log would fail.
    write("site.ini.defaults", "[AllHosts_]\n");
    wrap("Listen");
    // Hosts that are left out do not fail the load: the result is 0 in every row, because each row
    // keeps at least one enabled, well formed host for QX.Conf.Listen.
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\nQX.Conf.Listen\n"), 0) << failureDirective();
    EXPECT_EQ(listens(), c.listens);
    std::vector<LogLine> expected = c.messages;
    for (LogLine &line : expected) {
        // Replaces one marker per message, which is enough because ignoredLine puts in just one;
        // the 4 is the length of "$INI". Messages without the marker pass through unchanged.
        if (size_t at = line.message.find("$INI"); at != std::string::npos) {
            line.message.replace(at, 4, pathText("site.ini"));
        }
    }
    EXPECT_EQ(log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostListTest, ::testing::ValuesIn(hostCases), qxtest::CaseName());

TEST_F(ModuleTest, AddressIsDecodedAndJoinedWithThePort)
{
    // The doubled backslash puts \x41 into the file as four characters, so it is the module that
    // has to turn it into "A", not the C++ compiler.
    write("site.ini", "[Hosts]\nh1 = One\nh2 = Two\n"
                      "[h1]\nEnabled = True\nAddress = \\x41.example\nPort = 80\n"
                      "[h2]\nEnabled = True\nAddress = \"\"\nPort = 443\n");
    write("site.ini.defaults", "[AllHosts_]\n");
    // The block's body is empty: the host blocks themselves are what the test looks at, so nothing
    // inside them is needed.
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"
                    "<QX.Conf.EachVirtualHost>\n</QX.Conf.EachVirtualHost>\n"),
              0);
    // An empty address leaves just the colon and the port. The endpoint of h2 stands first, so
    // this list does not follow the order of the IDs; it matches byte order, where ':' comes
    // before 'A'.
    EXPECT_EQ(hostEndpoints(), (std::vector<std::string>{":443", "A.example:80"}));
}

// Holds no expected result, because a missing and an empty Hosts section must end in exactly the
// same way.
struct NoListCase {
    const char *name;
    const char *ini;
};

const NoListCase noListCases[] = {
    {"NoHostsSection", "[Server]\nPort = 80\n"},
    {"EmptyHostsSection", "[Hosts]\n[Server]\nPort = 80\n"},
};

class NoHostListTest : public ModuleTest, public ::testing::WithParamInterface<NoListCase> {};

// The upgrade's warning alone would not say why the load fails: the loader
// says so as an error.
TEST_P(NoHostListTest, LoadFailsWithAnErrorThatSaysWhy)
{
    write("site.ini", GetParam().ini);
    // With AllHosts_ present, the upgrade gets as far as looking for hosts, so its warning is
    // about the Hosts section and not about the defaults file.
    write("site.ini.defaults", "[AllHosts_]\n");
    // The failure belongs to LoadINI itself; no later directive is needed to bring it out.
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), -20);
    EXPECT_EQ(failureDirective(), "QX.Conf.LoadINI");
    EXPECT_EQ(log(), (std::vector<LogLine>{
                         warning("Hosts section is either missing or empty in the configuration; hosts will not be "
                                 "upgraded"),
                         error("INI file \"" + pathText("site.ini") +
                               "\" has no Hosts section, or an empty one; there are no virtual hosts to configure")}));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoHostListTest, ::testing::ValuesIn(noListCases), qxtest::CaseName());

TEST_F(ModuleTest, AllHostsDisabledLoadsAnEmptyList)
{
    // The host is complete apart from being disabled, so nothing but Enabled can be what keeps it
    // off the list.
    write("site.ini", "[Hosts]\nh1 = One\n[h1]\nEnabled = False\nAddress = a\nPort = 1\n");
    write("site.ini.defaults", "[AllHosts_]\n");
    // A list that exists but has no enabled host still loads. It is Listen that fails, with -7,
    // where a missing list makes LoadINI fail with -20.
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\nQX.Conf.Listen\n"), -7);
    EXPECT_EQ(failureDirective(), "QX.Conf.Listen");
    // Looks at the errors alone, which leaves out the trace that h1 is disabled.
    EXPECT_EQ(logOf(MA_LOG_ERROR),
              (std::vector<LogLine>{error("Could not listen on hosts' ports; no enabled hosts were found")}));
}

}  // namespace
}  // namespace qxtest
