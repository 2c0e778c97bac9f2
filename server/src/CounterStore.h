#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Result.h"

namespace tapvault {

enum class UsageEvent { Start, Ads };

// How hard a commit pushes its data to the disk before the request is answered.
enum class Durability {
    Full,    // every commit is synced: an answered count survives a power loss
    Normal,  // commits reach the OS only; a power loss may drop the last ones
};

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

// Wrong admin tokens seen from one client address within the current window.
struct FailureWindow {
    std::int64_t windowStart = 0;  // Unix seconds
    std::int64_t failures = 0;
};

// Where the usage counts live: per-day counters, the admin sessions and the
// wrong-token throttle. Everything is kept in the database, so several server
// instances sharing one database agree on all of it.
//
// Counting is asynchronous and group-committed: increments arriving while a
// commit runs are gathered and written together in the next transaction, and
// each caller is told only once the transaction holding its increment has
// committed (or failed). The other calls block and are meant for the few
// admin requests, run off the network threads.
class CounterStore {
public:
    using RecordDone = std::function<void(const Status&)>;

    virtual ~CounterStore();
    CounterStore(const CounterStore&) = delete;
    CounterStore& operator=(const CounterStore&) = delete;

    // Counts one event on the given UTC day. done runs on the store's writer
    // thread once the count is committed or has failed; it must not block.
    void Record(UsageEvent event, const std::string& utcDay, RecordDone done);

    virtual Result<CountsSnapshot> Snapshot() = 0;

    virtual Status SaveSession(const std::string& id, std::int64_t expiresAt, std::int64_t now) = 0;
    virtual Result<bool> SessionIsValid(const std::string& id, std::int64_t now) = 0;

    virtual Result<FailureWindow> AdminFailures(const std::string& client) = 0;
    // Adds one wrong token for the client: a window that started more than
    // windowSeconds ago starts again at now with this one failure.
    virtual Result<FailureWindow> AddAdminFailure(const std::string& client, std::int64_t now,
                                                  std::int64_t windowSeconds) = 0;

    // For the start-up line: the file, or the PostgreSQL host and database.
    virtual std::string Describe() const = 0;

    // Commits whatever is still pending and stops the writer; later Record
    // calls fail at once. Subclasses close their connections after it.
    void Close();

protected:
    using Increments = std::map<std::pair<std::string, UsageEvent>, std::int64_t>;

    CounterStore() = default;
    // Starts the writer; called by a subclass once its connection is ready.
    void StartWriter();
    // Writes one batch in one transaction.
    virtual Status CommitBatch(const Increments& increments) = 0;

private:
    struct Batch {
        Increments increments;
        std::vector<RecordDone> waiting;
    };

    void WriterLoop();

    std::mutex queueMutex_;
    std::condition_variable workAvailable_;
    Batch pending_;
    std::atomic<bool> hasWork_{false};  // pending_ is not empty; read without the lock
    bool closing_ = false;
    std::thread writer_;
};

// "postgresql://..." or "postgres://..." opens a PostgreSQL store, anything
// else is the path of an SQLite file.
Result<std::unique_ptr<CounterStore>> OpenCounterStore(const std::string& location, Durability durability);

const char* EventName(UsageEvent event);

// Counts one event and waits for the commit (tests and tools).
Status RecordAndWait(CounterStore& store, UsageEvent event, const std::string& utcDay);

}  // namespace tapvault
