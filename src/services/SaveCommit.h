#pragma once
// Everything the game saves in its data folder changes together or not at all: the
// settings store and the save files (coins.tvd, minigames.tvd).
//
// A write or a deletion of a save file is staged in memory; reads see the staged
// version. A commit writes each staged file beside the current one as
// "<name>.gen-<N>" (flushed to disk), then records generation N together with the
// pending settings in one SQLite transaction, then renames the staged files into place
// (or deletes the files the generation removes). A run killed before the transaction
// leaves the old files and the old settings; one killed after it leaves a generation
// that the next start-up finishes before anything is read (Recover). Either way the
// folder holds exactly the state before or exactly the state after.
//
// During a frame (a batch) writes wait for the commit at the end of the frame, so a
// prestige or a reset that deletes the settings and both files lands as one. Outside a
// batch a write commits at once. A failed commit keeps everything staged and pending;
// the end of a frame tries again after a short, growing delay, so a full disk or a
// locked settings file never stalls a frame or floods the log.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/FailureNotice.h"
#include "services/Result.h"
#include "services/SettingsStore.h"

class SaveCommit {
public:
    using Bytes = std::vector<uint8_t>;
    /// Staged versions by file name; nullopt stands for a deletion.
    using Staged = std::map<std::string, std::optional<Bytes>>;

    /// `settings` may be null (then only the files are committed). Commit() of the
    /// settings store goes through this object from now on.
    SaveCommit(std::string dataDir, SettingsStore* settings);
    ~SaveCommit();
    SaveCommit(const SaveCommit&) = delete;
    SaveCommit& operator=(const SaveCommit&) = delete;

    /// Start-up, before any save file is read: finishes the generation that the
    /// settings name, discards staged versions they do not name, and removes the
    /// temporary files of killed writes.
    void Recover();

    /// Stages `bytes` as the new content of `name`; commits at once outside a batch.
    Status Write(const std::string& name, Bytes bytes);
    /// Stages the deletion of `name` (nothing when there is no such file); commits at
    /// once outside a batch.
    Status Remove(const std::string& name);
    /// What a read of `name` sees while something is staged: nullptr when nothing is
    /// staged for it, else the staged content (nullopt: deleted).
    const std::optional<Bytes>* StagedVersion(const std::string& name) const;
    std::string PathOf(const std::string& name) const;
    const std::string& DataDir() const { return dir_; }

    /// A frame: writes wait for EndBatch (nested batches commit at the outermost end).
    void BeginBatch() { ++batchDepth_; }
    /// Ends a batch; the outermost end commits, respecting the retry delay.
    void EndBatch();
    bool InBatch() const { return batchDepth_ > 0; }

    /// Commits now what is staged and pending, whatever the retry delay says.
    Status Commit();
    /// The end of a frame: commits when something is pending and no failed try was
    /// made too recently.
    void CommitIfDue();
    bool Pending() const;
    bool Failing() const { return notice_.Failing(); }
    /// Told when committing starts to fail (true) and when it works again (false).
    void SetFailureListener(std::function<void(bool failing)> l) { notice_.SetListener(std::move(l)); }
    /// Told after every commit that wrote something (the automatic backups follow it).
    void SetCommittedListener(std::function<void()> l) { committed_ = std::move(l); }
    /// Where the folder is copied elsewhere after each commit (the browser's storage): no
    /// commit starts while `hold` answers true, since the copy must see one state; what is
    /// pending waits for the next frame's try, which is no failure. `copy` is told after
    /// each commit, once the committed listener has run.
    void SetCommitGate(std::function<bool()> hold, std::function<void()> copy) {
        hold_ = std::move(hold);
        copy_ = std::move(copy);
    }
    /// True while the gate holds commits back.
    bool Held() const { return hold_ && hold_(); }

    /// A step that must be on disk before the next commit counts (an import's backup of the
    /// save it replaces): it runs once the staged files are on their way to the disk and
    /// before they are waited for, so their flushes and its own overlap; its failure fails
    /// the commit. Used by the next commit only.
    void SetBeforeRecord(std::function<Status()> step) { beforeRecord_ = std::move(step); }

    /// For purchases that take themselves back when they cannot be saved.
    const Staged& StagedFiles() const { return staged_; }
    void RestoreStaged(Staged s) { staged_ = std::move(s); }

private:
    Status CommitGeneration();
    Status WriteStagedFiles(int64_t number, std::vector<std::string>& written);
    // `syncNow` false leaves the folder's flush to the next transaction (SyncOwed).
    void Finish(int64_t number, const Staged& files, std::vector<std::string>& problems, bool syncNow = true);
    /// Finishes the generation the store records; the suffix of its staged files when
    /// they must stay (it could not be finished), else empty.
    std::string FinishRecorded(const SettingsStore::Generation& recorded);
    void SyncOwed();

    std::string dir_;
    SettingsStore* settings_;
    Staged staged_;
    int64_t nextNumber_ = 1;
    int batchDepth_ = 0;
    std::vector<std::string> leftovers_;  // staged versions of an unfinished generation
    // The renames of the last generation are not flushed yet: the folder is flushed
    // before the next transaction, which is the one that drops the generation's record.
    bool folderSyncOwed_ = false;
    FailureNotice notice_;
    std::function<bool()> hold_;
    std::function<void()> copy_;
    std::function<void()> committed_;
    std::function<Status()> beforeRecord_;
    std::chrono::steady_clock::time_point nextTry_{};
    std::chrono::milliseconds retryDelay_{0};
};

/// Marks a scope as one batch (a frame, a scene load at start-up).
class SaveBatch {
public:
    explicit SaveBatch(SaveCommit* c) : c_(c) {
        if (c_) c_->BeginBatch();
    }
    ~SaveBatch() {
        if (c_) c_->EndBatch();
    }
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

private:
    SaveCommit* c_;
};
