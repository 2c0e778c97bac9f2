#pragma once
// The platform log: plain text lines at four levels. Each line goes to stderr and to
// the log file (when one is open) as "<local time> [<level>] <message>", filtered by
// the level threshold (TAPVAULT_LOG), and to any extra sinks unfiltered (tests capture
// them; the headless driver can silence stderr).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/Result.h"

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void Debug(const std::string& line) { Write(LogLevel::Debug, line); }
    static void Info(const std::string& line) { Write(LogLevel::Info, line); }
    static void Warning(const std::string& line) { Write(LogLevel::Warning, line); }
    static void Error(const std::string& line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, const std::string& line);

    /// Adds a sink; returns its id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    static void SetStderrEnabled(bool on);

    /// Lines below this level stay off stderr and the file (default Info).
    static void SetThreshold(LogLevel level);
    static LogLevel Threshold();
    /// "error", "warning", "info" or "debug"; nullopt for anything else.
    static std::optional<LogLevel> ParseLevel(std::string_view text);
    /// Reads TAPVAULT_LOG; an unknown value keeps the default and says so.
    static void ThresholdFromEnvironment();

    /// Starts a new log file for this run in `dir` (created if missing) and deletes
    /// the oldest ones so that `keep` files, this one included, remain. Returns its path.
    static Result<std::string> OpenFile(const std::string& dir, int keep = 5);
    static void CloseFile();

    /// "2026-05-01T14:03:07.250 [info] text": the line as stderr and the file get it.
    static std::string Format(LogLevel level, const std::string& line);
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
