/*
 * Sends each line to stderr, unless that is switched off, and then to the registered sinks in
 * order of their ids. The shared state is created on first use, so logging works even during
 * static initialisation.
 */
#include "platform/Log.h"

#include <cstdio>
#include <map>

namespace {
struct LogState {
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool toStderr = true;
};
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

void Log::Write(LogLevel level, const std::string& line) {
    auto& s = State();
    if (s.toStderr) {
        const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
        std::fprintf(stderr, "[%s] %s\n", tag, line.c_str());
    }
    // A sink must not remove itself from here, since that would invalidate the running loop.
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }
void Log::SetStderrEnabled(bool on) { State().toStderr = on; }

LogCapture::LogCapture() {
    // The sink holds this object's address, so the destructor has to unregister it.
    id_ = Log::AddSink([this](LogLevel l, const std::string& s) { lines_.emplace_back(l, s); });
}
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

// Counts matching lines, not occurrences: a line with the text twice counts once.
int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (auto& [l, s] : lines_)
        if (s.find(text) != std::string::npos) ++n;
    return n;
}
