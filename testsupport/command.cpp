// A built command run through the shell, with its output captured in files.
#include "qxtest/command.h"

#include <algorithm>
#include <cstdlib>

#include "qxtest/files.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace qxtest {

std::string shellQuoted(const std::string &text)
{
    return "\"" + text + "\"";
}

std::string withoutReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

Outcome runCommand(const std::filesystem::path &exe, const std::string &arguments, const std::filesystem::path &folder)
{
    // Appended piece by piece: GCC 12 warns wrongly about chains of + on a quote literal.
    std::string command;
#ifdef _WIN32
    command += '"';  // cmd.exe strips one pair of quotes around the whole line
#endif
    command.append(shellQuoted(exe.string())).append(" ").append(arguments);
    command.append(" >").append(shellQuoted((folder / "out.txt").string()));
    command.append(" 2>").append(shellQuoted((folder / "err.txt").string()));
#ifdef _WIN32
    command += '"';
#endif
    int status = std::system(command.c_str());
#ifdef _WIN32
    // Under a loaded wine, cmd.exe now and then fails to start a program that
    // is there ("Can't recognize", 9009), or std::system fails to start cmd.exe
    // itself (-1): that is the shell, not the command.
    for (int retry = 0; (status == 9009 || status == -1) && retry < 3; ++retry)
        status = std::system(command.c_str());
#else
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {status, withoutReturns(readFile(folder / "out.txt")), withoutReturns(readFile(folder / "err.txt"))};
}

}  // namespace qxtest
