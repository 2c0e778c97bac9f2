/*
 * Starts the built server as a child process and checks what shows from outside: exit statuses,
 * printed text, and what the database holds after the process is stopped and started again. The
 * tests launch it through ServerProcess, wait for its port or its exit, and talk to it over HTTP
 * with clientFor and countsFrom. Databases live in a TempDir that is declared before the processes
 * using it, so it is removed after them. A restart is two processes on one database path, the
 * second started only after waitForExit has returned for the first.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "TempDir.h"

namespace tapvault {
namespace {

using namespace std::chrono_literals;
using test::ServerProcess;
using test::TempDir;

constexpr const char* kToken = "process-test-token-7f3a";

// Port 0 lets the system pick a free port, so tests can run side by side; the real number comes
// from waitForPort.
std::vector<std::string> serverArgs(const std::string& db) { return {"--port", "0", "--db", db}; }

httplib::Client clientFor(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

// Gives null when the request fails or is not answered with 200, and a discarded value when the
// body is not JSON, since parsing is told not to throw. The server must have been started with
// kToken as its admin token.
nlohmann::json countsFrom(int port) {
    auto client = clientFor(port);
    const auto response = client.Get("/Tapvault/api/Counts", {{"Authorization", std::string("Bearer ") + kToken}});
    if (!response || response->status != 200) return {};
    return nlohmann::json::parse(response->body, nullptr, false);
}

TEST(ServerProcessTest, HelpAndBadFlags) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Refused command lines are expected to end with status 2, and the usage text is expected for
    // them as well as for --help. 65536 is one above the highest TCP port.
    const Case cases[] = {
        {{"--help"}, 0},
        {{"--bogus"}, 2},
        {{"--port"}, 2},
        {{"--port", "http"}, 2},
        {{"--port", "65536"}, 2},
        {{"--port", "-1"}, 2},
        {{"--threads", "0"}, 2},
        {{"--db", ""}, 2},
        {{"stray"}, 2},
        {{"--durability", "sometimes"}, 2},
        {{"--header-limit", "10"}, 2},
        {{"--max-connections", "0"}, 2},
        {{"--idle-timeout", "x"}, 2},
        {{"--cors-origin", ","}, 2},
    };
    for (const Case& c : cases) {
        auto process = ServerProcess::start(c.args);
        ASSERT_TRUE(process);
        // An empty optional from waitForExit equals no status, so a server that is still running
        // after the timeout fails here too.
        EXPECT_EQ(process->waitForExit(10s), c.status) << c.args[0];
        EXPECT_NE(process->output().find("usage: tapvault-usage-server"), std::string::npos) << process->output();
    }
    auto version = ServerProcess::start({"--version"});
    ASSERT_TRUE(version);
    EXPECT_EQ(version->waitForExit(10s), 0);
    // rfind with position 0 can only match at the very start, so this is a prefix check.
    EXPECT_EQ(version->output().rfind("tapvault-usage-server ", 0), 0u) << version->output();
    EXPECT_NE(version->output().find_first_of("0123456789"), std::string::npos) << version->output();
}

// The "--flag" words of a text; in a manual page "\-" stands for "-".
std::set<std::string> FlagsIn(std::string text) {
    // Only the backslash is erased and the search goes on from the hyphen after it, so "\-\-port"
    // becomes "--port".
    for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.erase(at, 1);
    std::set<std::string> flags;
    // The last character must be a letter, so a hyphen or punctuation after a flag is left out:
    // "--db," gives "--db".
    const std::regex flag("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), flag); it != std::sregex_iterator(); ++it)
        flags.insert(it->str());
    return flags;
}

// A file that cannot be opened gives an empty string, not an error, so callers check the content.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServerProcessTest, ManualPageAndServiceUseOnlyFlagsTheServerKnows) {
    auto help = ServerProcess::start({"--help"});
    ASSERT_TRUE(help);
    ASSERT_EQ(help->waitForExit(10s), 0);
    const std::set<std::string> known = FlagsIn(help->output());
    // Guards the loops below: with an empty set the last one would check nothing and pass.
    ASSERT_GT(known.size(), 10u) << help->output();

    const std::string manual = ReadFile(std::string(TAPVAULT_DATA_DIR) + "/tapvault-usage-server.8");
    const std::string service = ReadFile(std::string(TAPVAULT_DATA_DIR) + "/tapvault-usage-server.service.in");
    ASSERT_FALSE(manual.empty());
    ASSERT_NE(service.find("ExecStart="), std::string::npos);
    const std::set<std::string> documented = FlagsIn(manual);
    for (const std::string& flag : FlagsIn(service)) EXPECT_TRUE(known.count(flag)) << "the unit uses " << flag;
    for (const std::string& flag : documented) {
        // The manual also quotes systemctl's own flags.
        if (flag == "--now") continue;
        EXPECT_TRUE(known.count(flag)) << "the manual page names " << flag;
    }
    for (const std::string& flag : known) EXPECT_TRUE(documented.count(flag)) << "the manual page lacks " << flag;
}

TEST(ServerProcessTest, UnopenableDatabaseExitsWithStatus1) {
    TempDir dir;
    for (const std::string& db : {dir.file("no/such/folder/usage.sqlite3"), dir.path().string()}) {
        auto process = ServerProcess::start(serverArgs(db));
        ASSERT_TRUE(process);
        EXPECT_EQ(process->waitForExit(10s), 1) << db;
        EXPECT_NE(process->output().find("cannot open usage database '" + db + "'"), std::string::npos)
            << process->output();
    }
}

TEST(ServerProcessTest, PortInUseExitsWithStatus1) {
    TempDir dir;
    auto first = ServerProcess::start(serverArgs(dir.file("first.sqlite3")));
    ASSERT_TRUE(first);
    const auto port = first->waitForPort(10s);
    ASSERT_TRUE(port) << first->output();
    // Each server has its own database, so the two compete for nothing but the port.
    auto second = ServerProcess::start({"--port", std::to_string(*port), "--db", dir.file("second.sqlite3")});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->waitForExit(10s), 1);
    EXPECT_NE(second->output().find("cannot listen on 127.0.0.1:" + std::to_string(*port)), std::string::npos)
        << second->output();
}

TEST(ServerProcessTest, CountsSurviveAKillAndRestart) {
    TempDir dir;
    const std::string db = dir.file("usage.sqlite3");
    {
        auto process = ServerProcess::start(serverArgs(db), {std::string("TAPVAULT_ADMIN_TOKEN=") + kToken});
        ASSERT_TRUE(process);
        const auto port = process->waitForPort(10s);
        ASSERT_TRUE(port) << process->output();
        auto client = clientFor(*port);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(client.Post("/Tapvault/api/PostStartCount")->status, 200);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(client.Post("/Tapvault/api/PostAdsCount")->status, 200);
        // SIGKILL cannot be caught, so no shutdown code runs and the counts must already be stored
        // when the answers go out. Waiting for the exit makes sure the old process is gone before
        // the new one opens the database.
        process->sendSignal(SIGKILL);
        EXPECT_EQ(process->waitForExit(10s), 128 + SIGKILL);
    }
    auto process = ServerProcess::start({"--port", "0", "--db", db, "--admin-token", kToken});
    ASSERT_TRUE(process);
    const auto port = process->waitForPort(10s);
    ASSERT_TRUE(port) << process->output();
    const nlohmann::json counts = countsFrom(*port);
    EXPECT_EQ(counts["totals"]["start"], 5) << counts.dump();
    EXPECT_EQ(counts["totals"]["ads"], 3);
    const auto next = clientFor(*port).Post("/Tapvault/api/PostAdsCount");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(countsFrom(*port)["totals"]["ads"], 4);
    EXPECT_EQ(process->output().find(kToken), std::string::npos) << "the token must never be logged";
}

// Hammers the server, stops it with the signal mid-stream, and checks on
// restart that every answered request was stored.
TEST(ServerProcessTest, StopUnderLoadKeepsEveryAnsweredCount) {
    for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        TempDir dir;
        const std::string db = dir.file("usage.sqlite3");
        auto process = ServerProcess::start(serverArgs(db));
        ASSERT_TRUE(process);
        const auto port = process->waitForPort(10s);
        ASSERT_TRUE(port) << process->output();

        constexpr int kClients = 8, kMaxPerClient = 20000;
        // sent goes up before a request and answered after its 200, so the stored count must end
        // up between the two. A client stops at its first failure, which leaves at most one
        // unanswered request each: with 8 clients, 2003 answered means at most 2011 sent.
        std::atomic<long> sent{0}, answered{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&] {
                auto client = clientFor(*port);
                client.set_keep_alive(true);
                for (int i = 0; i < kMaxPerClient; ++i) {
                    ++sent;
                    const auto response = client.Post("/Tapvault/api/PostStartCount");
                    if (!response || response->status != 200) return;
                    ++answered;
                }
            });
        }
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (answered < 2000 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
        // EXPECT, not ASSERT, until the clients are joined: an early return would destroy joinable
        // threads and end the whole test program.
        EXPECT_GE(answered.load(), 2000) << "the server did not take load";
        process->sendSignal(signal);
        const auto status = process->waitForExit(20s);
        for (auto& client : clients) client.join();
        EXPECT_EQ(status, signal == SIGKILL ? 128 + SIGKILL : 0) << process->output();
        // SIGTERM and SIGINT are expected to give an orderly stop with status 0 and a closing
        // report; after SIGKILL the process can print nothing more.
        if (signal != SIGKILL) {
            EXPECT_NE(process->output().find("stopped on"), std::string::npos) << process->output();
            EXPECT_NE(process->output().find(" commits, "), std::string::npos) << process->output();
        }

        auto restarted = ServerProcess::start(serverArgs(db), {std::string("TAPVAULT_ADMIN_TOKEN=") + kToken});
        ASSERT_TRUE(restarted);
        const auto newPort = restarted->waitForPort(10s);
        ASSERT_TRUE(newPort) << restarted->output();
        const long stored = countsFrom(*newPort)["totals"]["start"].get<long>();
        EXPECT_GE(stored, answered.load()) << "an answered request was lost";
        EXPECT_LE(stored, sent.load());
    }
}

}  // namespace
}  // namespace tapvault
