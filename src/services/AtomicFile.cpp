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

namespace {

Error SystemError(const std::string& what, int errorNumber) {
    return MakeError(what + ": " + std::generic_category().message(errorNumber),
                     errorNumber == ENOENT ? ErrorKind::NotFound : ErrorKind::Io);
}

std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Makes the rename itself durable. Best effort: the data is already safe.
void SyncParentDirectory(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) parent = ".";
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Status WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    // Exclusive create; a leftover from a crashed run with the same pid only
    // costs another name.
    std::string temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = TemporaryPathFor(path);
        file = std::fopen(temporary.c_str(), "wbx");
        if (!file && errno != EEXIST) break;
    }
    if (!file) return SystemError("cannot create " + temporary, errno);
    auto fail = [&](const std::string& what, int errorNumber) -> Status {
        if (file) std::fclose(file);
        std::remove(temporary.c_str());
        return SystemError(what, errorNumber);
    };
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        return fail("cannot write " + temporary, errno);
    }
    if (std::fflush(file) != 0) return fail("cannot flush " + temporary, errno);
    if (::fsync(::fileno(file)) != 0) return fail("cannot sync " + temporary, errno);
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) return fail("cannot close " + temporary, errno);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail("cannot rename " + temporary + " to " + path, errno);
    }
    SyncParentDirectory(path);
    return {};
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    // Look before opening: open() on a FIFO waits for a writer forever.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return SystemError("cannot open " + path, errno);
    if (!S_ISREG(info.st_mode)) return MakeError(path + " is not a regular file", ErrorKind::Malformed);
    // Non-blocking all the same: the path may have been swapped since the look.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SystemError("cannot open " + path, errno);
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
    size_t used = 0;
    int readErrno = 0;
    for (;;) {
        if (used == bytes.size()) {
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

Result<int> StartNewFile(const std::string& path, std::span<const uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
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
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

int RemoveStaleTemporaryFiles(const std::string& dir) {
    static const std::regex temporary(R"(.+\.tmp-[0-9]+-[0-9]+)");
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, temporary)) continue;
        struct stat info {};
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
