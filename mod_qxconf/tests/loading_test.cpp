// QX.Conf.DefaultsStore and QX.Conf.LoadINI from end to end: loading or
// starting afresh, the write-back, the defaults file's place and every failure.
#include <chrono>

#include <qxini/ini.h>

#include "support/harness.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

namespace fs = std::filesystem;

// Has the Enabled, Address and Port that a listed host needs, so a test that uses it decides
// through its defaults file alone whether anything is missing.
constexpr const char *oneHost = "[Hosts]\nh1 = One\n[h1]\nEnabled = True\nAddress = a\nPort = 80\n";

// An old modification time, so that any write of the file shows.
void age(const fs::path &file)
{
    // Two hours is far more than the resolution of any file system's clock, so a write made during
    // the test cannot end up with the same time by chance.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(2));
}

// Reads a file back with the INI library, independently of the module, so the tests check what
// really reached the disk. The object owns its document and destroys it at the end of its scope;
// loaded keeps the result of the load, with 0 for success.
struct IniDoc {
    IniFile *ini = iniCreate();
    explicit IniDoc(const fs::path &path) { loaded = iniLoadFile(ini, path.string().c_str()); }
    ~IniDoc() { iniDestroy(ini); }
    // Gives "<absent>" when the key was not found, so that a missing key and a key with an empty
    // value stay apart. The text is copied into the returned string, so the result may outlive the
    // document.
    std::string value(const char *section, const char *key) const
    {
        const char *text = nullptr;
        return iniGetString(ini, section, key, &text) == 1 ? text : "<absent>";
    }
    // Gives the quote character stored with the item, or -1 when there is no such item, a value
    // that no quote character has.
    int quote(const char *section, const char *key) const
    {
        IniItem *item = iniFindItem(iniFindSection(ini, section), 0, key);
        return item ? item->quote : -1;
    }
    int loaded;
};

TEST_F(ModuleTest, CompleteFileIsNotWritten)
{
    write("site.ini", std::string(oneHost) + "[Server]\nPort = 8080\n");
    // Both defaults differ from what the file says, 80 against 8080 and False against True, so an
    // upgrade that overwrote existing values would change the file and be noticed.
    write("site.ini.defaults", "[Server]\nPort = 80\n[AllHosts_]\nEnabled = False\n");
    age(path("site.ini"));
    const auto before = fs::last_write_time(path("site.ini"));
    const std::string text = read("site.ini");
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), 0);
    // The time and the text are both needed: a rewrite with identical content would show in the
    // time alone.
    EXPECT_EQ(fs::last_write_time(path("site.ini")), before);
    EXPECT_EQ(read("site.ini"), text);
    EXPECT_EQ(log(), std::vector<LogLine>{});
}

TEST_F(ModuleTest, MissingDefaultsAreAddedAndWrittenBackOnce)
{
    // Three kinds of gap in one file: h2 is listed but has no section, Port under Server has no
    // value, and several default keys are missing altogether. Mode in h1 is present and has to
    // survive.
    write("site.ini", "[Hosts]\nh1 = One\nh2 = Two\n"
                      "[h1]\nEnabled = True\nAddress = a\nPort = 80\nMode = own\n"
                      "[Server]\nPort =\n");
    // AllHosts_ is a template for each listed host, not a section to copy. The values under Server
    // cover quoting: double quotes around a value are taken off and remembered, while single
    // quotes and a lone double quote are part of the value.
    write("site.ini.defaults", "[Server]\nPort = 81\nBanner = \"a b\"\nSingle = 'x'\nLone = \"\nEmpty = \"\"\n"
                               "[Extra]\nKey = value\n"
                               "[AllHosts_]\nEnabled = True\nAddress = b\nPort = 90\nMode = default\n");
    age(path("site.ini"));
    const auto before = fs::last_write_time(path("site.ini"));
    wrap("Listen");
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\nQX.Conf.Listen\n"), 0);
    EXPECT_NE(fs::last_write_time(path("site.ini")), before);

    IniDoc doc(path("site.ini"));
    ASSERT_EQ(doc.loaded, 0);
    EXPECT_EQ(doc.value("Server", "Port"), "81");  // a line without a value was not stored
    EXPECT_EQ(doc.value("Server", "Banner"), "a b");
    EXPECT_EQ(doc.quote("Server", "Banner"), '"');
    EXPECT_EQ(doc.value("Server", "Single"), "'x'");
    EXPECT_EQ(doc.value("Server", "Lone"), "\"");
    EXPECT_EQ(doc.value("Server", "Empty"), "");
    EXPECT_EQ(doc.quote("Server", "Empty"), '"');
    EXPECT_EQ(doc.value("Extra", "Key"), "value");
    EXPECT_EQ(doc.value("h1", "Mode"), "own");
    EXPECT_EQ(doc.value("h2", "Mode"), "default");  // a listed host without a section
    EXPECT_EQ(doc.value("AllHosts_", "Mode"), "<absent>");
    // Port 90 can only come from the template, so Listen in the same configuration already sees
    // the upgraded document.
    EXPECT_EQ(listens(), (std::vector<std::string>{"80", "90"}));
    // Searches the raw text, because a parsed value would look the same whether or not its quotes
    // had been written.
    EXPECT_NE(read("site.ini").find("\"a b\""), std::string::npos);

    // Complete now: a second load leaves the file alone.
    age(path("site.ini"));
    // Taken after the file is aged again; a time read before that would differ from the later one
    // even without a write.
    const auto completed = fs::last_write_time(path("site.ini"));
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), 0);
    EXPECT_EQ(fs::last_write_time(path("site.ini")), completed);
}

