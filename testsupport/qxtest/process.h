// Starting, waiting for and killing a child process, for the INI tests that
// save from several processes at once and the crash test that kills a saver.
#ifndef QXTEST_PROCESS_H
#define QXTEST_PROCESS_H

#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

class ChildProcess {
public:
    // Starts program with the arguments; running() tells whether it started.
    ChildProcess(const std::string &program, const std::vector<std::string> &arguments);
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool running() const { return handle_ != 0; }
    // Waits for the end; the exit code, or -1 when it did not exit normally.
    int wait();
    // Ends the child at once, as a crash or power cut would, and reaps it.
    void kill();
    // Whether the child has ended (reaping it); its code is then kept for wait().
    bool finished();

private:
    std::intptr_t handle_ = 0;
    int exitCode_ = -1;
};

}  // namespace qxtest

#endif
