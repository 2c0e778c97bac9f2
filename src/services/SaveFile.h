#pragma once
// Reading and writing one of the game's save files. Both files follow the same rules:
// a missing file is normal and logged ("Save file not foud in" + path); a valid stream
// whose root is another class counts as missing, silently; a file that cannot be read or
// decoded, or anything at the path that is not a regular file (a FIFO, a folder), is
// moved aside (never overwritten) and logged as an error. Writes and deletions go through
// the data folder's commit (SaveCommit), so they land together with the settings; reads
// see what is staged there.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "services/AtomicFile.h"
#include "services/Log.h"
#include "services/Result.h"
#include "services/SaveCommit.h"

namespace savefile {

/// `what` names the file in log lines ("coin file"); `fallback` says what the game
/// does instead ("the coin catalogue starts from the coin definitions").
template <class T, class Decode>
std::optional<T> Load(const SaveCommit& saves, const std::string& name, Decode decode, const std::string& what,
                      const std::string& fallback) {
    const std::string path = saves.PathOf(name);
    if (const std::optional<std::vector<uint8_t>>* staged = saves.StagedVersion(name)) {
        if (!*staged) {
            Log::Info("Save file not foud in" + path);
            return std::nullopt;
        }
        Result<T> decoded = decode(**staged);
        if (decoded) return std::move(*decoded);
        return std::nullopt;
    }
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) {
        Log::Info("Save file not foud in" + path);
        return std::nullopt;
    }
    std::string why;
    if (IsPresentButNotRegular(path) && type != std::filesystem::file_type::symlink) {
        why = path + " is not a regular file";
    } else if (Result<std::vector<uint8_t>> bytes = ReadWholeFile(path)) {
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

/// Stages the new content; outside a frame it is committed at once. An error (with one
/// line in the log) when that commit failed; the old file then stays as it was.
inline Status Write(SaveCommit& saves, const std::string& name, std::vector<uint8_t> bytes, const std::string& what) {
    Status done = saves.Write(name, std::move(bytes));
    if (!done) Log::Error("Could not write the " + what + " " + saves.PathOf(name) + ": " + done.error().message);
    return done;
}

inline void Delete(SaveCommit& saves, const std::string& name) { (void)saves.Remove(name); }

}  // namespace savefile
