/*
 * Exercises the usage store in two ways: against real SQLite files in a temporary directory, and
 * against a fake whose commits can be held back. The file tests often open a second connection to
 * see what was really committed instead of trusting the store's own answer. The fake replaces only
 * the final write, so the queueing and merging it shows are those of the shared base class.
 * Sessions and failed logins are tested with times passed in as numbers, which makes the expiry
 * limits exact without waiting.
 */
#include "CounterStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "SqliteCounterStore.h"
#include "TempDir.h"

namespace tapvault {
namespace {

using test::TempDir;

// Records a test failure but still returns, with null, because a fatal assertion cannot be used in
// a function that returns a value. Callers therefore assert the pointer before using it.
std::unique_ptr<CounterStore> OpenStore(const std::string& path, Durability durability = Durability::Full) {
    Result<std::unique_ptr<CounterStore>> opened = OpenCounterStore(path, durability);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
    return opened ? std::move(*opened) : nullptr;
}

// A failed snapshot gives zero totals, after the failed expectation has already been recorded.
UsageTotals TotalsOf(CounterStore& store) {
    Result<CountsSnapshot> snapshot = store.Snapshot();
    EXPECT_TRUE(snapshot);
    return snapshot ? snapshot->totals : UsageTotals{};
}

TEST(CounterStoreTest, CountsPerDayAndInTotalAcrossReopen) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    {
        auto store = OpenStore(path);
        ASSERT_TRUE(store);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Start, "2024-05-02"));
        ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Ads, "2024-05-01"));
    }
    // The first store was destroyed at the end of the block above, so what is read from here on
    // has come back from the file.
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Ads, "2024-05-02"));

    const Result<CountsSnapshot> snapshot = store->Snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_EQ(snapshot->totals.start, 3);
    EXPECT_EQ(snapshot->totals.ads, 2);
    // Days come back in date order, although the later day was recorded first. The day with no
    // starts reports 0 for them.
    ASSERT_EQ(snapshot->days.size(), 2u);
    EXPECT_EQ(snapshot->days[0].day, "2024-05-01");
    EXPECT_EQ(snapshot->days[0].start, 0);
    EXPECT_EQ(snapshot->days[0].ads, 1);
    EXPECT_EQ(snapshot->days[1].day, "2024-05-02");
    EXPECT_EQ(snapshot->days[1].start, 3);
    EXPECT_EQ(snapshot->days[1].ads, 1);
}

