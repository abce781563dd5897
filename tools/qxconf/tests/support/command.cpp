// The qxconf command run as a user runs it: through the shell, with its
// output captured in files of the test's folder.
#include "support/command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <qxserver/runtime.h>

namespace qxtest {

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    return bytes;
}

void QxconfTest::SetUp()
{
    static std::atomic<unsigned> serial{0};
    dir_ = fs::temp_directory_path() /
           ("qxconf-cmd-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
            std::to_string(serial++));
    fs::create_directories(dir_);
    // mprGetAppDir needs no server; its text is collected, so copy it at once.
    char *bin = mprGetAppDir();
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
}

void QxconfTest::TearDown()
{
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string QxconfTest::write(const std::string &name, const std::string &text)
{
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

Outcome QxconfTest::run(const std::string &arguments)
{
    fs::path exe = bin_ / "qxconf";
    // Appended piece by piece: GCC 12 warns wrongly about chains of + on a quote literal.
    std::string command;
#ifdef _WIN32
    command += '"';  // cmd.exe strips one pair of quotes around the whole line
#endif
    command.append(quoted(exe.string())).append(" ").append(arguments);
    command.append(" >").append(quoted((dir_ / "out.txt").string()));
    command.append(" 2>").append(quoted((dir_ / "err.txt").string()));
#ifdef _WIN32
    command += '"';
#endif
    int status = std::system(command.c_str());
#ifdef _WIN32
    // Under a loaded wine, cmd.exe now and then fails to start a program that
    // is there ("Can't recognize", 9009): that is the shell, not the command.
    for (int retry = 0; status == 9009 && retry < 3; ++retry) status = std::system(command.c_str());
#else
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {status, readAll(dir_ / "out.txt"), readAll(dir_ / "err.txt")};
}

}  // namespace qxtest
