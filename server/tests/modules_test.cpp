// LoadModule with a small probe module: where the file is looked for, the
// entry's name, the stage and its data slot surviving collections, server
// directives called by a module, and modules that cannot be loaded.
#include "support/server_fixture.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

#ifdef _WIN32
// Loads a real probe library through LoadModule lines and checks what the server recorded. The
// module's entry registers a stage and some directives, and Probe.Call passes the rest of its line
// to one of the server's own directives. Records made that way carry the name of the calling
// directive next to the line. The suffix is added where a test needs the file's full name, while
// the configuration gives the bare one.
constexpr const char *suffix = ".dll";
#else
constexpr const char *suffix = ".so";
#endif

class ModuleLoadTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        maSetModuleDir(server_, QX_PROBE_DIR);
    }
};

TEST_F(ModuleLoadTest, LoadsFromTheModuleDirAndCallsTheEntry)
{
    ASSERT_EQ(parse("LoadModule probeModule mod_probe\nProbe.Call Listen 8080\n"), 0) << failure();
    HttpStage *stage = httpLookupStage(server_->http, "probeModule");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->flags, HTTP_STAGE_MODULE);
    // Run before the slot is read: the text is reached from the stage's data block, whose manager
    // marks it.
    mprCollect();
    ASSERT_NE(stage->stageData, nullptr);
    // The block's one member is a char pointer, so the slot can be read as a pointer to that
    // pointer.
    EXPECT_STREQ(*static_cast<char **>(stage->stageData), "loaded as probeModule") << "kept through the data slot";
    EXPECT_EQ(httpGetContext(server_->http), server_);
    ASSERT_EQ(listens(), std::vector<std::string>{"8080"});
    const MaListen *listen = maListenAt(server_, 0);
    EXPECT_EQ(listen->source.line, 2);
    EXPECT_STREQ(listen->source.via, "Probe.Call") << "called by a module directive";
    // The module sets the state's key to the name it calls, and the list shows Listen, not
    // Probe.Call.
    EXPECT_EQ(applied(-1), (std::vector<std::string>{"LoadModule=probeModule mod_probe", "Listen=8080"}));
}

TEST_F(ModuleLoadTest, TheConfigurationFoldersCopyComesFirst)
{
    std::filesystem::copy_file(std::filesystem::path(QX_PROBE_DIR) / (std::string("mod_probe") + suffix),
                               path(std::string("local_probe") + suffix));
    ASSERT_EQ(parse("LoadModule probeModule local_probe\n"), 0) << failure();
    EXPECT_EQ(applied(-1), std::vector<std::string>{"LoadModule=probeModule local_probe"});

    // A file of the same name beside the configuration shadows the module folder's good one.
    write(std::string("mod_probe") + suffix, "not a module");
    // A bad file in the nearer folder ends the search with an error; the good one in the module
    // folder is not tried.
    EXPECT_EQ(parse("LoadModule probeModule mod_probe\n"), MA_ERR_CANT_LOAD);
    ASSERT_FALSE(log().empty());
    const std::string expected =
        "error: Cannot load module \"probeModule\" from \"" + joined(std::string("mod_probe") + suffix) + "\"";
    EXPECT_EQ(log()[0].substr(0, expected.size()), expected);
}

TEST_F(ModuleLoadTest, BlocksOpenedByAModuleNameTheirDirective)
{
    // The block lines have no closing bracket, because the module hands over name and value
    // already split: "<VirtualHost" and "*:81".
    ASSERT_EQ(parse("LoadModule probeModule mod_probe\nProbe.Call <VirtualHost *:81\nDocuments d\n"
                    "Probe.Call </VirtualHost\n"),
              0)
        << failure();
    ASSERT_EQ(maHostCount(server_), 1);
    EXPECT_STREQ(maHostAt(server_, 0)->source.via, "Probe.Call");
    EXPECT_EQ(applied(0), (std::vector<std::string>{"Documents=d", "</VirtualHost="}));
    EXPECT_STREQ(maHostAt(server_, 0)->directives[1].source.via, "Probe.Call");
    // Written directly in the file, so no calling directive is named, though the block around it
    // was opened by one.
    EXPECT_EQ(maHostAt(server_, 0)->directives[0].source.via, nullptr);
}

struct LoadFailure {
    const char *name;
    std::string line;
    int result;
    std::string error;  // the start of the logged error
};

class ModuleFailureTest : public ModuleLoadTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(ModuleFailureTest, IsAClearError)
{
    const LoadFailure &c = GetParam();
    // The Listen line is there to show that nothing after the failure runs.
    EXPECT_EQ(parse(c.line + "\nListen 80\n"), c.result);
    ASSERT_FALSE(log().empty());
    std::string error = log()[0];
    std::string expected = c.error;
    // The slash is replaced too, so joined("") has to supply the separator: "$CONF/mod_nothing"
    // becomes the configuration folder's path with mod_nothing after it.
    for (size_t at; (at = expected.find("$CONF/")) != std::string::npos;) {
        expected.replace(at, 6, joined(""));
    }
    for (size_t at; (at = expected.find("$SUFFIX")) != std::string::npos;) {
        expected.replace(at, 7, suffix);
    }
    EXPECT_EQ(error.substr(0, expected.size()), expected);
    EXPECT_EQ(listens(), std::vector<std::string>{}) << "the parse stopped at the LoadModule line";
}

// The entry's name is built from the module's: brokenProbe gives maBrokenProbeInit. So otherModule
// finds the file but no entry in it. The entry's own -16 becomes the result of the parse, and the
// last case offers the configuration file itself as a library.
const LoadFailure loadFailures[] = {
    {"NoSuchFile", "LoadModule nothing mod_nothing", MA_ERR_CANT_LOAD,
     "error: Cannot find module \"nothing\": tried \"$CONF/mod_nothing$SUFFIX\", \""},
    {"NoSuchEntry", "LoadModule otherModule mod_probe", MA_ERR_CANT_LOAD, "error: Module \"otherModule\" (\""},
    {"EntryFails", "LoadModule brokenProbe mod_probe", -16,
     "error: Module \"brokenProbe\" failed to start: maBrokenProbeInit returned -16"},
    {"NotAModule", "LoadModule textModule server.conf", MA_ERR_CANT_LOAD, "error: Cannot load module \"textModule\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ModuleFailureTest, ::testing::ValuesIn(loadFailures), qxtest::CaseName());

}  // namespace
}  // namespace qxtest
