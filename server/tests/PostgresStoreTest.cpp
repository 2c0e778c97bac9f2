/*
 * Checks that several servers can share one PostgreSQL database without losing or doubling a
 * count. The first test opens two stores in this process and writes through one what it reads
 * through the other. The second runs two real server processes under load, kills one and compares
 * the stored total with what the clients saw. Both use a fixture that gives each test a fresh
 * cluster, so exact totals can be expected. The last test needs no PostgreSQL at all, since it is
 * about a database that cannot be reached.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "CounterStore.h"
#include "PostgresInstance.h"
#include "ServerProcess.h"

namespace tapvault {
namespace {

using namespace std::chrono_literals;
using test::PostgresInstance;
using test::ServerProcess;

// Also searched for in the server's output at the end of the load test, so it must be a text that
// would not turn up there by chance.
constexpr const char* kToken = "postgres-test-token-5b1d";

class PostgresStoreTest : public ::testing::Test {
protected:
    // Skipping is reserved for machines without PostgreSQL 15; if it is installed but does not
    // start, the test fails. In both cases the test body does not run, so it can rely on postgres_
    // being set.
    void SetUp() override {
        PostgresInstance::StartResult started = PostgresInstance::Start();
        if (!started.installed) GTEST_SKIP() << started.error;
        ASSERT_TRUE(started.instance) << started.error;
        postgres_ = std::move(started.instance);
    }

    std::unique_ptr<PostgresInstance> postgres_;
};

TEST_F(PostgresStoreTest, CountsSessionsAndThrottleLiveInTheDatabase) {
    Result<std::unique_ptr<CounterStore>> first = OpenCounterStore(postgres_->Url(), Durability::Full);
    ASSERT_TRUE(first) << first.error().message;
    Result<std::unique_ptr<CounterStore>> second = OpenCounterStore(postgres_->Url(), Durability::Normal);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_NE((*first)->Describe().find("postgresql"), std::string::npos);

    // Three starts through the first store and one through the second must add up to 4 for the
    // same day. The later day is recorded first, so the snapshot's order shows that days are
    // sorted by date and not by insertion.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(RecordAndWait(**first, UsageEvent::Start, "2024-05-02"));
    ASSERT_TRUE(RecordAndWait(**second, UsageEvent::Ads, "2024-05-01"));
    ASSERT_TRUE(RecordAndWait(**second, UsageEvent::Start, "2024-05-02"));
    const Result<CountsSnapshot> snapshot = (*first)->Snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_EQ(snapshot->totals.start, 4);
    EXPECT_EQ(snapshot->totals.ads, 1);
    ASSERT_EQ(snapshot->days.size(), 2u);
    EXPECT_EQ(snapshot->days[0].day, "2024-05-01");
    EXPECT_EQ(snapshot->days[1].start, 4);

    // The session is valid up to but not including 1000: 999 passes and 1000 does not. An unknown
    // id is a plain false, not an error.
    ASSERT_TRUE((*first)->SaveSession("abc", 1000, 900));
    EXPECT_TRUE(*(*second)->SessionIsValid("abc", 999));
    EXPECT_FALSE(*(*second)->SessionIsValid("abc", 1000));
    EXPECT_FALSE(*(*second)->SessionIsValid("abd", 999));

    // The window opens at 100 and lasts 60, so 159 still falls inside and counts as the second
    // failure. At 160 the window is over, and a new one starts there with a count of 1. Both
    // stores see the same window.
    EXPECT_EQ((*first)->AddAdminFailure("10.0.0.1", 100, 60)->failures, 1);
    EXPECT_EQ((*second)->AddAdminFailure("10.0.0.1", 159, 60)->failures, 2);
    const Result<FailureWindow> restarted = (*first)->AddAdminFailure("10.0.0.1", 160, 60);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->failures, 1);
    EXPECT_EQ(restarted->windowStart, 160);
    EXPECT_EQ((*second)->AdminFailures("10.0.0.1")->failures, 1);
}

// Two servers behind one (imagined) load balancer count into one database;
// one of them is killed in mid-stream. Every request answered 200 must be
// in the total, and the total can never be more than what was sent.
TEST_F(PostgresStoreTest, TwoServersUnderLoadWithOneKilledLoseAndDoubleNothing) {
    const std::vector<std::string> env = {std::string("TAPVAULT_ADMIN_TOKEN=") + kToken};
    auto first = ServerProcess::start({"--port", "0", "--database", postgres_->Url()}, env);
    auto second = ServerProcess::start({"--port", "0", "--database", postgres_->Url()}, env);
    ASSERT_TRUE(first && second);
    const auto firstPort = first->waitForPort(20s);
    const auto secondPort = second->waitForPort(20s);
    ASSERT_TRUE(firstPort) << first->output();
    ASSERT_TRUE(secondPort) << second->output();
    EXPECT_NE(first->output().find("database postgresql"), std::string::npos) << first->output();

    constexpr int kClientsPerServer = 6;
    // sent goes up before a request leaves and answered only after a 200 has arrived, so the
    // stored total must lie between the two at any moment of the kill.
    std::atomic<long> sent{0}, answered{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 2 * kClientsPerServer; ++c) {
        // Odd and even clients go to different servers, and c % 4 picks the path: 0 and 1 send
        // starts, 2 and 3 send ads. Each server thus gets three clients of either kind.
        const int port = c % 2 == 0 ? *firstPort : *secondPort;
        // port and c are copied because they end with each turn of the loop; everything else is
        // shared by reference and has to stay alive until the threads are joined.
        clients.emplace_back([&, port, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(5);
            client.set_read_timeout(10);
            client.set_keep_alive(true);
            const httplib::Headers keepAlive = {{"Connection", "keep-alive"}};
            while (!done) {
                ++sent;
                const auto answer =
                    client.Post(c % 4 < 2 ? "/Tapvault/api/PostStartCount" : "/Tapvault/api/PostAdsCount", keepAlive,
                                "", "text/plain");
                if (!answer) return;  // its server is gone
                if (answer->status == 200) ++answered;
            }
        });
    }
    // One deadline for both waits, so a server that stalls fails the test instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (answered < 1500 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    // SIGKILL cannot be caught, so the server gets no chance to write out anything it still holds.
    // waitForExit reports a death by signal as 128 plus its number, here 137.
    first->sendSignal(SIGKILL);
    EXPECT_EQ(first->waitForExit(10s), 128 + SIGKILL);
    // Taken once the first process is gone, so apart from a few answers already on their way the
    // next 1500 must come from the second server.
    const long atKill = answered;
    while (answered < atKill + 1500 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    done = true;
    // All clients must have finished before the totals are read, or stored and answered would
    // still be moving.
    for (auto& client : clients) client.join();
    EXPECT_GE(answered.load(), atKill + 1500) << "the second server did not go on counting";

    httplib::Client admin("127.0.0.1", *secondPort);
    const auto counts = admin.Get("/Tapvault/api/Counts", {{"Authorization", std::string("Bearer ") + kToken}});
    ASSERT_TRUE(counts && counts->status == 200);
    const nlohmann::json totals = nlohmann::json::parse(counts->body)["totals"];
    const long stored = totals["start"].get<long>() + totals["ads"].get<long>();
    EXPECT_GE(stored, answered.load()) << "an answered request was lost";
    EXPECT_LE(stored, sent.load()) << "a request was counted twice";
    // Only requests in flight when the first server died may be counted
    // without an answer: at most one per client of that server.
    EXPECT_LE(stored - answered.load(), kClientsPerServer);
    EXPECT_EQ(second->output().find(kToken), std::string::npos);
}

TEST(PostgresStoreStartTest, AnUnreachableDatabaseExitsWithStatus1) {
    // Port 1 on loopback normally has no listener, so the connection is refused. If the server
    // kept retrying instead of giving up, waitForExit would return no value after 20 s and the
    // comparison would fail.
    auto process = ServerProcess::start({"--port", "0", "--database", "postgresql://postgres@127.0.0.1:1/usage"});
    ASSERT_TRUE(process);
    EXPECT_EQ(process->waitForExit(20s), 1);
    EXPECT_NE(process->output().find("cannot open usage database (PostgreSQL)"), std::string::npos)
        << process->output();
}

}  // namespace
}  // namespace tapvault
