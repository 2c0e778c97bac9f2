/*
 * Loads a whole script into memory, checking the bytes as they arrive. ReadScriptSource rules out
 * missing paths and folders, then passes the opened file, or standard input for "-", to
 * ReadScriptStream, which scans each chunk before keeping it.
 */
#include "app/ScriptSource.h"

#include <filesystem>
#include <fstream>

Result<std::string> ReadScriptStream(std::istream& in, const std::string& name) {
    std::string text;
    // Both counters outlive a chunk, so a line split across two reads is still measured whole; its
    // 4096th byte passes and the 4097th is refused.
    size_t line = 1, lineBytes = 0;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The final read usually comes up short and fails the stream, but its bytes still count
        // and are handled before the loop ends.
        const size_t got = size_t(in.gcount());
        for (size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == '\0')
                return MakeError(
                    "script " + name + " line " + std::to_string(line) + " holds a NUL byte: it is not a text script",
                    ErrorKind::Malformed);
            if (c == '\n') {
                ++line;
                lineBytes = 0;
            } else if (++lineBytes > kMaxScriptLineBytes) {
                return MakeError("script " + name + " line " + std::to_string(line) + " is longer than " +
                                     std::to_string(kMaxScriptLineBytes) + " characters",
                                 ErrorKind::Malformed);
            }
        }
        // Tested before appending, so the text never outgrows the limit; exactly 8 MiB is
        // accepted.
        if (text.size() + got > kMaxScriptBytes)
            return MakeError(
                "script " + name + " is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MiB",
                ErrorKind::Malformed);
        text.append(chunk, got);
    }
    // Reaching the end also sets the fail bit, so only bad() marks a real read error.
    if (in.bad()) return MakeError("cannot read script " + name, ErrorKind::Io);
    return text;
}

Result<std::string> ReadScriptSource(const std::string& path, std::istream& standardInput) {
    if (path == "-") return ReadScriptStream(standardInput, "from standard input");
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return MakeError("cannot read script " + path + ": no such file", ErrorKind::NotFound);
    if (fs::is_directory(st)) return MakeError("script " + path + " is a folder, not a file", ErrorKind::WrongKind);
    std::ifstream f(path, std::ios::binary);
    if (!f) return MakeError("cannot read script " + path, ErrorKind::Io);
    return ReadScriptStream(f, path);
}
