#pragma once
// Automatic backups of the saved game: after a commit that saved something, at most once
// every ten minutes of the game's clock, the whole save (the export document) is written
// to "backups/" in the data folder. Kept: the ten newest, and the newest of each local
// calendar day of the last seven days; older ones are removed as new ones come.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/AtomicFile.h"
#include "services/Clock.h"
#include "services/Result.h"
#include "services/SaveDocument.h"

namespace backups {

inline constexpr int64_t kMinutesBetween = 10;
inline constexpr size_t kKeepNewest = 10;
inline constexpr int kKeepDays = 7;

struct Entry {
    std::string path;
    DateTime when;  // local time of the snapshot, from its name
};

std::string Folder(const std::string& dataDir);
/// The snapshots in the folder, newest first (files of other names are left out).
std::vector<Entry> List(const std::string& dataDir);
/// Writes `text` as the snapshot of `when` (flushed to disk, name and all), removes the
/// ones no longer kept, and returns the new snapshot's path.
Result<std::string> Write(const std::string& dataDir, const std::string& text, DateTime when);
/// Write in two steps, so other work goes on while the snapshot travels to the disk:
/// StartWrite sets it going, FinishWrite waits until it is on disk under its name,
/// removes the ones no longer kept and returns its path. One never finished leaves
/// nothing behind.
struct PendingWrite {
    AtomicWrite file;
    DateTime when;
};
Result<PendingWrite> StartWrite(const std::string& dataDir, const std::string& text, DateTime when);
Result<std::string> FinishWrite(const std::string& dataDir, PendingWrite& pending);
/// FinishWrite in two steps: Settle waits until the snapshot is on disk under its name,
/// Prune (below) removes the ones no longer kept.
Result<std::string> Settle(PendingWrite& pending);
/// Removes the snapshots that the rule above no longer keeps, as of `now`; returns how many.
int Prune(const std::string& dataDir, DateTime now);
/// The newest snapshot that reads as a whole, valid save, with its content.
struct Good {
    Entry entry;
    savedoc::SaveContent content;
};
std::optional<Good> NewestGood(const std::string& dataDir, const savedoc::Rules& rules);
/// Reads and checks one snapshot.
Result<savedoc::SaveContent> Read(const Entry& e, const savedoc::Rules& rules);

/// Decides when a snapshot is due and makes it. Committed() is the data folder's
/// committed-listener; it costs nothing until ten minutes have passed since the last one.
/// The snapshot is read in the frame (so it is exactly the commit just made); writing it
/// to disk with its flush, and removing old ones, happen on a writer thread of its own,
/// so a frame never waits for the disk.
class Schedule {
public:
    Schedule(std::string dataDir, IClock* clock);
    ~Schedule();  // waits for a snapshot still being written
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;
    void Committed();
    /// Waits until every snapshot handed over is on disk (tests, the end of a run).
    void Flush();
    /// Snapshots written so far.
    int Written() const;

private:
    void Writer();

    std::string dir_;
    IClock* clock_;
    std::optional<DateTime> last_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::optional<std::pair<std::string, DateTime>> queued_;  // the newest snapshot not written yet
    bool writing_ = false, stop_ = false, failedOnce_ = false;
    int written_ = 0;
    std::thread thread_;
};

}  // namespace backups
