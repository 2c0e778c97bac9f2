/*
 * Launches a headless Chromium as a child process and talks to it over two pipes. Starting it
 * forks the browser, then opens a page, attaches to it and keeps the session id that page commands
 * need. Navigation, evaluation and shutdown all go through one routine that writes a numbered
 * message and reads until the reply with that number arrives. Input left over from one call stays
 * buffered for the next, so calls on one session must not overlap.
 */
#include "BrowserSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tapvault::test {

// Takes the first hit in PATH order and, within one directory, prefers "chromium" to
// "chromium-browser". With PATH unset only /usr/bin is searched.
std::optional<std::string> BrowserSession::findChromium() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    }
    return std::nullopt;
}

BrowserSession::StartResult BrowserSession::start(const std::string& chromiumPath) {
    // A write to a child that died must be an error, not the end of the test run.
    signal(SIGPIPE, SIG_IGN);
    auto profile = std::make_unique<TempDir>();
    if (profile->path().empty()) return {nullptr, "cannot make a profile directory"};
    std::vector<std::string> args{chromiumPath,
                                  "--headless",
                                  "--disable-gpu",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-dev-shm-usage",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--user-data-dir=" + profile->file("profile"),
                                  "--remote-debugging-pipe",
                                  "about:blank"};
    // Chromium refuses to run its sandbox as root.
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here on. That is
    // why the sandbox flag is inserted before this loop.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string logPath = profile->file("chromium.log");

    int commands[2], replies[2];
    if (pipe(commands) != 0) return {nullptr, "pipe failed"};
    if (pipe(replies) != 0) {
        close(commands[0]);
        close(commands[1]);
        return {nullptr, "pipe failed"};
    }
    const pid_t pid = fork();
    if (pid < 0) return {nullptr, "fork failed"};
    if (pid == 0) {
        // Move the ends out of the way first: they may already be fds 3 or 4.
        const int commandRead = fcntl(commands[0], F_DUPFD, 10);
        const int replyWrite = fcntl(replies[1], F_DUPFD, 10);
        dup2(commandRead, 3);
        dup2(replyWrite, 4);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // Drops the copies at 10 and above, and the parent's pipe ends that fork duplicated. If
        // the child kept its copy of the command pipe's write end, it would not see end of file
        // when the parent closes its own.
        for (int fd = 5; fd < 1024; ++fd) close(fd);
        execv(argv[0], argv.data());
        // Reached only when execv fails. The exit closes the child's pipe ends, so the parent's
        // first command fails and start returns an error instead of a session.
        _exit(127);
    }
    // The parent gives up the child's ends. If it kept the write end of the reply pipe, a read
    // would not report end of file after the browser died.
    close(commands[0]);
    close(replies[1]);
    // From here the session owns the process, both descriptors and the profile, so each early
    // return below shuts the browser down through the destructor.
    std::unique_ptr<BrowserSession> session(new BrowserSession(pid, commands[1], replies[0], std::move(profile)));

    if (!session->command("Browser.getVersion", nlohmann::json::object(), false, std::chrono::seconds(30))) {
        return {nullptr, "Chromium did not answer on the DevTools pipe; its log:\n" + session->browserLog()};
    }
    const auto target = session->command("Target.createTarget", {{"url", "about:blank"}}, false);
    if (!target || !target->contains("targetId")) return {nullptr, "cannot open a page"};
    // A flattened attach lets page commands share this pipe, told apart by the sessionId member
    // that command adds when onPage is set.
    const auto attached =
        session->command("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}}, false);
    if (!attached || !attached->contains("sessionId")) return {nullptr, "cannot attach to the page"};
    session->pageSession_ = (*attached)["sessionId"].get<std::string>();
    if (!session->command("Page.enable", nlohmann::json::object(), true)) return {nullptr, "Page.enable failed"};
    return {std::move(session), {}};
}

BrowserSession::BrowserSession(pid_t pid, int commandFd, int replyFd, std::unique_ptr<TempDir> profile)
    : pid_(pid), commandFd_(commandFd), replyFd_(replyFd), profile_(std::move(profile)) {}

// Asks the browser to quit, then gives it about 5 s (500 rounds of 10 ms) to exit before killing
// it. Either way the child is reaped here, before profile_ is destroyed, so the browser is gone
// before its profile directory object is.
BrowserSession::~BrowserSession() {
    command("Browser.close", nlohmann::json::object(), false, std::chrono::seconds(5));
    close(commandFd_);
    close(replyFd_);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::optional<nlohmann::json> BrowserSession::command(const std::string& method, const nlohmann::json& params,
                                                      bool onPage, std::chrono::milliseconds timeout) {
    const int id = nextId_++;
    nlohmann::json message{{"id", id}, {"method", method}, {"params", params}};
    if (onPage) message["sessionId"] = pageSession_;
    std::string wire = message.dump();
    // The NUL ends the message on the pipe. JSON text escapes control characters, so none can
    // occur inside it.
    wire.push_back('\0');
    // A pipe may accept only part of a long message, so the loop goes on from the first unsent
    // byte.
    for (std::size_t sent = 0; sent < wire.size();) {
        const ssize_t count = write(commandFd_, wire.data() + sent, wire.size() - sent);
        if (count <= 0) return std::nullopt;
        sent += static_cast<std::size_t>(count);
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Replies and events arrive interleaved; skip until ours.
        for (std::size_t end; (end = pending_.find('\0')) != std::string::npos;) {
            const nlohmann::json reply = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
            pending_.erase(0, end + 1);
            // Events carry no id and fall back to -1, which cannot match because ids start at 1. A
            // late reply to a command that timed out has an older id and is dropped the same way.
            if (reply.is_object() && reply.value("id", -1) == id) {
                if (reply.contains("error")) return std::nullopt;
                return reply.value("result", nlohmann::json::object());
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{replyFd_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the check above then decides
        // whether time is up.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t count = read(replyFd_, buffer, sizeof buffer);
        if (count <= 0) return std::nullopt;  // the browser went away
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

// True means the browser accepted the navigation, not that the page has finished loading. Callers
// follow it with waitUntil.
bool BrowserSession::navigate(const std::string& url) {
    const auto result = command("Page.navigate", {{"url", url}}, true);
    return result && !result->contains("errorText");
}

std::optional<nlohmann::json> BrowserSession::evaluate(const std::string& expression) {
    const auto result = command("Runtime.evaluate",
                                {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, true);
    if (!result || result->contains("exceptionDetails") || !result->contains("result")) return std::nullopt;
    // An expression without a JSON value, such as undefined, gives a JSON null, while nullopt is
    // kept for a failed command or a thrown exception.
    return (*result)["result"].value("value", nlohmann::json());
}

bool BrowserSession::waitUntil(const std::string& expression, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto value = evaluate(expression);
        // Only a real boolean true ends the wait. A failed evaluation, as can happen while the
        // page is being replaced, counts as not yet.
        if (value && value->is_boolean() && value->get<bool>()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string BrowserSession::browserLog() const {
    std::ifstream log(profile_->file("chromium.log"));
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

}  // namespace tapvault::test
