#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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
// Counting is group-committed, without a thread of its own: callers queue
// increments, and the caller that finds no commit under way becomes the
// committer. It writes everything queued in one transaction and, if more
// arrived meanwhile, is asked to write that too, until the queue is empty.
// Each batch's callback runs once the transaction holding it has committed
// (with Durability::Full, synced) or failed. The more callers at once, the more
// one transaction (and one sync) covers. The other calls block and are meant
// for the few admin requests, run off the network threads.
class CounterStore {
public:
    using Increments = std::map<std::pair<std::string, UsageEvent>, std::int64_t>;
    // Runs on the committing thread; must not block.
    using Done = std::function<void(const Status&)>;

    virtual ~CounterStore();
    CounterStore(const CounterStore&) = delete;
    CounterStore& operator=(const CounterStore&) = delete;

    // Queues the counts per (UTC day, event); done runs once they are
    // committed. True when no commit is under way: the caller is now the
    // committer and must call CommitQueued() (on a closed store, done runs at
    // once with the error and this is false).
    [[nodiscard]] bool Enqueue(const Increments& increments, Done done);
    // For the committer only: writes everything queued in one transaction and
    // runs the callbacks. True when more was queued meanwhile; the caller is
    // still the committer and must call it again (it may first see to other
    // work, e.g. its own connections).
    [[nodiscard]] bool CommitQueued();

    // Queues the counts, commits them (or waits for the committer) and
    // returns once they are committed.
    Status Commit(const Increments& increments);

    // How long the last transaction took to commit (and sync).
    std::chrono::steady_clock::duration LastCommitTime() const {
        return std::chrono::steady_clock::duration(lastCommitNanos_.load(std::memory_order_relaxed));
    }

    // Counts queued for the next transaction (tests wait for a batch to form).
    std::int64_t QueuedCounts();

    // Transactions written so far (tests look at the grouping).
    std::uint64_t Transactions() const { return transactions_.load(std::memory_order_relaxed); }

    // What the commits so far covered and how long they took together (the
    // server logs it when it stops).
    struct CommitStats {
        std::uint64_t transactions = 0;
        std::int64_t counts = 0;
        std::chrono::steady_clock::duration time{};
    };
    CommitStats Stats() const;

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

    // Waits until everything queued is committed; later counts fail at once.
    // Subclasses call it before they close their connections.
    void Close();

protected:
    CounterStore() = default;
    // Writes one batch in one transaction.
    virtual Status CommitBatch(const Increments& increments) = 0;

private:
    std::mutex queueMutex_;
    Increments pending_;
    std::int64_t pendingCounts_ = 0;  // the sum of pending_
    std::vector<Done> waiting_;
    bool committing_ = false;  // someone is the committer
    bool closing_ = false;
    std::condition_variable idle_;  // committing_ went false
    std::atomic<std::uint64_t> transactions_{0};
    std::atomic<std::chrono::steady_clock::rep> lastCommitNanos_{0};
    std::atomic<std::int64_t> committedCounts_{0};
    std::atomic<std::chrono::steady_clock::rep> commitNanos_{0};
};

// "postgresql://..." or "postgres://..." opens a PostgreSQL store, anything
// else is the path of an SQLite file.
Result<std::unique_ptr<CounterStore>> OpenCounterStore(const std::string& location, Durability durability);

const char* EventName(UsageEvent event);

// Counts one event and waits for the commit (tests and tools).
Status RecordAndWait(CounterStore& store, UsageEvent event, const std::string& utcDay);

}  // namespace tapvault
