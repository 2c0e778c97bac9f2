#pragma once

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CounterStore.h"
#include "TempDir.h"
#include "UsageServer.h"

namespace tapvault::test {

// A UsageServer on a free loopback port with its own fresh database, served
// from a background thread for the lifetime of the object.
class InProcessServer {
public:
    explicit InProcessServer(std::optional<std::string> adminToken = std::nullopt) {
        opened_ = CounterStore::open(dir_.file("usage.sqlite3"));
        if (!opened_.store) return;
        UsageServerConfig config;
        config.port = 0;
        config.adminToken = std::move(adminToken);
        config.workerThreads = 32;
        server_ = std::make_unique<UsageServer>(*opened_.store, config);
        const BindResult bound = server_->bind();
        if (!bound.ok) return;
        port_ = bound.port;
        serving_ = std::thread([this] { server_->run(); });
    }
    ~InProcessServer() {
        if (serving_.joinable()) {
            server_->stop();
            serving_.join();
        }
        server_.reset();
        if (opened_.store) opened_.store->close();
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    bool running() const { return port_ != 0; }
    int port() const { return port_; }
    std::string dbPath() const { return dir_.file("usage.sqlite3"); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client;
    }

private:
    TempDir dir_;
    CounterStoreOpenResult opened_;
    std::unique_ptr<UsageServer> server_;
    int port_ = 0;
    std::thread serving_;
};

}  // namespace tapvault::test
