/*
 * Runs a real UsageServer inside the test process, so that tests can reach it over HTTP and also
 * look at its store directly. The constructor opens the database, binds a port and starts the
 * serving thread, in that order; a failure on the way leaves the port at 0, which running()
 * reports. Tests should therefore check running() before anything else. Stop() undoes the steps in
 * reverse and is also called by the destructor.
 */
#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CounterStore.h"
#include "TempDir.h"
#include "UsageServer.h"

namespace tapvault::test {

// A UsageServer on a free loopback port with its own fresh database (or the
// one given), served from background threads for the lifetime of the object.
class InProcessServer {
public:
    explicit InProcessServer(std::optional<std::string> adminToken = std::nullopt,
                             const std::function<void(UsageServerConfig&)>& adjust = {},
                             const std::string& database = {}) {
        dbPath_ = database.empty() ? dir_.file("usage.sqlite3") : database;
        Result<std::unique_ptr<CounterStore>> opened = OpenCounterStore(dbPath_, Durability::Full);
        if (!opened) {
            openError_ = opened.error().message;
            return;
        }
        store_ = std::move(*opened);
        UsageServerConfig config;
        config.port = 0;
        config.adminToken = std::move(adminToken);
        config.ioThreads = 4;
        // Runs after the defaults are set and before the server is built, so a test can override
        // any of them.
        if (adjust) adjust(config);
        server_ = std::make_unique<UsageServer>(*store_, config);
        // Binding happens here and not on the thread, so the port is known when the constructor
        // returns.
        const Result<int> bound = server_->Bind();
        if (!bound) return;
        port_ = *bound;
        serving_ = std::thread([this] { (void)server_->Run(); });
    }
    ~InProcessServer() { Stop(); }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    // Stops serving (answering what is in hand) and closes the database.
    void Stop() {
        // The thread is joined before the server is destroyed, and the server goes before the
        // store it was built on is closed. joinable() is false after a failed start or an earlier
        // Stop(), so calling again is allowed.
        if (serving_.joinable()) {
            server_->Stop();
            serving_.join();
        }
        server_.reset();
        if (store_) store_->Close();
    }

    bool running() const { return port_ != 0; }
    int port() const { return port_; }
    const std::string& dbPath() const { return dbPath_; }
    const std::string& openError() const { return openError_; }
    // Usable only if the database opened; server() likewise needs a successful open and is gone
    // after Stop().
    CounterStore& store() { return *store_; }
    UsageServer& server() { return *server_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client;
    }

private:
    // Declared first and so destroyed last: the folder has to outlive the store whose database
    // file lies in it.
    TempDir dir_;
    std::string dbPath_;
    std::string openError_;
    std::unique_ptr<CounterStore> store_;
    std::unique_ptr<UsageServer> server_;
    int port_ = 0;
    std::thread serving_;
};

}  // namespace tapvault::test