TEST(CounterStoreTest, UsesWriteAheadLogAndSyncsEveryCommitUnlessToldOtherwise) {
    TempDir dir;
    // SQLite reports its synchronous setting as a number, 2 for FULL and 1 for NORMAL. The number
    // also goes into the file name, so each round gets a fresh database.
    for (const auto& [durability, synchronous] : {std::pair{Durability::Full, 2}, std::pair{Durability::Normal, 1}}) {
        const std::string path = dir.file("usage-" + std::to_string(synchronous) + ".sqlite3");
        Result<std::unique_ptr<CounterStore>> opened = SqliteCounterStore::Open(path, durability);
        ASSERT_TRUE(opened);
        // The cast relies on SqliteCounterStore::Open having made an object of that class.
        auto& store = static_cast<SqliteCounterStore&>(**opened);
        ASSERT_TRUE(RecordAndWait(store, UsageEvent::Start, "2024-05-01"));
        // Unlike the journal mode, this setting belongs to a connection and is not kept in the
        // file, so the store has to be asked about its own.
        const Result<int> setting = store.SynchronousSetting();
        ASSERT_TRUE(setting);
        EXPECT_EQ(*setting, synchronous);

        // The journal mode is stored in the file header, so a second connection sees it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}

TEST(CounterStoreTest, ConcurrentRecordsAreAllCountedInFewerCommits) {
    TempDir dir;
    auto store = OpenStore(dir.file("usage.sqlite3"), Durability::Normal);
    ASSERT_TRUE(store);
    constexpr int kThreads = 16, kPerThread = 500;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // no lock is needed.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Thread 0 sends ads at i = 0, 3, 6 and so on, thread 1 at i = 2, 5, 8. Both
                // events and both days are thus mixed among the threads at any moment.
                const UsageEvent event = (t + i) % 3 == 0 ? UsageEvent::Ads : UsageEvent::Start;
                if (!RecordAndWait(*store, event, i % 2 ? "2024-05-01" : "2024-05-02")) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

    const UsageTotals totals = TotalsOf(*store);
    EXPECT_EQ(totals.start + totals.ads, kThreads * kPerThread);
    int expectedAds = 0;
    // Repeats the rule the threads used. Of the 8000 records 2667 are ads, so an event counted
    // under the wrong kind shows up even when the sum is right.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) expectedAds += (t + i) % 3 == 0;
    EXPECT_EQ(totals.ads, expectedAds);
    // Sixteen threads at once share transactions.
    EXPECT_LT(store->Transactions(), static_cast<std::uint64_t>(kThreads * kPerThread));
    // The upper bound alone would also hold for a transaction counter that never moved.
    EXPECT_GT(store->Transactions(), 0u);
}

TEST(CounterStoreTest, EveryCallerReturnsOnlyAfterItsCommit) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    // Each thread counts on a day of its own and, after each return, reads
    // the file through a connection of its own: its count must be there,
    // also when another thread's transaction carried it.
    constexpr int kThreads = 8, kPerThread = 25;
    std::vector<int> missing(kThreads, 0), failed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Gives 2024-05-01 to 2024-05-08. The single digit after the zero keeps the date valid
            // only up to nine threads.
            const std::string day = "2024-05-0" + std::to_string(t + 1);
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT COALESCE(SUM(count), 0) FROM daily_counts WHERE day = ?1", -1, &statement,
                               nullptr);
            // SQLITE_TRANSIENT makes SQLite copy the text. The binding survives sqlite3_reset, so
            // once is enough for all the rounds.
            sqlite3_bind_text(statement, 1, day.c_str(), -1, SQLITE_TRANSIENT);
            for (int i = 0; i < kPerThread; ++i) {
                if (!RecordAndWait(*store, UsageEvent::Start, day)) ++failed[t];
                // No other thread writes this day, so the sum is exact: after the third return i
                // is 2 and the file must hold 3. A larger number would be as wrong as a smaller
                // one.
                if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int64(statement, 0) != i + 1) ++missing[t];
                // Ends this read. Without it the next step would continue the old query instead of
                // running it afresh on the newest commit.
                sqlite3_reset(statement);
            }
            sqlite3_finalize(statement);
            sqlite3_close(db);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failed[t], 0) << "thread " << t;
        EXPECT_EQ(missing[t], 0) << "thread " << t;
    }
    EXPECT_EQ(TotalsOf(*store).start, kThreads * kPerThread);
}

// A store whose commits wait at a gate, to queue batches while one runs.
class GatedStore final : public CounterStore {
public:
    // Closes here because, once the base destructor runs, the CommitBatch override and the members
    // it uses are already gone.
    ~GatedStore() override { Close(); }
    // The gate stays open once opened, so later commits pass without waiting.
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns once the first commit has begun. committing_ is not cleared afterwards, so this
    // cannot be used to wait for a second one.
    void WaitUntilCommitting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return committing_; });
    }
    std::vector<Increments> batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }

    // The interface demands these overrides, but the batching test does not use them, so they
    // return empty results.
    Result<CountsSnapshot> Snapshot() override { return CountsSnapshot{}; }
    Status SaveSession(const std::string&, std::int64_t, std::int64_t) override { return {}; }
    Result<bool> SessionIsValid(const std::string&, std::int64_t) override { return false; }
    Result<FailureWindow> AdminFailures(const std::string&) override { return FailureWindow{}; }
    Result<FailureWindow> AddAdminFailure(const std::string&, std::int64_t, std::int64_t) override {
        return FailureWindow{};
    }
    std::string Describe() const override { return "gated"; }

