#pragma once
// The platform log: plain text lines at three levels. Lines go to stderr and to any
// extra sinks (tests capture them; the headless driver can silence stderr).
#include <functional>
#include <string>
#include <vector>

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void Info(const std::string& line) { Write(LogLevel::Info, line); }
    static void Warning(const std::string& line) { Write(LogLevel::Warning, line); }
    static void Error(const std::string& line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, const std::string& line);

    /// Adds a sink; returns its id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    static void SetStderrEnabled(bool on);
};

/// Captures log lines for the lifetime of the object (used by tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::pair<LogLevel, std::string>>& Lines() const { return lines_; }
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;

private:
    int id_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
};
