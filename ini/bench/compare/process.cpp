// fork, exec and wait4 for one driver, with its standard output read through
// a pipe (the drivers print a few short lines, so the pipe never fills), or
// sent to files of the caller's.
#include "process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include <fcntl.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compare {
namespace {

// In the child: makes descriptor target write to path; false when it cannot.
bool sendTo(const std::string &path, int target) {
    if (path.empty()) return true;
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (opened < 0) return false;
    const bool sent = ::dup2(opened, target) >= 0;
    ::close(opened);
    return sent;
}

}  // namespace

Run runProcess(const std::vector<std::string> &argv, const Redirect &to) {
    Run run;
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        run.error = "pipe failed";
        return run;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        run.error = "fork failed";
        return run;
    }
    if (child == 0) {
        if (to.out.empty()) ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (sendTo(to.out, STDOUT_FILENO) && sendTo(to.err, STDERR_FILENO)) ::execvp(args[0], args.data());
        const char *reason = std::strerror(errno);
        (void)!::write(STDERR_FILENO, args[0], std::strlen(args[0]));
        (void)!::write(STDERR_FILENO, ": ", 2);
        (void)!::write(STDERR_FILENO, reason, std::strlen(reason));
        (void)!::write(STDERR_FILENO, "\n", 1);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) run.error = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::istringstream lines(output);
    std::string name;
    std::string value;
    while (lines >> name >> value) run.printed[name] = value;
    return run;
}

}  // namespace compare
