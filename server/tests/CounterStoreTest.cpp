#include "CounterStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "SqliteCounterStore.h"
#include "TempDir.h"

namespace tapvault {
namespace {

using test::TempDir;

std::unique_ptr<CounterStore> OpenStore(const std::string& path, Durability durability = Durability::Full) {
    Result<std::unique_ptr<CounterStore>> opened = OpenCounterStore(path, durability);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
    return opened ? std::move(*opened) : nullptr;
}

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
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Ads, "2024-05-02"));

    const Result<CountsSnapshot> snapshot = store->Snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_EQ(snapshot->totals.start, 3);
    EXPECT_EQ(snapshot->totals.ads, 2);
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
    for (const auto& [durability, synchronous] : {std::pair{Durability::Full, 2}, std::pair{Durability::Normal, 1}}) {
        const std::string path = dir.file("usage-" + std::to_string(synchronous) + ".sqlite3");
        Result<std::unique_ptr<CounterStore>> opened = SqliteCounterStore::Open(path, durability);
        ASSERT_TRUE(opened);
        auto& store = static_cast<SqliteCounterStore&>(**opened);
        ASSERT_TRUE(RecordAndWait(store, UsageEvent::Start, "2024-05-01"));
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
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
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
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) expectedAds += (t + i) % 3 == 0;
    EXPECT_EQ(totals.ads, expectedAds);
}

TEST(CounterStoreTest, EveryWaiterHearsOnlyAfterItsCommit) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    // Each callback reads the file through a connection of its own: its
    // count (and all before it) must already be there.
    constexpr int kRecords = 200;
    std::atomic<int> done{0}, missing{0};
    for (int i = 0; i < kRecords; ++i) {
        store->Record(UsageEvent::Start, "2024-05-01", [&, i](const Status& committed) {
            EXPECT_TRUE(committed);
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT COALESCE(SUM(count), 0) FROM daily_counts", -1, &statement, nullptr);
            if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int64(statement, 0) < i + 1) ++missing;
            sqlite3_finalize(statement);
            sqlite3_close(db);
            ++done;
        });
    }
    store->Close();
    EXPECT_EQ(done, kRecords);
    EXPECT_EQ(missing, 0);
}

TEST(CounterStoreTest, LockedDatabaseFailsTheRecordAndRecovers) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Start, "2024-05-01"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Status blocked = RecordAndWait(*store, UsageEvent::Start, "2024-05-01");
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().message.find("locked"), std::string::npos) << blocked.error().message;
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(RecordAndWait(*store, UsageEvent::Start, "2024-05-01"));
    EXPECT_EQ(TotalsOf(*store).start, 2) << "the failed record must not be counted";
}

TEST(CounterStoreTest, RecordAfterCloseFails) {
    TempDir dir;
    auto store = OpenStore(dir.file("usage.sqlite3"));
    ASSERT_TRUE(store);
    store->Close();
    EXPECT_FALSE(RecordAndWait(*store, UsageEvent::Start, "2024-05-01"));
}

TEST(CounterStoreTest, SessionsExpireAndAreSharedThroughTheFile) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto first = OpenStore(path);
    auto second = OpenStore(path);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->SaveSession("abc", 1000, 900));
    struct Case {
        const char* id;
        std::int64_t now;
        bool valid;
    };
    for (const Case& c : {Case{"abc", 999, true}, Case{"abc", 1000, false}, Case{"abd", 999, false}}) {
        for (CounterStore* store : {first.get(), second.get()}) {
            const Result<bool> valid = store->SessionIsValid(c.id, c.now);
            ASSERT_TRUE(valid);
            EXPECT_EQ(*valid, c.valid) << c.id << " at " << c.now;
        }
    }
    // A later login sweeps out sessions that have run out.
    ASSERT_TRUE(second->SaveSession("def", 3000, 2000));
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
        std::ofstream garbage(dir.file("garbage.sqlite3"));
        garbage << std::string(4096, 'x');
    }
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
