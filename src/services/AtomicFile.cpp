/*
 * Writes files through to the disk and reads them back with POSIX calls. Both ways of writing are
 * split into a start, which creates and fills a file, and a finish, which flushes and closes it:
 * one goes through a temporary file and a rename, the other creates the final name directly. The
 * open descriptor carries the pending work from start to finish. The other functions flush a
 * folder, clear leftover temporary files and set damaged files aside.
 */
#include "services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <system_error>
#include <utility>

namespace {

// Takes the error number as an argument because cleanup calls such as close and unlink can
// overwrite errno before the message is built.
Error SystemError(const std::string& what, int errorNumber) {
    return MakeError(what + ": " + std::generic_category().message(errorNumber),
                     errorNumber == ENOENT ? ErrorKind::NotFound : ErrorKind::Io);
}

// For "a.sav" in process 4321 this gives "a.sav.tmp-4321-0", then "a.sav.tmp-4321-1". The name
// stays in the target's folder, since rename cannot cross file systems, and its form must keep
// matching the pattern in RemoveStaleTemporaryFiles.
std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Makes the rename itself durable. Best effort: the data is already safe.
void SyncParentDirectory(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent part; it lives in the current folder.
    if (parent.empty()) parent = ".";
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// Setting the source's descriptor to -1 turns its destructor into a no-op, so just one object
// closes the descriptor and removes the temporary file.
AtomicWrite::AtomicWrite(AtomicWrite&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)), temporary_(std::move(o.temporary_)) {}

AtomicWrite& AtomicWrite::operator=(AtomicWrite&& o) noexcept {
    if (this != &o) {
        // Drops a write this object still holds; otherwise its descriptor would leak and its
        // temporary file would stay behind.
        Abandon();
        fd_ = std::exchange(o.fd_, -1);
        path_ = std::move(o.path_);
        temporary_ = std::move(o.temporary_);
    }
    return *this;
}

AtomicWrite::~AtomicWrite() { Abandon(); }

void AtomicWrite::Abandon() {
    // A negative descriptor means nothing is pending, so calling this again, or after a finished
    // write, does nothing. temporary_ keeps its text because the error messages built afterwards
    // still name it.
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
}

Result<AtomicWrite> StartAtomicWrite(const std::string& path, std::span<const uint8_t> bytes) {
    // Exclusive create; a leftover from a crashed run with the same pid only
    // costs another name.
    AtomicWrite w;
    w.path_ = path;
    for (int attempt = 0; attempt < 100 && w.fd_ < 0; ++attempt) {
        w.temporary_ = TemporaryPathFor(path);
        w.fd_ = ::open(w.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a taken name is worth another try; other errors, such as a missing folder, would
        // just repeat.
        if (w.fd_ < 0 && errno != EEXIST) break;
    }
    if (w.fd_ < 0) return SystemError("cannot create " + w.temporary_, errno);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop goes on from what was taken: with
        // 10 bytes and 4 written, the next call offers the last 6.
        const ssize_t put = ::write(w.fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            const int writeErrno = put < 0 ? errno : ENOSPC;
            w.Abandon();
            return SystemError("cannot write " + w.temporary_, writeErrno);
        }
        done += size_t(put);
    }
#ifdef __linux__
    // Only a head start: FinishAtomicWrite's fsync is what makes it durable.
    (void)::sync_file_range(w.fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return w;
}

Status FinishAtomicWrite(AtomicWrite& w) {
    if (w.fd_ < 0) return MakeError("nothing to finish for " + w.path_);
    // The data must be on disk before the rename; otherwise a crash could leave the final name
    // pointing at incomplete contents.
    if (::fsync(w.fd_) != 0) {
        const int syncErrno = errno;
        w.Abandon();
        return SystemError("cannot sync " + w.temporary_, syncErrno);
    }
    const int closed = ::close(w.fd_);
    const int closeErrno = errno;
    // Cleared whether or not close succeeded: closing the number again could hit a descriptor
    // opened elsewhere in the meantime. It also tells the destructor that nothing is left to
    // abandon.
    w.fd_ = -1;
    if (closed != 0) {
        ::unlink(w.temporary_.c_str());
        return SystemError("cannot close " + w.temporary_, closeErrno);
    }
    // Replaces an existing file in one step, so readers of the path see either the old contents or
    // the new.
    if (std::rename(w.temporary_.c_str(), w.path_.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(w.temporary_.c_str());
        return SystemError("cannot rename " + w.temporary_ + " to " + w.path_, renameErrno);
    }
    SyncParentDirectory(w.path_);
    return {};
}

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    Result<AtomicWrite> w = StartAtomicWrite(path, bytes);
    if (!w) return w.error();
    return FinishAtomicWrite(*w);
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    // Look before opening: open() on a FIFO waits for a writer forever.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return SystemError("cannot open " + path, errno);
    if (!S_ISREG(info.st_mode)) return MakeError(path + " is not a regular file", ErrorKind::Malformed);
    // Non-blocking all the same: the path may have been swapped since the look.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SystemError("cannot open " + path, errno);
    // Checks the file actually opened, not whatever the path names by now.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return MakeError(path + " is not a regular file", ErrorKind::Malformed);
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxReadFileBytes) {
        ::close(fd);
        return MakeError(path + " is larger than " + std::to_string(kMaxReadFileBytes) + " bytes");
    }
    // Read until end of file rather than trusting the size, which can change
    // underneath us; the cap still holds.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size) + 1);
    // The buffer is one byte longer than the reported size: a 100-byte file fills 100 of 101
    // bytes, and the next read returns 0 without the buffer having to grow.
    size_t used = 0;
    int readErrno = 0;
    for (;;) {
        if (used == bytes.size()) {
            // The buffer may grow to the cap plus one byte. Filling that extra byte proves the
            // file is too large, while a file of exactly the cap still passes.
            if (bytes.size() > kMaxReadFileBytes) break;
            bytes.resize(std::min(bytes.size() * 2, kMaxReadFileBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readErrno = errno;
        if (got <= 0) break;
        used += size_t(got);
    }
    ::close(fd);
    if (readErrno != 0) return SystemError("cannot read " + path, readErrno);
    if (used > kMaxReadFileBytes) {
        return MakeError(path + " is larger than " + std::to_string(kMaxReadFileBytes) + " bytes");
    }
    bytes.resize(used);
    return bytes;
}

// On success the caller owns the descriptor and must hand it to FinishNewFile; unlike AtomicWrite,
// a plain int does not clean up after itself.
Result<int> StartNewFile(const std::string& path, std::span<const uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Nothing is unlinked here, because a file that already had this name belongs to someone else.
    if (fd < 0) return SystemError("cannot create " + path, errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int writeErrno = put < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(path.c_str());
            return SystemError("cannot write " + path, writeErrno);
        }
        done += size_t(put);
    }
#ifdef __linux__
    // Only a head start: FinishNewFile's fsync is what makes it durable.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return fd;
}

// Closes the descriptor on success and failure alike, so the caller must not use it again. The new
// folder entry is not flushed here; SyncDirectory does that.
Status FinishNewFile(int fd, const std::string& path) {
    if (::fsync(fd) != 0) {
        const int syncErrno = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return SystemError("cannot sync " + path, syncErrno);
    }
    if (::close(fd) != 0) {
        const int closeErrno = errno;
        ::unlink(path.c_str());
        return SystemError("cannot close " + path, closeErrno);
    }
    return {};
}

Status WriteNewFileDurably(const std::string& path, std::span<const uint8_t> bytes) {
    Result<int> fd = StartNewFile(path, bytes);
    if (!fd) return fd.error();
    return FinishNewFile(*fd, path);
}

Status SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError("cannot open the folder " + dir, errno);
    const bool ok = ::fsync(fd) == 0;
    const int syncErrno = errno;
    ::close(fd);
    if (!ok) return SystemError("cannot sync the folder " + dir, syncErrno);
    return {};
}

bool IsPresentButNotRegular(const std::string& path) {
    struct stat info {};
    // A path that is missing or cannot be examined gives false.
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

int RemoveStaleTemporaryFiles(const std::string& dir) {
    // The whole name must match: "a.sav.tmp-12-0" does, "a.sav.tmp-12" does not.
    static const std::regex temporary(R"(.+\.tmp-[0-9]+-[0-9]+)");
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be opened gives 0, and an error midway ends the loop with the count so
    // far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, temporary)) continue;
        struct stat info {};
        // lstat does not follow links, so a matching symbolic link is itself removed and its
        // target stays.
        if (::lstat(it->path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

std::optional<std::string> MoveAside(const std::string& path, const std::string& reason) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = {};
    if (!::gmtime_r(&now, &utc) || std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc) == 0) {
        return std::nullopt;
    }
    const std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    std::error_code ignored;
    // The stamp has a resolution of one second, so a second file moved within it needs a suffix.
    // The plain name and "-1" to "-999" are tried before giving up.
    for (int suffix = 1; std::filesystem::exists(target, ignored); ++suffix) {
        if (suffix > 999) return std::nullopt;
        target = base + "-" + std::to_string(suffix);
    }
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        const int renameErrno = errno;
        std::fprintf(stderr, "Could not move damaged %s aside (%s): %s\n", path.c_str(), reason.c_str(),
                     std::generic_category().message(renameErrno).c_str());
        return std::nullopt;
    }
    std::fprintf(stderr, "Moved damaged %s to %s: %s\n", path.c_str(), target.c_str(), reason.c_str());
    return target;
}