// In check-only mode the upgrade still runs, but its result goes to the scratch folder and the
// real file keeps its text. The saved probe reports each redirected write, and maSavedInstead
// finds the copy by its target.
TEST_F(ModuleTest, ACheckWritesTheWriteBackInItsFolderAndSaysSo)
{
    write("site.ini", std::string(oneHost));
    write("site.ini.defaults", "[Server]\nPort = 81\n");
    const std::string text = read("site.ini");
    fs::create_directories(path("scratch"));
    ASSERT_EQ(maSetCheckOnly(server_, pathText("scratch").c_str()), 0);
    struct Told {
        std::string first, second;
        int keysAdded;
    };
    // Has to outlive the parse, since the probe gets its address as the context. The lambda
    // captures nothing, so that it converts to a plain function pointer, and reaches the vector
    // through that context.
    std::vector<Told> told;
    maSetSavedProbe(
        server_,
        [](void *context, const char *target, const char *saved, int keysAdded) {
            static_cast<std::vector<Told> *>(context)->push_back({target, saved, keysAdded});
        },
        &told);
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), 0);
    EXPECT_EQ(read("site.ini"), text);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].keysAdded, 1) << "Port, the one key the file lacked";
    // Compared as paths, so a difference in the style of separators does not count.
    EXPECT_EQ(fs::path(told[0].first), path("site.ini"));
    EXPECT_EQ(fs::path(told[0].second).parent_path(), path("scratch"));
    // Asserted first because the next line compares a std::string with this pointer, which must
    // not be null there.
    ASSERT_NE(maSavedInstead(server_, told[0].first.c_str()), nullptr);
    EXPECT_EQ(told[0].second, maSavedInstead(server_, told[0].first.c_str()));
    IniDoc doc{fs::path(told[0].second)};
    ASSERT_EQ(doc.loaded, 0);
    EXPECT_EQ(doc.value("Server", "Port"), "81");
}

TEST_F(ModuleTest, MissingFileIsBuiltFromDefaultsInANewDirectory)
{
    // Long enough that a writer which wraps long lines would have to break it.
    const std::string longValue(300, 'v');
    write("site.ini.defaults", "[Hosts]\nh1 = One\n[Server]\nLong = " + longValue +
                                   "\n[AllHosts_]\nEnabled = True\nAddress = a\nPort = 8443\n");
    wrap("Listen");
    // The defaults file is looked up in the store by the INI file's name alone: conf/deep/site.ini
    // is completed from ./site.ini.defaults. Both missing folder levels are created, with one
    // warning that names the deeper one.
    ASSERT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI conf/deep/site.ini\nQX.Conf.Listen\n"), 0);
    EXPECT_EQ(log(), (std::vector<LogLine>{warning("INI file location \"" + path("conf/deep").string() +
                                                   "\" does not exist; it will be created by the server")}));
    ASSERT_TRUE(fs::exists(path("conf/deep/site.ini")));
    const std::string written = read("conf/deep/site.ini");
    const size_t at = written.find("Long = " + longValue);
    ASSERT_NE(at, std::string::npos) << written;
    // The 7 is the length of "Long = ", so this is the character right after the 300th 'v'.
    // Anything but a line end there means that the value was split or continued.
    const char after = written[at + 7 + longValue.size()];
    EXPECT_TRUE(after == '\r' || after == '\n') << "written without continuation lines:\n" << written;
    IniDoc doc(path("conf/deep/site.ini"));
    EXPECT_EQ(doc.value("h1", "Port"), "8443");
    EXPECT_EQ(listens(), std::vector<std::string>{"8443"});
}

