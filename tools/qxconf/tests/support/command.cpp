// The qxconf command run as a user runs it: through the shell, with its
// output captured in files of the test's folder.
#include "support/command.h"

#include <qxserver/runtime.h>

namespace qxtest {

std::string readAll(const fs::path &path)
{
    return withoutReturns(readFile(path));
}

void QxconfTest::SetUp()
{
    folder_ = std::make_unique<TempDir>("qxconf-cmd");
    dir_ = folder_->path();
    // mprGetAppDir needs no server; its text is collected, so copy it at once.
    char *bin = mprGetAppDir();
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
}

void QxconfTest::TearDown()
{
    folder_.reset();
}

std::string QxconfTest::write(const std::string &name, const std::string &text)
{
    fs::path path = dir_ / name;
    writeFile(path, text);
    return path.string();
}

Outcome QxconfTest::run(const std::string &arguments)
{
    return runCommand(bin_ / "qxconf", arguments, dir_);
}

}  // namespace qxtest
