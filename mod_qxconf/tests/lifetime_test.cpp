// The document's lifetime and the failure paths that only a failing INI library
// can reach, through the probe build of the module, which counts the blocks of
// its own copy of the library and fails its allocations or writes on request,
// or makes the server's collected allocations fail.
#include <optional>
#include <set>

#include "support/harness.h"
#include "support/probe.h"
#include "qxtest/case_name.h"

namespace qxtest {
namespace {

constexpr const char *probeModules =
    "LoadModule qxConfProbe mod_qxconf_probe\nLoadModule qxConfModule mod_qxconf_probe\n";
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
    // The lines are far too few for a collection to fall due between them, so the
    // replaced document lives on until the collection that ends the parse.
    ASSERT_EQ(parseWithProbe(load + "QX.Conf.LoadINI site.ini\nQX.Probe.CountLive\n"), 0);
    EXPECT_EQ(controls()->liveAtCount, 2 * one) << "both documents live until a collection";
    EXPECT_EQ(controls()->liveBlocks, one) << "the parse's closing collection destroyed the replaced one";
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
    std::set<int> seen;
    bool partial = false;
    int n = 1;
    for (; n < 5000; n++) {
        restartServer();
        write("site.ini", original);
        const int result = parseWithProbe("QX.Probe.FailAlloc " + std::to_string(n) +
                                          "\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n");
        ASSERT_TRUE(allowed.count(result)) << n << ": " << result;
        seen.insert(result);
        partial = partial || logged(error("Configuration was only partially upgraded from defaults file \"" +
                                          pathText("site.ini.defaults") + "\"; aborting"));
        if (controls()->failAt > 0) {
            EXPECT_EQ(result, 0) << "no fault fired, the load must succeed";
            break;
        }
    }
    // Failures were met in making the document, in loading it and in upgrading it.
    EXPECT_LT(n, 5000);
    EXPECT_EQ(seen, allowed);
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

// A full configuration, with every collected allocation failing in turn; load is
// the LoadINI argument, in which $UNIQUE stands for a folder name of the test's own.
struct CollectedFaultCase {
    const char *name;
    const char *load;
};

const CollectedFaultCase collectedFaultCases[] = {
    {"WholeRoad", "site.ini"},
    {"CommonAppDataPath", "${QX_COMMONAPPDATA}/$UNIQUE/site.ini"},
};

// The folder that an "INI file location" warning names, if message is one.
std::optional<std::filesystem::path> createdFolder(const std::string &message)
{
    const std::string location = "INI file location \"";
    if (message.rfind(location, 0) != 0) {
        return std::nullopt;
    }
    return message.substr(location.size(), message.find('"', location.size()) - location.size());
}

class CollectedFaultTest : public ProbeTest, public ::testing::WithParamInterface<CollectedFaultCase> {
protected:
    // Whether the fault set for the nth allocation is still waiting: it is once
    // one of the next n allocations fails.
    static bool faultPending(int n)
    {
        for (int i = 0; i < n; i++) {
            if (!mprAllocMem(1, 0)) {
                return true;
            }
        }
        mprSetAllocFault(0);
        return false;
    }
};

TEST_P(CollectedFaultTest, EachRunFailsItsLineOrSucceedsAndNamesOnlyItsOwnFiles)
{
    const std::string unique = "qxconf-fault-" + dir_.filename().string();
    std::string load = GetParam().load;
    if (size_t at = load.find("$UNIQUE"); at != std::string::npos) {
        load.replace(at, 7, unique);
    }
    write("site.ini.defaults", "[Server]\nA = 1\n[Hosts]\nh1 = One\nh2 = Two\n"
                               "[AllHosts_]\nEnabled = True\nAddress = a\nPort = 80\nSSLEnabled = True\n"
                               "SSLCertificateFile = c\nSSLCertificateKeyFile = k\nTok = True\n");
    const std::string body = "QX.Conf.DefaultsStore .\nQX.Conf.LoadINI " + load +
                             "\nQX.Conf.Listen\n"
                             "<QX.Conf.EachVirtualHost>\n<QX.Conf.IfCurrentHost Tok>\nQX.Conf.ConfigureSSLCerts\n"
                             "</QX.Conf.IfCurrentHost>\n<QX.Conf.IfAnyHost Tok>\nMarker m\n</QX.Conf.IfAnyHost>\n"
                             "</QX.Conf.EachVirtualHost>\n";
    const std::set<int> allowed = {0, -7, -8, -16, -20};
    // A clean run first, to learn which folder the module creates; it is removed after each run.
    std::optional<std::filesystem::path> made;
    restartServer();
    ASSERT_EQ(parseWithProbe(body), 0);
    for (const LogLine &line : log()) {
        if (auto folder = createdFolder(line.message)) {
            made = folder;
        }
    }
    std::error_code ignored;
    int n = 1;
    for (bool pending = false; !pending && n < 5000; n++) {
        restartServer();
        std::filesystem::remove(path("site.ini"));
        if (made) {
            std::filesystem::remove_all(*made, ignored);
        }
        const int result = parseWithProbe("QX.Probe.FailCollected " + std::to_string(n) + "\n" + body);
        pending = faultPending(n);
        ASSERT_TRUE(allowed.count(result)) << n << ": " << result;
        for (const LogLine &line : log()) {
            const std::string &text = line.message;
            if (text.find('%') != std::string::npos) {
                continue;  // the server kept the bare format: it could not format the message
            }
            if (size_t at = text.find(" when loading file \""); at != std::string::npos) {
                const std::string file =
                    std::filesystem::path(text.substr(at + 20, text.size() - at - 21)).filename().string();
                EXPECT_TRUE(file == "site.ini" || file == "site.ini.defaults") << n << ": " << text;
            }
            if (auto folder = createdFolder(text)) {
                EXPECT_EQ(folder->filename().string(), unique) << n << ": " << text;
                EXPECT_EQ(folder->parent_path().filename().string(), "Quorvex") << n << ": " << text;
            }
        }
    }
    if (made) {
        std::filesystem::remove_all(*made, ignored);
        std::filesystem::remove(made->parent_path(), ignored);  // only when it is left empty
    }
    EXPECT_GT(n, 100) << "every allocation of the road was failed once";
    EXPECT_LT(n, 5000);
}

INSTANTIATE_TEST_SUITE_P(Cases, CollectedFaultTest, ::testing::ValuesIn(collectedFaultCases), qxtest::CaseName());

}  // namespace
}  // namespace qxtest
