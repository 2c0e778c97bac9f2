#pragma once

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tapvault::test {

// Runs the real tapvault-usage-server binary as a child process and collects
// what it prints, so tests can restart it, signal it and read its log.
class ServerProcess {
public:
    // args exclude the program name; env entries are "NAME=value" added to a
    // copy of this process's environment without TAPVAULT_ADMIN_TOKEN.
    static std::unique_ptr<ServerProcess> start(const std::vector<std::string>& args,
                                                const std::vector<std::string>& env = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port from the start-up line, once it is printed.
    std::optional<int> waitForPort(std::chrono::milliseconds timeout);
    void sendSignal(int signal);
    // Exit status, or 128 + signal number when killed by a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Everything printed to stdout and stderr so far.
    std::string output();

private:
    ServerProcess(pid_t pid, int outputFd);
    void readOutput();

    pid_t pid_;
    int outputFd_;
    bool exited_ = false;
    int exitStatus_ = 0;
    std::mutex mutex_;
    std::condition_variable outputChanged_;
    std::string output_;
    bool outputClosed_ = false;
    std::thread reader_;
};

}  // namespace tapvault::test
