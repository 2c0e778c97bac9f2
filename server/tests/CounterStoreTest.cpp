#include "CounterStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>
#include <vector>

#include "TempDir.h"

namespace tapvault {
namespace {

using test::TempDir;

std::unique_ptr<CounterStore> openStore(const std::string& path) {
    CounterStoreOpenResult opened = CounterStore::open(path);
    EXPECT_TRUE(opened.store) << opened.error;
    return std::move(opened.store);
}

TEST(CounterStoreTest, CountsPerDayAndInTotalAcrossReopen) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    {
        auto store = openStore(path);
        ASSERT_TRUE(store);
        RecordResult last;
        for (int i = 0; i < 3; ++i) last = store->record(UsageEvent::Start, "2024-05-02");
        EXPECT_TRUE(last.ok);
        EXPECT_EQ(last.totals.start, 3);
        last = store->record(UsageEvent::Ads, "2024-05-01");
        EXPECT_EQ(last.totals.start, 3);
        EXPECT_EQ(last.totals.ads, 1);
    }
    auto store = openStore(path);
    ASSERT_TRUE(store);
    const RecordResult next = store->record(UsageEvent::Ads, "2024-05-02");
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.totals.start, 3);
    EXPECT_EQ(next.totals.ads, 2);

    const SnapshotResult snapshot = store->snapshot();
    ASSERT_TRUE(snapshot.ok) << snapshot.error;
    EXPECT_EQ(snapshot.snapshot.totals.start, 3);
    EXPECT_EQ(snapshot.snapshot.totals.ads, 2);
    ASSERT_EQ(snapshot.snapshot.days.size(), 2u);
    EXPECT_EQ(snapshot.snapshot.days[0].day, "2024-05-01");
    EXPECT_EQ(snapshot.snapshot.days[0].start, 0);
    EXPECT_EQ(snapshot.snapshot.days[0].ads, 1);
    EXPECT_EQ(snapshot.snapshot.days[1].day, "2024-05-02");
    EXPECT_EQ(snapshot.snapshot.days[1].start, 3);
    EXPECT_EQ(snapshot.snapshot.days[1].ads, 1);
}

TEST(CounterStoreTest, UsesWriteAheadLog) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto store = openStore(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->record(UsageEvent::Start, "2024-05-01").ok);
    // The mode is stored in the file header, so a second connection sees it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(CounterStoreTest, ConcurrentRecordsAreAllCounted) {
    TempDir dir;
    auto store = openStore(dir.file("usage.sqlite3"));
    ASSERT_TRUE(store);
    constexpr int kThreads = 16, kPerThread = 500;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const UsageEvent event = (t + i) % 3 == 0 ? UsageEvent::Ads : UsageEvent::Start;
                if (!store->record(event, i % 2 ? "2024-05-01" : "2024-05-02").ok) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

    const SnapshotResult snapshot = store->snapshot();
    ASSERT_TRUE(snapshot.ok);
    EXPECT_EQ(snapshot.snapshot.totals.start + snapshot.snapshot.totals.ads, kThreads * kPerThread);
    int expectedAds = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) expectedAds += (t + i) % 3 == 0;
    EXPECT_EQ(snapshot.snapshot.totals.ads, expectedAds);
}

TEST(CounterStoreTest, LockedDatabaseFailsTheRecordAndRecovers) {
    TempDir dir;
    const std::string path = dir.file("usage.sqlite3");
    auto store = openStore(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->record(UsageEvent::Start, "2024-05-01").ok);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const RecordResult blocked = store->record(UsageEvent::Start, "2024-05-01");
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("locked"), std::string::npos) << blocked.error;
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    const RecordResult after = store->record(UsageEvent::Start, "2024-05-01");
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.totals.start, 2) << "the failed record must not be counted";
    EXPECT_EQ(store->snapshot().snapshot.totals.start, 2);
}

TEST(CounterStoreTest, RecordAfterCloseFails) {
    TempDir dir;
    auto store = openStore(dir.file("usage.sqlite3"));
    ASSERT_TRUE(store);
    store->close();
    EXPECT_FALSE(store->record(UsageEvent::Start, "2024-05-01").ok);
    EXPECT_FALSE(store->snapshot().ok);
}

TEST(CounterStoreTest, UnopenableDatabaseIsAnError) {
    TempDir dir;
    {
        std::ofstream garbage(dir.file("garbage.sqlite3"));
        garbage << std::string(4096, 'x');
    }
    for (const std::string& path :
         {dir.path().string(), dir.file("missing/usage.sqlite3"), dir.file("garbage.sqlite3")}) {
        const CounterStoreOpenResult opened = CounterStore::open(path);
        EXPECT_FALSE(opened.store) << path;
        EXPECT_NE(opened.error.find("cannot open usage database '" + path + "'"), std::string::npos) << opened.error;
    }
}

}  // namespace
}  // namespace tapvault
