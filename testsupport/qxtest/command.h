// Running a built command as a user runs it, through the shell, with what it
// prints captured in files of the test's folder.
#ifndef QXTEST_COMMAND_H
#define QXTEST_COMMAND_H

#include <filesystem>
#include <string>

namespace qxtest {

struct Outcome {
    int status;       // the exit status, or -1 when the command did not exit
    std::string out;  // stdout, without carriage returns
    std::string err;  // stderr, without carriage returns
};

// text between double quotes, for a shell command line.
std::string shellQuoted(const std::string &text);
// The console of the Windows build writes CR LF; the tests compare LF.
std::string withoutReturns(std::string text);

// Runs exe with arguments (a shell command line) in folder's files out.txt and err.txt.
Outcome runCommand(const std::filesystem::path &exe, const std::string &arguments, const std::filesystem::path &folder);

}  // namespace qxtest

#endif
