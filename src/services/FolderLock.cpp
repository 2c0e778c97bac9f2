#include "services/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Result<FolderLock> FolderLock::Take(const std::string& dir) {
    const std::string path = LockPath(dir);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A folder the game may read but not write (a read-only mount, no permission) is
        // still played from. A flock needs no write access: the lock file as it is, or,
        // where there is none, the folder itself.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        return MakeError("cannot open the lock file " + path + ": " + std::generic_category().message(errno),
                         ErrorKind::Io);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            return MakeError("another copy of the game is already using the data folder " + dir, ErrorKind::Busy);
        return MakeError("cannot lock " + path + ": " + std::generic_category().message(why), ErrorKind::Io);
    }
    return FolderLock(fd);
}
