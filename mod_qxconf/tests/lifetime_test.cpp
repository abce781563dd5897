// The document's lifetime and the failure paths that only a failing INI library
// can reach, through the probe build of the module, which counts the blocks of
// its own copy of the library and fails its allocations or writes on request.
#include <set>

#include "support/harness.h"
#include "support/probe.h"

namespace qxtest {
namespace {

constexpr const char *probeModules = "LoadModule qxConfProbe mod_qxconf_probe\nLoadModule qxConfModule mod_qxconf_probe\n";
constexpr const char *siteIni = "[Hosts]\nh1 = One\nh2 = Two\n"
                                "[h1]\nEnabled = True\nAddress = a\nPort = 80\n"
                                "[h2]\nEnabled = True\nAddress = b\nPort = 81\n";

class ProbeTest : public ModuleTest {
protected:
    int parseWithProbe(const std::string &body)
    {
        write("server.conf", probeModules + body);
        return maParseConfig(server_, pathText("server.conf").c_str());
    }
    const ProbeControls *controls() const
    {
        HttpStage *stage = httpLookupStage(server_->http, probeStageName);
        return stage ? static_cast<const ProbeControls *>(stage->stageData) : nullptr;
    }
    void restartServer()
    {
        maDestroyServer(server_);
        server_ = maCreateServer();
        ASSERT_NE(server_, nullptr);
        maSetModuleDir(server_, QX_MODULE_DIR);
    }
};

TEST_F(ProbeTest, SecondLoadDestroysTheFirstDocumentOnceCollected)
{
    write("site.ini", siteIni);
    write("site.ini.defaults", "[AllHosts_]\n");
    const std::string load = "QX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n";

    ASSERT_EQ(parseWithProbe(load), 0);
    ASSERT_NE(controls(), nullptr);
    mprCollect();
    const int64_t one = controls()->liveBlocks;
    ASSERT_GT(one, 0);

    restartServer();
    ASSERT_EQ(parseWithProbe(load + "QX.Conf.LoadINI site.ini\n"), 0);
    const int64_t beforeCollect = controls()->liveBlocks;
    EXPECT_TRUE(beforeCollect == 2 * one || beforeCollect == one) << beforeCollect;
    mprCollect();
    EXPECT_EQ(controls()->liveBlocks, one);
    mprCollect();
    EXPECT_EQ(controls()->liveBlocks, one) << "the attached document stays";
}

TEST_F(ProbeTest, EveryAllocationFailureInTurn)
{
    write("site.ini", siteIni);
    write("site.ini.defaults", "[Server]\nA = 1\nB = 2\n[AllHosts_]\nC = 3\n");
    const std::string original = read("site.ini");
    const std::set<int> allowed = {0, -7, -16, -20};
    bool partial = false;
    int n = 1;
    for (; n < 5000; n++) {
        restartServer();
        write("site.ini", original);
        const int result = parseWithProbe("QX.Probe.FailAlloc " + std::to_string(n) +
                                          "\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n");
        ASSERT_TRUE(allowed.count(result)) << n << ": " << result;
        partial = partial || logged(error("Configuration was only partially upgraded from defaults file \"" +
                                          pathText("site.ini.defaults") + "\"; aborting"));
        if (controls()->failAt > 0) {
            EXPECT_EQ(result, 0) << "no fault fired, the load must succeed";
            break;
        }
    }
    EXPECT_GT(n, 10);
    EXPECT_TRUE(partial);
}

TEST_F(ProbeTest, FailedWriteBackIsOnlyWarnedAbout)
{
    write("site.ini", siteIni);
    write("site.ini.defaults", "[Server]\nA = 1\n[AllHosts_]\n");
    wrap("Listen");
    ASSERT_EQ(parseWithProbe("QX.Probe.FailWrites\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"
                             "QX.Conf.Listen\n"),
              0);
    const std::vector<LogLine> warnings = logOf(MA_LOG_WARNING);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message.rfind("QX-INI error -", 0), 0u) << warnings[0].message;
    EXPECT_NE(warnings[0].message.find(" when writing new defaults to file"), std::string::npos);
    EXPECT_EQ(warnings[1], warning("New defaults were loaded for file \"" + pathText("site.ini") +
                                   "\", but could not be written to disk"));
    EXPECT_EQ(read("site.ini"), siteIni);
    EXPECT_EQ(calls().size(), 2u) << "the hosts are served all the same";
}

}  // namespace
}  // namespace qxtest
