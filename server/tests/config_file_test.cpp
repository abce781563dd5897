// Opening and reading the configuration file: anything but a regular file is
// refused at once with a message that says what it is, and reading stops at
// the line limit instead of going on through a line without end.
#include <chrono>
#include <filesystem>
#include <future>

#include "support/server_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qxtest {
namespace {

class ConfigFileTest : public ServerTest {
protected:
    // maParseConfig of path, which must end within ten seconds; unblock frees
    // a parse that hangs so that the test can fail instead of hanging too.
    int parseWithin(const std::string &path, void (*unblock)(const std::string &))
    {
        auto parsed = std::async(std::launch::async, [&] { return maParseConfig(server_, path.c_str()); });
        const bool done = parsed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!done && unblock) {
            unblock(path);
        }
        EXPECT_TRUE(done) << path << ": the parse blocked";
        return parsed.get();
    }
};

TEST_F(ConfigFileTest, DevicesAndPipesAreRefusedAtOnce)
{
#ifdef _WIN32
    const std::vector<std::string> devices = {"NUL", "CON"};
#else
    const std::vector<std::string> devices = {"/dev/zero", "/dev/null"};
    const std::string fifo = pathText("server.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(parseWithin(fifo,
                          [](const std::string &path) {
                              int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                              if (fd >= 0) {
                                  close(fd);
                              }
                          }),
              MA_ERR_CANT_READ);
    EXPECT_EQ(log(), std::vector<std::string>{"error: Cannot open configuration file \"" + fifo +
                                              "\": it is not a regular file but a pipe or a device; name a "
                                              "configuration file"});
#endif
    for (const std::string &device : devices) {
        EXPECT_EQ(parseWithin(device, nullptr), MA_ERR_CANT_READ) << device;
    }
}

// A sparse file of a terabyte of zero bytes has no line break: the parse
// must end at the line limit, not read on through the rest.
TEST_F(ConfigFileTest, ReadingStopsAtTheLineLimit)
{
    write("huge.conf", "");
    std::error_code error;
    std::filesystem::resize_file(path("huge.conf"), std::uintmax_t{1} << 40, error);
    if (error) {
        GTEST_SKIP() << "this file system has no room for a sparse file of a terabyte: " << error.message();
    }
    EXPECT_EQ(
        parseWithin(pathText("huge.conf"), [](const std::string &name) { std::filesystem::resize_file(name, 0); }),
        MA_ERR_BAD_SYNTAX);
    EXPECT_EQ(log(),
              std::vector<std::string>{"error: Line 1 is longer than 65536 bytes; is this a configuration file?"});
}

}  // namespace
}  // namespace qxtest