private:
    Status CommitBatch(const Increments& increments) override {
        std::unique_lock lock(mutex_);
        committing_ = true;
        changed_.notify_all();
        // Waiting releases the mutex, which lets Open and batches in while a commit is held here.
        // The batch is noted after the gate, so batches lists finished commits only.
        changed_.wait(lock, [&] { return open_; });
        batches_.push_back(increments);
        return {};
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool committing_ = false;
    std::vector<Increments> batches_;
};

TEST(CounterStoreTest, BatchesQueuedDuringACommitGoTogetherIntoTheNextOne) {
    GatedStore store;
    // This caller finds the queue idle and becomes the committer, so its thread stays inside
    // CommitBatch until the gate opens.
    std::thread first([&] { EXPECT_TRUE(RecordAndWait(store, UsageEvent::Start, "2024-05-01")); });
    store.WaitUntilCommitting();

    // Queued while the first commit runs: nobody here becomes the committer,
    // and nothing is answered before its own commit.
    std::vector<int> answered(2, 0);
    // Enqueue returns true when the caller has to do the committing, so false means that a
    // committer is already at work. The callbacks add 1 for success and 100 for failure, so a
    // final 1 means exactly one answer, and a good one.
    EXPECT_FALSE(
        store.Enqueue({{{"2024-05-01", UsageEvent::Start}, 2}}, [&](const Status& s) { answered[0] += s ? 1 : 100; }));
    EXPECT_FALSE(store.Enqueue({{{"2024-05-01", UsageEvent::Ads}, 1}, {{"2024-05-02", UsageEvent::Start}, 1}},
                               [&](const Status& s) { answered[1] += s ? 1 : 100; }));
    EXPECT_EQ(answered, (std::vector<int>{0, 0}));

    store.Open();
    // The join also makes it safe to read answered, since the callbacks ran on that thread.
    first.join();  // the first caller went on committing what was queued
    EXPECT_EQ(answered, (std::vector<int>{1, 1}));
    const std::vector<CounterStore::Increments> batches = store.batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], (CounterStore::Increments{{{"2024-05-01", UsageEvent::Start}, 1}}));
    // Two separate Enqueue calls became one batch with three keys, worth 2 + 1 + 1 = 4 counts.
    EXPECT_EQ(batches[1], (CounterStore::Increments{{{"2024-05-01", UsageEvent::Start}, 2},
                                                    {{"2024-05-01", UsageEvent::Ads}, 1},
                                                    {{"2024-05-02", UsageEvent::Start}, 1}}));
    // With the queue empty, the next caller is the committer again.
    EXPECT_TRUE(store.Enqueue({{{"2024-05-03", UsageEvent::Ads}, 1}}, [](const Status&) {}));
    // Having been told to commit, this thread must do so itself. With nothing queued behind its
    // batch the call returns false.
    EXPECT_FALSE(store.CommitQueued());
    EXPECT_EQ(store.Transactions(), 3u);
    const CounterStore::CommitStats stats = store.Stats();
    EXPECT_EQ(stats.transactions, 3u);
    // The figure adds up the counts, not the keys or the calls: 1 from the first batch, 4 from the
    // merged one and 1 from the last.
    EXPECT_EQ(stats.counts, 1 + 4 + 1);
    EXPECT_GT(stats.time.count(), 0);
}

TEST(CounterStoreTest, LockedDatabaseFailsTheRecordAndRecovers) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Start, "2024-05-01"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock without changing anything, so the store cannot
    // write until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Status blocked = RecordAndWait(*store, UsageEvent::Start, "2024-05-01");
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().message.find("locked"), std::string::npos) << blocked.error().message;
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Start, "2024-05-01"));
    // One count came before the lock and one after it. A 3 would mean that the blocked record had
    // been kept and written later, although its caller was told it failed.
    EXPECT_EQ(TotalsOf(*store).start, 2) << "the failed record must not be counted";
    EXPECT_EQ(store->Stats().counts, 2) << "nor be in the commit figures";
}

TEST(CounterStoreTest, RecordAfterCloseFails) {
    TempDir dir;
    auto store = OpenStore(dir.file("usage.sqlite3"));
    ASSERT_TRUE(store);
    // Closing leaves the object usable enough to answer: a later record must come back with an
    // error, not wait for a commit that will not happen.
    store->Close();
    EXPECT_FALSE(RecordAndWait(*store, UsageEvent::Start, "2024-05-01"));
}

