// qxconf check on inputs that are no regular files: a configuration or an INI
// file that is a FIFO, and /dev/zero, must each end at once with a clear
// error. Each run is bounded by timeout(1), so a hang fails instead of hanging.
#ifndef _WIN32

#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <qxserver/runtime.h>

namespace {

namespace fs = std::filesystem;

constexpr int timedOut = 124;  // timeout(1)'s exit status

class QxconfFifoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<unsigned> serial{0};
        dir_ = fs::temp_directory_path() /
               ("qxconf-fifo-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                std::to_string(serial++));
        fs::create_directories(dir_);
        char *bin = mprGetAppDir();
        ASSERT_NE(bin, nullptr);
        bin_ = bin;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // qxconf check of path: its exit status and what it wrote to stderr.
    std::pair<int, std::string> check(const std::string &path)
    {
        const std::string command = "timeout 30 '" + (bin_ / "qxconf").string() + "' check '" + path + "' >'" +
                                    (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(dir_ / "err.txt");
        std::ostringstream err;
        err << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
    }

    fs::path dir_;
    fs::path bin_;
};

TEST_F(QxconfFifoTest, FifoConfigurationEndsAtOnce)
{
    const std::string fifo = (dir_ / "server.conf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto [status, err] = check(fifo);
    EXPECT_NE(status, timedOut) << "qxconf waited for the FIFO";
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("it is not a regular file but a pipe or a device"), std::string::npos) << err;
}

TEST_F(QxconfFifoTest, DevZeroEndsAtOnce)
{
    const auto [status, err] = check("/dev/zero");
    EXPECT_NE(status, timedOut) << "qxconf read /dev/zero without end";
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
}

TEST_F(QxconfFifoTest, FifoIniFileEndsAtOnce)
{
    const std::string fifo = (dir_ / "site.ini").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir_ / "site.ini.defaults") << "[AllHosts_]\nEnabled = True\n";
    std::ofstream(dir_ / "server.conf") << "LoadModule qxConfModule mod_qxconf\n"
                                           "QX.Conf.DefaultsStore .\n"
                                           "QX.Conf.LoadINI site.ini\n";
    const auto [status, err] = check((dir_ / "server.conf").string());
    EXPECT_NE(status, timedOut) << "qxconf waited for the FIFO";
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("QX-INI error -5005 when loading file"), std::string::npos) << err;
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
}

}  // namespace

#endif
