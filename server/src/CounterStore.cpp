#include "CounterStore.h"

#include <chrono>
#include <future>

#include "PostgresCounterStore.h"
#include "SqliteCounterStore.h"

namespace tapvault {

const char* EventName(UsageEvent event) { return event == UsageEvent::Start ? "start" : "ads"; }

CounterStore::~CounterStore() {
    // A subclass calls Close() in its own destructor, before its connection
    // goes; this only catches a writer that was never stopped.
    Close();
}

void CounterStore::StartWriter() {
    writer_ = std::thread([this] { WriterLoop(); });
}

void CounterStore::Record(UsageEvent event, const std::string& utcDay, RecordDone done) {
    {
        std::unique_lock lock(queueMutex_);
        if (!closing_ && writer_.joinable()) {
            ++pending_.increments[{utcDay, event}];
            pending_.waiting.push_back(std::move(done));
            hasWork_.store(true, std::memory_order_release);
            lock.unlock();
            workAvailable_.notify_one();
            return;
        }
    }
    done(MakeError("usage database is closed"));
}

void CounterStore::Close() {
    {
        std::lock_guard lock(queueMutex_);
        closing_ = true;
    }
    workAvailable_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void CounterStore::WriterLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        if (pending_.waiting.empty() && !closing_) {
            // Requests come back right after their answers: look for them a
            // moment before going to sleep, which costs a wake-up each time.
            lock.unlock();
            const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (!hasWork_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil) {
                std::this_thread::yield();
            }
            lock.lock();
        }
        workAvailable_.wait(lock, [&] { return !pending_.waiting.empty() || closing_; });
        if (pending_.waiting.empty()) break;  // closing, and nothing left to commit
        Batch batch = std::move(pending_);
        pending_ = Batch{};
        hasWork_.store(false, std::memory_order_relaxed);
        lock.unlock();
        const Status committed = CommitBatch(batch.increments);
        for (RecordDone& done : batch.waiting) done(committed);
        lock.lock();
    }
}

Result<std::unique_ptr<CounterStore>> OpenCounterStore(const std::string& location, Durability durability) {
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        return PostgresCounterStore::Open(location, durability);
    }
    return SqliteCounterStore::Open(location, durability);
}

Status RecordAndWait(CounterStore& store, UsageEvent event, const std::string& utcDay) {
    std::promise<Status> committed;
    std::future<Status> result = committed.get_future();
    store.Record(event, utcDay, [&committed](const Status& status) { committed.set_value(status); });
    return result.get();
}

}  // namespace tapvault