TEST(CounterStoreTest, SessionsExpireAndAreSharedThroughTheFile) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto first = OpenStore(path);
    auto second = OpenStore(path);
    ASSERT_TRUE(first && second);
    // The session runs out at 1000 and is saved at time 900.
    ASSERT_TRUE(first->SaveSession("abc", 1000, 900));
    struct Case {
        const char* id;
        std::int64_t now;
        bool valid;
    };
    // The end time itself is already too late: 999 is valid and 1000 is not. An unknown id is an
    // ordinary false, not an error.
    for (const Case& c : {Case{"abc", 999, true}, Case{"abc", 1000, false}, Case{"abd", 999, false}}) {
        for (CounterStore* store : {first.get(), second.get()}) {
            const Result<bool> valid = store->SessionIsValid(c.id, c.now);
            ASSERT_TRUE(valid);
            EXPECT_EQ(*valid, c.valid) << c.id << " at " << c.now;
        }
    }
    // A later login sweeps out sessions that have run out.
    ASSERT_TRUE(second->SaveSession("def", 3000, 2000));
    // The table is counted directly because SessionIsValid answers false for an expired row
    // whether or not it was deleted. At time 2000 "abc", which ended at 1000, must be gone and
    // only "def" left.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM admin_sessions", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(CounterStoreTest, AdminFailuresCountWithinTheirWindow) {
    TempDir dir;
    auto store = OpenStore(dir.file("usage.sqlite3"));
    ASSERT_TRUE(store);
    struct Step {
        const char* client;
        std::int64_t now;
        std::int64_t windowStart, failures;
    };
    // A window opens with a client's first failure and does not slide. The one opened at 100 still
    // counts at 159, 59 s in, but at 160 the full 60 s are over and a new one starts at 1. Each
    // client has its own window.
    const Step steps[] = {
        {"10.0.0.1", 100, 100, 1}, {"10.0.0.1", 130, 100, 2}, {"10.0.0.2", 130, 130, 1},
        {"10.0.0.1", 159, 100, 3}, {"10.0.0.1", 160, 160, 1},  // the 60 s window ran out
    };
    for (const Step& step : steps) {
        const Result<FailureWindow> added = store->AddAdminFailure(step.client, step.now, 60);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->windowStart, step.windowStart) << step.client << " at " << step.now;
        EXPECT_EQ(added->failures, step.failures) << step.client << " at " << step.now;
    }
    const Result<FailureWindow> read = store->AdminFailures("10.0.0.2");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->failures, 1);
    EXPECT_EQ(store->AdminFailures("10.9.9.9")->failures, 0);
    // A failure from anywhere sweeps out the windows that are over.
    ASSERT_TRUE(store->AddAdminFailure("10.0.0.3", 190, 60));
    EXPECT_EQ(store->AdminFailures("10.0.0.2")->failures, 0);
    EXPECT_EQ(store->AdminFailures("10.0.0.1")->failures, 1);
}

TEST(CounterStoreTest, UnopenableDatabaseIsAnError) {
    TempDir dir;
    {
        // The inner block closes the stream, so the bytes are in the file before the store tries
        // to open it.
        std::ofstream garbage(dir.file("garbage.sqlite3"));
        garbage << std::string(4096, 'x');
    }
    // Three different failures: a directory, a file whose parent directory does not exist, and a
    // file that is not a database. Each error must name the path it was given.
    for (const std::string& path :
         {dir.path().string(), dir.file("missing/usage.sqlite3"), dir.file("garbage.sqlite3")}) {
        const Result<std::unique_ptr<CounterStore>> opened = OpenCounterStore(path, Durability::Full);
        ASSERT_FALSE(opened) << path;
        EXPECT_NE(opened.error().message.find("cannot open usage database '" + path + "'"), std::string::npos)
            << opened.error().message;
    }
}

}  // namespace
}  // namespace tapvault
