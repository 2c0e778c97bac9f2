#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/Result.h"

// Save files are small and precious: they are replaced whole or not at all,
// read with a size cap, and a damaged one is kept for inspection instead of
// being overwritten.

// Largest file ReadWholeFile accepts; real saves are a few kilobytes.
inline constexpr size_t kMaxReadFileBytes = 16u * 1024u * 1024u;

// Writes bytes to a temporary file in the same folder, flushes it to disk and
// renames it over path, so a crash leaves either the old or the new file.
// On failure the temporary file is removed and the error says why.
Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same in two steps, so other work can go on while the bytes travel to the disk:
// StartAtomicWrite writes the temporary file and sets its write going; FinishAtomicWrite
// waits for it (fsync), renames it over the path and flushes the folder. A write that is
// never finished removes its temporary file.
class AtomicWrite {
public:
    AtomicWrite() = default;
    AtomicWrite(AtomicWrite&& o) noexcept;
    AtomicWrite& operator=(AtomicWrite&& o) noexcept;
    ~AtomicWrite();
    const std::string& Path() const { return path_; }

private:
    friend Result<AtomicWrite> StartAtomicWrite(const std::string& path, std::span<const uint8_t> bytes);
    friend Status FinishAtomicWrite(AtomicWrite& w);
    void Abandon();
    int fd_ = -1;
    std::string path_, temporary_;
};
Result<AtomicWrite> StartAtomicWrite(const std::string& path, std::span<const uint8_t> bytes);
Status FinishAtomicWrite(AtomicWrite& w);

// Reads the whole file; refuses files larger than kMaxReadFileBytes and anything that
// is not a regular file (a FIFO or a device would block the start or never end), which
// it checks before opening and opens without blocking. A file that does not exist is
// ErrorKind::NotFound, one the system cannot read ErrorKind::Io.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// Creates `path` (which must not exist), writes the bytes and flushes them to disk,
// without a rename: for the staged versions of a save, which only count once the
// settings database names them. A file left half written is removed.
Status WriteNewFileDurably(const std::string& path, std::span<const uint8_t> bytes);

// The same in two steps, for several files at once: StartNewFile creates and writes one
// and sets its write to disk going (returns the open descriptor); FinishNewFile waits
// until it is on disk (fsync) and closes it. Files started together reach the disk
// together instead of one after the other. Either step removes the file on failure.
Result<int> StartNewFile(const std::string& path, std::span<const uint8_t> bytes);
Status FinishNewFile(int fd, const std::string& path);

// Flushes a folder's entries (renames, new and removed files) to disk.
Status SyncDirectory(const std::string& dir);

// True when `path` exists and is something other than a regular file (lstat: a
// symbolic link counts as other).
bool IsPresentButNotRegular(const std::string& path);

// Removes the temporary files that killed writes left in `dir` ("<name>.tmp-PID-N").
// Only call it while no other process writes there (the folder lock). Returns how many.
int RemoveStaleTemporaryFiles(const std::string& dir);

// Renames a damaged file to "<path>.damaged-<UTC time, e.g. 20261222T215000Z>"
// (with "-1", "-2"... added if that name is taken) and returns the new path.
// Never deletes or overwrites anything. The reason is logged to stderr.
std::optional<std::string> MoveAside(const std::string& path, const std::string& reason);
