// qxconf check on inputs that are no regular files: a configuration or an INI
// file that is a FIFO, and /dev/zero, must each end at once with a clear
// error. Each run is bounded by timeout(1), so a hang fails instead of hanging.
#ifndef _WIN32

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/command.h"

namespace {

using qxtest::shellQuoted;

constexpr int timedOut = 124;  // timeout(1)'s exit status

class QxconfFifoTest : public qxtest::QxconfTest {
protected:
    // qxconf check of path under timeout(1): its exit status and its stderr.
    std::pair<int, std::string> check(const std::string &path)
    {
        const std::string command = "timeout 30 " + shellQuoted((bin_ / "qxconf").string()) + " check " +
                                    shellQuoted(path) + " >" + shellQuoted((dir_ / "out.txt").string()) + " 2>" +
                                    shellQuoted((dir_ / "err.txt").string());
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qxtest::readAll(dir_ / "err.txt")};
    }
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
    write("site.ini.defaults", "[AllHosts_]\nEnabled = True\n");
    const auto [status, err] =
        check(conf("LoadModule qxConfModule mod_qxconf\nQX.Conf.DefaultsStore .\nQX.Conf.LoadINI site.ini\n"));
    EXPECT_NE(status, timedOut) << "qxconf waited for the FIFO";
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("QX-INI error -5005 when loading file"), std::string::npos) << err;
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
}

}  // namespace

#endif
