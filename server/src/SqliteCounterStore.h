#pragma once

#include <mutex>

#include "CounterStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tapvault {

// The embedded store: one SQLite file in WAL mode, all writes through one
// connection. With Durability::Full every group commit syncs the WAL before
// its requests are answered; with Normal a commit reaches the OS page cache
// only, which survives the process being killed but not a power loss.
class SqliteCounterStore final : public CounterStore {
public:
    static Result<std::unique_ptr<CounterStore>> Open(const std::string& path, Durability durability);
    ~SqliteCounterStore() override;

    Result<CountsSnapshot> Snapshot() override;
    Status SaveSession(const std::string& id, std::int64_t expiresAt, std::int64_t now) override;
    Result<bool> SessionIsValid(const std::string& id, std::int64_t now) override;
    Result<FailureWindow> AdminFailures(const std::string& client) override;
    Result<FailureWindow> AddAdminFailure(const std::string& client, std::int64_t now,
                                          std::int64_t windowSeconds) override;
    std::string Describe() const override { return path_; }

    // The connection's PRAGMA synchronous (1 NORMAL, 2 FULL).
    Result<int> SynchronousSetting();

private:
    SqliteCounterStore(sqlite3* db, sqlite3_stmt* begin, sqlite3_stmt* upsert, sqlite3_stmt* commit, std::string path);
    Status CommitBatch(const Increments& increments) override;
    Error LastError() const;

    sqlite3* db_;
    sqlite3_stmt* begin_;
    sqlite3_stmt* upsert_;
    sqlite3_stmt* commit_;
    std::string path_;
    std::mutex dbMutex_;  // the connection is shared by the committer and the admin calls
};

}  // namespace tapvault
