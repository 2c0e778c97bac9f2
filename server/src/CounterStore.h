#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tapvault {

enum class UsageEvent { Start, Ads };

struct UsageTotals {
    std::int64_t start = 0;
    std::int64_t ads = 0;
};

struct DayCounts {
    std::string day;  // YYYY-MM-DD (UTC)
    std::int64_t start = 0;
    std::int64_t ads = 0;
};

struct CountsSnapshot {
    UsageTotals totals;
    std::vector<DayCounts> days;  // oldest first, only days with counts
};

struct RecordResult {
    bool ok = false;
    UsageTotals totals;  // totals right after this request's commit
    std::string error;
};

struct SnapshotResult {
    bool ok = false;
    CountsSnapshot snapshot;
    std::string error;
};

class CounterStore;

struct CounterStoreOpenResult {
    std::unique_ptr<CounterStore> store;  // null when opening failed
    std::string error;
};

// Durable per-day usage counters in one SQLite file (WAL mode).
//
// All writes go through a single connection owned by a writer thread that
// group-commits: increments from requests arriving while a commit is running
// are gathered and written together in the next transaction. record() returns
// only once the transaction holding its increment has committed (or failed),
// so an answered request is always on disk.
//
// Durability: WAL with synchronous=NORMAL. A committed transaction is in the
// WAL file (the OS page cache) before record() returns, so it survives the
// process being killed. Only a power loss or kernel crash can drop the last
// commits before the next checkpoint syncs them; that is the price of reaching
// tens of thousands of counts per second without an fsync per batch.
class CounterStore {
public:
    static CounterStoreOpenResult open(const std::string& path);

    ~CounterStore();
    CounterStore(const CounterStore&) = delete;
    CounterStore& operator=(const CounterStore&) = delete;

    // Counts one event on the given UTC day; blocks until committed.
    RecordResult record(UsageEvent event, const std::string& utcDay);

    SnapshotResult snapshot();

    // Commits whatever is still pending, stops the writer and closes the file.
    // Later record() calls fail. Called by the destructor too.
    void close();

private:
    struct Batch {
        std::map<std::pair<std::string, UsageEvent>, std::int64_t> increments;
        bool done = false;
        bool ok = false;
        UsageTotals totals;
        std::string error;
    };

    CounterStore(sqlite3* db, sqlite3_stmt* upsert, UsageTotals totals);

    void writerLoop();
    // Writes one batch in one transaction; fills in its outcome.
    void commitBatch(Batch& batch);
    std::string lastError() const;

    sqlite3* db_;
    sqlite3_stmt* upsert_;
    std::mutex dbMutex_;  // the connection is shared by the writer and snapshot()

    std::mutex queueMutex_;
    std::condition_variable workAvailable_;
    std::condition_variable batchCommitted_;
    std::shared_ptr<Batch> openBatch_;
    UsageTotals committedTotals_;  // guarded by queueMutex_
    bool closing_ = false;
    bool closed_ = false;
    std::thread writer_;
};

}  // namespace tapvault
