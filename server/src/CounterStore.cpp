/*
 * Groups usage counts from many callers into shared transactions. Enqueue merges a caller's counts
 * into pending_ and makes the caller that finds no commit under way the committer; CommitQueued
 * takes the whole queue, writes it through the subclass's CommitBatch and runs the callbacks.
 * Commit is the blocking form of that pair, and Close waits for the committer to finish.
 * queueMutex_ guards the queue and its flags, while the statistics are atomics read without it.
 */
#include "CounterStore.h"

#include <chrono>
#include <future>

#include "PostgresCounterStore.h"
#include "SqliteCounterStore.h"

namespace tapvault {

const char* EventName(UsageEvent event) { return event == UsageEvent::Start ? "start" : "ads"; }

CounterStore::~CounterStore() {
    // A subclass calls Close() in its own destructor, before its connection
    // goes; this only catches a store that was never closed.
    Close();
}

bool CounterStore::Enqueue(const Increments& increments, Done done) {
    std::unique_lock lock(queueMutex_);
    if (closing_) {
        // Unlocked first, so that the callback does not run under queueMutex_.
        lock.unlock();
        done(MakeError("usage database is closed"));
        return false;
    }
    for (const auto& [key, count] : increments) {
        pending_[key] += count;
        pendingCounts_ += count;
    }
    waiting_.push_back(std::move(done));
    if (committing_) return false;
    committing_ = true;
    return true;
}

bool CounterStore::CommitQueued() {
    Increments batch;
    std::vector<Done> covered;
    {
        // Only the swap holds the lock, so callers can queue the next batch while this one is
        // being written.
        std::lock_guard lock(queueMutex_);
        batch.swap(pending_);
        covered.swap(waiting_);
        pendingCounts_ = 0;
    }
    Status status;
    if (!batch.empty()) {
        const auto started = std::chrono::steady_clock::now();
        status = CommitBatch(batch);
        const auto took = (std::chrono::steady_clock::now() - started).count();
        lastCommitNanos_.store(took, std::memory_order_relaxed);
        commitNanos_.fetch_add(took, std::memory_order_relaxed);
        // A failed transaction is included here and in the times, but its counts are not added
        // below.
        transactions_.fetch_add(1, std::memory_order_relaxed);
        if (status) {
            std::int64_t counts = 0;
            for (const auto& [key, count] : batch) counts += count;
            committedCounts_.fetch_add(counts, std::memory_order_relaxed);
        }
    }
    for (Done& done : covered) done(status);
    std::lock_guard lock(queueMutex_);
    // Checked under the lock Enqueue takes, so a caller arriving now is either seen here or finds
    // committing_ false and becomes the next committer.
    if (!waiting_.empty()) return true;
    committing_ = false;
    idle_.notify_all();
    return false;
}

CounterStore::CommitStats CounterStore::Stats() const {
    return {transactions_.load(std::memory_order_relaxed), committedCounts_.load(std::memory_order_relaxed),
            std::chrono::steady_clock::duration(commitNanos_.load(std::memory_order_relaxed))};
}

std::int64_t CounterStore::QueuedCounts() {
    std::lock_guard lock(queueMutex_);
    return pendingCounts_;
}

Status CounterStore::Commit(const Increments& increments) {
    std::promise<Status> committed;
    std::future<Status> result = committed.get_future();
    if (Enqueue(increments, [&committed](const Status& status) { committed.set_value(status); })) {
        while (CommitQueued()) {}
    }
    return result.get();
}

void CounterStore::Close() {
    std::unique_lock lock(queueMutex_);
    closing_ = true;
    // committing_ goes false only when the queue is empty, so nothing queued is left behind.
    idle_.wait(lock, [&] { return !committing_; });
}

Result<std::unique_ptr<CounterStore>> OpenCounterStore(const std::string& location, Durability durability) {
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        return PostgresCounterStore::Open(location, durability);
    }
    return SqliteCounterStore::Open(location, durability);
}

Status RecordAndWait(CounterStore& store, UsageEvent event, const std::string& utcDay) {
    return store.Commit({{{utcDay, event}, 1}});
}

}  // namespace tapvault