TEST_F(ModuleTest, MissingFileWithAnEmptyDefaultsFileIsWrittenEmpty)
{
    // An empty defaults file still counts as usable, unlike a missing one, which would end in -7
    // without a file being written.
    write("site.ini.defaults", "");
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), -20);
    // The write-back comes before the load fails for want of hosts, so the file exists although
    // the directive returned -20.
    EXPECT_TRUE(fs::exists(path("site.ini")));
    EXPECT_EQ(log(), (std::vector<LogLine>{
                         warning("Expected section AllHosts_ not found in defaults file; hosts will not be upgraded"),
                         error("INI file \"" + pathText("site.ini") +
                               "\" has no Hosts section, or an empty one; there are no virtual hosts to configure")}));
}

// An INI or defaults path that names a folder says so.
TEST_F(ModuleTest, FolderInPlaceOfAFileIsNamed)
{
    fs::create_directories(path("site.ini"));
    write("site.ini.defaults", "[AllHosts_]\nEnabled = True\n");
    // A folder is not treated as a missing file: nothing is built from the defaults, even though
    // they are usable.
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), -20);
    EXPECT_EQ(log(), (std::vector<LogLine>{error("QX-INI error -21 when loading file \"" + pathText("site.ini") + "\""),
                                           error("\"" + pathText("site.ini") + "\" is a folder, not an INI file")}));

    write("other.ini", oneHost);
    fs::create_directories(path("other.ini.defaults"));
    // For the defaults the same mistake costs only the upgrade; the INI file is still loaded and
    // the result is 0.
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI other.ini\n"), 0);
    const std::string defaults = pathText("other.ini.defaults");
    // Lists the second parse's messages alone, so log() does not carry over those of the parse
    // before it.
    EXPECT_EQ(log(), (std::vector<LogLine>{error("QX-INI error -21 when loading file \"" + defaults + "\""),
                                           error("\"" + defaults + "\" is a folder, not an INI file"),
                                           warning("Could not load config defaults for \"" + pathText("other.ini") +
                                                   "\"; file may be out of date")}));
}

struct LoadFailureCase {
    const char *name;
    bool iniExists;
    // A std::string and not a C string, because the UTF-16 rows contain zero bytes.
    std::string ini;
    bool defaultsExist;
    std::string defaults;
    int result;
    std::vector<std::string> messages;  // {kind letter}{text}, with $DIR for the folder
    // Read only when iniExists is false. For a file that was there from the start, the test checks
    // its modification time instead.
    bool written;
};

// The results follow from which of the two files can be used: a good INI file loads with a warning
// when its defaults cannot be read, a bad one fails with -20 whatever the defaults are, and with
// neither file the result is -7. The UTF-16 strings are given their length, 6 and 4 bytes, because
// the constructor would otherwise stop at the first zero byte.
const LoadFailureCase loadFailureCases[] = {
    {"MissingFileAndDefaults",
     false,
     "",
     false,
     "",
     -7,
     {"EQX-INI error -22 when loading file \"$DIR/site.ini.defaults\"",
      "EConfiguration file \"$DIR/site.ini\" not found, and defaults file at \"$DIR/site.ini.defaults\" could "
      "not be used; aborting"},
     false},
    {"ExistingFileWithoutDefaults",
     true,
     oneHost,
     false,
     "",
     0,
     {"EQX-INI error -22 when loading file \"$DIR/site.ini.defaults\"",
      "WCould not load config defaults for \"$DIR/site.ini\"; file may be out of date"},
     false},
    {"FileWithUtf16Mark",
     true,
     std::string("\xFF\xFE[\0H\0", 6),
     true,
     "[AllHosts_]\n",
     -20,
     {"EQX-INI error -3 when loading file \"$DIR/site.ini\""},
     false},
    {"DefaultsWithUtf16Mark",
     true,
     oneHost,
     true,
     std::string("\xFE\xFF\0[", 4),
     0,
     {"EQX-INI error -3 when loading file \"$DIR/site.ini.defaults\"",
      "WCould not load config defaults for \"$DIR/site.ini\"; file may be out of date"},
     false},
};

