#include "services/SaveCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <system_error>

#include "services/AtomicFile.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace {

std::string GenerationPath(const std::string& path, int64_t number) { return path + ".gen-" + std::to_string(number); }

// A file name the database may name: inside the data folder, nothing else.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string Cause(int errorNumber) { return std::generic_category().message(errorNumber); }

constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{4000};

}  // namespace

SaveCommit::SaveCommit(std::string dataDir, SettingsStore* settings) : dir_(std::move(dataDir)), settings_(settings) {
    if (settings_) settings_->SetCommitHook([this] { return bool(Commit()); });
}

SaveCommit::~SaveCommit() {
    if (Pending()) (void)Commit();
    // The renames of the last generation are left unflushed: its record stays in the
    // settings until a flush of the folder, so the next start-up redoes them if a crash
    // lost them, and flushes them before its first transaction drops the record.
    if (settings_) settings_->SetCommitHook({});
}

std::string SaveCommit::PathOf(const std::string& name) const { return dir_ + "/" + name; }

const std::optional<SaveCommit::Bytes>* SaveCommit::StagedVersion(const std::string& name) const {
    auto it = staged_.find(name);
    return it == staged_.end() ? nullptr : &it->second;
}

bool SaveCommit::Pending() const {
    return !staged_.empty() || !leftovers_.empty() || (settings_ && settings_->Dirty());
}

Status SaveCommit::Write(const std::string& name, Bytes bytes) {
    staged_[name] = std::move(bytes);
    return InBatch() ? Status{} : Commit();
}

Status SaveCommit::Remove(const std::string& name) {
    std::error_code ec;
    const bool onDisk =
        std::filesystem::symlink_status(PathOf(name), ec).type() != std::filesystem::file_type::not_found;
    if (!onDisk && !staged_.count(name)) return {};
    staged_[name] = std::nullopt;
    return InBatch() ? Status{} : Commit();
}

void SaveCommit::EndBatch() {
    if (batchDepth_ > 0 && --batchDepth_ == 0) CommitIfDue();
}

void SaveCommit::CommitIfDue() {
    if (!Pending() || Held()) return;
    // A store that cannot be written at all paces its own tries (it reopens the file).
    const bool storePaces = settings_ && !settings_->Saving();
    if (notice_.Failing() && !storePaces && std::chrono::steady_clock::now() < nextTry_) return;
    (void)Commit();
}

void SaveCommit::SyncOwed() {
    if (!folderSyncOwed_ || !SyncDirectory(dir_).ok()) return;
    folderSyncOwed_ = false;
    // Only now may a transaction drop the record that would let a start-up redo them.
    if (settings_) settings_->GenerationFinished();
}

Status SaveCommit::Commit() {
    if (!Pending()) return {};
    if (Held()) return MakeError("the saves are being copied; they are committed at the next frame", ErrorKind::Busy);
    const bool filesStaged = !staged_.empty() || !leftovers_.empty();
    // A generation that writes files flushes the folder anyway before its transaction;
    // that flush covers the renames still owed.
    if (!filesStaged) SyncOwed();
    Status done;
    if (filesStaged) {
        done = CommitGeneration();
    } else {
        std::function<Status()> step = std::move(beforeRecord_);
        beforeRecord_ = nullptr;
        if (step) done = step();
        if (done && settings_) done = settings_->CommitTransaction(nullptr);
    }
    if (done) {
        notice_.Succeeded();
        retryDelay_ = std::chrono::milliseconds{0};
        if (committed_) committed_();
        if (copy_) copy_();
        return done;
    }
    notice_.Failed(done.error().message);
    retryDelay_ = retryDelay_.count() == 0 ? kFirstRetry : std::min(retryDelay_ * 2, kLongestRetry);
    nextTry_ = std::chrono::steady_clock::now() + retryDelay_;
    return done;
}

