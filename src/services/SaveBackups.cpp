/*
 * Stores snapshots of the save as files whose names carry their time, so the folder listing is the
 * only index: List reads the times back, Prune chooses what to keep from them, and NewestGood
 * walks them until one parses. Schedule decides when a snapshot is due. Its Committed() reads the
 * save on the caller's thread and leaves the text in a one-place queue, and a writer thread takes
 * it from there through Write, which prunes once the new file is on disk. The mutex guards the
 * queue and the flags, while the time of the last snapshot belongs to the committing side alone.
 */
#include "services/SaveBackups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "services/AtomicFile.h"
#include "services/Log.h"

namespace fs = std::filesystem;

namespace backups {
namespace {

constexpr int64_t kTicksPerDay = TimeSpan::TicksPerSecond * 86400;

// "save-20261224-101500.json", with "-1", "-2"... when two fall in the same second.
std::string NameOf(DateTime when, int n) {
    // Dropping the dashes and colons and turning the T into a dash makes this "20261224-101500",
    // the layout WhenOf takes apart by position.
    std::string iso = when.ToIso8601();  // 2026-12-24T10:15:00
    std::string stamp;
    for (char c : iso)
        if (c != '-' && c != ':') stamp.push_back(c == 'T' ? '-' : c);
    return "save-" + stamp + (n > 0 ? "-" + std::to_string(n) : "") + ".json";
}

// The inverse of NameOf. It returns nullopt for names of another form, which keeps foreign files
// out of List and so out of Prune's reach.
std::optional<DateTime> WhenOf(const std::string& name) {
    // save-YYYYMMDD-HHMMSS, then ".json" or "-N.json"
    constexpr size_t kStem = 20;
    // The stem is 5 characters of "save-", 8 of date, a dash at index 13 and 6 of time, 20 in all.
    // The 5 more are the least an ending can have, ".json".
    if (name.size() < kStem + 5 || name.rfind("save-", 0) != 0 || name[13] != '-') return std::nullopt;
    for (size_t i = 5; i < kStem; ++i)
        if (i != 13 && (name[i] < '0' || name[i] > '9')) return std::nullopt;
    const std::string rest = name.substr(kStem);
    if (rest != ".json") {
        // "-1.json" is the shortest numbered ending, hence 7.
        if (rest.size() < 7 || rest[0] != '-' || rest.compare(rest.size() - 5, 5, ".json") != 0) return std::nullopt;
        for (size_t i = 1; i + 5 < rest.size(); ++i)
            if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    }
    // Every position read here has been checked to be a digit, so stoi cannot throw.
    auto num = [&](size_t at, size_t len) { return std::stoi(name.substr(at, len)); };
    return DateTime::FromFields(num(5, 4), num(9, 2), num(11, 2), num(14, 2), num(16, 2), num(18, 2));
}

std::string ToText(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

}  // namespace

std::string Folder(const std::string& dataDir) { return dataDir + "/backups"; }

std::vector<Entry> List(const std::string& dataDir) {
    std::vector<Entry> out;
    std::error_code ec;
    // A folder that does not exist yet sets `ec` and gives an empty list, not an error.
    for (fs::directory_iterator it(Folder(dataDir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        // A separate error code, so that one entry whose type cannot be read does not end the
        // walk.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        if (auto when = WhenOf(name)) out.push_back({it->path().string(), *when});
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.when.ticks != b.when.ticks ? a.when.ticks > b.when.ticks : a.path > b.path;
    });
    return out;
}

// A snapshot stays if either rule wants it. With twelve from today and no others, the ten newest
// stay, the day's newest is already among them, and two are removed.
int Prune(const std::string& dataDir, DateTime now) {
    const std::vector<Entry> all = List(dataDir);
    std::set<std::string> keep;
    for (size_t i = 0; i < all.size() && i < kKeepNewest; ++i) keep.insert(all[i].path);
    // Whole days since tick zero, so two times share a number exactly when they fall on the same
    // calendar date.
    const int64_t today = now.ticks / kTicksPerDay;
    std::set<int64_t> daysSeen;
    for (const Entry& e : all) {  // newest first: the first of a day is its last snapshot
        const int64_t day = e.when.ticks / kTicksPerDay;
        // Ages 0 to 6 days pass, which is seven days counting today. Snapshots dated after today
        // get no daily place, but can still be among the ten newest.
        if (day > today || today - day >= kKeepDays) continue;
        if (daysSeen.insert(day).second) keep.insert(e.path);
    }
    int removed = 0;
    // A file that cannot be deleted is not counted, and the next Prune tries it again.
    for (const Entry& e : all)
        if (!keep.count(e.path) && ::remove(e.path.c_str()) == 0) ++removed;
    return removed;
}

Result<PendingWrite> StartWrite(const std::string& dataDir, const std::string& text, DateTime when) {
    std::error_code ec;
    fs::create_directories(Folder(dataDir), ec);
    if (ec) return MakeError("cannot create " + Folder(dataDir) + ": " + ec.message(), ErrorKind::Io);
    std::string path;
    // Takes the first free name, so a snapshot already on disk from the same second is not
    // replaced.
    for (int n = 0;; ++n) {
        path = Folder(dataDir) + "/" + NameOf(when, n);
        if (!fs::exists(path, ec)) break;
    }
    Result<AtomicWrite> file = StartAtomicWrite(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!file) return file.error();
    return PendingWrite{std::move(*file), when};
}

Result<std::string> Settle(PendingWrite& pending) {
    if (Status written = FinishAtomicWrite(pending.file); !written) return written.error();
    return pending.file.Path();
}

Result<std::string> FinishWrite(const std::string& dataDir, PendingWrite& pending) {
    Result<std::string> settled = Settle(pending);
    // Pruned only after the new snapshot has settled, so a failed write costs none of the old
    // ones. The snapshot's own time serves as "now".
    if (settled) Prune(dataDir, pending.when);
    return settled;
}

Result<std::string> Write(const std::string& dataDir, const std::string& text, DateTime when) {
    Result<PendingWrite> pending = StartWrite(dataDir, text, when);
    if (!pending) return pending.error();
    return FinishWrite(dataDir, *pending);
}

Result<savedoc::SaveContent> Read(const Entry& e, const savedoc::Rules& rules) {
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(e.path);
    if (!bytes) return bytes.error();
    return savedoc::Parse(ToText(*bytes), rules);
}

// A snapshot that cannot be read or parsed is logged and passed over for the next older one;
// nullopt means none was usable.
std::optional<Good> NewestGood(const std::string& dataDir, const savedoc::Rules& rules) {
    for (const Entry& e : List(dataDir)) {
        Result<savedoc::SaveContent> c = Read(e, rules);
        if (c) return Good{e, std::move(*c)};
        Log::Warning("The backup " + e.path + " cannot be used: " + c.error().message);
    }
    return std::nullopt;
}

Schedule::Schedule(std::string dataDir, IClock* clock) : dir_(std::move(dataDir)), clock_(clock) {
    // A start soon after the last snapshot waits for the rest of its ten minutes.
    std::vector<Entry> all = List(dir_);
    if (!all.empty()) last_ = all.front().when;
    // Started last, when the members Writer uses are initialised and `last_` is set.
    thread_ = std::thread([this] { Writer(); });
}

Schedule::~Schedule() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    // A snapshot still queued is written before the thread ends, because Writer returns only when
    // the queue is empty.
    thread_.join();
}

// Without a clock no backups are made. `last_` is used here without the mutex, so calls must not
// overlap.
void Schedule::Committed() {
    if (!clock_) return;
    const DateTime now = clock_->Now();
    // A clock put back (the player changed it) starts the wait again from now.
    if (last_ && now.ticks >= last_->ticks &&
        now.ticks - last_->ticks < kMinutesBetween * 60 * TimeSpan::TicksPerSecond)
        return;
    // Moved on before the read, so a failed read also waits the full interval. After a snapshot at
    // 10:00:00, a commit at 10:09:59 returns above and one at 10:10:00 gets here.
    last_ = now;
    Result<savedoc::SaveContent> content = savedoc::ReadCommitted(dir_);
    if (!content) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failedOnce_) Log::Warning("No backup of the save was made: " + content.error().message);
        failedOnce_ = true;
        return;
    }
    std::string text = savedoc::ToJson(*content, now.ToIso8601()).dump(1) + "\n";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.emplace(std::move(text), now);  // one waiting is replaced by the newer
    }
    wake_.notify_all();
}

void Schedule::Writer() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || queued_; });
        if (!queued_) return;  // stopping with nothing left to write
        auto [text, when] = std::move(*queued_);
        queued_.reset();
        // Set under the same lock that empties the queue, so Flush cannot see both clear while a
        // snapshot is in hand.
        writing_ = true;
        // Released for the disk work, so Committed can queue the next snapshot meanwhile.
        lock.unlock();
        Result<std::string> done = Write(dir_, text, when);
        lock.lock();
        writing_ = false;
        if (done) {
            ++written_;
            failedOnce_ = false;
        } else {
            // Said once until a snapshot works again; the save itself is not affected.
            if (!failedOnce_) Log::Warning("No backup of the save was made: " + done.error().message);
            failedOnce_ = true;
        }
        // Sent after failures too, so Flush returns even when the snapshot could not be written.
        done_.notify_all();
    }
}

void Schedule::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !queued_ && !writing_; });
}

int Schedule::Written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

}  // namespace backups