class LoadFailureTest : public ModuleTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, ReportsAndReturns)
{
    const LoadFailureCase &c = GetParam();
    if (c.iniExists) {
        write("site.ini", c.ini);
        age(path("site.ini"));
    }
    if (c.defaultsExist) {
        write("site.ini.defaults", c.defaults);
    }
    // The empty time is a filler that is not compared, since the check below takes the other
    // branch when there was no file.
    const auto before = c.iniExists ? fs::last_write_time(path("site.ini")) : fs::file_time_type{};
    EXPECT_EQ(parse("QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"), c.result);
    std::vector<LogLine> expected;
    for (std::string message : c.messages) {
        // $DIR/name stands for the file's path as the server joins it.
        for (size_t at; (at = message.find("$DIR/")) != std::string::npos;) {
            // The path runs up to the closing quote, so each $DIR path in the table must be
            // followed by one. With 5 as the length of "$DIR/", the text passed on is, for
            // example, "site.ini.defaults". The loop starts over after each replacement because
            // one message can name two files.
            const size_t end = message.find('"', at);
            message.replace(at, end - at, pathText(message.substr(at + 5, end - at - 5)));
        }
        // The kind letter is cut off before the comparison. Any letter other than E makes a
        // warning.
        expected.push_back(message[0] == 'E' ? error(message.substr(1)) : warning(message.substr(1)));
    }
    EXPECT_EQ(log(), expected);
    if (c.iniExists) {
        EXPECT_EQ(fs::last_write_time(path("site.ini")), before);
    } else {
        EXPECT_EQ(fs::exists(path("site.ini")), c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailureTest, ::testing::ValuesIn(loadFailureCases), qxtest::CaseName());

TEST_F(ModuleTest, DefaultsLieInTheHostHomeWithoutAStore)
{
    write("site.ini", oneHost);
    write("site.ini.defaults", "[AllHosts_]\nAdded = yes\n");
    // Without a DefaultsStore the defaults are found in the home of the enclosing virtual host.
    // That they were used shows in the file on disk, where h1 has gained the key.
    ASSERT_EQ(parse("<VirtualHost *:81>\nQX.Conf.LoadINI site.ini\n</VirtualHost>\n"), 0);
    EXPECT_EQ(IniDoc(path("site.ini")).value("h1", "Added"), "yes");
}

TEST_F(ModuleTest, DefaultsLieInTheCurrentDirectoryOutsideAnyHost)
{
    // The odd name makes it improbable that the directory the tests run from holds a defaults file
    // of this name, which would make the expected error disappear.
    write("unlikely-qx-site.ini", oneHost);
    // The store named after the load does not count for it.
    write("store/unlikely-qx-site.ini.defaults", "[AllHosts_]\nAdded = yes\n");
    // Directives take effect in the order they stand in, so the store comes too late. The load
    // itself succeeds, as it does for any good INI file whose defaults are missing.
    EXPECT_EQ(parse("QX.Conf.LoadINI unlikely-qx-site.ini\nQX.Conf.DefaultsStore store\n"), 0);
    // Depends on where the tests are started, so it is worked out at run time.
    const std::string expected = (fs::current_path() / "unlikely-qx-site.ini.defaults").string();
    ASSERT_FALSE(logOf(MA_LOG_ERROR).empty());
    EXPECT_EQ(logOf(MA_LOG_ERROR)[0], error("QX-INI error -22 when loading file \"" + expected + "\""));
    EXPECT_EQ(IniDoc(path("unlikely-qx-site.ini")).value("h1", "Added"), "<absent>");
}

TEST_F(ModuleTest, ArgumentsThatAreNotPaths)
{
    // A missing argument gives -8 and no message in the log.
    EXPECT_EQ(parse("QX.Conf.DefaultsStore\n"), -8);
    EXPECT_EQ(parse("QX.Conf.LoadINI\n"), -8);
    EXPECT_EQ(log(), std::vector<LogLine>{});
}

// QX_COMMONAPPDATA names the machine-wide folder with "Quorvex" appended; the
// test works in a unique folder below it and removes what it made.
TEST_F(ModuleTest, CommonAppDataTemplate)
{
    const std::string unique = "qxconf-test-" + dir_.filename().string();
    write("defaults/site.ini.defaults", std::string("[Hosts]\nh1 = One\n[AllHosts_]\nEnabled = True\n"
                                                    "Address = a\nPort = 80\n"));
    // The result is kept and checked later, so that a failed load does not end the test before the
    // new folder is known and removed.
    const int result =
        parse("QX.Conf.DefaultsStore defaults\nQX.Conf.LoadINI ${QX_COMMONAPPDATA}/" + unique + "/site.ini\n");
    ASSERT_FALSE(log().empty());
    const std::string message = log()[0].message;
    const std::string prefix = "INI file location \"";
    ASSERT_EQ(message.find(prefix), 0u) << message;
    // The folder's place depends on the platform, so it is taken from the warning: the text
    // between the quote that ends the prefix and the next one.
    const fs::path created = message.substr(prefix.size(), message.find('"', prefix.size()) - prefix.size());
    const fs::path quorvex = created.parent_path();
    EXPECT_EQ(created.filename().string(), unique);
    EXPECT_EQ(quorvex.filename().string(), "Quorvex");
#ifndef _WIN32
    // Outside Windows the place is fixed, so the account that runs the tests must be able to
    // create this folder.
    EXPECT_EQ(created.string(), "/var/lib/Quorvex/" + unique);
#endif
    // From here on the checks do not stop the test when they fail, so the removal below is still
    // reached.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(created / "site.ini"));
    std::error_code ignored;
    fs::remove_all(created, ignored);
    fs::remove(quorvex, ignored);  // only when it is left empty
}

}  // namespace
}  // namespace qxtest
