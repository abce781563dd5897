// Child processes for the multi-process tests: posix_spawn, SIGKILL and
// waitpid on POSIX; CreateProcessA, TerminateProcess and the process handle
// on Windows.
#include "qxtest/process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
// No standard header has to declare this; posix_spawn is given it so that the child inherits the
// parent's environment.
extern char **environ;
#endif

namespace qxtest {

#ifdef _WIN32

namespace {
// Quotes one argument for the command line that the C runtime splits again.
std::string quoted(const std::string &argument)
{
    std::string out = "\"";
    for (char ch : argument) {
        // An inner quote would end the argument early: a"b becomes "a\"b".
        if (ch == '"') {
            out += '\\';
        }
        out += ch;
    }
    out += '"';
    return out;
}
}  // namespace

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments)
{
    std::string line = quoted(program);
    for (const auto &argument : arguments) {
        line += ' ';
        line += quoted(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // With no application name given, Windows takes the program from the line's first token, so a
    // path with spaces depends on its quotes. On failure handle_ stays 0, and wait() returns -1.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return;
    }
    CloseHandle(info.hThread);
    handle_ = reinterpret_cast<std::intptr_t>(info.hProcess);
}

bool ChildProcess::finished()
{
    if (handle_ == 0) {
        return true;
    }
    auto process = reinterpret_cast<HANDLE>(handle_);
    // A timeout of 0 only polls.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD code = 0;
    exitCode_ = GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
    CloseHandle(process);
    handle_ = 0;
    return true;
}

int ChildProcess::wait()
{
    if (handle_ != 0) {
        WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), INFINITE);
    }
    // Collects the code and closes the handle; with handle_ already 0, the code kept earlier
    // stands.
    finished();
    return exitCode_;
}

void ChildProcess::kill()
{
    if (handle_ == 0) {
        return;
    }
    TerminateProcess(reinterpret_cast<HANDLE>(handle_), 255);
    wait();
    // Replaces the 255 that wait() has just stored, so a killed child reads as -1 on both
    // platforms.
    exitCode_ = -1;
}

#else

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
        handle_ = pid;
    }
}

bool ChildProcess::finished()
{
    if (handle_ == 0) {
        return true;
    }
    int status = 0;
    // With WNOHANG, 0 means that the child is still running.
    if (waitpid(static_cast<pid_t>(handle_), &status, WNOHANG) == 0) {
        return false;
    }
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Once reaped, the pid may be given to another process, which a later kill() must not hit.
    handle_ = 0;
    return true;
}

int ChildProcess::wait()
{
    if (handle_ != 0) {
        int status = 0;
        waitpid(static_cast<pid_t>(handle_), &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        handle_ = 0;
    }
    return exitCode_;
}

void ChildProcess::kill()
{
    // A pid of 0 would send the signal to the caller's whole process group.
    if (handle_ == 0) {
        return;
    }
    ::kill(static_cast<pid_t>(handle_), SIGKILL);
    wait();
    exitCode_ = -1;
}

#endif

ChildProcess::~ChildProcess()
{
    // Does nothing once wait(), finished() or kill() has cleared handle_.
    kill();
}

}  // namespace qxtest
