/*
 * Starts the server binary as a child process and lets a test watch its output, signal it and
 * collect its exit status. The child's standard output and error share one pipe, which a reader
 * thread drains into a string for as long as the child lives, so the child never blocks on a full
 * pipe. The string and its end-of-output flag are guarded by a mutex, and a condition variable
 * wakes those waiting for either. The destructor kills a child that is still running, so none
 * outlives its object.
 */
#include "ServerProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>

extern char** environ;

namespace tapvault::test {

// Returns null only when the pipe or the fork fails. A binary that cannot be executed still gives
// an object, whose process exits with status 127.
std::unique_ptr<ServerProcess> ServerProcess::start(const std::vector<std::string>& args,
                                                    const std::vector<std::string>& env) {
    // A write to a child that died must be an error, not the end of the test run.
    signal(SIGPIPE, SIG_IGN);
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed in a threaded process.
    std::vector<std::string> argStorage{TAPVAULT_SERVER_BINARY};
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<std::string> envStorage;
    for (char** entry = environ; *entry; ++entry) {
        // The prefix is 21 characters long. An admin token set in the developer's own environment
        // is dropped, so the child has one only if the test passes it in env.
        if (std::strncmp(*entry, "TAPVAULT_ADMIN_TOKEN=", 21) != 0) envStorage.emplace_back(*entry);
    }
    envStorage.insert(envStorage.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    // These are pointers into the strings above, so neither storage vector may change from here
    // on. execve needs both arrays to end in a null pointer.
    for (std::string& arg : argStorage) argv.push_back(arg.data());
    for (std::string& entry : envStorage) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return nullptr;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return nullptr;
    }
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        _exit(127);
    }
    // As long as the parent held a write end, the reader would never see end of file, even after
    // the child's death.
    close(pipeFds[1]);
    return std::unique_ptr<ServerProcess>(new ServerProcess(pid, pipeFds[0]));
}

// The reader starts while the object is still being built, so the members that readOutput uses
// have to be declared before reader_.
ServerProcess::ServerProcess(pid_t pid, int outputFd)
    : pid_(pid), outputFd_(outputFd), reader_([this] { readOutput(); }) {}

ServerProcess::~ServerProcess() {
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
    // The reader ends when the pipe does, so the child has to be dead first; the descriptor is
    // closed last because the reader is still using it.
    reader_.join();
    close(outputFd_);
}

void ServerProcess::readOutput() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(outputFd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // Locked only after read returns, so waiting for output never keeps others from the text
        // collected so far.
        std::lock_guard lock(mutex_);
        if (count <= 0) {
            outputClosed_ = true;
            outputChanged_.notify_all();
            return;
        }
        output_.append(buffer, static_cast<std::size_t>(count));
        outputChanged_.notify_all();
    }
}

std::optional<int> ServerProcess::waitForPort(std::chrono::milliseconds timeout) {
    static const std::regex kListening("listening on [^ ]*:([0-9]+),");
    std::unique_lock lock(mutex_);
    std::optional<int> port;
    // The whole output is searched on every wake-up, so a line printed before the call is found
    // too. A child that exits early closes the pipe and ends the wait at once with no port.
    outputChanged_.wait_for(lock, timeout, [&] {
        std::smatch match;
        if (std::regex_search(output_, match, kListening)) port = std::stoi(match[1].str());
        return port.has_value() || outputClosed_;
    });
    return port;
}

void ServerProcess::sendSignal(int signal) {
    // Once the child has been reaped its pid may belong to another process, so no signal is sent
    // after that.
    if (!exited_) kill(pid_, signal);
}

std::optional<int> ServerProcess::waitForExit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls return the remembered status.
    if (exited_) return exitStatus_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Let the reader drain what the process printed last.
            std::unique_lock lock(mutex_);
            // Waiting for the end of the pipe makes output() complete for the caller. The 2 s cap
            // covers the case where another process still holds the pipe open.
            outputChanged_.wait_for(lock, std::chrono::seconds(2), [&] { return outputClosed_; });
            return exitStatus_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ServerProcess::output() {
    // Returns a copy made under the lock, because the reader may append at any time.
    std::lock_guard lock(mutex_);
    return output_;
}

}  // namespace tapvault::test