namespace {
// Save files written and on their way to the disk, not waited for yet.
struct StartedFiles {
    std::vector<std::pair<int, std::string>> open;  // descriptor, path
    ~StartedFiles() {
        for (const auto& [fd, path] : open) {
            ::close(fd);
            ::unlink(path.c_str());
        }
    }
    /// Waits until each is on disk; the ones that are go into `written`.
    Status FinishAll(std::vector<std::string>& written) {
        Status first;
        for (const auto& [fd, path] : open) {
            Status done = FinishNewFile(fd, path);
            if (done) written.push_back(path);
            if (first && !done) first = MakeError(done.error().message, ErrorKind::Io);
        }
        open.clear();
        return first;
    }
};

// Whatever stands at the path must be replaceable once the transaction commits: a folder
// (or a FIFO, a device) is never replaced. One in the way of a deletion is kept aside
// instead; one in the way of a new version fails the save.
Status ClearTheWay(const std::string& target, bool replacing) {
    if (!IsPresentButNotRegular(target) || std::filesystem::is_symlink(target)) return {};
    if (replacing) return MakeError("cannot replace " + target + ": it is not a file", ErrorKind::Io);
    (void)MoveAside(target, "in the way of a save");
    return {};
}
}  // namespace

Status SaveCommit::WriteStagedFiles(int64_t number, std::vector<std::string>& written) {
    // Every file is written and on its way to the disk before the first is waited for.
    StartedFiles started;
    for (const auto& [name, bytes] : staged_) {
        if (Status clear = ClearTheWay(PathOf(name), bytes.has_value()); !clear) return clear;
        if (!bytes) continue;
        const std::string path = GenerationPath(PathOf(name), number);
        Result<int> fd = StartNewFile(path, *bytes);
        if (!fd) return MakeError(fd.error().message, ErrorKind::Io);
        started.open.emplace_back(*fd, path);
    }
    // While the staged files travel to the disk: what must be there before them.
    std::function<Status()> step = std::move(beforeRecord_);
    beforeRecord_ = nullptr;
    if (step)
        if (Status before = step(); !before) return before;
    if (Status all = started.FinishAll(written); !all) return all;
    // One flush of the folder makes the staged names durable, and the renames of the
    // generation before, which the transaction below stops recording.
    if (!written.empty() || folderSyncOwed_) {
        if (Status synced = SyncDirectory(dir_); !synced) return MakeError(synced.error().message, ErrorKind::Io);
        if (folderSyncOwed_ && settings_) settings_->GenerationFinished();
        folderSyncOwed_ = false;
    }
    return {};
}

Status SaveCommit::CommitGeneration() {
    // A fresh number for every try: a failed try may have left a name behind.
    const int64_t number = nextNumber_++;
    SettingsStore::Generation gen;
    gen.number = number;
    for (const auto& [name, bytes] : staged_) gen.files.push_back({name, !bytes});
    std::vector<std::string> written;
    auto writeFiles = [&] { return WriteStagedFiles(number, written); };
    Status done;
    if (settings_) {
        done = settings_->CommitTransaction(&gen, writeFiles);
    } else {
        done = writeFiles();
    }
    if (!done) {
        for (const std::string& path : written) ::unlink(path.c_str());
        return done;
    }
    // Committed: from here on the new state is the saved one, whatever happens next.
    Staged files = std::move(staged_);
    staged_.clear();
    std::vector<std::string> problems;
    // The renames are flushed before the next transaction, not here: a purchase's frame
    // pays for one folder flush instead of two.
    Finish(number, files, problems, /*syncNow=*/false);
    folderSyncOwed_ = true;
    for (const std::string& path : leftovers_) ::unlink(path.c_str());
    leftovers_.clear();
    if (!problems.empty()) {
        // The transaction stands, so this is saved: a start-up now would finish it. The
        // next commit records the same files again as a new generation.
        Log::Error("Saved, but could not put the save files in place yet (" + problems.front() +
                   "); trying again with the next save");
        for (const auto& [name, bytes] : files) {
            staged_.emplace(name, bytes);
            if (bytes) leftovers_.push_back(GenerationPath(PathOf(name), number));
        }
        return {};
    }
    return {};
}

