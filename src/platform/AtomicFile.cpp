/*
 * Replaces, reads and sets aside whole files. A write goes to a fresh temporary file beside the
 * target, is forced to disk and then renamed over it, so the real name holds either the old
 * contents or the new. Reads are capped by kMaxReadFileBytes and give an error rather than partial
 * data. An unusable file is renamed with a time stamp, so its contents are kept.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

// Only ENOENT becomes NotFound, so callers can tell a missing path from other failures.
Error SystemError(const std::string& what, int errorNumber) {
    return MakeError(what + ": " + std::generic_category().message(errorNumber),
                     errorNumber == ENOENT ? ErrorKind::NotFound : ErrorKind::Io);
}

// The pid keeps processes apart and the counter keeps calls within one process apart. Staying in
// the target's directory lets the later rename replace it in one step.
std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Makes the rename itself durable. Best effort: the data is already safe.
void SyncParentDirectory(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent part, so the current directory is synced.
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
        // Only a name collision is worth another try; a missing directory would fail the same way
        // again.
        if (!file && errno != EEXIST) break;
    }
    if (!file) return SystemError("cannot create " + temporary, errno);
    // Drops the temporary file and leaves the target untouched. The error number is passed in
    // because fclose and remove may change errno.
    auto fail = [&](const std::string& what, int errorNumber) -> Status {
        if (file) std::fclose(file);
        std::remove(temporary.c_str());
        return SystemError(what, errorNumber);
    };
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        return fail("cannot write " + temporary, errno);
    }
    if (std::fflush(file) != 0) return fail("cannot flush " + temporary, errno);
    // The data must reach the disk before the rename, or a power cut could leave the real name on
    // an incomplete file.
    if (::fsync(::fileno(file)) != 0) return fail("cannot sync " + temporary, errno);
    const int closed = std::fclose(file);
    // The stream is gone even when fclose fails, so clearing it stops fail from closing it twice.
    file = nullptr;
    if (closed != 0) return fail("cannot close " + temporary, errno);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail("cannot rename " + temporary + " to " + path, errno);
    }
    SyncParentDirectory(path);
    return {};
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return SystemError("cannot open " + path, errno);
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return MakeError(path + " is not a regular file");
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxReadFileBytes) {
        std::fclose(file);
        return MakeError(path + " is larger than " + std::to_string(kMaxReadFileBytes) + " bytes");
    }
    // Read until end of file rather than trusting the size, which can change
    // underneath us; the cap still holds.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > kMaxReadFileBytes) break;
            // Growth stops one byte past the cap, and filling that byte proves the file is too
            // large. A 100-byte file starts with 101 bytes and reaches its end without growing.
            bytes.resize(std::min(bytes.size() * 2, kMaxReadFileBytes + 1));
        }
        const size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        used += got;
        if (got == 0) break;
    }
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose can overwrite it.
    const int readErrno = errno;
    std::fclose(file);
    if (failed) return SystemError("cannot read " + path, readErrno);
    if (used > kMaxReadFileBytes) {
        return MakeError(path + " is larger than " + std::to_string(kMaxReadFileBytes) + " bytes");
    }
    bytes.resize(used);
    return bytes;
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
    // Names run from the bare stamp through -1 to -999; if all are taken, the file stays where it
    // is.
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
