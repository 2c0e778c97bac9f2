#pragma once
// One copy of the game per data folder: an exclusive flock on "tapvault.lock" inside it,
// held for the life of the process (the kernel drops it when the process ends, however
// it ends). Taken before any save or setting is opened.
#include <string>

#include "services/Result.h"

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Locks `dir`. ErrorKind::Busy when another process holds it.
    static Result<FolderLock> Take(const std::string& dir);
    static std::string LockPath(const std::string& dir) { return dir + "/tapvault.lock"; }
    bool Held() const { return fd_ >= 0; }

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};
