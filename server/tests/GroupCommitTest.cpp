/*
 * Checks, from the network side, that a count is answered only after the transaction carrying it
 * has finished, and that the answer tells how it went. The first test uses the real database, with
 * many clients sharing commits. The second puts a scripted store behind the server, holding its
 * first commit and failing its second, so that a known set of requests shares the failure. Both
 * keep connections open, so later requests can follow on the same one.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CounterStore.h"
#include "InProcessServer.h"
#include "RawHttp.h"
#include "UsageServer.h"

namespace tapvault {
namespace {

using namespace std::chrono_literals;
using test::InProcessServer;
using test::RawConnection;

std::string KeptPost(const char* path) {
    return std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
}

// Counts in the file, read through a connection of the test's own.
class FileReader {
public:
    explicit FileReader(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_prepare_v2(db_, "SELECT COALESCE(SUM(count), 0) FROM daily_counts", -1, &total_, nullptr);
    }
    ~FileReader() {
        sqlite3_finalize(total_);
        sqlite3_close(db_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // A failed query gives -1, which is below any number of answers and so counts as missing. The
    // reset ends the read, so the next call sees commits made since.
    std::int64_t Total() {
        const std::int64_t total = sqlite3_step(total_) == SQLITE_ROW ? sqlite3_column_int64(total_, 0) : -1;
        sqlite3_reset(total_);
        return total;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* total_ = nullptr;
};

TEST(GroupCommitTest, EveryAnsweredCountIsInTheDatabaseWhenItsAnswerArrives) {
    InProcessServer server;
    ASSERT_TRUE(server.running());
    // Many clients at once, so that commits carry several of them; each
    // reads the file after every answer: all counts answered so far, by
    // anyone, must be in it.
    constexpr int kClients = 12, kEach = 40;
    std::atomic<std::int64_t> answered{0};
    std::vector<int> failures(kClients, 0), missing(kClients, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Each client has its own connection to the server and its own to the file, so the
            // clients share nothing but the answered counter.
            RawConnection connection(server.port());
            FileReader file(server.dbPath());
            for (int i = 0; i < kEach; ++i) {
                const char* path = (c + i) % 2 ? "/Tapvault/api/PostAdsCount" : "/Tapvault/api/PostStartCount";
                if (!connection.Send(KeptPost(path)) || connection.Read().status != 200) {
                    ++failures[c];
                    // A client that has had one failure stops, so it adds at most one to its
                    // failures.
                    break;
                }
                // The counter rises only after an answer has arrived, so its value is a number of
                // counts that must already be committed. The file is read after that and may hold
                // more, from commits whose answers are still on their way, so only a smaller total
                // is an error.
                const std::int64_t answeredSoFar = ++answered;
                if (file.Total() < answeredSoFar) ++missing[c];
            }
        });
    }
    for (std::thread& client : clients) client.join();
    for (int c = 0; c < kClients; ++c) {
        EXPECT_EQ(failures[c], 0) << "client " << c;
        EXPECT_EQ(missing[c], 0) << "client " << c << " was answered before its count was committed";
    }
    EXPECT_EQ(FileReader(server.dbPath()).Total(), kClients * kEach);
    // Fewer transactions than the 480 requests means that at least one commit carried several.
    EXPECT_LT(server.store().Transactions(), static_cast<std::uint64_t>(kClients * kEach));
}

// A store whose first commit waits at a gate and whose second one fails.
class FailingSecondCommitStore final : public CounterStore {
public:
    // Closes while the CommitBatch override and its members still exist. By the time the base
    // destructor runs they are gone.
    ~FailingSecondCommitStore() override { Close(); }
    void OpenGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // commits_ rises on entry to CommitBatch, before the gate, so this returns while the first
    // commit is still held.
    void WaitUntilCommitting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return commits_ > 0; });
    }
    std::int64_t Stored() {
        std::lock_guard lock(mutex_);
        return stored_;
    }

    Result<CountsSnapshot> Snapshot() override { return CountsSnapshot{}; }
    Status SaveSession(const std::string&, std::int64_t, std::int64_t) override { return {}; }
    Result<bool> SessionIsValid(const std::string&, std::int64_t) override { return false; }
    Result<FailureWindow> AdminFailures(const std::string&) override { return FailureWindow{}; }
    Result<FailureWindow> AddAdminFailure(const std::string&, std::int64_t, std::int64_t) override {
        return FailureWindow{};
    }
    std::string Describe() const override { return "failing"; }

private:
    Status CommitBatch(const Increments& increments) override {
        std::unique_lock lock(mutex_);
        ++commits_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        // The failure is chosen by commit number, not by content, and returns before stored_
        // changes. Any commit after the second succeeds again.
        if (commits_ == 2) return MakeError("disk I/O error", ErrorKind::Io);
        for (const auto& [key, count] : increments) stored_ += count;
        return {};
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int commits_ = 0;
    std::int64_t stored_ = 0;
};

TEST(GroupCommitTest, AFailedCommitAnswers503ToEveryRequestItCarried) {
    // Declared before the server that refers to it, so it is destroyed after it.
    FailingSecondCommitStore store;
    UsageServerConfig config;
    // Port 0 lets the system pick a free port, and Bind returns the one it got.
    config.port = 0;
    config.ioThreads = 4;
    UsageServer server(store, config);
    const Result<int> port = server.Bind();
    ASSERT_TRUE(port);
    std::thread serving([&] { (void)server.Run(); });

    RawConnection first(*port);
    ASSERT_TRUE(first.Send(KeptPost("/Tapvault/api/PostStartCount")));
    // Without this wait the later requests could join the first transaction, and the 503 answers
    // would not be tied to a known set.
    store.WaitUntilCommitting();
    // Sent while the first commit runs, from connections on different
    // loops: all of them go into the second transaction.
    constexpr int kCarried = 6;
    std::vector<std::unique_ptr<RawConnection>> carried;
    for (int i = 0; i < kCarried; ++i) {
        carried.push_back(std::make_unique<RawConnection>(*port));
        ASSERT_TRUE(
            carried.back()->Send(KeptPost(i % 2 ? "/Tapvault/api/PostAdsCount" : "/Tapvault/api/PostStartCount")));
    }
    // Sending returns before the server has read the request, so the queue is polled, for about
    // 2.5 s at most. The gate may open only when all six are queued, otherwise a late one would
    // fall into the third commit and succeed.
    for (int i = 0; i < 500 && store.QueuedCounts() < kCarried; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(store.QueuedCounts(), kCarried);
    store.OpenGate();

    EXPECT_EQ(first.Read().status, 200);
    for (int i = 0; i < kCarried; ++i) {
        const RawConnection::Reply reply = carried[static_cast<std::size_t>(i)]->Read();
        EXPECT_EQ(reply.status, 503) << "request " << i;
        EXPECT_EQ(reply.body, "{\"error\":\"count not stored\"}") << "request " << i;
    }
    // The failed commit counts as a transaction too, but only the first request's count was
    // stored.
    EXPECT_EQ(store.Transactions(), 2u);
    EXPECT_EQ(store.Stored(), 1);

    // The failure is not retried, and the next count is written again.
    ASSERT_TRUE(carried.front()->Send(KeptPost("/Tapvault/api/PostStartCount")));
    EXPECT_EQ(carried.front()->Read().status, 200);
    EXPECT_EQ(store.Stored(), 2);

    // Run occupies the serving thread until the server is told to stop, so the stop must come
    // before the join.
    server.Stop();
    serving.join();
}

}  // namespace
}  // namespace tapvault