void SaveCommit::Finish(int64_t number, const Staged& files, std::vector<std::string>& problems, bool syncNow) {
    for (const auto& [name, bytes] : files) {
        const std::string path = PathOf(name);
        if (bytes) {
            const std::string staged = GenerationPath(path, number);
            if (std::rename(staged.c_str(), path.c_str()) != 0)
                problems.push_back("cannot rename " + staged + " to " + path + ": " + Cause(errno));
        } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            problems.push_back("cannot delete " + path + ": " + Cause(errno));
        }
    }
    if (syncNow)
        if (Status synced = SyncDirectory(dir_); !synced) problems.push_back(synced.error().message);
}

namespace {
/// Removes staged versions of saves that never committed, except those ending in `keep`
/// (an unfinished generation). Returns how many went.
int DiscardStagedExcept(const std::string& dir, const std::string& keep) {
    static const std::regex generation(R"(.+\.gen-[0-9]+)");
    int discarded = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, generation)) continue;
        if (!keep.empty() && name.size() > keep.size() &&
            name.compare(name.size() - keep.size(), keep.size(), keep) == 0)
            continue;
        std::error_code typeEc;
        if (it->symlink_status(typeEc).type() == std::filesystem::file_type::directory) continue;
        if (::unlink(it->path().c_str()) == 0) ++discarded;
    }
    return discarded;
}
}  // namespace

std::string SaveCommit::FinishRecorded(const SettingsStore::Generation& recorded) {
    nextNumber_ = recorded.number + 1;
    Staged files;
    bool finishedSomething = false;
    for (const auto& f : recorded.files) {
        if (!PlainName(f.name)) {
            Log::Error("The save record names \"" + f.name + "\", which is not a file of the data folder; ignored");
            continue;
        }
        const std::string staged = GenerationPath(PathOf(f.name), recorded.number);
        struct stat info {};
        if (f.removed) {
            files.emplace(f.name, std::nullopt);
        } else if (::lstat(staged.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            files.emplace(f.name, Bytes{});
            finishedSomething = true;
        }
    }
    std::vector<std::string> problems;
    // Whether renamed now or by the last run, the renames are flushed before the first
    // transaction of this run, which is the one that drops the record (SyncOwed).
    Finish(recorded.number, files, problems, /*syncNow=*/false);
    for (const std::string& p : problems) Log::Error("Finishing the last save: " + p);
    if (!problems.empty()) {
        // The record stays (it is never marked finished), so the next start tries again.
        (void)SyncDirectory(dir_);
        return ".gen-" + std::to_string(recorded.number);
    }
    folderSyncOwed_ = true;
    if (finishedSomething)
        Log::Info("Finished the save that the last run was stopped in (generation " + std::to_string(recorded.number) +
                  ")");
    return {};
}

void SaveCommit::Recover() {
    if (dir_.empty()) return;
    if (int n = RemoveStaleTemporaryFiles(dir_); n > 0)
        Log::Info("Removed " + std::to_string(n) + " temporary file(s) that interrupted saves left in " + dir_);
    std::string keep;  // suffix of staged versions that must stay (an unfinished generation)
    if (settings_) {
        auto read = settings_->RecordedGeneration();
        if (!read) {
            // Without the record nothing can say which staged versions count: keep them all.
            Log::Error("Cannot tell whether the last save was finished (" + read.error().message +
                       "); staged save files are left as they are");
            return;
        }
        if (*read) keep = FinishRecorded(**read);
    }
    // Every other staged version belongs to a save that never committed.
    if (int discarded = DiscardStagedExcept(dir_, keep); discarded > 0)
        Log::Info("Discarded " + std::to_string(discarded) +
                  " staged save file(s) of a save that was stopped before it counted");
}
