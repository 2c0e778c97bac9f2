/*
 * Writes each log line, under one process-wide mutex, to stderr and the open file when its level
 * reaches the threshold, then to every registered sink whatever its level. The state sits in a
 * single LogState reached through State(), so logging needs no set-up and goes to stderr alone
 * until OpenFile adds a file for the run and thins out older ones. LogCapture is a sink tied to
 * the lifetime of an object.
 */
#include "services/Log.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace {
struct LogState {
    std::mutex mutex;  // the HTTP client and tests' helper threads log too
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool toStderr = true;
    LogLevel threshold = LogLevel::Info;
    std::FILE* file = nullptr;
};
// Built on first use, so a line logged while other static objects are still being constructed
// finds it ready.
LogState& State() {
    static LogState s;
    return s;
}

// ParseLevel matches against these same names, so a level is read in exactly the lower-case
// spelling it is printed in.
const char* Tag(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}
}  // namespace

std::string Log::Format(LogLevel level, const std::string& line) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &tm);
    char stamp[40];
    size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    // The milliseconds go on after the 19 characters of the date and time: 250000 microseconds
    // become ".250". The division truncates, so the field stays at three digits.
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d", int(tv.tv_usec / 1000));
    return std::string(stamp) + " [" + Tag(level) + "] " + line;
}

void Log::Write(LogLevel level, const std::string& line) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level >= s.threshold && (s.toStderr || s.file)) {
        const std::string text = Format(level, line);
        if (s.toStderr) std::fprintf(stderr, "%s\n", text.c_str());
        if (s.file) {
            std::fprintf(s.file, "%s\n", text.c_str());
            // Flushed line by line, so that what was logged has left the process if it crashes
            // next.
            std::fflush(s.file);
        }
    }
    // Sinks get the bare message and run with the mutex held: one that logs, or adds or removes a
    // sink, would deadlock.
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sinks.erase(id);
}
void Log::SetStderrEnabled(bool on) { State().toStderr = on; }
void Log::SetThreshold(LogLevel level) { State().threshold = level; }
LogLevel Log::Threshold() { return State().threshold; }

std::optional<LogLevel> Log::ParseLevel(std::string_view text) {
    for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        if (text == Tag(l)) return l;
    return std::nullopt;
}

void Log::ThresholdFromEnvironment() {
    const char* env = std::getenv("TAPVAULT_LOG");
    // Unset and empty both leave the threshold as it is.
    if (!env || !*env) return;
    if (auto level = ParseLevel(env))
        SetThreshold(*level);
    else
        Warning(std::string("TAPVAULT_LOG=") + env + " is not error, warning, info or debug; logging at info");
}

Result<std::string> Log::OpenFile(const std::string& dir, int keep) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return MakeError("cannot create " + dir + ": " + ec.message(), ErrorKind::Io);
    // Names sort by start time: tapvault-20260501T140307-<pid>.log
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
    const std::string path = dir + "/tapvault-" + stamp + "-" + std::to_string(::getpid()) + ".log";
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return MakeError("cannot write " + path, ErrorKind::Io);
    {
        auto& s = State();
        // Swapped under the mutex, so a Write on another thread never meets a closed file. A
        // failed fopen has returned before this, leaving the earlier log open.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.file) std::fclose(s.file);
        s.file = f;
    }
    std::vector<fs::path> runs;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("tapvault-", 0) == 0 && it->path().extension() == ".log" && it->is_regular_file(ec))
            runs.push_back(it->path());
    }
    std::sort(runs.begin(), runs.end());
    // A `keep` of zero or less counts as 1.
    const size_t keepCount = size_t(std::max(1, keep));
    // With seven logs and `keep` at 5, indexes 0 and 1 go, as 2 + 5 is no longer below 7. This
    // run's own file is passed over even if a clock put back sorts it among the oldest.
    for (size_t i = 0; i + keepCount < runs.size(); ++i)
        if (runs[i] != fs::path(path)) fs::remove(runs[i], ec);
    return path;
}

void Log::CloseFile() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

LogCapture::LogCapture() {
    // The sink holds `this`, so the object must stay where it is until the destructor has removed
    // the sink.
    id_ = Log::AddSink([this](LogLevel l, const std::string& s) { lines_.emplace_back(l, s); });
}
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line holding the text twice adds one.
int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (auto& [l, s] : lines_)
        if (s.find(text) != std::string::npos) ++n;
    return n;
}
