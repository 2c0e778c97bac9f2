#pragma once
// Reading and writing one of the game's save files. Both files follow the same rules:
// a missing file is normal and logged ("Save file not foud in" + path); a valid stream
// whose root is another class counts as missing, silently; a file that cannot be read or
// decoded is moved aside (never overwritten) and logged as an error; writes replace the
// file atomically.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Result.h"

namespace savefile {

/// `what` names the file in log lines ("coin file"); `fallback` says what the game
/// does instead ("the coin catalogue starts from the coin definitions").
template <class T, class Decode>
std::optional<T> Load(const std::string& path, Decode decode, const std::string& what, const std::string& fallback) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Log::Info("Save file not foud in" + path);
        return std::nullopt;
    }
    std::string why;
    if (Result<std::vector<uint8_t>> bytes = ReadWholeFile(path)) {
        Result<T> decoded = decode(*bytes);
        if (decoded) return std::move(*decoded);
        if (decoded.error().kind == ErrorKind::WrongKind) return std::nullopt;
        why = decoded.error().message;
    } else {
        why = bytes.error().message;
    }
    // A fresh file will be written here soon, so the unusable one moves out of the way.
    auto aside = MoveAside(path, why);
    Log::Error("The " + what + " " + path + " cannot be used (" + why + "); " +
               (aside ? "kept as " + *aside : std::string("it could not be moved aside")) + "; " + fallback);
    return std::nullopt;
}

/// Logs a failure as well as returning it.
inline Status Write(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& what) {
    Status written = WriteFileAtomically(path, bytes);
    if (!written) Log::Error("Could not write the " + what + " " + path + ": " + written.error().message);
    return written;
}

inline void Delete(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace savefile
